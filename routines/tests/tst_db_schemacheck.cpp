// Programs connect only to a database of their own schema version and say what
// to do about another one; the maintenance connections open any version. A new
// live database comes with what the first order needs.
#include "DatabaseOpener.h"
#include "DbLock.h"
#include "SchemaFiles.h"
#include "SchemaInstaller.h"
#include "TestAppDir.h"
#include "TestDb.h"
#include "ZqTest.h"

#include <QCoreApplication>

#include <memory>

using zq::core::DatabaseOpener;
using zq::core::DbLock;

namespace {

// Tells the two installations apart: with SQLite a database file under the test's own directory,
// guarded by a shared lock, otherwise a database on the PostgreSQL server. Install and both
// live-database tests branch on it.
bool sqlite() { return zqtest::engine() == "sqlite"; }

// The live database of an installation on the engine of the run.
struct Install {
    zqtest::TestAppDir dir;
    // Stays null on SQLite, so it may be dereferenced only behind a check of sqlite(), as open()
    // does.
    std::unique_ptr<zqtest::TestDb> pg;
    QString error;
    bool ok = false;

    // Nothing is asserted here, because a constructor cannot fail a test by itself: the outcome
    // goes into ok and error, and the test has to check ok before it calls open() or change().
    Install()
    {
        if (!dir.copyFromBuild(QStringLiteral("language.ini"))) {
            error = QStringLiteral("no language.ini in the build");
            return;
        }
        if (sqlite()) {
            ok = dir.copyFromBuild(QStringLiteral("Template")) && DatabaseOpener::attachStandalone(dir.path(), &error);
            return;
        }
        pg = std::make_unique<zqtest::TestDb>();
        ok = pg->ok();
        error = pg->error();
    }
    // Every release of the shared lock goes by this path, so it has to name the same file that
    // open() opens: same directory, same live name.
    QString file() const { return DatabaseOpener::standaloneFile(dir.path(), DatabaseOpener::liveName()); }
    QString server() const
    {
        const zq::ConnectionParams p = zqtest::TestDb::pgServer();
        return p.host + QLatin1Char(':') + QString::number(p.port);
    }
    // Connects as a program does (check) or as the maintenance tools do.
    bool open(zq::Db &db, bool check, QString *why)
    {
        if (sqlite()) {
            const bool opened = DatabaseOpener::openStandalone(db, dir.path(), DatabaseOpener::liveName(), check);
            *why = db.lastError();
            // A refused open leaves no connection behind, so its lock is given back at once. After
            // a successful one the lock stays until change() or the destructor releases it.
            if (!opened)
                DbLock::releaseShared(file());
            return opened;
        }
        const zq::ConnectionParams p = zqtest::TestDb::pgServer();
        // Here openNetwork fills why itself, while the stand-alone branch has to copy it from the
        // connection. The database is the one TestDb made, not a live name.
        return DatabaseOpener::openNetwork(db, server(), p.user, p.password, pg->params().database, why, false, check);
    }
    // Runs sql on a maintenance connection, as an older or newer build left the database.
    bool change(const QString &sql, const QVariantList &params = {})
    {
        zq::Db db;
        QString why;
        // Opened without the version check, so that a change still works on a database whose stamp
        // already differs from the program's.
        if (!open(db, false, &why)) {
            error = why;
            return false;
        }
        // Without parameters the statement goes through execRaw, as DROP TABLE S_DBVersion does;
        // the UPDATE with its placeholder goes through exec with the stamp bound.
        const bool done = params.isEmpty() ? db.execRaw(sql) : db.exec(sql, params);
        if (!done)
            error = db.lastError();
        // The connection is closed before the lock is released, so the program connection that the
        // test opens next finds neither of them left over.
        db.close();
        if (sqlite())
            DbLock::releaseShared(file());
        return done;
    }
    // The body runs before dir is destroyed, so file() still gives the path. The test declares its
    // Install before its connections, and these are therefore destroyed first.
    ~Install()
    {
        if (sqlite())
            DbLock::releaseShared(file());
    }
};

} // namespace

