// Backup, restore, the learning set, the start-up check and the connected
// computers on the engine of the run: stand-alone files or the network server.
#include "Clock.h"
#include "DatabaseOpener.h"
#include "DbLock.h"
#include "PgTools.h"
#include "TestAppDir.h"
#include "TestDb.h"
#include "UpgradeList.h"
#include "CardRoutines.h"
#include "Passwords.h"
#include "SchemaFiles.h"
#include "SchemaInstaller.h"
#include "Vault.h"
#include "ZqTest.h"

#include <QDir>
#include <QFile>
#include <QSysInfo>

#include <memory>

using namespace zq::vault;
using zq::core::DatabaseOpener;
using zq::core::DbLock;

namespace {

// Most tests here run on both engines and use this to choose how a second program, a kept copy or
// a lock is played; a few skip one of them.
bool sqlite() { return zqtest::engine() == "sqlite"; }

// The row counts of these tables serve as a quick fingerprint of a database, taken by counts()
// before an operation and compared after it.
const QStringList kKeyTables = {QStringLiteral("S_Option"), QStringLiteral("B_User"), QStringLiteral("B_Client"),
                                QStringLiteral("B_Model"), QStringLiteral("D_BID"), QStringLiteral("B_CRoom")};

// A repair dates its names by the clock it is given; with the time standing still, those names do
// not depend on when the test runs.
class FixedClock : public zq::Clock {
public:
    QDateTime at = QDateTime(QDate(2026, 12, 14), QTime(15, 30, 45));
    QDateTime now() const override { return at; }
};

// One installation on the engine of the run: the live and the learning
// database, a program folder for the backups, the live one open.
struct Install {
    zqtest::TestAppDir dir;
    // Both stay null in a stand-alone run, so they may be used only where sqlite() is false.
    std::unique_ptr<zqtest::TestDb> pgLive, pgSample;
    zq::Db fileLive;
    // Points at fileLive or at the connection inside pgLive and owns neither. It stays null when
    // the server databases could not be made.
    zq::Db *live = nullptr;
    Site site;
    bool ok = false;
    QString error;

