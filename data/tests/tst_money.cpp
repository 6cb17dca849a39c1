/*
 * Pins down money kept as a whole count of ten-thousandths in a qint64, so that 12.34 is raw
 * 123400. A few results are asserted at compile time, the rest at run time. Qt Test calls a slot
 * that has a matching _data function once per table row, and the slot fetches its columns by name.
 * The tables for arithmetic give amounts as text, which a strict parsing helper converts first, so
 * those tests rest on the parser being right. The slots share no state and can run in any order.
 */
#include "Money.h"
#include "ZqTest.h"

#include <QObject>
#include <QPointF>
#include <QRegularExpression>
#include <QVariant>
#include <limits>

using zq::Money;
using zq::Rounding;

namespace zq {
// Readable QCOMPARE failures.
char *toString(const Money &m)
{
    // QCOMPARE frees the returned text with delete[], so it must be a qstrdup copy; the temporary
    // byte array is gone after this statement. The unrounded form is used so that two amounts one
    // raw unit apart still print differently.
    return qstrdup(m.toPlainString().toUtf8().constData());
}
} // namespace zq

// The arithmetic works in constant expressions.
static_assert(Money::fromInt(3).mul(Money::fromRaw(5000)) == Money::fromRaw(15000));
// The scaled product is 1 × 5000 / 10000 = 0.5 raw units, a tie that goes to the even neighbour 0.
static_assert(Money::fromRaw(1).mul(Money::fromRaw(5000)).isZero()); // 0.00005 -> 0
// 12.5 lies midway between 12 and 13, and half-even takes the even 12.
static_assert(Money::fromRaw(125000).roundedTo(0, Rounding::HalfEven) == Money::fromInt(12));
// Half-up moves a tie away from zero, so -12.5 becomes -13 and not -12.
static_assert(Money::fromRaw(-125000).roundedTo(0, Rounding::HalfUp) == Money::fromInt(-13));

// The class has to be a QObject with private slots: Qt Test finds the test functions, and their
// _data partners, through the meta-object.
class MoneyTest : public QObject
{
    Q_OBJECT

private:
    // Turns table text into an amount with the strict parser. Text it refuses, such as one with a
    // significant fifth decimal, ends the whole run through qFatal, so a mistyped row cannot pass
    // as some other amount and the empty optional is not dereferenced.
    static Money money(const QString &text)
    {
        const std::optional<Money> m = Money::parse(text);
        if (!m)
            qFatal("bad test amount %s", qPrintable(text));
        return *m;
    }

private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("strictOk");
        // There is one raw column for both parsers: where both accept a text, they must agree on
        // the value.
        QTest::addColumn<bool>("roundedOk");
        QTest::addColumn<qint64>("raw"); // expected when accepted

        QTest::newRow("plain") << "12.34" << true << true << qint64(123400);
        QTest::newRow("four decimals") << "12.3456" << true << true << qint64(123456);
        QTest::newRow("smallest negative") << "-0.0001" << true << true << qint64(-1);
        QTest::newRow("plus sign") << "+5" << true << true << qint64(50000);
        QTest::newRow("blanks around") << " \t7.5 " << true << true << qint64(75000);
        QTest::newRow("no integer digits") << ".5" << true << true << qint64(5000);
        QTest::newRow("trailing point") << "5." << true << true << qint64(50000);
        QTest::newRow("negative zero") << "-0.0000" << true << true << qint64(0);
        // Twenty-four digits before the point are fine here, because the limit is on the value and
        // not on the number of digits.
        QTest::newRow("leading zeros") << "000000000000000000000012.5" << true << true
                                       << qint64(125000);
        // The largest raw value is 9223372036854775807, the top of qint64. The range is symmetric,
        // so the smallest amount is its negation, one above the lowest qint64.
        QTest::newRow("largest") << "922337203685477.5807" << true << true
                                 << Money::MaxRaw;
        QTest::newRow("smallest") << "-922337203685477.5807" << true << true
                                  << -Money::MaxRaw;
        // One raw unit more would be 9223372036854775808, which no qint64 holds. Both parsers must
        // refuse it rather than wrap or saturate.
        QTest::newRow("just beyond range") << "922337203685477.5808" << false << false
                                           << qint64(0);
        QTest::newRow("far beyond range") << "99999999999999999999" << false << false
                                          << qint64(0);

