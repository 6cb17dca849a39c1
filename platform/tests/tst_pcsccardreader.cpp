// The PC/SC card reader against a private pcscd with the vpcd driver, a Mifare
// card played by the test's emulator on vpcd's socket: statuses for no reader,
// no card and a wrong key, the data round trip, re-keying that keeps the
// access bits, and a card pulled in the middle of a write.
#include "PcscCardReader.h"
#include "VirtualPcsc.h"
#include "ZqTest.h"

using zq::PcscCardReader;
using zqtest::MifareEmulator;
namespace card = zq::card;

class TestPcscCardReader : public QObject {
    Q_OBJECT

    zqtest::VirtualPcsc m_pcsc;
    quint16 m_port = 0;
    MifareEmulator &m_card = m_pcsc.card();
    const QByteArray m_key = QByteArray::fromHex("003132333435");

private slots:
    void initTestCase()
    {
        if (!m_pcsc.start()) {
            if (!m_pcsc.skipReason().isEmpty())
                QSKIP(qPrintable(m_pcsc.skipReason()));
            QFAIL(qPrintable(m_pcsc.error()));
        }
        m_port = m_pcsc.port();
    }

    void init()
    {
        m_card.keyA = m_key;
        m_card.access = QByteArray::fromHex("FF078069");
        m_card.keyB = QByteArray::fromHex("FFFFFFFFFFFF");
        m_card.data = QByteArray(48, char(0xFF));
        m_card.pullAfterWrites = -1;
    }

    void statuses_data()
    {
        QTest::addColumn<QString>("readerName");
        QTest::addColumn<bool>("cardOn");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<int>("probe");
        QTest::addColumn<int>("read");
        const QByteArray right = QByteArray::fromHex("003132333435");
        QTest::newRow("no such reader") << "no such reader" << true << right << int(card::NoDriver)
                                        << int(card::NoDriver);
        QTest::newRow("no card") << "" << false << right << int(card::Ok) << int(card::NoCard);
        QTest::newRow("wrong key") << "virtual" << true << QByteArray::fromHex("FFFFFFFFFFFF") << int(card::Ok)
                                   << int(card::AuthError);
        QTest::newRow("key too short") << "" << true << QByteArray::fromHex("0031") << int(card::Ok)
                                       << int(card::LoadKeyError);
        QTest::newRow("right key") << "" << true << right << int(card::Ok) << int(card::Ok);
    }
    void statuses()
    {
        QFETCH(QString, readerName);
        QFETCH(bool, cardOn);
        QFETCH(QByteArray, key);
        QFETCH(int, probe);
        QFETCH(int, read);
        if (cardOn)
            QVERIFY(m_card.insert(m_port));
        else
            m_card.pull();
        PcscCardReader reader(readerName);
        QCOMPARE(reader.probe(), probe);
        QByteArray data, serial;
        QCOMPARE(reader.read(key, &data, &serial), read);
        if (read == card::Ok) {
            QCOMPARE(data, QByteArray(48, char(0xFF)));
            QCOMPARE(serial, m_card.uid);
        }
    }

    void writeReadAndRekey()
    {
        QVERIFY(m_card.insert(m_port));
        PcscCardReader reader;
        QByteArray text(48, char(0xFF));
        text.replace(0, 4, QByteArray::fromHex("03414243"));
        text[47] = 0x7E;
        QCOMPARE(reader.write(m_key, text), int(card::Ok));
        QByteArray back;
        QCOMPARE(reader.read(m_key, &back), int(card::Ok));
        QCOMPARE(back, text);
        QCOMPARE(reader.write(m_key, text.left(47)), int(card::SendShort));

        const QByteArray next = QByteArray::fromHex("003938373635");
        QCOMPARE(reader.changeKey(QByteArray::fromHex("FFFFFFFFFFFF"), next), int(card::AuthError));
        QCOMPARE(reader.changeKey(m_key, next), int(card::Ok));
        QCOMPARE(m_card.keyA, next);
        // Access bits and key B stay, or the sector would lock itself.
        QCOMPARE(m_card.access, QByteArray::fromHex("FF078069"));
        QCOMPARE(m_card.keyB, QByteArray::fromHex("FFFFFFFFFFFF"));
        QCOMPARE(reader.read(m_key, &back), int(card::AuthError));
        QCOMPARE(reader.read(next, &back), int(card::Ok));
        QCOMPARE(back, text);

        const int before = m_card.beeps;
        reader.beep(50);
        QCOMPARE(int(m_card.beeps), before + 1);
    }

    // The card leaves after its first block is written: the write fails and
    // the card holds the new first block only.
    void cardPulledDuringWrite()
    {
        QVERIFY(m_card.insert(m_port));
        m_card.pullAfterWrites = 1;
        PcscCardReader reader;
        QByteArray text(48, char(0x11));
        const int st = reader.write(m_key, text);
        QVERIFY2(st == card::WriteError || st == card::NoCard, qPrintable(QString::number(st)));
        QCOMPARE(m_card.sector().left(16), text.left(16));
        QCOMPARE(m_card.sector().mid(16), QByteArray(32, char(0xFF)));
        m_card.pull();
        QByteArray data;
        QCOMPARE(reader.read(m_key, &data), int(card::NoCard));
    }
};

ZQ_TEST_MAIN(TestPcscCardReader)
#include "tst_pcsccardreader.moc"