    // Brings either engine to the same footing: site describes the installation, live is its open
    // connection, and ok tells whether the rest may be used.
    Install()
    {
        site.appDir = dir.path();
        if (sqlite()) {
            site.databaseName = QStringLiteral("VaskDB101");
            ok = dir.copyFromBuild(QStringLiteral("Template")) && DatabaseOpener::attachStandalone(dir.path(), &error)
                 && DatabaseOpener::openStandalone(fileLive, dir.path(), site.databaseName);
            if (!ok && error.isEmpty())
                error = fileLive.lastError();
            live = &fileLive;
            return;
        }
        pgLive = std::make_unique<zqtest::TestDb>();
        pgSample = std::make_unique<zqtest::TestDb>();
        // Both databases are needed. Either message may be empty, so the two are simply joined.
        if (!pgLive->ok() || !pgSample->ok()) {
            error = pgLive->error() + pgSample->error();
            return;
        }
        // On the server the names come from the test databases of this run, so the live and the
        // learning name are set explicitly. The stand-alone branch leaves those two at what Site
        // itself provides.
        site.network = true;
        site.server = zqtest::TestDb::pgServer();
        site.databaseName = pgLive->params().database;
        site.liveDatabase = site.databaseName;
        site.sampleDatabase = pgSample->params().database;
        live = &pgLive->db();
        ok = true;
    }
    // Runs before the members are destroyed. On files the connection is closed before the hold is
    // released; on the server the extra databases are dropped while the two TestDb objects still
    // exist.
    ~Install()
    {
        if (sqlite()) {
            fileLive.close();
            DbLock::releaseShared(site.databaseFile());
            return;
        }
        // The former databases a restore kept, and anything a failed one left.
        zq::Db admin;
        // A destructor cannot report a failure to the test, so without an administrator connection
        // the clean-up is left undone.
        if (!admin.open(pgtools::admin(site.server)))
            return;
        for (const QString &name : {site.liveDatabase, site.sampleDatabase}) {
            // In LIKE a bare underscore matches any character, so it is escaped. For a base name
            // zq1 the pattern finds zq1_old_2026 and zq1_new_1, but neither zq1 itself nor zq10.
            const QStringList extra = admin.rows(QStringLiteral("SELECT datname FROM pg_database WHERE datname LIKE ?"),
                                                 {name + QStringLiteral("\\_%")},
                                                 [](const QSqlQuery &q) { return q.value(0).toString(); });
            // PostgreSQL refuses to drop a database that still has sessions; FORCE ends them
            // first, so a connection left open by a failed test does not stop the clean-up.
            for (const QString &d : extra)
                admin.execRaw(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(pgtools::quotedName(d)));
        }
    }
    // Databases or files beside the live one that a failed operation left.
    QStringList leftovers()
    {
        if (sqlite()) {
            QStringList out;
            // Looks for the two traces of unfinished work, names containing .restore and names
            // starting with Tmp. The databases and their locks are passed over.
            for (const QString &f : QDir(dir.file(QStringLiteral("Data"))).entryList(QDir::Files))
                if (f.contains(QLatin1String(".restore")) || f.startsWith(QLatin1String("Tmp")))
                    out << f;
            return out;
        }
        zq::Db admin;
        // The error text is returned as an entry, so the comparison with an empty list fails; an
        // empty answer would pass for a tidy server.
        if (!admin.open(pgtools::admin(site.server)))
            return {admin.lastError()};
        // Matches only the _new_ names of half-made databases. The former database that a
        // successful restore keeps is no leftover and must not be counted.
        return admin.rows(QStringLiteral("SELECT datname FROM pg_database WHERE datname LIKE ?"),
                          {site.databaseName + QStringLiteral("\\_new\\_%")},
                          [](const QSqlQuery &q) { return q.value(0).toString(); });
    }
    // The database is a parameter because the live, the kept and the learning one are all asked. A
    // server returns rows in no promised order, so the row with the lowest Aut_ID is chosen
    // explicitly.
    QString company(zq::Db &db)
    {
        const auto v = db.scalar(QStringLiteral("SELECT CompanyName FROM S_Option ORDER BY Aut_ID LIMIT 1"));
        return v ? v->toString() : QStringLiteral("<error: %1>").arg(db.lastError());
    }
    bool setCompany(const QString &name)
    {
        return live->exec(QStringLiteral("UPDATE S_Option SET CompanyName = ?"), {name});
    }
    // A table that cannot be counted gets -1 and not 0, so a lost table differs from an emptied
    // one when two maps are compared.
    QMap<QString, qint64> counts(zq::Db &db)
    {
        QMap<QString, qint64> out;
        for (const QString &t : kKeyTables) {
            const auto v = db.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(t));
            out[t] = v ? v->toLongLong() : -1;
        }
        return out;
    }
    // A file of the other edition: an SQLite template for the server, a
    // pg_dump-like header for the stand-alone files.
    QString otherEngineFile()
    {
        const QString f = dir.file(QStringLiteral("BackUp/other.cbt"));
        QDir().mkpath(dir.file(QStringLiteral("BackUp")));
        if (sqlite()) {
            // The length is given because the data contains a zero byte: taken as a C string it
            // would end after 7 bytes instead of 12.
            dir.writeFile(QStringLiteral("BackUp/other.cbt"), QByteArray("PGDMP\x01\x0e\x00\x04\x08\x01\x01", 12));
        } else {
            // The constructor copies the Template folder only in a stand-alone run, so on the
            // server it has to be fetched here first.
            dir.copyFromBuild(QStringLiteral("Template"));
            QFile::copy(dir.file(QStringLiteral("Template/Template")), f);
        }
        return f;
    }
};

// Belongs directly after the Install: if the set-up failed, live may be null, and the macro leaves
// the test before it is used.
#define REQUIRE_INSTALL(s) QVERIFY2((s).ok, qPrintable((s).error))

} // namespace

