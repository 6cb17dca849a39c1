// Picture synchronisation between program folders and one picture database, on both engines.
#include "PictureSync.h"

#include "IniFile.h"
#include "SingleInstance.h"
#include "TestAppDir.h"
#include "TestDb.h"
#include "ZqTest.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace zq;
using namespace zq::picsync;
using zqtest::TestDb;

namespace {

// A 4 by 4 picture of a single colour, encoded as PNG in memory. Different colours give different
// bytes, so comparing bytes tells which folder's picture ended up in a row or a file.
QByteArray png(QRgb colour)
{
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(colour);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

// Writes a file below dir, making its folders first, and gives it stamp (seconds since the epoch)
// as modification time. A failed QVERIFY in here leaves just this helper; the calling test goes on
// with its failure recorded.
void putFile(const QString &dir, const QString &rel, const QByteArray &bytes, qint64 stamp)
{
    const QString path = dir + QLatin1Char('/') + rel;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    // Bytes still in the buffer would be written at close, after the time is set, and move it to
    // the present.
    f.flush();
    QVERIFY(f.setFileTime(QDateTime::fromSecsSinceEpoch(stamp), QFileDevice::FileModificationTime));
}

// A file that cannot be opened gives the same empty array as an empty one, so comparing with a
// real picture fails for a missing file too.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The logged texts without their keys, as the keys are times and cannot be predicted by a test.
QStringList logLines(const QString &dir)
{
    IniFile ini(errorLogPath(dir));
    QStringList out;
    for (const QString &k : ini.keys(QStringLiteral("log")))
        out << ini.value(QStringLiteral("log"), k);
    return out;
}

// One program folder with its own local list.
struct Folder {
    // Declared before list, so it is destroyed after it: the list database goes first, then the
    // folder that holds its file.
    QTemporaryDir dir;
    Db list;
    explicit Folder(bool client = false)
    {
        // Opening for writing is enough to create the empty marker; the temporary QFile closes it
        // at the end of the statement.
        if (client)
            QFile(dir.path() + QStringLiteral("/net")).open(QIODevice::WriteOnly);
        openLocalList(list, dir.path());
    }
    QString path() const { return dir.path(); }
    QString file(int kind, const QString &name) const { return dir.path() + QLatin1Char('/') + kindFolder(kind) + QLatin1Char('/') + name; }
    // Each call builds a new PictureSync, so the counts returned belong to one run, while list
    // stays the same and carries the recorded versions from call to call. A failed run is just
    // warned about here; the test notices it by the counts.
    SyncStats sync(Db &pictures)
    {
        PictureSync s(pictures, list, dir.path(), decideMode(dir.path()));
        if (!s.run())
            qWarning("sync failed: %s", qPrintable(logLines(dir.path()).join(QLatin1Char(';'))));
        return s.stats();
    }
};

// The picture bytes of one row. The kind stands in fDate (2000 or 2001), so the name alone would
// not tell a dish from a set meal. A failed query and a NULL both come back as an empty array.
QByteArray stored(Db &db, const QString &name, int kind)
{
    const auto v = db.scalar(QStringLiteral("SELECT imgFile FROM imgList WHERE fileName = ? AND fDate = ?"), {name, kind});
    return v ? v->toByteArray() : QByteArray();
}

} // namespace

// Each test makes its own database and folders, so the tests do not depend on their order.
class TestPicSync : public QObject {
    Q_OBJECT

private slots:
    // A server and a client folder on one database: each adds what the database
    // lacks, the client never replaces a stored picture, a dish and a set meal of
    // one name stay apart, and a version already held is not fetched again.
    void serverAndClientOnOneDatabase()
    {
        // Starts without tables; ensurePictureSchema has to supply imgList before a folder is
        // synchronised.
        TestDb t(TestDb::Schema::None);
        ZQ_REQUIRE_DB(t);
        QVERIFY(ensurePictureSchema(t.db()));
        Folder server, client(true);
        QCOMPARE(decideMode(server.path()), Mode::Server);
        QCOMPARE(decideMode(client.path()), Mode::Client);
        const QByteArray red = png(0xffff0000), blue = png(0xff0000ff), green = png(0xff00ff00),
                         yellow = png(0xffffff00), white = png(0xffffffff), purple = png(0xff800080);
        // The stamps matter as much as the bytes: the client's yellow a.png is newer (5000) than
        // the server's red one (1000) and must still lose to it.
        putFile(server.path(), QStringLiteral("img/chupin/a.png"), red, 1000);
        putFile(server.path(), QStringLiteral("img/TalCan/a.png"), blue, 1000);
        putFile(server.path(), QStringLiteral("img/TalCan/b.png"), green, 1100);
        putFile(server.path(), QStringLiteral("img/chupin/notes.txt"), "not a picture", 1000);
        putFile(client.path(), QStringLiteral("img/chupin/a.png"), yellow, 5000);
        putFile(client.path(), QStringLiteral("img/chupin/c.png"), white, 2000);

        auto s = server.sync(t.db());
        // Two dishes' worth of names do not add up here: chupin/a.png, TalCan/a.png and
        // TalCan/b.png are uploaded, and notes.txt is the one skipped. The download in the same
        // run then fetches all three back, because this folder's list held no version of them yet.
        QCOMPARE(s.uploaded, 3);
        QCOMPARE(s.skipped, 1);
        QCOMPARE(s.downloaded, 3);
        QVERIFY(logLines(server.path()).join(QString()).contains(QStringLiteral("notes.txt")));
        QCOMPARE(t.db().scalar(QStringLiteral("SELECT fTime FROM imgList WHERE fileName = 'b.png'"))->toLongLong(), 1100);

        s = client.sync(t.db());
        // The dish c.png is the one the database lacks; a.png is there already and a client leaves
        // it alone. The download brings four files: red a.png, blue a.png, green b.png and its own
        // c.png.
        QCOMPARE(s.uploaded, 1);
        QCOMPARE(s.replaced, 0);
        QCOMPARE(stored(t.db(), QStringLiteral("a.png"), DishKind), red);
        QCOMPARE(stored(t.db(), QStringLiteral("c.png"), DishKind), white);
        QCOMPARE(s.downloaded, 4);
        QCOMPARE(fileBytes(client.file(DishKind, QStringLiteral("a.png"))), red);
        QCOMPARE(fileBytes(client.file(SetMealKind, QStringLiteral("a.png"))), blue);
        QCOMPARE(fileBytes(client.file(SetMealKind, QStringLiteral("b.png"))), green);

        // Nothing new: nothing written.
        s = client.sync(t.db());
        QCOMPARE(s.uploaded + s.downloaded + s.replaced, 0);
        // The server lacks just c.png, which the client added after the server's first run.
        s = server.sync(t.db());
        QCOMPARE(s.downloaded, 1);
        QCOMPARE(fileBytes(server.file(DishKind, QStringLiteral("c.png"))), white);

        // On the server a picture whose list row is gone is stored over the
        // database's row, fetched again and reaches the client.
        putFile(server.path(), QStringLiteral("img/chupin/a.png"), purple, 3000);
        // With the list row gone the server counts its own file as the one to store. The row of
        // the set meal a.png (fDate 2001) stays, so that picture is not touched.
        QVERIFY(server.list.exec(QStringLiteral("DELETE FROM imglist WHERE fileName = 'a.png' AND fDate = 2000")));
        s = server.sync(t.db());
        QCOMPARE(s.replaced, 1);
        QCOMPARE(s.downloaded, 1);
        QCOMPARE(stored(t.db(), QStringLiteral("a.png"), DishKind), purple);
        // The list records the time of the stored row, here the file's stamp of 3000, which is
        // what the next run compares.
        QCOMPARE(server.list.scalar(QStringLiteral("SELECT iTime FROM imglist WHERE fileName = 'a.png' AND fDate = 2000"))->toLongLong(), 3000);
        s = client.sync(t.db());
        QCOMPARE(s.downloaded, 1);
        QCOMPARE(fileBytes(client.file(DishKind, QStringLiteral("a.png"))), purple);
        // Dish a.png, set meal a.png, b.png and c.png: the replacement changed a row and added
        // none.
        QCOMPARE(t.db().scalar(QStringLiteral("SELECT COUNT(*) FROM imgList"))->toInt(), 4);
    }

