// Card routines against the simulated reader, the key history and the machine code.
#include "MessengerTest.h"
#include "Stations.h"

#include "CardReader.h"
#include "CardRoutines.h"
#include "CardText.h"
#include "CashierShifts.h"
#include "ZqTest.h"

#include <QFile>
#include <QTest>

using namespace zq;
using namespace zq::core;
using zqtest::Station;

class TestCardRoutines : public zqtest::MessengerTest {
    Q_OBJECT

private slots:
    // A 60-byte content keeps its first 47 bytes; only a key text with the
    // same first five characters opens the card again.
    void writeAndRead_data()
    {
        QTest::addColumn<QString>("writeKey");
        QTest::addColumn<QString>("readKey");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("message");
        const QString long60 = QString(60, QLatin1Char('x'));
        QTest::newRow("same key") << "abcde" << "abcde" << "007" << "007" << "";
        QTest::newRow("60 bytes kept as 47") << "abcde" << "abcde" << long60 << QString(47, QLatin1Char('x')) << "";
        QTest::newRow("first five characters count") << "abcdeXYZ" << "abcde123" << "007" << "007" << "";
        QTest::newRow("other key") << "abcde" << "abcdf" << "007" << "" << card::statusText(card::AuthError);
        QTest::newRow("empty read key") << "abcde" << "" << "007" << "" << "读卡密码错误，请检查";
    }
    void writeAndRead()
    {
        QFETCH(QString, writeKey);
        QFETCH(QString, readKey);
        QFETCH(QString, content);
        QFETCH(QString, expected);
        QFETCH(QString, message);
        zqtest::TestAppDir dir;
        SimulatedCardReader sim(dir.path());
        QVERIFY(sim.setReader(true, "c.card"));
        // A blank card opens with six 0xFF bytes: give it the write key first.
        QVERIFY(sim.writeCardFile("c.card", cardtext::key(writeKey), QByteArray(48, char(0xFF))));
        QVERIFY(CardRoutines::WriteCardText(writeKey, content));
        QCOMPARE(CardRoutines::ReadCardText(readKey), expected);
        QCOMPARE(rec.messages.value(0), message);
    }

    void refusals()
    {
        zqtest::TestAppDir dir;
        SimulatedCardReader sim(dir.path());
        QVERIFY(!CardRoutines::WriteCardText("abcde", ""));
        QCOMPARE(rec.messages.value(0), QStringLiteral("写卡内容错误，请检查"));
        // No reader: silent, nothing read.
        QCOMPARE(CardRoutines::ReadCardText("abcde"), QString());
        QCOMPARE(rec.messages.size(), 1);
        // A reader without a card: status 8 and its message on writing.
        QVERIFY(sim.setReader(true, ""));
        QVERIFY(!CardRoutines::WriteCardText("abcde", "x"));
        QCOMPARE(rec.messages.size(), 1);   // only 12 and 14 are reported by the writer
    }

    // Re-keying a blank card; the history keeps one digest per key, never the key.
    void changeKeyRecordsDigestOnce()
    {
        Station s;
        QVERIFY(s.ok);
        SimulatedCardReader sim(s.dir.path());
        QVERIFY(sim.setReader(true, "blank.card"));
        QVERIFY(!CardRoutines::ChangeCardKey(s.db(), "", "", ""));
        QCOMPARE(rec.messages.value(0), QStringLiteral("新密码错误，请检查！"));
        QVERIFY(CardRoutines::ChangeCardKey(s.db(), "", "n3wk3y", ""));
        QVERIFY(CardRoutines::WriteCardText("n3wk3y", "7"));
        QCOMPARE(CardRoutines::ReadCardText("n3wk3"), QStringLiteral("7"));
        // Old key wrong now: the reader's message, no history row.
        QVERIFY(!CardRoutines::ChangeCardKey(s.db(), "", "other", ""));
        QCOMPARE(rec.messages.last(), card::statusText(card::AuthError));
        // The same new key twice leaves one row.
        QVERIFY(CardRoutines::ChangeCardKey(s.db(), "n3wk3y", "n3wk3y", ""));
        QCOMPARE(s.db().scalar("SELECT COUNT(*) FROM S_CardPwdHistory")->toInt(), 1);
        const QString epwd = s.db().scalar("SELECT epwd FROM S_CardPwdHistory")->toString();
        QCOMPARE(epwd, CardRoutines::KeyDigest("n3wk3y"));
        QCOMPARE(epwd.size(), 64);
        QVERIFY(!epwd.contains("n3wk3y"));
        QCOMPARE(s.db().scalar("SELECT ctype FROM S_CardPwdHistory")->toString(), QString());
    }

