// Backup, checked restore, repair, clearing and learning sets of the database.
#include "ClearAccount.h"
#include "Clock.h"
#include "DatabaseOpener.h"
#include "DbLock.h"
#include "LearnSets.h"
#include "Money.h"
#include "TestAppDir.h"
#include "TestDb.h"
#include "UpgradeList.h"
#include "Vault.h"
#include "ZqTest.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSet>

using namespace zq::vault;
using zq::core::DatabaseOpener;
using zq::core::DbLock;

namespace {

// Asked first by the tests that handle database files directly, which skip themselves when it is
// false. The clearing and schema tests go through TestDb instead and run on whichever engine was
// chosen.
bool sqlite() { return zqtest::engine() == "sqlite"; }

// Stops the time for a repair, which takes its clock as an argument, so that a test can foretell
// the dated name of the work file.
class FixedClock : public zq::Clock {
public:
    // Written as two-digit year, month, day, hour, minute and second this moment is 261214153045,
    // the digits behind Tmp in the file name the failing repair test looks for. Change one and the
    // other must follow.
    QDateTime at = QDateTime(QDate(2026, 12, 14), QTime(15, 30, 45));
    QDateTime now() const override { return at; }
};

// A program folder with the attached databases and the live one open, as the
// back office has it while it runs.
struct Station {
    // Declared before the connection and therefore destroyed after it: the folder object outlives
    // the database connection that works inside it.
    zqtest::TestAppDir dir;
    zq::Db live;
    Site site;
    QString error;
    // A constructor cannot return a failure, so it leaves its verdict here and the reason in
    // error; REQUIRE_STATION reads both.
    bool ok = false;

    // The && chain fixes the order: the Template folder is copied in, the databases are attached,
    // the live one is opened. The first step that fails ends the chain and leaves ok false.
    Station()
    {
        site.appDir = dir.path();
        site.databaseName = QStringLiteral("VaskDB101");
        ok = dir.copyFromBuild(QStringLiteral("Template")) && DatabaseOpener::attachStandalone(dir.path(), &error)
             && DatabaseOpener::openStandalone(live, dir.path(), site.databaseName);
        // Attaching writes its own message into error, while opening is given no such string. An
        // empty error after a failure is therefore filled from the connection.
        if (!ok && error.isEmpty())
            error = live.lastError();
    }
    // The connection is closed before the shared hold on its file is given up, so the file is not
    // open here without the lock that announces it to others.
    ~Station()
    {
        live.close();
        DbLock::releaseShared(site.databaseFile());
    }
    // The company name is the marker by which the tests tell one state of the database from
    // another. A failed query yields a text that no test expects, so the comparison fails readably
    // instead of reading an empty optional.
    QString company()
    {
        const auto v = live.scalar(QStringLiteral("SELECT CompanyName FROM S_Option"));
        return v ? v->toString() : QStringLiteral("<error>");
    }
    // Without a WHERE the update reaches whatever rows S_Option has, so company() finds the new
    // name whichever row its unordered SELECT returns first.
    bool setCompany(const QString &name)
    {
        return live.exec(QStringLiteral("UPDATE S_Option SET CompanyName = ?"), {name});
    }
    // Files in Data/ other than the databases, their logs and their lock files.
    QStringList strays() const
    {
        QStringList out;
        for (const QString &f : QDir(dir.file(QStringLiteral("Data"))).entryList(QDir::Files)) {
            const bool db = f == QLatin1String("VaskDB101") || f == QLatin1String("VaskDBSample");
            const bool companion = f.endsWith(QLatin1String("-wal")) || f.endsWith(QLatin1String("-shm"))
                                   || f.endsWith(QLatin1String(".lock"));
            // A companion suffix excuses a file only together with a known database name.
            // VaskDB101-wal is passed over; Tmp261214153045-wal has the suffix but not the name
            // and is reported, as is VaskDB101.restore, which has the name but not the suffix.
            if (!db && !(companion && (f.startsWith(QLatin1String("VaskDB101")) || f.startsWith(QLatin1String("VaskDBSample")))))
                out << f;
        }
        return out;
    }
};

// A macro because QVERIFY2 returns from the function it is expanded in. Inside a helper function
// it would leave just the helper, and the test would go on with a half-built station.
#define REQUIRE_STATION(s) QVERIFY2((s).ok, qPrintable((s).error))

// A table name cannot be bound as a parameter, so it is set into the text. A failed query gives
// -1, which no real count equals, so a missing table is not mistaken for an empty one.
qint64 countOf(zq::Db &db, const QString &table)
{
    const auto v = db.scalar(QStringLiteral("SELECT count(*) FROM %1").arg(table));
    return v ? v->toLongLong() : -1;
}

// Looks into a file through a connection of its own, apart from the live one. The two bracketed
// answers tell a file that cannot be opened from one that opens but has no readable S_Option.
QString companyIn(const QString &file)
{
    zq::Db db;
    zq::ConnectionParams p;
    p.file = file;
    if (!db.open(p))
        return QStringLiteral("<cannot open>");
    const auto v = db.scalar(QStringLiteral("SELECT CompanyName FROM S_Option"));
    return v ? v->toString() : QStringLiteral("<error>");
}

} // namespace