    // 250 dish pictures are read in pages of 100, 100 and 50, then the set meals
    // from the start.
    void downloadPages()
    {
        TestDb t(TestDb::Schema::None);
        ZQ_REQUIRE_DB(t);
        QVERIFY(ensurePictureSchema(t.db()));
        const QByteArray bytes = png(0xff123456);
        {
            // The block ends the transaction before the synchronisation uses the same connection.
            Transaction tx(t.db());
            for (int i = 0; i < 250; ++i)
                QVERIFY(t.db().exec(QStringLiteral("INSERT INTO imgList (fileName, fTime, fDate, imgFile) VALUES (?, ?, 2000, ?)"),
                                    {QStringLiteral("d%1.png").arg(i), 100 + i, bytes}));
            for (int i = 0; i < 3; ++i)
                QVERIFY(t.db().exec(QStringLiteral("INSERT INTO imgList (fileName, fTime, fDate, imgFile) VALUES (?, 7, 2001, ?)"),
                                    {QStringLiteral("s%1.png").arg(i), bytes}));
            QVERIFY(tx.commit());
        }
        Folder f;
        auto s = f.sync(t.db());
        QCOMPARE(s.pages.value(DishKind), (QList<int>{100, 100, 50}));
        QCOMPARE(s.pages.value(SetMealKind), QList<int>{3});
        QCOMPARE(s.downloaded, 253);
        QCOMPARE(QDir(f.path() + QStringLiteral("/img/chupin")).entryList(QDir::Files).size(), 250);
        // The file takes the row's fTime as modification time: d249.png was stored with 100 + 249
        // = 349.
        QCOMPARE(QFileInfo(f.file(DishKind, QStringLiteral("d249.png"))).lastModified().toSecsSinceEpoch(), 349);
        // A second run still reads every page, as the versions are compared row by row, but it
        // writes no file.
        s = f.sync(t.db());
        QCOMPARE(s.downloaded, 0);
        QCOMPARE(s.pages.value(DishKind), (QList<int>{100, 100, 50}));
    }