        // Only the rounding parser takes these.
        QTest::newRow("fifth decimal") << "12.34567" << false << true << qint64(123457);
        // Digits like these appear when a binary double is printed in full. Rounding at the fourth
        // decimal removes the noise: 123456.00000000001 raw units become 123456.
        QTest::newRow("REAL artefact") << "12.345600000000001" << false << true
                                       << qint64(123456);
        QTest::newRow("REAL artefact below") << "12.349999999999999" << false << true
                                             << qint64(123500);
        // 0.000012345678 is about 0.12 raw units, so it is accepted and rounds to zero.
        QTest::newRow("exponent tiny") << "1.2345678e-05" << false << true << qint64(0);
        QTest::newRow("exponent") << "1e3" << false << true << qint64(10000000);
        QTest::newRow("exponent plus") << "1.5E+2" << false << true << qint64(1500000);
        // This row and the next two are exact ties: 0.5, 1.5 and 2.5 raw units go to the even
        // values 0, 2 and 2.
        QTest::newRow("half to even down") << "0.00005" << false << true << qint64(0);
        QTest::newRow("half to even up") << "0.00015" << false << true << qint64(2);
        QTest::newRow("half to even stays") << "0.00025" << false << true << qint64(2);
        // The same 2.5 raw units as in the row above, but the tie only shows once the exponent has
        // been applied.
        QTest::newRow("half as exponent") << "2.5e-4" << false << true << qint64(2);
        // 0.50001 raw units is no tie. Digits behind the fifth decimal must still count, or this
        // would round to 0.
        QTest::newRow("just above half") << "0.000050001" << false << true << qint64(1);
        QTest::newRow("negative half") << "-0.00015" << false << true << qint64(-2);
        // 99999.5 raw units is a tie whose even neighbour is 100000, so the carry runs through
        // every digit up to 10.0000.
        QTest::newRow("carry into units") << "9.99995" << false << true << qint64(100000);
        // The exponent itself does not fit in 32 bits. The value is still just a very small
        // number, so the result is zero and not a refusal.
        QTest::newRow("huge negative exponent") << "1e-999999999999" << false << true
                                                << qint64(0);
        // Rounding cannot bring 10^30 into range, so here the lenient parser refuses as well.
        QTest::newRow("huge exponent") << "1e30" << false << false << qint64(0);

        // Nobody takes these.
        QTest::newRow("empty") << "" << false << false << qint64(0);
        QTest::newRow("blank") << "   " << false << false << qint64(0);
        QTest::newRow("sign only") << "-" << false << false << qint64(0);
        QTest::newRow("point only") << "." << false << false << qint64(0);
        QTest::newRow("letters") << "abc" << false << false << qint64(0);
        QTest::newRow("two points") << "1.2.3" << false << false << qint64(0);
        // A comma is neither a decimal point nor a thousands separator, so the text is refused
        // instead of being read as 1.5 or 15.
        QTest::newRow("comma") << "1,5" << false << false << qint64(0);
        QTest::newRow("inner blank") << "1 000" << false << false << qint64(0);
        QTest::newRow("double sign") << "--1" << false << false << qint64(0);
        QTest::newRow("exponent without digits") << "1e" << false << false << qint64(0);
        QTest::newRow("trailing text") << "12.34元" << false << false << qint64(0);
        QTest::newRow("not a number") << "nan" << false << false << qint64(0);
        // Unicode classes these characters as digits, so a parser built on QChar::isDigit would
        // take them; only ASCII digits count here.
        QTest::newRow("full-width digits") << "１２" << false << false << qint64(0);
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(bool, strictOk);
        QFETCH(bool, roundedOk);
        QFETCH(qint64, raw);

        // The value is compared only after has_value() matched the table, since a refused text has
        // no raw value to look at.
        const std::optional<Money> strict = Money::parse(text);
        QCOMPARE(strict.has_value(), strictOk);
        if (strict)
            QCOMPARE(strict->raw(), raw);

