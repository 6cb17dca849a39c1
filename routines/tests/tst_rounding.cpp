/*
 * Feeds amounts as exact decimal text through FormatAmount and compares the plain text that comes
 * back, so neither the input nor the comparison passes through a floating-point number. One table
 * covers the numeric modes, including values outside 0..4; a second starts from the option texts
 * and goes through roundingModeFromText to the same function. Both tables rely on trailing zeros
 * being dropped, as in "13" for 12.96 rounded to a tenth.
 */
#include "Rounding.h"
#include "ZqTest.h"

using namespace zq;
using namespace zq::core;

class TestRounding : public QObject {
    Q_OBJECT

private slots:
    void formatAmount_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("expected");

        // A whole amount must survive every mode, including 5, which is outside the known range.
        for (int mode : {0, 1, 2, 3, 4, 5}) {
            QTest::addRow("zero, mode %d", mode) << mode << "0" << "0";
            QTest::addRow("whole 15, mode %d", mode) << mode << "15" << "15";
            QTest::addRow("whole -15, mode %d", mode) << mode << "-15" << "-15";
        }
        // Round to 0.1: a half goes away from zero, decided on the exact amount.
        QTest::newRow("1: 12.25") << 1 << "12.25" << "12.3";
        // As a binary double 12.35 lies just below the half and would round to 12.3.
        QTest::newRow("1: 12.35") << 1 << "12.35" << "12.4";
        QTest::newRow("1: 12.45") << 1 << "12.45" << "12.5";
        QTest::newRow("1: 12.65") << 1 << "12.65" << "12.7";
        // Rounding must happen in one step: going through 12.35 first would give 12.4.
        QTest::newRow("1: 12.3499") << 1 << "12.3499" << "12.3";
        QTest::newRow("1: 0.15") << 1 << "0.15" << "0.2";
        QTest::newRow("1: 0.05") << 1 << "0.05" << "0.1";
        QTest::newRow("1: 12.96") << 1 << "12.96" << "13";
        QTest::newRow("1: 100.05") << 1 << "100.05" << "100.1";
        QTest::newRow("1: 0.04") << 1 << "0.04" << "0";
        // The result is zero, and zero is written without the sign of the amount.
        QTest::newRow("1: -0.04 has no minus") << 1 << "-0.04" << "0";
        QTest::newRow("1: -12.35") << 1 << "-12.35" << "-12.4";
        QTest::newRow("1: -12.25") << 1 << "-12.25" << "-12.3";
        QTest::newRow("1: -12.24") << 1 << "-12.24" << "-12.2";
        // Cut to 0.1: toward zero.
        QTest::newRow("2: 12.39") << 2 << "12.39" << "12.3";
        QTest::newRow("2: -12.39") << 2 << "-12.39" << "-12.3";
        QTest::newRow("2: 12.05") << 2 << "12.05" << "12";
        QTest::newRow("2: 12.0999") << 2 << "12.0999" << "12";
        QTest::newRow("2: -0.09") << 2 << "-0.09" << "0";
        // Round to a unit.
        QTest::newRow("3: 0.5") << 3 << "0.5" << "1";
        QTest::newRow("3: 1.5") << 3 << "1.5" << "2";
        // With 1.5 above, this rules out rounding halves to the even number, which would give 2
        // for both.
        QTest::newRow("3: 2.5") << 3 << "2.5" << "3";
        QTest::newRow("3: 12.65") << 3 << "12.65" << "13";
        QTest::newRow("3: 12.49") << 3 << "12.49" << "12";
        QTest::newRow("3: 12.4999") << 3 << "12.4999" << "12";
        QTest::newRow("3: -12.5") << 3 << "-12.5" << "-13";
        QTest::newRow("3: -0.5") << 3 << "-0.5" << "-1";
        QTest::newRow("3: 0.4") << 3 << "0.4" << "0";
        // Cut to a unit.
        QTest::newRow("4: 99.99") << 4 << "99.99" << "99";
        QTest::newRow("4: -99.99") << 4 << "-99.99" << "-99";
        // Cutting moves toward zero, while rounding the same amount in mode 3 gives -1.
        QTest::newRow("4: -0.5") << 4 << "-0.5" << "0";
        // No rounding, and modes outside 0..4: the amount as it is.
        QTest::newRow("0: 12.3456") << 0 << "12.3456" << "12.3456";
        QTest::newRow("0: -0.0001") << 0 << "-0.0001" << "-0.0001";
        QTest::newRow("5: 12.34") << 5 << "12.34" << "12.34";
        QTest::newRow("-1: 12.34") << -1 << "12.34" << "12.34";
    }
    void formatAmount()
    {
        QFETCH(int, mode);
        QFETCH(QString, amount);
        QFETCH(QString, expected);
        const auto in = Money::parse(amount);
        // The parsed amount is dereferenced below, so a text that does not parse has to end the
        // test here.
        QVERIFY(in);
        QCOMPARE(FormatAmount(mode, *in).toPlainString(), expected);
        // The overload taking RoundingMode must agree with the int one; -1 and 5 are tried only as
        // plain numbers.
        if (mode >= 0 && mode <= 4)
            QCOMPARE(FormatAmount(RoundingMode(mode), *in).toPlainString(), expected);
    }

    // The option text decides the mode the routine receives.
    void modeFromOptionText_data()
    {
        QTest::addColumn<QString>("moLin");
        QTest::addColumn<QString>("expected");
        QTest::newRow("四舍五入到角") << QStringLiteral("四舍五入到角") << "12.4";
        QTest::newRow("抹零到角") << QStringLiteral("抹零到角") << "12.3";
        QTest::newRow("四舍五入到元") << QStringLiteral("四舍五入到元") << "12";
        QTest::newRow("抹零到元") << QStringLiteral("抹零到元") << "12";
        QTest::newRow("不抹零") << QStringLiteral("不抹零") << "12.35";
    }
    void modeFromOptionText()
    {
        QFETCH(QString, moLin);
        QFETCH(QString, expected);
        // The raw value counts ten-thousandths, so 123500 is 12.35, as the unrounded case shows.
        // That amount tells rounding to a tenth (12.4) from cutting (12.3).
        QCOMPARE(FormatAmount(roundingModeFromText(moLin), Money::fromRaw(123500)).toPlainString(), expected);
    }
};

ZQ_TEST_MAIN(TestRounding)
#include "tst_rounding.moc"