// Qt Test runs the private slots as tests and feeds a slot from the one of the same name ending in
// _data. The class has no members: a test builds its own folder or database, so the order of the
// tests does not matter.
class TestVault : public QObject {
    Q_OBJECT
private slots:
    // ------------------------------------------------------------ backup and restore

    void backupThenRestoreBringsBackTheBackedUpDatabase()
    {
        if (!sqlite())
            QSKIP("stand-alone files: SQLite");
        Station s;
        REQUIRE_STATION(s);
        QVERIFY(s.setCompany(QStringLiteral("甲")));
        Vault v(s.site);
        // The extension is added to a bare name: day1 becomes day1.cbt. The BackUp folder does not
        // exist yet at this point, so backup() has to make it.
        const QString file = Vault::withExtension(v.backupFolder() + QStringLiteral("/day1"));
        QCOMPARE(file, v.backupFolder() + QStringLiteral("/day1.cbt"));
        Result r = v.backup(file, false);
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(companyIn(file), QStringLiteral("甲"));

        // The live database must differ from the backup before the restore; otherwise a restore
        // that did nothing would pass. From here 甲 marks the backup and 乙 the state that is to be
        // set aside.
        QVERIFY(s.setCompany(QStringLiteral("乙")));
        // The live connection is handed over because the file beneath it is exchanged: it has to
        // let go of the old file and come back on the new one.
        r = v.restore(file, &s.live);
        QVERIFY2(r.ok(), qPrintable(r.error));
        // The program's connection is open again, on the restored file.
        QVERIFY(s.live.isOpen());
        QCOMPARE(s.company(), QStringLiteral("甲"));
        // The former database lies dated in BackUp/.
        QVERIFY(r.keptFile.startsWith(v.backupFolder() + QStringLiteral("/VaskDB101-")));
        QCOMPARE(companyIn(r.keptFile), QStringLiteral("乙"));
        QCOMPARE(s.strays(), QStringList());
        // The backup file itself is left as it was.
        QCOMPARE(companyIn(file), QStringLiteral("甲"));
    }