    // The card is re-keyed even when its history row cannot be written, and the
    // operator is told that the history lost this key.
    void changeKeyReportsLostHistory()
    {
        Station s;
        QVERIFY(s.ok);
        SimulatedCardReader sim(s.dir.path());
        QVERIFY(sim.setReader(true, "blank.card"));
        QVERIFY(s.db().execRaw("DROP TABLE S_CardPwdHistory"));
        QVERIFY(CardRoutines::ChangeCardKey(s.db(), "", "n3wk3y", ""));
        QCOMPARE(rec.messages.size(), 1);
        QVERIFY2(rec.messages.first().contains(QStringLiteral("卡密码记录")), qPrintable(rec.messages.first()));
        QVERIFY(CardRoutines::WriteCardText("n3wk3y", "7"));   // the new key opens the card
        QCOMPARE(rec.messages.size(), 1);
    }

    // Shifts know a station by the card routine's machine code, also on a
    // processor that gives no identification (then /etc/machine-id counts).
    void shiftsUseTheCardMachineCode_data()
    {
        QTest::addColumn<bool>("withProcessor");
        QTest::newRow("processor identified") << true;
        QTest::newRow("no processor identification") << false;
    }
    void shiftsUseTheCardMachineCode()
    {
        QFETCH(bool, withProcessor);
        const CardRoutines::CpuIdSource identified = [](quint32 w[4]) {
            w[0] = 0x12345;
            w[1] = w[2] = 0;
            w[3] = 0x6789A;
        };
        const CardRoutines::CpuIdSource none = [](quint32 w[4]) { w[0] = w[1] = w[2] = w[3] = 0; };
        CardRoutines::setCpuIdSource(withProcessor ? identified : none);
        const QString card = CardRoutines::MachineCode();
        const QString shifts = CashierShifts::MachineCode();
        zqtest::TestAppDir dir;
        dir.touch("CPU");
        const QString station = CashierShifts::StationIdentity();
        CardRoutines::setCpuIdSource(nullptr);
        if (withProcessor)
            QCOMPARE(card, QStringLiteral("12345678"));
        else if (QFile::exists("/etc/machine-id"))
            QVERIFY(card != CardRoutines::MachineCodeFrom(0, 0));
        QCOMPARE(shifts, card);
        QCOMPARE(station, card);
    }

    void scrambleRoundTrip()
    {
        const QString s = CardRoutines::ScramblePassword(QStringLiteral("口令12"), true);
        QCOMPARE(s.size(), 2 + 2 * 6);   // GBK: two bytes per Chinese character
        QCOMPARE(CardRoutines::ScramblePassword(s, false), QStringLiteral("口令12"));
    }

    void machineCode_data()
    {
        QTest::addColumn<quint32>("signature");
        QTest::addColumn<quint32>("features");
        QTest::addColumn<QString>("code");
        QTest::newRow("example") << quint32(0x000206A7) << quint32(0xBFEBFBFF) << "206A7BFB";
        QTest::newRow("leading zeros") << quint32(0x00000001) << quint32(0x0000000F) << "00001000";
    }
    void machineCode()
    {
        QFETCH(quint32, signature);
        QFETCH(quint32, features);
        QFETCH(QString, code);
        QCOMPARE(CardRoutines::MachineCodeFrom(signature, features), code);
    }

    void machineCodeOfThisComputer()
    {
        const QString code = CardRoutines::MachineCode();
        QCOMPARE(code.size(), 8);
        QCOMPARE(code, code.toUpper());
        QCOMPARE(CardRoutines::MachineCode(), code);   // stable
        QCOMPARE(CardRoutines::MachineCodeFromMachineId("0a1b2c3d4e5f\n"), QStringLiteral("0A1B2C3D"));
        QCOMPARE(CardRoutines::MachineCodeFromMachineId("abc"), QString());
    }
};

ZQ_TEST_MAIN(TestCardRoutines)
#include "tst_db_cardroutines.moc"