    // Stored names that are not bare file names, bytes that are no picture and a
    // link in the folder are skipped and logged; nothing is written or recorded.
    void refusedDownloads_data()
    {
        // name is the stored fileName, picture chooses between PNG bytes and plain script text,
        // and link puts a symbolic link of that name into img/chupin before the run.
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("picture");
        QTest::addColumn<bool>("link");
        QTest::newRow("parent folder") << "../evil.png" << true << false;
        QTest::newRow("sub folder") << "sub/x.png" << true << false;
        QTest::newRow("backslash") << "..\\evil.png" << true << false;
        QTest::newRow("dot dot") << ".." << true << false;
        QTest::newRow("empty") << "" << true << false;
        QTest::newRow("not a picture") << "bad.png" << false << false;
        QTest::newRow("link in folder") << "link.png" << true << true;
    }
    void refusedDownloads()
    {
        QFETCH(QString, name);
        QFETCH(bool, picture);
        QFETCH(bool, link);
        TestDb t(TestDb::Schema::None);
        ZQ_REQUIRE_DB(t);
        QVERIFY(ensurePictureSchema(t.db()));
        const QByteArray bytes = picture ? png(0xff00ff00) : QByteArray("#!/bin/sh\nrm -rf /\n");
        QVERIFY(t.db().exec(QStringLiteral("INSERT INTO imgList (fileName, fTime, fDate, imgFile) VALUES (?, 5, 2000, ?)"),
                            {name, bytes}));
        Folder f;
        // The target of the link in the last row. Writing through the link would change its text
        // "keep".
        const QString outside = f.path() + QStringLiteral("/outside.png");
        putFile(f.path(), QStringLiteral("outside.png"), "keep", 1);
        QDir().mkpath(f.path() + QStringLiteral("/img/chupin"));
        if (link)
            QVERIFY(QFile::link(outside, f.file(DishKind, name)));
        const auto s = f.sync(t.db());
        QCOMPARE(s.downloaded, 0);
        QCOMPARE(s.skipped, 1);
        QCOMPARE(logLines(f.path()).size(), 1);
        QCOMPARE(fileBytes(outside), QByteArray("keep"));
        // Seen from img/chupin, "../evil.png" would land in img; the next check covers the program
        // folder one level higher.
        QVERIFY(!QFileInfo::exists(f.path() + QStringLiteral("/img/evil.png")));
        QVERIFY(!QFileInfo::exists(f.path() + QStringLiteral("/evil.png")));
        // NoSymLinks leaves out the link that the test itself placed there.
        QCOMPARE(QDir(f.path() + QStringLiteral("/img/chupin")).entryList(QDir::Files | QDir::NoSymLinks).size(), 0);
        QCOMPARE(f.list.scalar(QStringLiteral("SELECT COUNT(*) FROM imglist"))->toInt(), 0);
    }

