/*
 * Drives the simulated card reader through its public calls and checks the status code each one
 * returns. Whether a reader is attached and which card lies on it come from devices.ini, and the
 * cards themselves are files in the devices folder below the application folder. Tests that use
 * files set up a TestAppDir first, and a reader made without a path works in that folder. Keys and
 * sector contents are built with the cardtext helpers. The last test leaves the single reader and
 * checks the process-wide one and its replacement.
 */
#include "CardReader.h"
#include "CardText.h"
#include "TestAppDir.h"
#include "ZqTest.h"

#include <QFileInfo>

using zq::SimulatedCardReader;
namespace card = zq::card;
namespace ct = zq::cardtext;

class TestCardReader : public QObject {
    Q_OBJECT

private slots:
    // The texts are compared character by character, so their exact wording is part of what is
    // tested.
    void statusTexts_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("text");
        QTest::newRow("8") << 8 << QStringLiteral("请将卡放在感应区");
        QTest::newRow("9") << 9 << QStringLiteral("读序列吗错误");
        QTest::newRow("10") << 10 << QStringLiteral("选卡错误");
        QTest::newRow("11") << 11 << QStringLiteral("装载密码错误");
        QTest::newRow("12") << 12 << QStringLiteral("密码认证错误");
        QTest::newRow("13") << 13 << QStringLiteral("读卡错误");
        QTest::newRow("14") << 14 << QStringLiteral("写卡错误");
        QTest::newRow("21") << 21 << QStringLiteral("没有动态库");
        QTest::newRow("22") << 22 << QStringLiteral("动态库或驱动程序异常");
        QTest::newRow("23") << 23 << QStringLiteral("驱动程序错误或尚未安装");
        QTest::newRow("24") << 24 << QStringLiteral("操作超时，一般是动态库没有反映");
        QTest::newRow("25") << 25 << QStringLiteral("发送字数不够");
        QTest::newRow("26") << 26 << QStringLiteral("发送的CRC错");
        QTest::newRow("27") << 27 << QStringLiteral("接收的字数不够");
        QTest::newRow("28") << 28 << QStringLiteral("接收的CRC错");
        // Codes without a text: success, and the neighbours of the two ranges, 7 and 15 around 8
        // to 14, 20 and 29 around 21 to 28. For these hasStatusText must be false as well.
        QTest::newRow("0 ok") << 0 << QString();
        QTest::newRow("7") << 7 << QString();
        QTest::newRow("15") << 15 << QString();
        QTest::newRow("20") << 20 << QString();
        QTest::newRow("29") << 29 << QString();
    }
    void statusTexts()
    {
        QFETCH(int, status);
        QFETCH(QString, text);
        QCOMPARE(card::statusText(status), text);
        QCOMPARE(card::hasStatusText(status), !text.isEmpty());
    }

    // No devices.ini, or a reader marked absent: every call answers 23, none fails hard.
    void noReader_data()
    {
        QTest::addColumn<QByteArray>("devicesIni");   // empty: no file
        QTest::newRow("no file") << QByteArray();
        QTest::newRow("absent") << QByteArray("[CardReader]\nPresent=0\nCard=a.card\n");
        QTest::newRow("no section") << QByteArray("[Fingerprint]\nPresent=1\n");
    }
    void noReader()
    {
        QFETCH(QByteArray, devicesIni);
        zqtest::TestAppDir app;
        if (!devicesIni.isEmpty())
            app.writeFile(QStringLiteral("devices.ini"), devicesIni);
        SimulatedCardReader r;
        // Starts at a value probe would not give, so the 0 checked below must have been written by
        // the call.
        quint32 device = 99;
        QCOMPARE(r.probe(&device), int(card::NoDriver));
        QCOMPARE(device, 0u);
        QByteArray data;
        QCOMPARE(r.read(ct::blankKey(), &data), int(card::NoDriver));
        QVERIFY(data.isEmpty());
        QCOMPARE(r.write(ct::blankKey(), ct::encode("1")), int(card::NoDriver));
        QCOMPARE(r.changeKey(ct::blankKey(), ct::key(QStringLiteral("k"))), int(card::NoDriver));
        // The "absent" row names a.card, and the refused changeKey must not have created it.
        QVERIFY(!QFileInfo::exists(app.file(QStringLiteral("devices/a.card"))));
    }

    // With a reader but no card, probe succeeds and the card calls answer NoCard, which keeps this
    // case apart from a missing reader.
    void readerWithoutCard()
    {
        zqtest::TestAppDir app;
        SimulatedCardReader r;
        QVERIFY(r.setReader(true));
        QCOMPARE(r.probe(), int(card::Ok));
        QByteArray data;
        QCOMPARE(r.read(ct::blankKey(), &data), int(card::NoCard));
        QCOMPARE(r.write(ct::blankKey(), ct::encode("1")), int(card::NoCard));
        QCOMPARE(r.changeKey(ct::blankKey(), ct::blankKey()), int(card::NoCard));
    }

    // A blank card is initialised with a key, written, read back; wrong keys are refused
    // and leave the card as it was.
    void cardLifecycle()
    {
        zqtest::TestAppDir app;
        SimulatedCardReader r;
        QVERIFY(r.setReader(true, QStringLiteral("op.card")));
        const QByteArray key = ct::key(QStringLiteral("s3cret"));

        QByteArray data;
        // The key made from an empty text begins with 00, so it differs from the blank key in its
        // first byte and is refused.
        QCOMPARE(r.read(ct::key(QString()), &data), int(card::AuthError));   // blank cards open with FF..FF
        QCOMPARE(r.read(ct::blankKey(), &data), int(card::Ok));
        QCOMPARE(ct::decode(data), QByteArray());

        // The first argument is the key the card has now, the second the new one. Knowing only the
        // new key does not help.
        QCOMPARE(r.changeKey(key, key), int(card::AuthError));
        QCOMPARE(r.changeKey(ct::blankKey(), key), int(card::Ok));
        QVERIFY(QFileInfo::exists(app.file(QStringLiteral("devices/op.card"))));
        // The card file holds the key and the data, so neither group nor others may read it:
        // masking with their read bits must leave nothing.
        QCOMPARE(QFileInfo(app.file(QStringLiteral("devices/op.card"))).permissions()
                     & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
                 QFileDevice::Permissions());

        QCOMPARE(r.write(ct::blankKey(), ct::encodeText(QStringLiteral("1001"))), int(card::AuthError));
        QCOMPARE(r.write(key, ct::encodeText(QStringLiteral("1001"))), int(card::Ok));
        QByteArray serial;
        QCOMPARE(r.read(key, &data, &serial), int(card::Ok));
        QCOMPARE(ct::decodeText(data), QStringLiteral("1001"));
        QCOMPARE(serial.size(), 4);

        // Same first five key bytes: the same card key.
        QCOMPARE(r.read(ct::key(QStringLiteral("s3creXYZ")), &data), int(card::Ok));
        data.clear();
        QCOMPARE(r.read(ct::key(QStringLiteral("s3crex")), &data), int(card::Ok));
        // Four characters are too few: "s3cr" ends in the filler FF where the card's key has 65,
        // the 'e'.
        QCOMPARE(r.read(ct::key(QStringLiteral("s3cr")), &data), int(card::AuthError));

        // Re-key: the old key no longer opens it, the text survives.
        const QByteArray key2 = ct::key(QStringLiteral("other"));
        // A refused key change must leave the old key in force, which the next line relies on.
        QCOMPARE(r.changeKey(ct::key(QStringLiteral("wrong")), key2), int(card::AuthError));
        QCOMPARE(r.changeKey(key, key2), int(card::Ok));
        QCOMPARE(r.read(key, &data), int(card::AuthError));
        QCOMPARE(r.read(key2, &data), int(card::Ok));
        QCOMPARE(ct::decodeText(data), QStringLiteral("1001"));

        // The card taken off the reader.
        QVERIFY(r.setReader(true, QString()));
        // key2 is the right key, yet the answer is NoCard: a missing card is reported whatever the
        // key.
        QCOMPARE(r.read(key2, &data), int(card::NoCard));
    }

    void badArguments()
    {
        zqtest::TestAppDir app;
        SimulatedCardReader r;
        QVERIFY(r.writeCardFile(QStringLiteral("c.card"), ct::blankKey(), ct::encode("x")));
        QVERIFY(r.setReader(true, QStringLiteral("c.card")));
        QByteArray data;
        // A key has six bytes. One byte less in read and one more in changeKey are both refused
        // before the card is touched.
        QCOMPARE(r.read(QByteArray(5, char(0xFF)), &data), int(card::LoadKeyError));
        QCOMPARE(r.changeKey(ct::blankKey(), QByteArray(7, 'k')), int(card::LoadKeyError));
        // A sector has 48 bytes, so 47 are too few to send. The read after it shows that the card
        // still holds "x".
        QCOMPARE(r.write(ct::blankKey(), QByteArray(47, 'x')), int(card::SendShort));
        QCOMPARE(r.read(ct::blankKey(), &data), int(card::Ok));
        QCOMPARE(ct::decode(data), QByteArray("x"));
    }

    void malformedCardFile()
    {
        zqtest::TestAppDir app;
        // Key has two bytes instead of six and Data one instead of 48. Such a card answers
        // ReadError, even to a write and even with the blank key.
        app.writeFile(QStringLiteral("devices/bad.card"), "[Sector8]\nKey=FFFF\nData=00\n");
        SimulatedCardReader r;
        QVERIFY(r.setReader(true, QStringLiteral("bad.card")));
        QByteArray data;
        QCOMPARE(r.read(ct::blankKey(), &data), int(card::ReadError));
        QCOMPARE(r.write(ct::blankKey(), ct::encode("x")), int(card::ReadError));
    }

    void cardNameStaysInsideDevices()
    {
        zqtest::TestAppDir app;
        SimulatedCardReader r;
        QVERIFY(r.setReader(true, QStringLiteral("../../escape.card")));
        QCOMPARE(r.changeKey(ct::blankKey(), ct::key(QStringLiteral("k"))), int(card::Ok));
        // Only the last part of the name is used, so "../../escape.card" becomes
        // devices/escape.card.
        QVERIFY(QFileInfo::exists(app.file(QStringLiteral("devices/escape.card"))));
        QVERIFY(!QFileInfo::exists(app.file(QStringLiteral("escape.card"))));
    }

    // The process-wide reader follows <AppPath>; a test can install its own.
    void processReader()
    {
        zqtest::TestAppDir app;
        QCOMPARE(zq::cardReader().probe(), int(card::NoDriver));
        // Section and key are in lower case here and must still be found. The answer changes
        // without a new reader being installed, so the setting is not fixed at the first probe.
        app.writeFile(QStringLiteral("devices.ini"), "[cardreader]\npresent=1\n");
        QCOMPARE(zq::cardReader().probe(), int(card::Ok));

        // The process-wide holder takes ownership; the plain pointer is kept only to look at the
        // counter and to compare addresses.
        auto *mine = new SimulatedCardReader(app.path());
        auto previous = zq::setCardReader(std::unique_ptr<zq::CardReader>(mine));
        QCOMPARE(&zq::cardReader(), mine);
        zq::cardReader().beep(50);
        QCOMPARE(mine->beepCount(), 1);
        // The call returns the reader it replaces, and as nobody keeps it, mine is destroyed here.
        // Below, only its address may be used.
        zq::setCardReader(std::move(previous));
        QVERIFY(&zq::cardReader() != mine);
    }
};

ZQ_TEST_MAIN(TestCardReader)
#include "tst_cardreader.moc"
