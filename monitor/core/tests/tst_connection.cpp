// How the monitor finds its database and its branding: the stand-alone file
// (the learning one with "sample"), or with "net" the stored server login, and
// the link dialog when there is none or it fails.
#include "Db.h"
#include "MonitorConnection.h"
#include "Registry.h"
#include "TestAppDir.h"
#include "ZqTest.h"

#include <QFileInfo>

using namespace zq::monitor;
using Outcome = StationConnection::Outcome;

class TestConnection : public QObject {
    Q_OBJECT
private slots:
    void standAlone_data()
    {
        QTest::addColumn<bool>("sample");
        QTest::addColumn<QString>("name");
        QTest::newRow("live") << false << "VaskDB101";
        QTest::newRow("learning set") << true << "VaskDBSample";
    }
    void standAlone()
    {
        QFETCH(bool, sample);
        QFETCH(QString, name);
        zqtest::TestAppDir dir;
        QVERIFY(dir.copyFromBuild("Template"));
        if (sample)
            dir.touch("sample");
        zq::Db db;
        const StationConnection c = connectStation(db, dir.path());
        QCOMPARE(c.outcome, Outcome::Connected);
        QVERIFY(!c.network);
        QCOMPARE(c.databaseName, name);
        QVERIFY(db.isOpen());
        QVERIFY(QFileInfo::exists(dir.file("Data/" + name)));
        QVERIFY(db.scalar("SELECT COUNT(*) FROM XFDetail").has_value());
    }

    void standAloneWithoutTemplate()
    {
        zqtest::TestAppDir dir;
        zq::Db db;
        const StationConnection c = connectStation(db, dir.path());
        QCOMPARE(c.outcome, Outcome::Failed);
        QVERIFY(!c.message.isEmpty());
        QVERIFY(!db.isOpen());
    }

    // Network edition: no stored server, or one that does not answer, asks for the
    // link dialog; nothing falls back to the stand-alone file.
    void network_data()
    {
        QTest::addColumn<QString>("server");
        QTest::addColumn<bool>("tried");
        QTest::newRow("no server stored") << "" << false;
        QTest::newRow("server does not answer") << "127.0.0.1:1" << true;
    }
    void network()
    {
        QFETCH(QString, server);
        QFETCH(bool, tried);
        zqtest::TestAppDir dir;
        QVERIFY(dir.copyFromBuild("Template"));
        dir.touch("net");
        qputenv("ZQ_REGISTRY", dir.file("registry.ini").toUtf8());
        QVERIFY(zq::Registry::write("DBServer", server));
        QVERIFY(zq::Registry::write("DBUser", "postgres"));
        zq::Db db;
        const StationConnection c = connectStation(db, dir.path());
        qunsetenv("ZQ_REGISTRY");
        QCOMPARE(c.outcome, Outcome::ShowLinkDialog);
        QVERIFY(c.network);
        QCOMPARE(c.databaseName, QString("VaskDB101"));
        QCOMPARE(!c.error.isEmpty(), tried);
        QVERIFY(!db.isOpen());
        QVERIFY(!QFileInfo::exists(dir.file("Data/VaskDB101")));
    }

    void branding()
    {
        zqtest::TestAppDir dir;
        QVERIFY(dir.copyFromBuild("tmp"));
        zq::Db oem;
        const StationBranding b = readStationBranding(oem);
        QVERIFY(b.found);
        QVERIFY(!b.title.isEmpty());
        QCOMPARE(b.caption.left(b.title.size() + 5), b.title + " ver:");
    }
};

ZQ_TEST_MAIN(TestConnection)
#include "tst_connection.moc"