    // The whole run: the picture database made on first use, then a database
    // error that ends the run, logged, with the one-copy lock released.
    void runCreatesDatabaseAndEndsOnError()
    {
        zqtest::TestAppDir app;
        Setup setup;
        setup.appDir = app.path();
        // The process number keeps parallel test runs, and a running Picferry, from holding the
        // same lock.
        setup.lockName = QStringLiteral("PicferryTest%1").arg(QCoreApplication::applicationPid());
        const bool pg = zqtest::engine() == "pg";
        ConnectionParams direct;
        if (pg) {
            // Both markers together make a network server: net alone would mean a client.
            app.touch(QStringLiteral("net"));
            app.touch(QStringLiteral("Vaultkeep"));
            setup.server = TestDb::pgServer();
            // A name not used before, so the run has to create the database itself.
            setup.databaseName = QStringLiteral("zqpic_%1_%2").arg(QCoreApplication::applicationPid())
                                     .arg(QRandomGenerator::global()->bounded(1000000));
            direct = *setup.server;
            direct.database = setup.databaseName;
        } else {
            QVERIFY(app.copyFromBuild(QStringLiteral("Template/DBKVIMG")));
            direct.file = app.file(QStringLiteral("Data/DBKVIMG"));
        }
        putFile(app.path(), QStringLiteral("img/chupin/1.png"), png(0xff000000), 900);
        SyncStats stats;
        QCOMPARE(runOnce(setup, &stats), Outcome::Done);
        QCOMPARE(stats.uploaded, 1);
        {
            Db db;
            QVERIFY(db.open(direct));
            QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM imgList"))->toInt(), 1);
            // Dropping the table alone would let the next run create it anew. A table of the same
            // name with other columns is found present, and the synchronisation's statements then
            // fail on it.
            QVERIFY(db.execRaw(QStringLiteral("DROP TABLE imgList")));
            QVERIFY(db.execRaw(QStringLiteral("CREATE TABLE imgList (other INTEGER)")));
        }
        QCOMPARE(runOnce(setup, &stats), Outcome::SyncFailed);
        QVERIFY(logLines(app.path()).join(QString()).contains(QStringLiteral("图片同步出错")));
        // Acquiring the same name succeeds only if the failed run has given the lock back.
        SingleInstance again(setup.lockName);
        QVERIFY(again.tryAcquire());
        if (pg) {
            // PostgreSQL does not drop the database a session is connected to, so this goes
            // through the database "postgres".
            Db admin;
            ConnectionParams ap = *setup.server;
            ap.database = QStringLiteral("postgres");
            QVERIFY(admin.open(ap));
            QVERIFY(admin.execRaw(QStringLiteral("DROP DATABASE IF EXISTS %1").arg(setup.databaseName)));
        }
    }

    // Without a login (client) or a template to attach (stand-alone) nothing
    // runs; the reason goes to the error log.
    void startFailuresAreLogged()
    {
        zqtest::TestAppDir app;
        // Points the machine settings at a file that does not exist, so no stored server can be
        // found on the computer running the test.
        qputenv("ZQ_REGISTRY", app.file(QStringLiteral("none.ini")).toLocal8Bit());
        Setup setup;
        setup.appDir = app.path();
        setup.lockName = QStringLiteral("PicferryTestB%1").arg(QCoreApplication::applicationPid());
        QCOMPARE(runOnce(setup), Outcome::AttachFailed);
        QCOMPARE(logLines(app.path()), QStringList{QStringLiteral("创建图象数据库出错！")});
        // The marker turns the same folder from stand-alone into a client, which needs a login
        // instead of a template.
        app.touch(QStringLiteral("net"));
        QCOMPARE(runOnce(setup), Outcome::NoLogin);
        // The line of the first run is still in the log, hence contains and not an exact
        // comparison.
        QVERIFY(logLines(app.path()).contains(QStringLiteral("无法连接！没有登陆信息！")));
        qunsetenv("ZQ_REGISTRY");
    }
};

ZQ_TEST_MAIN(TestPicSync)
#include "tst_db_picsync.moc"