class TestSchemaCheck : public QObject {
    Q_OBJECT
private slots:
    void aDatabaseOfAnotherVersionIsRefused_data()
    {
        QTest::addColumn<QString>("change");
        // Used twice: as the value the UPDATE writes, and as the version the maintenance
        // connection must read back at the end.
        QTest::addColumn<int>("stamp");
        // The parts the refusal must contain; an empty list means that the program has to be let
        // in.
        QTest::addColumn<QStringList>("says");
        const int now = zq::schema::version();
        const QString what = sqlite() ? QStringLiteral("修复数据") : QStringLiteral("服务器维护程序");
        QTest::newRow("same version") << QString() << now << QStringList();
        QTest::newRow("made before the stamp") << QStringLiteral("DROP TABLE S_DBVersion") << 0
                                               << QStringList{QStringLiteral("数据库版本 0"), QString::number(now), what,
                                                              QStringLiteral("备份")};
        // The stamps are taken relative to the current version, one below and one above, so the
        // rows keep their meaning when the schema version is raised.
        QTest::newRow("older") << QStringLiteral("UPDATE S_DBVersion SET Version = ?") << now - 1
                               << QStringList{QStringLiteral("数据库版本 %1").arg(now - 1),
                                              QStringLiteral("程序版本 %1").arg(now), what};
        // A newer database asks for a newer program, so this row expects that advice in place of
        // the maintenance tool the older rows name.
        QTest::newRow("newer") << QStringLiteral("UPDATE S_DBVersion SET Version = ?") << now + 1
                               << QStringList{QStringLiteral("数据库版本 %1").arg(now + 1), QStringLiteral("请更新程序")};
    }
    void aDatabaseOfAnotherVersionIsRefused()
    {
        QFETCH(QString, change);
        QFETCH(int, stamp);
        QFETCH(QStringList, says);
        Install s;
        QVERIFY2(s.ok, qPrintable(s.error));
        if (!change.isEmpty())
            QVERIFY2(s.change(change, change.contains(QLatin1Char('?')) ? QVariantList{stamp} : QVariantList{}),
                     qPrintable(s.error));

        zq::Db program;
        QString why;
        const bool opened = s.open(program, true, &why);
        if (says.isEmpty()) {
            QVERIFY2(opened, qPrintable(why));
            QVERIFY(program.isOpen());
            return;
        }
        QVERIFY(!opened);
        QVERIFY(!program.isOpen());
        // Tells the refusal for the version from other failures to connect, which would also leave
        // the connection closed.
        QVERIFY2(DatabaseOpener::isSchemaRefusal(why), qPrintable(why));
        for (const QString &part : says)
            QVERIFY2(why.contains(part), qPrintable(QStringLiteral("%1 lacks %2").arg(why, part)));
        program.close();

        // The repair and Vaultkeep open it all the same.
        zq::Db tool;
        QVERIFY2(s.open(tool, false, &why), qPrintable(why));
        // A dropped stamp table has to read as 0; the -1 stands for a failed reading and so cannot
        // be taken for that row's expected value.
        QCOMPARE(zq::SchemaInstaller::stampedVersion(tool).value_or(-1), stamp);
    }

    // Template/Template of the build (stand-alone) and a live database the
    // server makes on first connect (network): stamped, with payment ways, a
    // consumption way and plan that the options name, and the administrator.
    void aNewLiveDatabaseIsReadyForTheFirstOrder()
    {
        zqtest::TestAppDir dir;
        zq::Db db;
        QString pgName;
        zq::ConnectionParams server = zqtest::TestDb::pgServer();
        if (sqlite()) {
            QVERIFY(dir.copyFromBuild(QStringLiteral("Template")));
            zq::ConnectionParams p;
            // The template is opened directly, not through DatabaseOpener, so the rows counted
            // below are those the build delivers.
            p.file = dir.file(QStringLiteral("Template/Template"));
            QVERIFY2(db.open(p), qPrintable(db.lastError()));
        } else {
            QVERIFY(dir.copyFromBuild(QStringLiteral("language.ini")));
            // The process id keeps test runs that share one server from using the same database
            // name.
            pgName = QStringLiteral("zqt_live_%1").arg(QCoreApplication::applicationPid());
            QString why;
            QVERIFY2(DatabaseOpener::openNetwork(db, server.host + QLatin1Char(':') + QString::number(server.port),
                                                 server.user, server.password, pgName, &why),
                     qPrintable(why));
        }
        QCOMPARE(zq::SchemaInstaller::stampedVersion(db).value_or(-1), zq::schema::version());
        // A query without a result gives -1, which matches none of the expected counts.
        auto number = [&](const char *sql) { return db.scalar(QString::fromUtf8(sql)).value_or(QVariant(-1)).toInt(); };
        QCOMPARE(number("SELECT count(*) FROM B_PayWay WHERE PName IN ('现金', '储值卡', '挂账')"), 3);
        // The join proves two things at once: the consumption way exists and the option points to
        // it. An option with a dangling id would give 0.
        QCOMPARE(number("SELECT count(*) FROM B_XF X JOIN S_Option O ON O.XFAut_ID = X.Aut_ID"), 1);
        QCOMPARE(number("SELECT count(*) FROM disFA D JOIN S_Option O ON O.disFAAut_ID = D.Aut_ID WHERE D.discount = 1"), 1);
        QCOMPARE(number("SELECT count(*) FROM B_User WHERE UserID = '001' AND RType = 1"), 1);
        db.close();
        // Set only on the server, where the new database would otherwise remain. PostgreSQL cannot
        // drop the database a session is connected to, hence the second connection, to postgres.
        if (!pgName.isEmpty()) {
            zq::Db admin;
            server.database = QStringLiteral("postgres");
            QVERIFY(admin.open(server));
            QVERIFY(admin.execRaw(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(pgName)));
        }
    }

    // The learning set keeps its own rows only: no second set of payment ways.
    void theLearningSetHasNoFirstDayRowsOfItsOwn()
    {
        zqtest::TestDb tdb(zqtest::TestDb::Schema::WithSample);
        ZQ_REQUIRE_DB(tdb);
        const auto v = tdb.db().scalar(QStringLiteral("SELECT count(*) FROM B_PayWay WHERE PName = '现金'"));
        // Exactly 1: a learning set that brought its own payment ways would give 2, and one that
        // lost them 0.
        QCOMPARE(v.value_or(-1).toInt(), 1);
        QCOMPARE(zq::SchemaInstaller::stampedVersion(tdb.db()).value_or(-1), zq::schema::version());
    }
};

ZQ_TEST_MAIN(TestSchemaCheck)
#include "tst_db_schemacheck.moc"
