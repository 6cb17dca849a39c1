// Widths in GBK bytes, as slips and button captions measure text: a cut never
// splits a character.
#include "Gbk.h"
#include "ZqTest.h"

class TestGbk : public QObject {
    Q_OBJECT
private slots:
    void headOfBytes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("maxBytes");
        QTest::addColumn<QString>("head");
        QTest::addColumn<int>("length");
        QTest::newRow("ascii fits") << "A12" << 12 << "A12" << 3;
        QTest::newRow("ascii cut") << "ABCDEFGHIJKLM" << 12 << "ABCDEFGHIJKL" << 13;
        QTest::newRow("Chinese on the edge") << "包房一二三四" << 12 << "包房一二三四" << 12;
        QTest::newRow("Chinese across the edge") << "ABCDEFGHIJK包" << 12 << "ABCDEFGHIJK" << 13;
        QTest::newRow("mixed") << "A包B房C" << 4 << "A包B" << 7;
        QTest::newRow("nothing fits") << "包" << 1 << "" << 2;
        QTest::newRow("zero") << "ABC" << 0 << "" << 3;
        QTest::newRow("empty") << "" << 5 << "" << 0;
        // Outside GBK: one '?' byte, a surrogate pair kept whole.
        QTest::newRow("emoji") << QString::fromUtf8("A😀B") << 2 << QString::fromUtf8("A😀") << 3;
    }
    void headOfBytes()
    {
        QFETCH(QString, text);
        QFETCH(int, maxBytes);
        QFETCH(QString, head);
        QFETCH(int, length);
        QCOMPARE(zq::gbk::headOfBytes(text, maxBytes), head);
        QCOMPARE(zq::gbk::byteLength(text), length);
    }
};

ZQ_TEST_MAIN(TestGbk)
#include "tst_gbk.moc"