        const std::optional<Money> rounded = Money::parseRounded(text);
        QCOMPARE(rounded.has_value(), roundedOk);
        if (rounded)
            QCOMPARE(rounded->raw(), raw);
    }

    void print_data()
    {
        QTest::addColumn<qint64>("raw");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("fixed");
        QTest::addColumn<QString>("plain");

        QTest::newRow("two decimals") << qint64(123400) << 2 << "12.34" << "12.34";
        // 12.345 at two decimals is a tie, and printing takes it away from zero to 12.35.
        // Half-even would give 12.34, so printing and the rounding parser treat ties differently.
        QTest::newRow("default rounding half up") << qint64(123450) << 2 << "12.35" << "12.345";
        QTest::newRow("negative half away from zero") << qint64(-123450) << 2 << "-12.35"
                                                      << "-12.345";
        QTest::newRow("whole") << qint64(120000) << 2 << "12.00" << "12";
        QTest::newRow("to units") << qint64(125000) << 0 << "13" << "12.5";
        QTest::newRow("negative to units") << qint64(-125000) << 0 << "-13" << "-12.5";
        QTest::newRow("tiny negative") << qint64(-1) << 4 << "-0.0001" << "-0.0001";
        // -0.004 rounds to zero at two decimals, and the minus sign must go with it; the plain
        // form drops no digits and keeps the sign.
        QTest::newRow("rounds to zero without sign") << qint64(-40) << 2 << "0.00" << "-0.004";
        QTest::newRow("zero") << qint64(0) << 2 << "0.00" << "0";
        // 0.0005 is half of the last printed place, 0.001, and is rounded up to it.
        QTest::newRow("three decimals") << qint64(5) << 3 << "0.001" << "0.0005";
        // The number of decimals is held within 0 to 4: 9 prints four places, and -1 in the next
        // row prints whole units.
        QTest::newRow("decimals clamped high") << qint64(123456) << 9 << "12.3456" << "12.3456";
        QTest::newRow("decimals clamped low") << qint64(123456) << -1 << "12" << "12.3456";
        QTest::newRow("largest") << Money::MaxRaw << 4 << "922337203685477.5807"
                                 << "922337203685477.5807";
        QTest::newRow("smallest") << -Money::MaxRaw << 4 << "-922337203685477.5807"
                                  << "-922337203685477.5807";
    }
    void print()
    {
        QFETCH(qint64, raw);
        QFETCH(int, decimals);
        QFETCH(QString, fixed);
        QFETCH(QString, plain);

        const Money m = Money::fromRaw(raw);
        QCOMPARE(m.toString(decimals), fixed);
        QCOMPARE(m.toPlainString(), plain);
        // The plain form must survive the strict parser unchanged. The fixed form gives no such
        // promise, because it may have lost digits.
        QCOMPARE(Money::parse(plain).value(), m);
    }

    void toDbIsExactFourDecimalText_data()
    {
        QTest::addColumn<qint64>("raw");
        QTest::addColumn<QString>("text");
        QTest::newRow("positive") << qint64(123400) << "12.3400";
        QTest::newRow("negative") << qint64(-5000) << "-0.5000";
        QTest::newRow("zero") << qint64(0) << "0.0000";
        QTest::newRow("largest") << Money::MaxRaw << "922337203685477.5807";
    }
    void toDbIsExactFourDecimalText()
    {
        QFETCH(qint64, raw);
        QFETCH(QString, text);
        const QVariant v = Money::fromRaw(raw).toDb();
        // The type matters as much as the text: an amount bound as a double could pick up a binary
        // error on its way to the database.
        QCOMPARE(v.typeId(), int(QMetaType::QString));
        QCOMPARE(v.toString(), text);
        // Reading back what was written must give the same raw value, up to the largest amount.
        QCOMPARE(Money::fromDb(v).raw(), raw);
    }

    void fromDb_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("readable");
        QTest::addColumn<qint64>("raw");

        QTest::newRow("NUMERIC text") << QVariant(QStringLiteral("12.3400")) << true
                                      << qint64(123400);
        // Text from a floating-point column goes through rounding: 3000.0000000000004 raw units
        // become 3000, where the strict parser would refuse it.
        QTest::newRow("REAL text") << QVariant(QStringLiteral("0.30000000000000004")) << true
                                   << qint64(3000);
        QTest::newRow("bytes") << QVariant(QByteArray("7.25")) << true << qint64(72500);
        // NULL, with or without a type, counts as readable and reads as zero, so it causes no
        // warning in fromDb.
        QTest::newRow("NULL") << QVariant() << true << qint64(0);
        QTest::newRow("typed NULL") << QVariant(QMetaType::fromType<QString>()) << true
                                    << qint64(0);
        QTest::newRow("empty text") << QVariant(QString()) << true << qint64(0);
        // Integers are whole units, not raw values: 3 becomes raw 30000.
        QTest::newRow("int units") << QVariant(3) << true << qint64(30000);
        QTest::newRow("longlong units") << QVariant(qlonglong(-2)) << true << qint64(-20000);
        QTest::newRow("double") << QVariant(12.34) << true << qint64(123400);
        // The double sum is 0.30000000000000004, which must land on exactly 3000 raw units.
        QTest::newRow("double from arithmetic") << QVariant(0.1 + 0.2) << true << qint64(3000);
        QTest::newRow("double half even") << QVariant(0.00015) << true << qint64(2);
        QTest::newRow("double negative") << QVariant(-19.99) << true << qint64(-199900);
        // A Money inside the variant is taken as it is; scaling it like an integer would turn raw
        // 42 into 420000.
        QTest::newRow("Money") << QVariant::fromValue(Money::fromRaw(42)) << true << qint64(42);
        QTest::newRow("garbage text") << QVariant(QStringLiteral("12,34")) << false << qint64(0);
        QTest::newRow("NaN") << QVariant(qQNaN()) << false << qint64(0);
        QTest::newRow("huge double") << QVariant(1e300) << false << qint64(0);
        // MaxRaw arrives as a plain integer and so means units. Multiplied by 10000 it leaves the
        // range, hence unreadable.
        QTest::newRow("units out of range") << QVariant(Money::MaxRaw) << false << qint64(0);
        QTest::newRow("other type") << QVariant(QPointF(1, 2)) << false << qint64(0);
    }
    void fromDb()
    {
        QFETCH(QVariant, value);
        QFETCH(bool, readable);
        QFETCH(qint64, raw);

        const std::optional<Money> tried = Money::tryFromDb(value);
        QCOMPARE(tried.has_value(), readable);
        // The expected warning has to be registered before fromDb runs. A registered message that
        // never comes fails the test, so readable rows must not register one.
        if (!readable)
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(QStringLiteral("^Unreadable amount")));
        // For unreadable values the raw column is 0: fromDb warns and falls back to zero, while
        // tryFromDb reports the failure to its caller.
        QCOMPARE(Money::fromDb(value).raw(), raw);
    }

    void sumsAreExact()
    {
        // Double gets both of these wrong.
        double d = 0;
        Money m;
        const Money tenth = money(QStringLiteral("0.1"));
        for (int i = 0; i < 10; ++i) {
            d += 0.1;
            m += tenth;
        }
        // Ten additions of 0.1 in double give 0.9999999999999999. This check shows that the loop
        // really provokes the error that Money avoids.
        QVERIFY(d != 1.0);
        QCOMPARE(m, Money::fromInt(1));
        QCOMPARE(money(QStringLiteral("0.1")) + money(QStringLiteral("0.2")),
                 money(QStringLiteral("0.3")));

        // A day of small lines and their reversal leave nothing behind.
        Money total;
        for (int i = 0; i < 100000; ++i)
            total += money(QStringLiteral("0.01"));
        // 100000 lines of raw 100 make raw 10000000, which is 1000 units with nothing lost on the
        // way.
        QCOMPARE(total, Money::fromInt(1000));
        for (int i = 0; i < 100000; ++i)
            total -= money(QStringLiteral("0.01"));
        QVERIFY(total.isZero());
    }

    void operators()
    {
        const Money a = money(QStringLiteral("12.5"));
        const Money b = money(QStringLiteral("-3.25"));
        QCOMPARE(a + b, money(QStringLiteral("9.25")));
        QCOMPARE(a - b, money(QStringLiteral("15.75")));
        QCOMPARE(-b, money(QStringLiteral("3.25")));
        // Multiplying by an integer needs no rescaling and no rounding: raw -32500 × 3 = -97500.
        QCOMPARE(b * 3, money(QStringLiteral("-9.75")));
        QCOMPARE(3 * b, b * 3);
        QVERIFY(b < a);
        QVERIFY(a > Money());
        QVERIFY(a != b);
        QCOMPARE(b.abs(), money(QStringLiteral("3.25")));
        QCOMPARE(b.sign(), -1);
        QCOMPARE(a.sign(), 1);
        QCOMPARE(Money().sign(), 0);
        QVERIFY(Money().isZero());
        QCOMPARE(Money::fromInt(-7).raw(), qint64(-70000));

        // Fits in a QVariant and compares there.
        const QVariant v = QVariant::fromValue(a);
        QCOMPARE(v.value<Money>(), a);
        // 12.5 and 12.5000 are both raw 125000, so trailing zeros make no difference to equality,
        // inside a QVariant either.
        QVERIFY(v == QVariant::fromValue(money(QStringLiteral("12.5000"))));
    }

    void mul_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<QString>("product");

        // A product is raw a × raw b / 10000, rounded half to even. Here 1 × 5000 gives 0.5, which
        // goes to 0; in the next row 3 × 5000 gives 1.5, which goes to 2.
        QTest::newRow("half to even down") << "0.0001" << "0.5" << "0";
        QTest::newRow("half to even up") << "0.0003" << "0.5" << "0.0002";
        QTest::newRow("half to even from odd") << "0.0001" << "1.5" << "0.0002";
        // 5 × 5000 / 10000 = 2.5 stays at the even 2, where half-up would give 3.
        QTest::newRow("half to even stays") << "0.0005" << "0.5" << "0.0002";
        QTest::newRow("negative half") << "-0.0003" << "0.5" << "-0.0002";
        QTest::newRow("two negatives") << "-0.0001" << "-0.5" << "0";
        // 12345 × 12345 / 10000 = 15239.9025, past the half, so it rounds up to raw 15240.
        QTest::newRow("above half") << "1.2345" << "1.2345" << "1.524";
        QTest::newRow("price times quantity") << "12.34" << "3" << "37.02";
        QTest::newRow("discount rate") << "19.99" << "0.85" << "16.9915";
        QTest::newRow("below the last place") << "0.0007" << "0.0007" << "0";
        // The raw product (10^15 × 10^7) exceeds 64 bits before the rescale.
        QTest::newRow("wide intermediate") << "100000000000" << "1000" << "100000000000000";
    }
    void mul()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(QString, product);
        QCOMPARE(money(a).mul(money(b)), money(product));
        // Swapping the factors must change neither the value nor the rounding.
        QCOMPARE(money(b).mul(money(a)), money(product));
    }

    void div_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<bool>("defined");
        QTest::addColumn<QString>("quotient");

        // A quotient is raw a × 10000 / raw b, rounded half to even: 100000000 / 30000 = 3333.33,
        // so raw 3333.
        QTest::newRow("third") << "1" << "3" << true << "0.3333";
        QTest::newRow("two thirds") << "2" << "3" << true << "0.6667";
        QTest::newRow("negative two thirds") << "-2" << "3" << true << "-0.6667";
        QTest::newRow("half to even down") << "0.0001" << "2" << true << "0";
        QTest::newRow("half to even up") << "0.0003" << "2" << true << "0.0002";
        QTest::newRow("negative half to even") << "0.0003" << "-2" << true << "-0.0002";
        QTest::newRow("exact") << "10" << "4" << true << "2.5";
        QTest::newRow("two negatives") << "-1" << "-8" << true << "0.125";
        // Dividing by the smallest positive amount multiplies by 10000: raw 1000000 becomes raw
        // 10000000000, that is 1000000 units.
        QTest::newRow("by a small rate") << "100" << "0.0001" << true << "1000000";
        QTest::newRow("by zero") << "1" << "0" << false << "";
        QTest::newRow("zero by zero") << "0" << "0" << false << "";
        // Halving the divisor's unit doubles the amount to about 1.8 × 10^15, beyond the largest
        // value, so the optional is empty, as it is for a zero divisor.
        QTest::newRow("out of range") << "922337203685477" << "0.5" << false << "";
    }
    void div()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(bool, defined);
        QFETCH(QString, quotient);
        const std::optional<Money> q = money(a).div(money(b));
        QCOMPARE(q.has_value(), defined);
        // Dereferencing q is only valid for rows with a defined quotient.
        if (defined)
            QCOMPARE(*q, money(quotient));
    }

    void roundedTo_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("halfEven");
        QTest::addColumn<QString>("halfUp");
        QTest::addColumn<QString>("down");

        // 12.25 lies midway between 12.2 and 12.3: half-even keeps the even 2, half-up goes to
        // 12.3, and down cuts the rest off.
        QTest::newRow("tenth, half below even") << "12.25" << 1 << "12.2" << "12.3" << "12.2";
        QTest::newRow("tenth, half below odd") << "12.35" << 1 << "12.4" << "12.4" << "12.3";
        QTest::newRow("tenth, just above half") << "12.2501" << 1 << "12.3" << "12.3" << "12.2";
        QTest::newRow("tenth, just below half") << "12.2499" << 1 << "12.2" << "12.2" << "12.2";
        // The modes mirror around zero: half-up moves away from zero to -12.3, and down moves
        // towards zero, not towards minus infinity.
        QTest::newRow("tenth, negative half") << "-12.25" << 1 << "-12.2" << "-12.3" << "-12.2";
        QTest::newRow("tenth, cut") << "12.39" << 1 << "12.4" << "12.4" << "12.3";
        QTest::newRow("tenth, negative cut") << "-12.39" << 1 << "-12.4" << "-12.4" << "-12.3";
        QTest::newRow("tenth, carry") << "12.96" << 1 << "13" << "13" << "12.9";
        QTest::newRow("tenth, small negative") << "-0.04" << 1 << "0" << "0" << "0";
        QTest::newRow("unit, half of zero") << "0.5" << 0 << "0" << "1" << "0";
        QTest::newRow("unit, one and a half") << "1.5" << 0 << "2" << "2" << "1";
        QTest::newRow("unit, two and a half") << "2.5" << 0 << "2" << "3" << "2";
        QTest::newRow("unit, negative half") << "-2.5" << 0 << "-2" << "-3" << "-2";
        QTest::newRow("unit, below half") << "12.4999" << 0 << "12" << "12" << "12";
        QTest::newRow("unit, cut") << "99.99" << 0 << "100" << "100" << "99";
        QTest::newRow("unit, negative cut") << "-99.99" << 0 << "-100" << "-100" << "-99";
        // Only half-up leaves zero here; the other two give plain zero, as an integer count has no
        // negative zero.
        QTest::newRow("unit, negative half of zero") << "-0.5" << 0 << "0" << "-1" << "0";
        QTest::newRow("unit, whole") << "15" << 0 << "15" << "15" << "15";
        QTest::newRow("cent") << "0.125" << 2 << "0.12" << "0.13" << "0.12";
        QTest::newRow("four places unchanged") << "-1.2345" << 4 << "-1.2345" << "-1.2345"
                                               << "-1.2345";
    }
    void roundedTo()
    {
        QFETCH(QString, value);
        QFETCH(int, decimals);
        QFETCH(QString, halfEven);
        QFETCH(QString, halfUp);
        QFETCH(QString, down);
        const Money m = money(value);
        QCOMPARE(m.roundedTo(decimals, Rounding::HalfEven), money(halfEven));
        QCOMPARE(m.roundedTo(decimals, Rounding::HalfUp), money(halfUp));
        QCOMPARE(m.roundedTo(decimals, Rounding::Down), money(down));
    }

    void overflowSaturatesAndIsReported()
    {
        const Money top = Money::max();
        const Money tick = Money::fromRaw(1);
        // The checked operations answer overflow with an empty optional; the operators further
        // down clamp to the nearest limit and warn.
        QVERIFY(!top.checkedAdd(tick));
        QVERIFY(!Money::min().checkedSub(tick));
        QVERIFY(!top.checkedMul(2));
        QCOMPARE(top.checkedSub(tick).value(), Money::fromRaw(Money::MaxRaw - 1));
        // The lowest qint64 has no positive counterpart, so fromRaw clamps it to the symmetric
        // minimum. That is what lets the negation in the next line work without overflow.
        QCOMPARE(Money::fromRaw(std::numeric_limits<qint64>::min()), Money::min());
        QCOMPARE(-Money::min(), Money::max());

        QTest::ignoreMessage(QtWarningMsg, "Money overflow in +: result saturated");
        QCOMPARE(top + tick, top);
        QTest::ignoreMessage(QtWarningMsg, "Money overflow in -: result saturated");
        QCOMPARE(Money::min() - top, Money::min());
        QTest::ignoreMessage(QtWarningMsg, "Money overflow in *: result saturated");
        // The sign of the true result picks the limit: the largest amount times -3 ends at the
        // minimum.
        QCOMPARE(top * -3, Money::min());
        QTest::ignoreMessage(QtWarningMsg, "Money overflow in mul: result saturated");
        QCOMPARE(top.mul(Money::fromInt(2)), top);
        QTest::ignoreMessage(QtWarningMsg, "Money overflow in fromInt: result saturated");
        QCOMPARE(Money::fromInt(Money::MaxRaw), top);
        QTest::ignoreMessage(QtWarningMsg, "Money overflow in roundedTo: result saturated");
        // Rounding up would need 922337203685478 units, just above the largest amount, so the
        // result stays at the maximum, decimals included.
        QCOMPARE(top.roundedTo(0, Rounding::HalfUp), top);
        // In range, the largest value still rounds down.
        QCOMPARE(top.roundedTo(0, Rounding::Down), Money::fromInt(Money::MaxRaw / Money::Scale));
    }
};

// The class is defined in a source file, so its meta-object code has to be included here, after
// the class; without it the test does not link.
ZQ_TEST_MAIN(MoneyTest)
#include "tst_money.moc"