    void anExistingBackupIsReplacedOnlyWhenConfirmed()
    {
        if (!sqlite())
            QSKIP("stand-alone files: SQLite");
        Station s;
        REQUIRE_STATION(s);
        Vault v(s.site);
        const QString file = v.backupFolder() + QStringLiteral("/one.cbt");
        QVERIFY(s.setCompany(QStringLiteral("旧")));
        QVERIFY(v.backup(file, false).ok());
        QVERIFY(s.setCompany(QStringLiteral("新")));
        // The same call as the first backup, but now the file exists and replacing is not
        // confirmed. The old name read from the file afterwards shows that the refusal came before
        // anything was written to it.
        const Result refused = v.backup(file, false);
        QCOMPARE(refused.outcome, Outcome::Exists);
        QCOMPARE(companyIn(file), QStringLiteral("旧"));
        QVERIFY(v.backup(file, true).ok());
        // One database per file: a restore brings back the latest backup, not the first.
        QCOMPARE(companyIn(file), QStringLiteral("新"));
        // The exact list matters: a work file of the replacement, or a journal beside the backup,
        // would be a second entry and fail the comparison.
        QCOMPARE(QDir(v.backupFolder()).entryList(QDir::Files), QStringList{QStringLiteral("one.cbt")});
    }

    void aFileThatIsNoIntactDatabaseOfTheSuiteIsRefused_data()
    {
        QTest::addColumn<QString>("kind");
        // The line has 22 bytes, so 500 of them make 11000, far more than the 100 bytes of an
        // SQLite header. The file is refused for its content and not for being too short. A
        // missing file needs no branch here.
        QTest::addColumn<int>("outcome");
        QTest::newRow("missing") << "missing" << int(Outcome::NoFile);
        QTest::newRow("not a database") << "text" << int(Outcome::BadFile);
        QTest::newRow("damaged pages") << "damaged" << int(Outcome::BadFile);
        QTest::newRow("cut short") << "truncated" << int(Outcome::BadFile);
        QTest::newRow("another program's database") << "foreign" << int(Outcome::BadFile);
    }
    void aFileThatIsNoIntactDatabaseOfTheSuiteIsRefused()
    {
        if (!sqlite())
            QSKIP("stand-alone files: SQLite");
        QFETCH(QString, kind);
        QFETCH(int, outcome);
        Station s;
        REQUIRE_STATION(s);
        QVERIFY(s.setCompany(QStringLiteral("现用")));
        Vault v(s.site);
        const QString file = v.backupFolder() + QStringLiteral("/bad.cbt");
        // The foreign database is opened straight in this folder, and SQLite creates a missing
        // file but not a missing folder.
        QDir().mkpath(v.backupFolder());
        if (kind == QLatin1String("text")) {
            s.dir.writeFile(QStringLiteral("BackUp/bad.cbt"), QByteArray("not a database at all\n").repeated(500));
        } else if (kind == QLatin1String("damaged") || kind == QLatin1String("truncated")) {
            // The damage is done to a genuine backup, so that the damage alone separates it from a
            // file that restore would accept.
            QVERIFY(v.backup(file, false).ok());
            qint64 pageSize = 0, billsPage = 0;
            {
                // The block ends this connection before the file is changed through QFile; SQLite
                // must not have the file open while its bytes are overwritten.
                zq::Db b;
                zq::ConnectionParams p;
                p.file = file;
                QVERIFY(b.open(p));
                pageSize = b.scalar(QStringLiteral("PRAGMA page_size"))->toLongLong();
                billsPage = b.scalar(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'XFMaster'"))->toLongLong();
                // Leaving write-ahead mode moves what the log holds into the main file and removes
                // the log. Without that, a -wal file could still supply sound pages in place of
                // the damaged ones.
                b.execRaw(QStringLiteral("PRAGMA journal_mode=DELETE"));
            }
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadWrite));
            const qint64 size = f.size();
            // At more than 65536 bytes, half of the file still keeps the header and several pages,
            // so the cut file begins like a real database.
            QVERIFY(size > 16 * 4096);
            if (kind == QLatin1String("damaged")) {
                // The bills' page overwritten: the catalogue is fine, the table is not.
                QVERIFY(billsPage > 1);
                // SQLite numbers pages from 1, so page 10 of 4096 bytes begins at 9 * 4096 =
                // 36864. Page 1 is excluded above because it holds the file header and the start
                // of the catalogue.
                f.seek((billsPage - 1) * pageSize);
                f.write(QByteArray(int(pageSize), '\xA5'));
            } else {
                f.resize(size / 2);
            }
        } else if (kind == QLatin1String("foreign")) {
            // This file is a perfectly sound SQLite database. An integrity check alone would let
            // it through; the tables of the suite have to be looked for as well.
            zq::Db other;
            zq::ConnectionParams p;
            p.file = file;
            QVERIFY(other.open(p));
            QVERIFY(other.execRaw(QStringLiteral("CREATE TABLE notes (id INTEGER PRIMARY KEY, text TEXT)")));
            other.close();
        }
        const Result r = v.restore(file, &s.live);
        QCOMPARE(int(r.outcome), outcome);
        // The live database is untouched and nothing is left behind.
        QVERIFY(s.live.isOpen());
        QCOMPARE(s.company(), QStringLiteral("现用"));
        QCOMPARE(s.strays(), QStringList());
        // A dated copy here would mean that the live database had been set aside before the file
        // was found unfit.
        QVERIFY(!QFileInfo::exists(v.backupFolder()) || QDir(v.backupFolder()).entryList({QStringLiteral("VaskDB101-*")}).isEmpty());
    }

    void maintenanceIsRefusedWhileAnotherProgramHoldsTheDatabase()
    {
        if (!sqlite())
            QSKIP("stand-alone files: SQLite");
        Station s;
        REQUIRE_STATION(s);
        Vault v(s.site);
        const QString file = v.backupFolder() + QStringLiteral("/b.cbt");
        QVERIFY(v.backup(file, false).ok());
        QVERIFY(s.setCompany(QStringLiteral("现用")));
        FixedClock clock;
        {
            // A second shared hold stands for the other program. The station has a shared hold of
            // its own, so the refusals below must come from telling the two apart. The hold ends
            // with the block.
            DbLock::Shared other(s.site.databaseFile());   // another program is connected
            QVERIFY(other.ok());
            const Result restore = v.restore(file, &s.live);
            QCOMPARE(restore.outcome, Outcome::InUse);
            // The outcome steers the program and the text is what the user reads; both are pinned,
            // since one could change without the other.
            QCOMPARE(restore.error, texts::inUse());
            QCOMPARE(v.repair(upgradelist::shipped(), &s.live, clock).outcome, Outcome::InUse);
            QCOMPARE(Vault::clear(s.live, false).outcome, Outcome::InUse);
            QCOMPARE(s.company(), QStringLiteral("现用"));
            QCOMPARE(s.strays(), QStringList());
            // A backup reads a consistent picture while others work.
            QVERIFY(v.backup(file, true).ok());
        }
        // Our own hold is no obstacle once the other program has gone, and stays ours afterwards.
        QVERIFY(v.restore(file, &s.live).ok());
        QVERIFY(DbLock::holdsShared(s.site.databaseFile()));
        // An exclusive lock is granted only when no foreign shared hold is left. It shows that the
        // other program's hold ended with its block and that the restore left none of its own in
        // the way.
        DbLock::Exclusive again(s.site.databaseFile());
        QVERIFY(again.ok());
    }

    // ------------------------------------------------------------ repair

    void repairCarriesTheDataIntoAFreshTemplate()
    {
        if (!sqlite())
            QSKIP("stand-alone files: SQLite");
        Station s;
        REQUIRE_STATION(s);
        QVERIFY(s.setCompany(QStringLiteral("修复前")));
        // A new row and a changed counter are things the template does not bring, so they can be
        // in the repaired database only if its data was copied over.
        QVERIFY(s.live.exec(QStringLiteral("INSERT INTO B_Department (DepID, DepName) VALUES (?, ?)"), {QStringLiteral("09"), QStringLiteral("凉菜部")}));
        QVERIFY(s.live.exec(QStringLiteral("UPDATE D_BID SET LastID = 37 WHERE BillType = 'XFMaster'")));
        // An operator of group 1 without rights rows: the repair gives them all.
        QVERIFY(s.live.exec(QStringLiteral("INSERT INTO B_User (UserID, UName, RType) VALUES ('900', '新管理员', 1)")));
        // Counted after the inserts, so the new department and the new operator are part of what
        // must arrive.
        const qint64 departments = countOf(s.live, QStringLiteral("B_Department"));
        const qint64 users = countOf(s.live, QStringLiteral("B_User"));

        QList<UpgradeRow> list = upgradelist::shipped();
        // Names of the station's list that are no table of the live database are passed over.
        list.append(UpgradeRow{999, QStringLiteral("NoSuchTable"), true});
        // Set into SQL as text, this name would be two statements. It matches no table and is
        // skipped, and the count of B_User below shows that the table still stands.
        list.append(UpgradeRow{1000, QStringLiteral("S_Option; DROP TABLE B_User"), true});
        FixedClock clock;
        QList<int> steps;
        const Result r = Vault(s.site).repair(list, &s.live, clock, [&](int done, int) { steps << done; });
        QVERIFY2(r.ok(), qPrintable(r.error));
        // Skipped names count as steps too, and two more steps come on top of the list. A shipped
        // list of 60 names would make 62 entries here and a last report of 64.
        QCOMPARE(steps.last(), int(list.size()) + 2);
        QVERIFY(s.live.isOpen());
        QCOMPARE(s.company(), QStringLiteral("修复前"));
        QCOMPARE(countOf(s.live, QStringLiteral("B_Department")), departments);
        QCOMPARE(countOf(s.live, QStringLiteral("B_User")), users);
        QCOMPARE(s.live.scalar(QStringLiteral("SELECT LastID FROM D_BID WHERE BillType = 'XFMaster'"))->toInt(), 37);
        // Counts the modules for which operator 900 lacks a full rights row, so 0 means that none
        // is missing. The join is needed because rights refer to U_ID, while the test knows the
        // operator by UserID.
        const auto missing = s.live.scalar(QStringLiteral(
            "SELECT count(*) FROM B_Model M WHERE NOT EXISTS (SELECT 1 FROM B_UMRight R JOIN B_User U ON U.U_ID = R.U_ID "
            "WHERE U.UserID = '900' AND R.BID = M.BID AND R.bBrower = 1 AND R.bSave = 1 AND R.bExec = 1)"));
        QCOMPARE(missing->toInt(), 0);
        QCOMPARE(companyIn(r.keptFile), QStringLiteral("修复前"));
        QCOMPARE(s.strays(), QStringList());
    }

    void aFailingRepairCopyLeavesTheLiveDatabaseAlone()
    {
        if (!sqlite())
            QSKIP("stand-alone files: SQLite");
        Station s;
        REQUIRE_STATION(s);
        // A column the template does not know: the copy of that table fails.
        QVERIFY(s.live.execRaw(QStringLiteral("ALTER TABLE B_Department ADD COLUMN OldExtra VARCHAR(10)")));
        QVERIFY(s.live.exec(QStringLiteral("INSERT INTO B_Department (DepID, DepName, OldExtra) VALUES ('08', '热菜部', 'x')")));
        QVERIFY(s.setCompany(QStringLiteral("原样")));
        FixedClock clock;
        const Result r = Vault(s.site).repair(upgradelist::shipped(), &s.live, clock);
        QCOMPARE(r.outcome, Outcome::Failed);
        // The message opens with the table in brackets, which tells the user where the copy
        // stopped.
        QVERIFY2(r.error.startsWith(QStringLiteral("[B_Department]")), qPrintable(r.error));
        QVERIFY(s.live.isOpen());
        QCOMPARE(s.company(), QStringLiteral("原样"));
        // The extra column is unknown to the template, so its presence proves that the original
        // file is still in place and not one built from the template.
        QVERIFY(s.live.columnExists(QStringLiteral("B_Department"), QStringLiteral("OldExtra")));
        QCOMPARE(s.strays(), QStringList());
        QVERIFY(!QFileInfo::exists(s.dir.file(QStringLiteral("Data/Tmp261214153045"))));
        // The live database goes to BackUp only once its replacement is complete; a repair that
        // fails during the copy does not even create the folder.
        QVERIFY(!QFileInfo::exists(s.dir.file(QStringLiteral("BackUp"))));
    }

    // ------------------------------------------------------------ clearing

    void clearingEmptiesTheBusinessDataAndKeepsWhatItMust_data()
    {
        QTest::addColumn<bool>("withBaseData");
        QTest::newRow("MP_ClearAccount1: base data kept") << false;
        QTest::newRow("MP_ClearAccount: base data too") << true;
    }
    void clearingEmptiesTheBusinessDataAndKeepsWhatItMust()
    {
        QFETCH(bool, withBaseData);
        zqtest::TestDb t(zqtest::TestDb::Schema::WithSampleBills);
        ZQ_REQUIRE_DB(t);
        zq::Db &db = t.db();
        // Without bills to begin with, the zero counts after the clearing would prove nothing. The
        // counters and the log row that follow serve the same end.
        QVERIFY(countOf(db, QStringLiteral("XFMaster")) > 0);
        QVERIFY(db.exec(QStringLiteral("UPDATE D_BID SET LastID = 12")));
        QVERIFY(db.exec(QStringLiteral("INSERT INTO S_Log (Operator, Log) VALUES ('1', 'x')")));
        // Holds the counts of tables that may survive. Tables this schema lacks are left out, and
        // the loops below pass over them by the same test.
        QHash<QString, qint64> before;
        for (const QString &table : zq::clearing::masterTables() + zq::clearing::keptTables())
            if (db.tableExists(table))
                before.insert(table, countOf(db, table));
        // Guards the comparison of kept base data: with 0 dishes before, 0 afterwards would look
        // like success.
        QVERIFY(before.value(QStringLiteral("B_ChuPin")) > 0);
        // The learning set's charge client: a limit of 5000 and a balance of 1200 with its ledger.
        const auto clientMoney = [&db](const char *column) {
            const auto v = db.scalar(QStringLiteral("SELECT %1 FROM B_Client WHERE C_ID = 'T001'").arg(QLatin1String(column)));
            return v ? zq::Money::fromDb(*v) : zq::Money();
        };
        QCOMPARE(clientMoney("GZMoney"), zq::Money::fromInt(5000));
        QCOMPARE(clientMoney("GZTotal"), zq::Money::fromInt(1200));

        const Result r = Vault::clear(db, withBaseData);
        QVERIFY2(r.ok(), qPrintable(r.error));
        for (const QString &table : zq::clearing::emptiedTables())
            if (db.tableExists(table))
                QVERIFY2(countOf(db, table) == 0, qPrintable(table));
        // The one group whose fate depends on the flag: emptied with base data, otherwise at its
        // former count. The emptied and the kept tables behave alike in both runs.
        for (const QString &table : zq::clearing::masterTables())
            if (db.tableExists(table))
                QVERIFY2(countOf(db, table) == (withBaseData ? 0 : before.value(table)), qPrintable(table));
        for (const QString &table : zq::clearing::keptTables())
            if (db.tableExists(table))
                QVERIFY2(countOf(db, table) == before.value(table), qPrintable(table));
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM D_BID WHERE LastID <> 0"))->toInt(), 0);
        // With the bills gone, no row of B_CRoom may go on carrying a BNo or an iType other than
        // 1, whichever way the clearing was run.
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM B_CRoom WHERE iType <> 1 OR BNo <> ''"))->toInt(), 0);
        if (!withBaseData) {
            // Balances follow their emptied ledgers; the credit limit is base data and stays.
            QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM B_Client WHERE YMoney <> 0 OR GZTotal <> 0"))->toInt(), 0);
            // The limit and the balance lie in one row but part ways here: GZMoney stays at 5000,
            // while GZTotal falls from 1200 to 0 with its ledger.
            QCOMPARE(clientMoney("GZMoney"), zq::Money::fromInt(5000));
        }
    }

    void everyTableOfTheSchemaIsInTheRepairListOrTheClearingLists()
    {
        zqtest::TestDb t(zqtest::TestDb::Schema::Full);
        ZQ_REQUIRE_DB(t);
        // Names are compared in lower case, because PostgreSQL folds unquoted table names and its
        // catalogue reports them that way.
        QSet<QString> listed;
        for (const UpgradeRow &r : upgradelist::shipped())
            listed.insert(r.name.toLower());
        // The master tables are deliberately not added here: one that is missing from the shipped
        // repair list is reported below, even though the clearing knows it.
        for (const QString &n : zq::clearing::emptiedTables() + zq::clearing::keptTables())
            listed.insert(n.toLower());
        QString err;
        zq::Db station;
        zq::ConnectionParams p;
        zqtest::TestAppDir dir;
        p.file = dir.file(QStringLiteral("Temp.db"));
        QVERIFY(station.open(p));
        QVERIFY(upgradelist::ensure(station, &err));
        QVERIFY(upgradelist::rebuild(station, t.db(), &err));
        const QList<UpgradeRow> tables = upgradelist::read(station, &err);
        QVERIFY2(err.isEmpty(), qPrintable(err));
        // A list that came back empty or cut short would leave nothing to be forgotten and let the
        // next check pass.
        QVERIFY(tables.size() > 50);
        QStringList forgotten;
        for (const UpgradeRow &r : tables)
            if (!listed.contains(r.name.toLower()))
                forgotten << r.name;
        QVERIFY2(forgotten.isEmpty(), qPrintable(QStringLiteral("not in UpGradeTable nor the clearing lists: ") + forgotten.join(u',')));
        // The rebuilt list numbers the tables and keeps the emptying of tables with seed rows.
        for (int i = 0; i < tables.size(); ++i)
            QCOMPARE(tables.at(i).order, i + 1);
        for (const UpgradeRow &r : tables)
            if (r.name.compare(QLatin1String("B_Model"), Qt::CaseInsensitive) == 0)
                QVERIFY(r.isDelete);
    }

    // ------------------------------------------------------------ learning sets

    void theChooserListReadsAccountIni_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("names");
        // A null array stands for no file at all; the test writes Account.ini only when the array
        // is not null.
        QTest::newRow("missing file") << QByteArray() << false << QStringList();
        // The whole value must be a number: 2x is an error and is not read as 2. A count of 0, in
        // the next row, is valid and gives an empty list.
        QTest::newRow("count not whole") << QByteArray("[Account]\nCount=2x\n") << false << QStringList();
        QTest::newRow("count 0") << QByteArray("[Account]\nCount=0\n") << true << QStringList();
        // The sections are numbered from 0, so Count=2 reads [0] and [1].
        QTest::newRow("two sets") << QByteArray("[Account]\nCount=2\n[0]\nName=中餐\nfile=a.cbt\n[1]\nName=火锅\nfile=b.cbt\n")
                                  << true << QStringList{QStringLiteral("中餐"), QStringLiteral("火锅")};
    }
    void theChooserListReadsAccountIni()
    {
        QFETCH(QByteArray, ini);
        QFETCH(bool, ok);
        QFETCH(QStringList, names);
        zqtest::TestAppDir dir;
        if (!ini.isNull())
            dir.writeFile(QStringLiteral("Account.ini"), ini);
        const LearnSets sets = readLearnSets(dir.path());
        // The flag and the message must agree: an error text exactly when reading failed.
        QCOMPARE(sets.ok, ok);
        QCOMPARE(sets.error.isEmpty(), ok);
        QStringList got;
        for (const LearnSet &s : sets.sets)
            got << s.name;
        QCOMPARE(got, names);
    }

    void aLearningSetFileMustLieInLearn_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("inside");
        QTest::newRow("plain") << "a.cbt" << true;
        QTest::newRow("sub folder") << "hotpot/a.cbt" << true;
        QTest::newRow("up and out") << "../Data/VaskDB101" << false;
        QTest::newRow("absolute") << "/etc/passwd" << false;
        QTest::newRow("empty") << "" << false;
    }
    void aLearningSetFileMustLieInLearn()
    {
        QFETCH(QString, file);
        QFETCH(bool, inside);
        zqtest::TestAppDir dir;
        // A refused path comes back as an empty string. The folder is fresh and a.cbt was not
        // created in it, so the answer rests on the path and not on the file being there.
        QCOMPARE(!learnFile(dir.path(), LearnSet{QStringLiteral("x"), file, QString()}).isEmpty(), inside);
    }

    void theChosenLearningSetIsRestoredWithItsPictureFolder()
    {
        if (!sqlite())
            QSKIP("stand-alone files: SQLite");
        Station s;
        REQUIRE_STATION(s);
        // Two sets made from the live database, told apart by the company name.
        Vault v(s.site);
        QDir().mkpath(s.dir.file(QStringLiteral("Learn")));
        QVERIFY(s.setCompany(QStringLiteral("中餐馆")));
        QVERIFY(v.backup(s.dir.file(QStringLiteral("Learn/a.cbt")), false).ok());
        QVERIFY(s.setCompany(QStringLiteral("火锅店")));
        QVERIFY(v.backup(s.dir.file(QStringLiteral("Learn/b.cbt")), false).ok());
        // The set names b.cbt, the later of the two backups, so 火锅店 is expected below; 中餐馆 would
        // mean the wrong file was taken. No connection to the learning database is open, hence the
        // null pointer.
        const Result r = restoreLearnSet(s.site, LearnSet{QStringLiteral("火锅"), QStringLiteral("b.cbt"), QStringLiteral("img2")}, nullptr);
        QVERIFY2(r.ok(), qPrintable(r.error));
        const QString sample = s.site.withDatabase(QStringLiteral("VaskDBSample")).databaseFile();
        QCOMPARE(companyIn(sample), QStringLiteral("火锅店"));
        zq::Db db;
        zq::ConnectionParams p;
        p.file = sample;
        QVERIFY(db.open(p));
        // The picture folder is written into the restored database itself, in S_Option, where it
        // is read back here.
        QCOMPARE(db.scalar(QStringLiteral("SELECT imgFile FROM S_Option"))->toString(), QStringLiteral("img2"));
        // The live database is not touched.
        QCOMPARE(s.company(), QStringLiteral("火锅店"));
        QCOMPARE(s.strays(), QStringList());
        // The named file does exist, but outside Learn, and is answered like a missing one.
        const Result out = restoreLearnSet(s.site, LearnSet{QStringLiteral("x"), QStringLiteral("../Data/VaskDB101"), QString()}, nullptr);
        QCOMPARE(out.outcome, Outcome::NoFile);
    }

    void theLearningSetIsMadeFromTheLiveData()
    {
        if (!sqlite())
            QSKIP("stand-alone files: SQLite");
        Station s;
        REQUIRE_STATION(s);
        QVERIFY(s.setCompany(QStringLiteral("正式帐套")));
        const Result r = Vault(s.site).createLearningSet();
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(companyIn(s.site.withDatabase(QStringLiteral("VaskDBSample")).databaseFile()), QStringLiteral("正式帐套"));
        QVERIFY(QFileInfo::exists(s.dir.file(QStringLiteral("BackUp/LearnDB"))));
    }
};

// The class with Q_OBJECT stands in a .cpp file, so the generated moc code has to be included
// after it.
ZQ_TEST_MAIN(TestVault)
#include "tst_db_vault.moc"
