// The till's cash drawer: the kick bytes a marker file of the program folder
// chooses (the first present wins), nothing sent unless the setting asks for
// the port, the drawer program started as it stands, and port failures
// returned and logged.
#include "CustomerDisplay.h"
#include "TestAppDir.h"
#include "ZqTest.h"

#include <QFile>

using namespace zq::pos;

// Qt Test runs markerBytes() and otherSettings() once per row of their _data() slots, and
// drawerProgram() and portFails() once each. Each run builds its own program folder, so marker
// files, the port mapping and the log of one case can't reach another. Where the port matters,
// ports.ini points LPT1 at a plain file or at a device that doesn't exist, and the result of
// TillCashDrawer::open() is checked together with what it left on disk.
class TestTillDrawer : public QObject {
    Q_OBJECT
private slots:
    void markerBytes_data()
    {
        QTest::addColumn<QStringList>("markers");
        QTest::addColumn<QByteArray>("bytes");
        // The explicit length is needed because the third byte is 0x00: without it the literal
        // would end there and only 2 of the 5 bytes would be compared.
        QTest::newRow("no marker") << QStringList() << QByteArray("\x1B\x70\x00\x3C\xF0", 5);
        QTest::newRow("Money1") << QStringList{"Money1.txt"} << QByteArray("\x1B\x70\x00\x3C\xFF", 5);
        QTest::newRow("Money2") << QStringList{"Money2.txt"} << QByteArray("\x1B\x70\x00\x3C\xFF", 5);
        QTest::newRow("Money3") << QStringList{"Money3.txt"} << QByteArray("\x1B\x1B\x70\x07", 4);
        QTest::newRow("Money4") << QStringList{"Money4.txt"} << QByteArray("\x1B\x70\x00\x64\x64", 5);
        // The losing marker is listed, and so created, first: the order of creation must not
        // decide.
        QTest::newRow("Money1 wins over Money3") << QStringList{"Money3.txt", "Money1.txt"}
                                                 << QByteArray("\x1B\x70\x00\x3C\xFF", 5);
        QTest::newRow("Money3 wins over Money4") << QStringList{"Money4.txt", "Money3.txt"}
                                                 << QByteArray("\x1B\x1B\x70\x07", 4);
        QTest::newRow("other files do not count") << QStringList{"Money5.txt", "money.txt"}
                                                  << QByteArray("\x1B\x70\x00\x3C\xF0", 5);
    }

    void markerBytes()
    {
        QFETCH(QStringList, markers);
        QFETCH(QByteArray, bytes);
        zqtest::TestAppDir dir;
        for (const QString &m : markers)
            dir.touch(m);
        dir.writeFile("ports.ini", "[ports]\nLPT1=" + dir.file("lpt1.out").toUtf8() + "\n");
        const DeviceResult r = TillCashDrawer::open(dir.path(), "1", QString());
        QVERIFY2(r.ok, qPrintable(r.message));
        // Compares the whole file, so a missing byte and an extra one both fail.
        QCOMPARE(dir.readFile("lpt1.out"), bytes);
    }

    // Only "1" touches the port; "2" without a program starts nothing.
    void otherSettings_data()
    {
        QTest::addColumn<QString>("moneyBox");
        QTest::newRow("0") << "0";
        QTest::newRow("empty") << "";
        QTest::newRow("unknown") << "3";
        QTest::newRow("program without a file") << "2";
    }

    void otherSettings()
    {
        QFETCH(QString, moneyBox);
        zqtest::TestAppDir dir;
        // Marker and port mapping are both in place, so only the setting can keep the drawer from
        // being kicked.
        dir.touch("Money1.txt");
        dir.writeFile("ports.ini", "[ports]\nLPT1=" + dir.file("lpt1.out").toUtf8() + "\n");
        QVERIFY(TillCashDrawer::open(dir.path(), moneyBox, QString()).ok);
        // Stricter than "no bytes sent": even an empty output file fails.
        QVERIFY(!QFile::exists(dir.file("lpt1.out")));
    }

    // The drawer program is started as it stands: no shell, no arguments.
    void drawerProgram()
    {
        zqtest::TestAppDir dir;
        const QString marker = dir.file("opened");
        // A shell would split this name at the space and the semicolon, running "open" with the
        // argument "drawer" and then "x.sh"; the marker would never appear.
        const QString program = dir.file("open drawer;x.sh");
        dir.writeFile("open drawer;x.sh", "#!/bin/sh\ntouch '" + marker.toUtf8() + "'\n");
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(TillCashDrawer::open(dir.path(), "2", program).ok);
        // Polls, as the program may still be running when open() returns.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 5000);
        const DeviceResult missing = TillCashDrawer::open(dir.path(), "2", dir.file("missing"));
        QVERIFY(!missing.ok);
        QVERIFY(!missing.message.isEmpty());
    }

    void portFails()
    {
        zqtest::TestAppDir dir;
        dir.writeFile("ports.ini", "[ports]\nLPT1=/dev/zq-no-such-lp\n");
        // Passes 1000 ms in place of the default 3000 to keep a failing run short.
        const DeviceResult r = TillCashDrawer::open(dir.path(), "1", QString(), 1000);
        QVERIFY(!r.ok);
        // The message names the logical port, not the device it is mapped to.
        QCOMPARE(r.message, QString("无法打开数据端口:LPT1"));
        QVERIFY(QString::fromUtf8(dir.readFile("errorlog.ini")).contains("无法打开数据端口:LPT1"));
    }
};

ZQ_TEST_MAIN(TestTillDrawer)
#include "tst_tilldrawer.moc"
