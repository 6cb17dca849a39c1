/*
 * Pins down the bytes that go onto a card by comparing them with hand-written sectors and keys. A
 * sector has 48 bytes: a length, up to 47 text bytes, and FF as filler. The two writing calls
 * differ on long input, encode refusing it and encodeText cutting it, while decode accepts damaged
 * or odd-sized sectors. A key has six bytes: 00, up to five GBK bytes of the key text, and again
 * FF as filler.
 */
#include "CardText.h"
#include "ZqTest.h"

namespace ct = zq::cardtext;

namespace {
QByteArray ff(int n)
{
    return QByteArray(n, char(0xFF));
}
} // namespace

class TestCardText : public QObject {
    Q_OBJECT

private slots:
    void layout_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("sector");   // empty = refused
        const QByteArray max(47, 'x');
        QTest::newRow("empty") << QByteArray() << (QByteArray(1, '\0') + ff(47));
        // The literal is split because a hex escape swallows all hex digits that follow;
        // "\x041001" would be one escape.
        QTest::newRow("operator number") << QByteArray("1001") << (QByteArray("\x04" "1001") + ff(43));
        QTest::newRow("47 bytes fill the sector") << max << (QByteArray(1, char(47)) + max);
        QTest::newRow("48 bytes refused") << QByteArray(48, 'x') << QByteArray();
        QTest::newRow("60 bytes refused") << QByteArray(60, 'x') << QByteArray();
    }
    void layout()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, sector);
        const QByteArray got = ct::encode(text);
        // Compared as hex so that a failure prints readable bytes.
        QCOMPARE(got.toHex(), sector.toHex());
        if (!sector.isEmpty())
            QCOMPARE(ct::decode(got), text);
    }

    void writeRuleKeepsFirst47GbkBytes()
    {
        // "张三" in GBK: D5 C5 C8 FD.
        const QByteArray s = ct::encodeText(QStringLiteral("张三"));
        QCOMPARE(s.toHex(), (QByteArray("\x04\xD5\xC5\xC8\xFD") + ff(43)).toHex());
        QCOMPARE(ct::decodeText(s), QStringLiteral("张三"));

        // encode refuses these 60 bytes outright, as the table above shows; encodeText keeps the
        // first 47 instead.
        const QString sixty = QString(60, QLatin1Char('7'));
        const QByteArray cut = ct::encodeText(sixty);
        QCOMPARE(cut.size(), ct::SectorSize);
        QCOMPARE(int(quint8(cut[0])), 47);
        QCOMPARE(ct::decodeText(cut), sixty.left(47));
    }

    void readRule_data()
    {
        QTest::addColumn<QByteArray>("sector");
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("zero length") << (QByteArray(1, '\0') + QByteArray(47, 'a')) << QByteArray();
        QTest::newRow("bytes beyond n ignored") << (QByteArray("\x02" "abc") + ff(44)) << QByteArray("ab");
        // The length 5 counts a, 00, b, FF and c. Skipped bytes use up the count, so three
        // characters come back.
        QTest::newRow("00 and FF skipped among text bytes")
            << (QByteArray("\x05" "a", 2) + QByteArray(1, '\0') + "b" + ff(1) + "c" + ff(42)) << QByteArray("abc");
        // The length byte reads 255 and is capped at 47; those 47 bytes are all FF and are
        // skipped, so the text is empty.
        QTest::newRow("blank card (length FF) reads at most 47")
            << ff(48) << QByteArray();
        QTest::newRow("length over 47 capped")
            << (QByteArray(1, char(200)) + QByteArray(47, 'z')) << QByteArray(47, 'z');
        // The buffer does hold 59 text bytes and the length says 60, yet the limit stays 47.
        QTest::newRow("longer buffer: still 47 at most")
            << (QByteArray(1, char(60)) + QByteArray(59, 'q')) << QByteArray(47, 'q');
        // The length promises nine bytes but two are there; decode stops at the end of the buffer.
        QTest::newRow("short buffer") << QByteArray("\x09" "ab") << QByteArray("ab");
        QTest::newRow("nothing") << QByteArray() << QByteArray();
    }
    void readRule()
    {
        QFETCH(QByteArray, sector);
        QFETCH(QByteArray, text);
        QCOMPARE(ct::decode(sector), text);
    }

    void key_data()
    {
        QTest::addColumn<QString>("keyText");
        QTest::addColumn<QByteArray>("key");
        QTest::newRow("empty") << QString() << QByteArray::fromHex("00FFFFFFFFFF");
        QTest::newRow("two") << QStringLiteral("12") << QByteArray::fromHex("003132FFFFFF");
        QTest::newRow("five") << QStringLiteral("12345") << QByteArray::fromHex("003132333435");
        QTest::newRow("longer: first five only") << QStringLiteral("1234567") << QByteArray::fromHex("003132333435");
        QTest::newRow("gbk") << QStringLiteral("密码") << QByteArray::fromHex("00C3DCC2EBFF");
        // Five bytes cut a double-byte character in half: the rule is byte-wise.
        QTest::newRow("gbk cut") << QStringLiteral("a密码x") << QByteArray::fromHex("0061C3DCC2EB");
    }
    void key()
    {
        QFETCH(QString, keyText);
        QFETCH(QByteArray, key);
        QCOMPARE(ct::key(keyText).toHex(), key.toHex());
    }

    void blankKeyIsNotTheEmptyKeyText()
    {
        QCOMPARE(ct::blankKey().toHex(), QByteArray("ffffffffffff"));
        QVERIFY(ct::blankKey() != ct::key(QString()));
    }
};

ZQ_TEST_MAIN(TestCardText)
#include "tst_cardtext.moc"