// The tests share no state: each one builds its own Install, whose destructor clears up even when
// a failed check returns early.
class VaultEnginesTest : public QObject {
    Q_OBJECT
private slots:
    void backupAndRestoreRoundTrip()
    {
        Install s;
        REQUIRE_INSTALL(s);
        QVERIFY(s.setCompany(QStringLiteral("备份时")));
        QVERIFY(s.live->exec(QStringLiteral("INSERT INTO B_Client (C_ID, C_Name) VALUES (?, ?)"),
                             {QStringLiteral("RT01"), QStringLiteral("往返")}));
        // Taken after the insert, so the counts include RT01 and the later comparison notices if
        // that row does not come back.
        const auto before = s.counts(*s.live);
        const QString file = s.dir.file(QStringLiteral("BackUp/day.cbt"));
        // An older backup of the same name is replaced only once the new one is whole.
        s.dir.writeFile(QStringLiteral("BackUp/day.cbt"), "old");
        Result r = Vault(s.site).backup(file, true);
        QVERIFY2(r.ok(), qPrintable(r.error));
        // The new backup is written beside the old one under a .part name; none may remain once it
        // has taken the old one's place.
        QVERIFY(QDir(s.dir.file(QStringLiteral("BackUp"))).entryList({QStringLiteral("*.part*")}, QDir::Files).isEmpty());

        // The live data is spoiled in two ways, a changed value and an emptied table, so a restore
        // that mended just one of them would be caught.
        QVERIFY(s.setCompany(QStringLiteral("之后")));
        QVERIFY(s.live->exec(QStringLiteral("DELETE FROM B_Client")));

        r = Vault(s.site).restore(file, s.live);
        QVERIFY2(r.ok(), qPrintable(r.error));
        QVERIFY(s.live->isOpen());
        QCOMPARE(s.company(*s.live), QStringLiteral("备份时"));
        QCOMPARE(s.counts(*s.live), before);
        QVERIFY(!r.keptFile.isEmpty());
        // The former database is kept under its dated name.
        zq::Db kept;
        // keptFile means two things: the path of a file in a stand-alone run, the name of a
        // database on the server. The parameters are built accordingly.
        if (sqlite()) {
            zq::ConnectionParams p;
            p.file = r.keptFile;
            QVERIFY(kept.open(p));
        } else {
            zq::ConnectionParams p = s.site.server;
            p.engine = zq::Engine::PostgreSQL;
            p.database = r.keptFile;
            QVERIFY2(kept.open(p), qPrintable(kept.lastError()));
        }
        // The name set after the backup shows that the kept copy is the state just before the
        // restore and not a second copy of the backup.
        QCOMPARE(s.company(kept), QStringLiteral("之后"));
        QCOMPARE(s.leftovers(), QStringList());
    }

