// Pinyin initials of dish names: the full walk of "生成简拼" and the quick one of
// the save, as a table of names.
#include "JianPin.h"
#include "ZqTest.h"

using zq::masterdata::JianPin;

class TestJianPin : public QObject {
    Q_OBJECT
private slots:
    void names_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("full");      // MakeJianPin(name, true)
        QTest::addColumn<QString>("fullLower"); // MakeJianPin(name, false)
        QTest::addColumn<QString>("quick");     // MakeJianPinQuick(name)
        // 参 (0xB2CE) lies in C's range but reads shen in dish names: only the full walk knows.
        QTest::newRow("exception 0xB2CE") << "海参" << "HS" << "HS" << "HC";
        QTest::newRow("digits and letters kept") << "A1鸡" << "A1J" << "A1J" << "A1J";
        QTest::newRow("lower-case letter") << "a1鸡" << "A1J" << "a1J" << "a1J";
        // 馄饨: GB2312 level 2 (0xE2C6, 0xE2BD): the table gives H and T, the quick walk nothing.
        QTest::newRow("level 2 from the table") << "馄饨面" << "HTM" << "HTM" << "M";
        QTest::newRow("first level-2 position") << "亍" << "C" << "C" << "";
        // 丂 is GBK but not GB2312; 𠀀 is outside GBK: neither adds a byte.
        QTest::newRow("outside GB2312") << "丂鸡" << "J" << "J" << "J";
        QTest::newRow("outside GBK") << QString::fromUtf8("鸡\xF0\xA0\x80\x80丁") << "JD" << "JD" << "JD";
        QTest::newRow("full-width symbols add nothing") << "宫保鸡丁（大）" << "GBJDD" << "GBJDD" << "GBJDD";
        QTest::newRow("ASCII punctuation copied") << "A-1 鸡" << "A-1 J" << "A-1 J" << "A-1 J";
        QTest::newRow("range edges") << "啊芭座" << "ABZ" << "ABZ" << "ABZ";
        QTest::newRow("empty") << "" << "" << "" << "";
    }
    void names()
    {
        QFETCH(QString, name);
        QFETCH(QString, full);
        QFETCH(QString, fullLower);
        QFETCH(QString, quick);
        QCOMPARE(JianPin::MakeJianPin(name, true), full);
        QCOMPARE(JianPin::MakeJianPin(name, false), fullLower);
        QCOMPARE(JianPin::MakeJianPinQuick(name), quick);
    }

    void codes_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QChar>("full");
        QTest::addColumn<QChar>("quick");
        QTest::newRow("last A") << 0xB0C4 << QChar('A') << QChar('A');
        QTest::newRow("first B") << 0xB0C5 << QChar('B') << QChar('B');
        QTest::newRow("exception") << 0xB2CE << QChar('S') << QChar('C');
        QTest::newRow("last of level 1") << 0xD7F9 << QChar('Z') << QChar('Z');
        QTest::newRow("empty positions after level 1") << 0xD7FA << QChar() << QChar();
        QTest::newRow("symbol row") << 0xA3A8 << QChar() << QChar();
        QTest::newRow("level 2") << 0xD8A1 << QChar('C') << QChar();
    }
    void codes()
    {
        QFETCH(int, code);
        QFETCH(QChar, full);
        QFETCH(QChar, quick);
        const char f = JianPin::initialOfCode(quint16(code));
        const char q = JianPin::quickInitialOfCode(quint16(code));
        QCOMPARE(f ? QChar(QLatin1Char(f)) : QChar(), full);
        QCOMPARE(q ? QChar(QLatin1Char(q)) : QChar(), quick);
    }
};

ZQ_TEST_MAIN(TestJianPin)
#include "tst_jianpin.moc"