    void refusedRestoresLeaveTheLiveDatabaseUnchanged_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("outcome");
        // One row for each stage at which a restore can stop: no file, a file of the other
        // edition, a file of no known kind, and a good file while the database is in use.
        QTest::newRow("no backup") << "missing" << int(Outcome::NoFile);
        QTest::newRow("other engine") << "other" << int(Outcome::BadFile);
        QTest::newRow("no backup at all") << "junk" << int(Outcome::BadFile);
        QTest::newRow("database held") << "held" << int(Outcome::InUse);
    }
    void refusedRestoresLeaveTheLiveDatabaseUnchanged()
    {
        QFETCH(QString, kind);
        QFETCH(int, outcome);
        Install s;
        REQUIRE_INSTALL(s);
        QString file = s.dir.file(QStringLiteral("BackUp/good.cbt"));
        QVERIFY(s.setCompany(QStringLiteral("备份")));
        // The backup is good and the live database is renamed after it. In the held row the other
        // program is thus the sole obstacle, and a restore that went through by mistake would show
        // as 备份.
        const Result b = Vault(s.site).backup(file, true);
        QVERIFY2(b.ok(), qPrintable(b.error));
        QVERIFY(s.setCompany(QStringLiteral("现在")));

        // Both are declared outside the branches so that the hold or the session lasts until the
        // restore has been tried; inside a branch it would end at the closing brace.
        std::unique_ptr<DbLock::Shared> otherProgramLock;
        std::unique_ptr<zq::Db> otherProgram;
        if (kind == QLatin1String("missing")) {
            file = s.dir.file(QStringLiteral("BackUp/none.cbt"));
        } else if (kind == QLatin1String("other")) {
            file = s.otherEngineFile();
        } else if (kind == QLatin1String("junk")) {
            s.dir.writeFile(QStringLiteral("BackUp/junk.cbt"), QByteArray(4096, 'x'));
            file = s.dir.file(QStringLiteral("BackUp/junk.cbt"));
        } else if (sqlite()) {
            // The kinds missing, other and junk are dealt with above, so this branch and the next
            // are reached for held alone: a lock on files, a second session on the server.
            otherProgramLock = std::make_unique<DbLock::Shared>(s.site.databaseFile());
            QVERIFY(otherProgramLock->ok());
        } else {
            otherProgram = s.pgLive->openAnother();
            QVERIFY(otherProgram && otherProgram->isOpen());
        }
        const Result r = Vault(s.site).restore(file, s.live);
        QCOMPARE(int(r.outcome), outcome);
        QVERIFY(!texts::describe(r).isEmpty());
        // The text depends on the engine of the run, as the file comes from the opposite one each
        // time.
        if (kind == QLatin1String("other"))
            QCOMPARE(r.error, texts::otherEngine(sqlite()));
        // The sentence is written out here instead of being taken from texts, so a change of its
        // wording makes the test fail.
        if (kind == QLatin1String("held"))
            QCOMPARE(r.error, QStringLiteral("数据库帐套正在被其它的程序使用，请关闭其它程序！"));
        QVERIFY(s.live->isOpen());
        QCOMPARE(s.company(*s.live), QStringLiteral("现在"));
        QCOMPARE(s.leftovers(), QStringList());
    }

    void theOthersConnectedTestCountsOnlyOtherPrograms()
    {
        Install s;
        REQUIRE_INSTALL(s);
        Vault v(s.site);
        // The connection of the test itself is open at this point. The answer must still be Ok, or
        // a program could not do maintenance on its own database.
        QCOMPARE(v.othersConnected(s.live).outcome, Outcome::Ok);
        if (sqlite()) {
            DbLock::Shared other(s.site.databaseFile());
            QCOMPARE(v.othersConnected(s.live).outcome, Outcome::InUse);
        } else {
            // The session lives until the end of this block. It has to be gone for the last check,
            // which waits up to 5000 milliseconds for Ok to return.
            auto other = s.pgLive->openAnother();
            QCOMPARE(v.othersConnected(s.live).outcome, Outcome::InUse);
        }
        // The server lets a closed session go a moment after its client.
        QTRY_COMPARE_WITH_TIMEOUT(v.othersConnected(s.live).outcome, Outcome::Ok, 5000);
    }

    void theLearningSetIsACopyOfTheLiveData()
    {
        Install s;
        REQUIRE_INSTALL(s);
        QVERIFY(s.setCompany(QStringLiteral("学习来源")));
        if (!sqlite())
            s.pgSample->db().close();   // the learning database is idle while it is replaced
        const Result r = Vault(s.site).createLearningSet();
        QVERIFY2(r.ok(), qPrintable(r.error));
        zq::Db sample;
        // Opened through the site, as a program would do it; on the server the connection of
        // pgSample was closed above and is not used again.
        QVERIFY2(s.site.withDatabase(s.site.sampleDatabase).open(sample), qPrintable(sample.lastError()));
        QCOMPARE(s.company(sample), QStringLiteral("学习来源"));
        // The live database has not changed since the copy was made, so both can be counted now
        // and need no earlier snapshot.
        QCOMPARE(s.counts(sample), s.counts(*s.live));
    }

    void aMissingLiveDatabaseBesideAKeptCopyIsReported()
    {
        Install s;
        REQUIRE_INSTALL(s);
        // The added x gives a name for which no database exists, while the real live one stays in
        // place as the source of the kept copy.
        Site gone = s.site.withDatabase(s.site.databaseName + QStringLiteral("x"));
        QCOMPARE(Vault(gone).checkLiveDatabase().outcome, Outcome::Ok);   // nothing there at all: a first start
        QString keptName;
        zq::Db admin;
        if (sqlite()) {
            QDir().mkpath(s.dir.file(QStringLiteral("BackUp")));
            // A kept copy is recognised by its name: in a stand-alone run the database name, a
            // hyphen and the date in BackUp; on the server _old_ and the date after the name.
            keptName = gone.databaseName + QStringLiteral("-20261214153045");
            QVERIFY(QFile::copy(s.site.databaseFile(), s.dir.file(QStringLiteral("BackUp/") + keptName)));
        } else {
            QVERIFY(admin.open(pgtools::admin(s.site.server)));
            keptName = s.site.liveDatabase + QStringLiteral("x_old_20261214153045");
            // An empty database is enough on the server, because the check is expected to report
            // it by its name.
            QVERIFY(admin.execRaw(QStringLiteral("CREATE DATABASE %1").arg(pgtools::quotedName(keptName))));
        }
        // The result is stored and the database dropped before anything is compared, since a
        // failed QCOMPARE returns at once. The destructor would not catch it: its pattern wants an
        // underscore right after the name, and here an x follows.
        const Result r = Vault(gone).checkLiveDatabase();
        if (!sqlite())
            admin.execRaw(QStringLiteral("DROP DATABASE %1").arg(pgtools::quotedName(keptName)));
        QCOMPARE(r.outcome, Outcome::Failed);
        QVERIFY2(r.error.contains(keptName), qPrintable(r.error));
        // Opening a missing SQLite file creates an empty one, and the next start would then find a
        // database. The check must therefore report the loss without creating the file.
        if (sqlite())
            QVERIFY(!QFileInfo::exists(gone.databaseFile()));
    }

    void theConnectedComputersNameThisHostOnce()
    {
        Install s;
        REQUIRE_INSTALL(s);
        std::unique_ptr<zq::Db> second;
        if (!sqlite())
            second = s.pgLive->openAnother();   // two sessions of one computer
        QString err;
        const QStringList hosts = Vault(s.site).connectedComputers(&err);
        QVERIFY2(err.isEmpty(), qPrintable(err));
        // The server knows two sessions of this computer, yet one entry is expected: hosts are
        // listed, not connections.
        QCOMPARE(hosts, QStringList{QSysInfo::machineHostName()});
    }

    void aBackupFailureKeepsThePreviousFile()
    {
        Install s;
        REQUIRE_INSTALL(s);
        s.dir.writeFile(QStringLiteral("BackUp/keep.cbt"), "previous");
        // No database has this name, so the backup fails for want of a source while its target is
        // perfectly usable.
        Site broken = s.site.withDatabase(s.site.databaseName + QStringLiteral("_absent"));
        const Result r = Vault(broken).backup(s.dir.file(QStringLiteral("BackUp/keep.cbt")), true);
        QCOMPARE(r.outcome, Outcome::Failed);
        // Replacing was allowed by the call, yet the old bytes must survive: the permission
        // applies to a finished backup, not to a failed attempt.
        QCOMPARE(s.dir.readFile(QStringLiteral("BackUp/keep.cbt")), QByteArray("previous"));
        QVERIFY(QDir(s.dir.file(QStringLiteral("BackUp"))).entryList({QStringLiteral("*.part*")}, QDir::Files).isEmpty());
    }
    // An older database: a column the template has is missing, passwords are
    // plain or scrambled, a member's balance disagrees with its ledger.
    void repairBringsAnOlderDatabaseToTheTemplate()
    {
        Install s;
        REQUIRE_INSTALL(s);
        // The repair closes and reopens this same object, so the reference remains good afterwards
        // and then reads the repaired database.
        zq::Db &db = *s.live;
        QVERIFY(db.execRaw(QStringLiteral("ALTER TABLE B_Client DROP COLUMN PostCode")));
        QVERIFY(s.setCompany(QStringLiteral("修复前")));
        QVERIFY(db.exec(QStringLiteral("UPDATE D_BID SET LastID = 37 WHERE BillType = 'XFMaster'")));
        // With true the routine scrambles, with false it reverses that, as the check of the card
        // password further down does.
        const QString scrambled = zq::core::CardRoutines::ScramblePassword(QStringLiteral("xyz"), true);
        const QString hashed = zq::passwords::hash(QStringLiteral("h1"));
        struct Op {
            const char *number;
            QString stored;
            const char *typed;
        };
        // One operator for each form a stored password may have: plain, scrambled and already
        // hashed. After the repair all three must accept what their owner types.
        const QList<Op> ops = {{"801", QStringLiteral("abc"), "abc"}, {"802", scrambled, "xyz"}, {"803", hashed, "h1"}};
        for (const Op &o : ops)
            QVERIFY(db.exec(QStringLiteral("INSERT INTO B_User (UserID, UName, RType, P_WD) VALUES (?, ?, 1, ?)"),
                            {QString::fromLatin1(o.number), QStringLiteral("管理员"), o.stored}));
        // M1 has an empty card password and a balance at odds with its ledger. M2 has a password
        // and a balance of 5 but gets no ledger rows, so nothing about it may change.
        QVERIFY(db.exec(QStringLiteral("INSERT INTO B_Client (C_ID, C_Name, CardPWD, YMoney) VALUES ('M1', '甲', '', 0), ('M2', '乙', 'keep', 5)")));
        // The ledger of M1 adds up to 100 - 30 = 70, while its YMoney says 0; 70 is what the
        // repair has to write.
        QVERIFY(db.exec(QStringLiteral("INSERT INTO P_VIPMoney (VIP, CMoney) VALUES ('M1', 100), ('M1', -30)")));
        const auto before = s.counts(db);
        const qint64 ledger = db.scalar(QStringLiteral("SELECT count(*) FROM P_VIPMoney"))->toLongLong();
        // The highest number in use before the repair, compared at the end with the number given
        // to a new row.
        const int maxClient = db.scalar(QStringLiteral("SELECT max(Aut_ID) FROM B_Client"))->toInt();

        FixedClock clock;
        const Result r = Vault(s.site).repair(upgradelist::shipped(), s.live, clock);
        QVERIFY2(r.ok(), qPrintable(r.error));
        QVERIFY(db.isOpen());
        QCOMPARE(s.counts(db), before);
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM P_VIPMoney"))->toLongLong(), ledger);
        QVERIFY(db.columnExists(QStringLiteral("B_Client"), QStringLiteral("PostCode")));
        QCOMPARE(s.company(db), QStringLiteral("修复前"));
        QCOMPARE(db.scalar(QStringLiteral("SELECT LastID FROM D_BID WHERE BillType = 'XFMaster'"))->toInt(), 37);
        for (const Op &o : ops) {
            const QString stored = db.scalar(QStringLiteral("SELECT P_WD FROM B_User WHERE UserID = ?"), {QString::fromLatin1(o.number)})->toString();
            QCOMPARE(zq::passwords::classify(stored), zq::passwords::StoredKind::Hash);
            QVERIFY2(zq::passwords::verify(stored, QString::fromLatin1(o.typed)).ok, o.number);
        }
        // A password that is already a hash must come through unchanged; hashed a second time, it
        // would no longer accept h1.
        QCOMPARE(db.scalar(QStringLiteral("SELECT P_WD FROM B_User WHERE UserID = '803'"))->toString(), hashed);
        const QString card = db.scalar(QStringLiteral("SELECT CardPWD FROM B_Client WHERE C_ID = 'M1'"))->toString();
        // An empty card password is filled with the scrambled client number, so unscrambling it
        // yields M1.
        QCOMPARE(zq::core::CardRoutines::ScramblePassword(card, false), QStringLiteral("M1"));
        QCOMPARE(db.scalar(QStringLiteral("SELECT CardPWD FROM B_Client WHERE C_ID = 'M2'"))->toString(), QStringLiteral("keep"));
        QCOMPARE(db.scalar(QStringLiteral("SELECT YMoney FROM B_Client WHERE C_ID = 'M1'"))->toDouble(), 70.0);
        QCOMPARE(db.scalar(QStringLiteral("SELECT YMoney FROM B_Client WHERE C_ID = 'M2'"))->toDouble(), 5.0);
        // M1 is the one client whose balance was corrected, from 0 to 70. M2 was left at 5 and is
        // not counted.
        QCOMPARE(r.changedClients, 1);
        // Administrators have every module right; numbering of new rows goes on after the copied ones.
        const auto missing = db.scalar(QStringLiteral(
            "SELECT count(*) FROM B_Model M WHERE NOT EXISTS (SELECT 1 FROM B_UMRight R JOIN B_User U ON U.U_ID = R.U_ID "
            "WHERE U.UserID = '801' AND R.BID = M.BID AND R.bBrower = 1 AND R.bExec = 1)"));
        QCOMPARE(missing->toInt(), 0);
        QVERIFY(db.exec(QStringLiteral("INSERT INTO B_Client (C_ID, C_Name) VALUES ('M3', '丙')")));
        // Rows copied with their own numbers do not advance a server sequence. Unless the repair
        // moves it on, the next insert could be given a number already taken.
        QVERIFY(db.scalar(QStringLiteral("SELECT Aut_ID FROM B_Client WHERE C_ID = 'M3'"))->toInt() > maxClient);
        QCOMPARE(s.leftovers(), QStringList());
    }

    // A database made before this version's modules, reports, numbering rules and
    // layouts: the repair adds them beside the restaurant's own rows, and where
    // both have a row of one key the restaurant's wins.
    void repairKeepsTheRowsTheNewVersionBrings()
    {
        Install s;
        REQUIRE_INSTALL(s);
        zq::Db &db = *s.live;
        // Unwraps the optional that scalar() returns. A failed query becomes an invalid QVariant,
        // which reads as 0 or an empty text and fails the checks below.
        auto value = [&](const QString &sql, const QVariantList &params = {}) {
            return db.scalar(sql, params).value_or(QVariant());
        };
        // Describes a row taken out to make the database look older: id finds it for deletion, and
        // the text that names yields finds it again afterwards.
        struct Gone {
            const char *table;
            const char *key;
            QVariant id;
            QVariantList row;   // the columns that name it
            const char *names;
        };
        // Module 2105 is named outright; the other identities are asked from the database, as they
        // depend on what the schema installed.
        QList<Gone> gone = {
            {"B_Model", "BID", 2105, {}, "BMName"},
            {"S_Rep", "Aut_ID", value(QStringLiteral("SELECT max(Aut_ID) FROM S_Rep")), {}, "RName"},
            {"D_BID", "Aut_ID", value(QStringLiteral("SELECT max(Aut_ID) FROM D_BID")), {}, "BillType"},
            {"dit_Grid", "Aut_ID", value(QStringLiteral("SELECT min(Aut_ID) + 5 FROM dit_Grid")), {}, "TableName || '/' || Fileld"},
        };
        // The naming text is read before the row is deleted and must not be empty, which also
        // proves that the chosen row existed. Otherwise the test would remove nothing and later
        // find nothing missing.
        for (Gone &g : gone) {
            const QString table = QLatin1String(g.table), key = QLatin1String(g.key);
            g.row << value(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(QLatin1String(g.names), table, key), {g.id});
            QVERIFY2(!g.row.first().toString().isEmpty(), g.table);
            QVERIFY(db.exec(QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(table, key), {g.id}));
        }
        // An older database would have no rights for a module it does not know, so these go too;
        // the repair has to grant them anew.
        for (const char *rights : {"B_GMRight", "B_UMRight"})
            QVERIFY(db.exec(QStringLiteral("DELETE FROM %1 WHERE BID = 2105").arg(QLatin1String(rights)), {}));
        // The restaurant's own layout row took the identity of the one removed,
        // and it renamed a module.
        QVERIFY(db.exec(QStringLiteral("INSERT INTO dit_Grid (Aut_ID, TableName, Fileld, Caption) VALUES (?, '自定义', 'MyField', '我的列')"),
                        {gone.at(3).id}));
        QVERIFY(db.exec(QStringLiteral("UPDATE B_Model SET BMName = '我的参数' WHERE BID = 1001")));
        QVERIFY(db.exec(QStringLiteral("INSERT INTO B_Client (C_ID, C_Name, YMoney) VALUES ('M9', '老客户', 0)")));
        // Made by a build before the version stamp and before one of today's indexes.
        QVERIFY(db.execRaw(QStringLiteral("DROP TABLE S_DBVersion")));
        QVERIFY(db.execRaw(QStringLiteral("DROP INDEX UX_RoomColor_PName")));
        // Both counts are taken when the preparation is complete, so they describe exactly what
        // the repair is given.
        const qint64 clients = value(QStringLiteral("SELECT count(*) FROM B_Client")).toLongLong();
        const qint64 layouts = value(QStringLiteral("SELECT count(*) FROM dit_Grid")).toLongLong();

        FixedClock clock;
        const Result r = Vault(s.site).repair(upgradelist::shipped(), s.live, clock);
        QVERIFY2(r.ok(), qPrintable(r.error));
        QVERIFY(db.isOpen());
        // Searched by name and not by identity, because the identity may meanwhile belong to a row
        // of the restaurant. Exactly 1 rules out both a lost row and a doubled one.
        for (const Gone &g : gone) {
            const QString count = QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = ?").arg(QLatin1String(g.table), QLatin1String(g.names));
            QVERIFY2(value(count, g.row).toInt() == 1, qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(g.table), g.row.first().toString())));
        }
        // The disputed identity stays with the restaurant's row, so the layout row that came back
        // must have been given another one.
        QCOMPARE(value(QStringLiteral("SELECT Caption FROM dit_Grid WHERE Aut_ID = ?"), {gone.at(3).id}).toString(), QStringLiteral("我的列"));
        // One layout row was removed and one added before the count, and the repair brings back
        // the removed one: 200 rows before would be 201 now.
        QCOMPARE(value(QStringLiteral("SELECT count(*) FROM dit_Grid")).toLongLong(), layouts + 1);
        QCOMPARE(value(QStringLiteral("SELECT BMName FROM B_Model WHERE BID = 1001")).toString(), QStringLiteral("我的参数"));
        // The template has module 1001 under its own name as well; a single row shows that the two
        // were merged and not put side by side.
        QCOMPARE(value(QStringLiteral("SELECT count(*) FROM B_Model WHERE BID = 1001")).toInt(), 1);
        QCOMPARE(value(QStringLiteral("SELECT count(*) FROM B_Client")).toLongLong(), clients);
        QCOMPARE(value(QStringLiteral("SELECT C_Name FROM B_Client WHERE C_ID = 'M9'")).toString(), QStringLiteral("老客户"));
        // The database is of this version now, with the index, and the programs open it.
        QCOMPARE(zq::SchemaInstaller::stampedVersion(db).value_or(-1), zq::schema::version());
        // Each engine keeps its own catalogue of indexes. PostgreSQL stores the unquoted name in
        // lower case, hence lower() around the parameter.
        const QString index = sqlite() ? QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = ?")
                                       : QStringLiteral("SELECT count(*) FROM pg_indexes WHERE indexname = lower(?)");
        QCOMPARE(value(index, {QStringLiteral("UX_RoomColor_PName")}).toInt(), 1);
        QCOMPARE(DatabaseOpener::schemaFit(db).kind, DatabaseOpener::SchemaFit::Same);
        // The module is back in the administrator's menu.
        QCOMPARE(value(QStringLiteral("SELECT count(*) FROM B_UMRight WHERE U_ID = 1 AND BID = 2105 AND bBrower = 1")).toInt(), 1);
        // New layout rows are numbered after every kept one.
        QVERIFY(db.exec(QStringLiteral("INSERT INTO dit_Grid (TableName, Fileld) VALUES ('新表', 'X')")));
        QCOMPARE(value(QStringLiteral("SELECT count(*) FROM dit_Grid WHERE TableName = '新表'")).toInt(), 1);
        QCOMPARE(s.leftovers(), QStringList());
    }

    void aRepairThatCannotFinishLeavesTheLiveDatabaseAlone_data()
    {
        QTest::addColumn<QString>("kind");
        // The three rows fail at different points: a list with nothing to copy, a table that does
        // not fit the template, and a database that may not be touched.
        QTest::newRow("empty table list") << "empty";
        QTest::newRow("a column the template lacks") << "column";
        QTest::newRow("another program holds the file") << "held";
    }
    void aRepairThatCannotFinishLeavesTheLiveDatabaseAlone()
    {
        QFETCH(QString, kind);
        Install s;
        REQUIRE_INSTALL(s);
        QVERIFY(s.setCompany(QStringLiteral("原样")));
        QList<UpgradeRow> list = upgradelist::shipped();
        std::unique_ptr<DbLock::Shared> otherLock;
        if (kind == QLatin1String("empty")) {
            list.clear();
        } else if (kind == QLatin1String("column")) {
            QVERIFY(s.live->execRaw(QStringLiteral("ALTER TABLE B_Department ADD COLUMN OldExtra VARCHAR(10)")));
            QVERIFY(s.live->exec(QStringLiteral("INSERT INTO B_Department (DepID, DepName, OldExtra) VALUES ('08', '热菜部', 'x')")));
        } else if (sqlite()) {
            otherLock = std::make_unique<DbLock::Shared>(s.site.databaseFile());
        } else {
            // There the repair succeeds in spite of other programs, so this row has no failure to
            // show; the next test covers that behaviour.
            QSKIP("on the server the repair ends the other programs' sessions");
        }
        // Counted after the preparation, since the column row adds a department of its own before
        // the repair is tried.
        const auto before = s.counts(*s.live);
        FixedClock clock;
        const Result r = Vault(s.site).repair(list, s.live, clock);
        // The reasons differ from row to row, so failure as such is required here; what the rows
        // share is the untouched live database checked below.
        QVERIFY(!r.ok());
        if (kind == QLatin1String("column"))
            QVERIFY2(r.error.contains(QLatin1String("B_Department")), qPrintable(r.error));
        QVERIFY(s.live->isOpen());
        QCOMPARE(s.company(*s.live), QStringLiteral("原样"));
        QCOMPARE(s.counts(*s.live), before);
        if (kind == QLatin1String("column"))
            QVERIFY(s.live->columnExists(QStringLiteral("B_Department"), QStringLiteral("OldExtra")));
        QCOMPARE(s.leftovers(), QStringList());
    }
    void theNetworkRepairEndsTheOtherProgramsSessions()
    {
        if (sqlite())
            QSKIP("stand-alone: another program's hold refuses the repair (see above)");
        Install s;
        REQUIRE_INSTALL(s);
        QVERIFY(s.setCompany(QStringLiteral("修复")));
        auto other = s.pgLive->openAnother();
        QVERIFY(other && other->isOpen());
        FixedClock clock;
        // Unlike a restore, which answers InUse when another session is connected, the repair on
        // the server goes ahead and has to succeed with that session open.
        const Result r = Vault(s.site).repair(upgradelist::shipped(), s.live, clock);
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(s.company(*s.live), QStringLiteral("修复"));
        // The other connection was closed by the server and not by its owner. Its object still
        // exists, so a simple query is needed to show that the session is dead.
        QVERIFY(!other->exec(QStringLiteral("SELECT 1")));
    }
};

// The moc output is included after this because the Q_OBJECT class is defined in this source file
// and not in a header.
ZQ_TEST_MAIN(VaultEnginesTest)
#include "tst_db_vaultengines.moc"
