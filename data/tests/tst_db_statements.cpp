// The prepared statements a connection keeps: reused by text, never reused while
// a caller still reads their rows, gone with the connection; and the plan check
// the speed tests stand on.
#include "Db.h"
#include "QueryPlans.h"
#include "ScriptRunner.h"
#include "TestDb.h"
#include "ZqTest.h"

#include <QSqlQuery>

#include <functional>

using namespace zq;
using zqtest::TestDb;

class TestDbStatements : public QObject {
    Q_OBJECT

    static bool makeTable(Db &db, int rows)
    {
        if (!ScriptRunner::run(db, "CREATE TABLE T_Kept (Aut_ID %IDENTITY%, Code VARCHAR(20), Amount INT DEFAULT 0);")
                 .ok)
            return false;
        for (int i = 1; i <= rows; ++i)
            if (!db.exec("INSERT INTO T_Kept (Code, Amount) VALUES (?, ?)", {QStringLiteral("C%1").arg(i), i}))
                return false;
        return true;
    }

private slots:
    void repeatedStatementIsPreparedOnce_data()
    {
        QTest::addColumn<int>("form");
        QTest::newRow("exec") << 0;
        QTest::newRow("scalar") << 1;
        QTest::newRow("firstRow") << 2;
        QTest::newRow("eachRow") << 3;
        QTest::newRow("rows") << 4;
    }
    void repeatedStatementIsPreparedOnce()
    {
        QFETCH(int, form);
        TestDb t(TestDb::Schema::None);
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        QVERIFY(makeTable(db, 3));
        const QString sql = form == 0 ? QStringLiteral("UPDATE T_Kept SET Amount = Amount + 1 WHERE Code = ?")
                                      : QStringLiteral("SELECT Amount FROM T_Kept WHERE Code = ?");
        const std::function<int(const QString &)> call = [&](const QString &code) -> int {
            switch (form) {
            case 0:
                return db.exec(sql, {code}) ? 0 : -1;
            case 1:
                return db.scalar(sql, {code}).value_or(-1).toInt();
            case 2:
                return db.firstRow(sql, {code}).value_or(QSqlRecord()).value(0).toInt();
            case 3: {
                int v = -1;
                db.eachRow(sql, {code}, [&](const QSqlQuery &q) { v = q.value(0).toInt(); });
                return v;
            }
            default:
                return db.rows(sql, {code}, [](const QSqlQuery &q) { return q.value(0).toInt(); }).value(0, -1);
            }
        };
        const Db::Counters before = db.counters();
        // Each call binds its own values: a kept statement must not answer with the last ones.
        for (const char *code : {"C1", "C2", "C3", "C2"}) {
            const int got = call(QString::fromLatin1(code));
            if (form != 0)
                QCOMPARE(got, QString::fromLatin1(code).mid(1).toInt());
            else
                QCOMPARE(got, 0);
        }
        const Db::Counters after = db.counters();
        QCOMPARE(after.prepares - before.prepares, 1);
        QCOMPARE(after.statements - before.statements, 4);
        if (form == 0)
            QCOMPARE(db.scalar("SELECT Amount FROM T_Kept WHERE Code = 'C2'")->toInt(), 4);
    }

    // A routine that, while reading rows, calls the same statement again (a
    // recursive walk) must not have its unread rows replaced.
    void nestedCallOfTheSameTextGetsItsOwnStatement()
    {
        TestDb t(TestDb::Schema::None);
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        QVERIFY(makeTable(db, 4));
        const QString sql = QStringLiteral("SELECT Code, Amount FROM T_Kept WHERE Amount >= ? ORDER BY Amount");
        QStringList outer;
        QList<int> innerCounts;
        QVERIFY(db.eachRow(sql, {1}, [&](const QSqlQuery &q) {
            outer << q.value(0).toString();
            innerCounts << db.rows(sql, {q.value(1).toInt() + 1}, [](const QSqlQuery &r) { return r.value(0); }).size();
        }));
        QCOMPARE(outer, QStringList({"C1", "C2", "C3", "C4"}));
        QCOMPARE(innerCounts, QList<int>({3, 2, 1, 0}));
        // Afterwards the kept statement serves again.
        const qint64 prepares = db.counters().prepares;
        QCOMPARE(db.rows(sql, {3}, [](const QSqlQuery &r) { return r.value(0); }).size(), 2);
        QCOMPARE(db.counters().prepares, prepares);
    }

    // A failed statement is prepared afresh; a reopened connection starts with
    // none kept, and the same text works on it.
    void cacheSurvivesFailuresAndReconnects()
    {
        TestDb t(TestDb::Schema::None);
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        QVERIFY(makeTable(db, 2));
        QVERIFY(db.execRaw("CREATE UNIQUE INDEX UX_T_Kept_Code ON T_Kept (Code)"));
        const QString insert = QStringLiteral("INSERT INTO T_Kept (Code) VALUES (?)");
        QVERIFY(!db.exec(insert, {QStringLiteral("C1")}));
        QVERIFY2(db.exec(insert, {QStringLiteral("C9")}), qPrintable(db.lastError()));
        QCOMPARE(db.scalar("SELECT count(*) FROM T_Kept")->toInt(), 3);

        const QString sql = QStringLiteral("SELECT count(*) FROM T_Kept WHERE Code <> ?");
        QCOMPARE(db.scalar(sql, {QStringLiteral("X")})->toInt(), 3);
        QVERIFY(db.cachedStatements() > 0);
        if (t.engine() == Engine::PostgreSQL) {
            // The server ends the session under the station's feet.
            auto admin = t.openAnother();
            const QVariant pid = db.scalar("SELECT pg_backend_pid()").value_or(QVariant());
            QVERIFY(admin->exec("SELECT pg_terminate_backend(?)", {pid}));
            QVERIFY(!db.scalar(sql, {QStringLiteral("X")}).has_value());
        }
        QVERIFY(db.open(t.params()));
        QCOMPARE(db.cachedStatements(), 0);
        QCOMPARE(db.scalar(sql, {QStringLiteral("C1")}).value_or(-1).toInt(), 2);
    }

    // A kept query must let go of its rows: on SQLite an unreset statement keeps
    // an old snapshot, and the station would not see another's writes.
    void keptStatementSeesOtherStationsWrites()
    {
        TestDb t(TestDb::Schema::None);
        ZQ_REQUIRE_DB(t);
        QVERIFY(makeTable(t.db(), 2));
        auto other = t.openAnother();
        const QString sql = QStringLiteral("SELECT Amount FROM T_Kept WHERE Code = ?");
        QCOMPARE(t.db().scalar(sql, {QStringLiteral("C1")})->toInt(), 1);
        QVERIFY(t.db().eachRow("SELECT Code FROM T_Kept ORDER BY Code", {}, [](const QSqlQuery &) {}));
        QVERIFY2(other->exec("UPDATE T_Kept SET Amount = 50 WHERE Code = ?", {QStringLiteral("C1")}),
                 qPrintable(other->lastError()));
        // Another text first: it must not read the snapshot the kept ones held.
        QCOMPARE(t.db().scalar("SELECT Amount FROM T_Kept WHERE Aut_ID = ?", {1})->toInt(), 50);
        Transaction tx(t.db());
        QVERIFY2(tx.isActive(), qPrintable(t.db().lastError()));
        QVERIFY(t.db().exec("UPDATE T_Kept SET Amount = Amount + 1 WHERE Code = ?", {QStringLiteral("C1")}));
        QVERIFY(tx.commit());
        QCOMPARE(t.db().scalar(sql, {QStringLiteral("C1")})->toInt(), 51);
    }

    // After a table changes, a statement of the same text reads the new shape.
    void schemaChangePreparesAfresh()
    {
        TestDb t(TestDb::Schema::None);
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        QVERIFY(makeTable(db, 1));
        const QString sql = QStringLiteral("SELECT * FROM T_Kept WHERE Code = ?");
        QCOMPARE(db.firstRow(sql, {QStringLiteral("C1")})->count(), 3);
        QVERIFY(db.execRaw("ALTER TABLE T_Kept ADD COLUMN Note VARCHAR(10)"));
        const auto row = db.firstRow(sql, {QStringLiteral("C1")});
        QVERIFY2(row.has_value(), qPrintable(db.lastError()));
        QCOMPARE(row->count(), 4);
    }

    // SQLite keeps no statistics by itself: closing a station gathers them for
    // the tables it searched, so the planner knows a year of bills.
    void closingGathersStatistics()
    {
        TestDb t(TestDb::Schema::None);
        ZQ_REQUIRE_DB(t);
        if (t.engine() != Engine::SQLite)
            QSKIP("the server's autovacuum keeps PostgreSQL's statistics");
        Db &db = t.db();
        QVERIFY(makeTable(db, 50));
        QVERIFY(db.execRaw("CREATE INDEX IX_T_Kept_Code ON T_Kept (Code)"));
        QCOMPARE(db.scalar("SELECT Amount FROM T_Kept WHERE Code = ?", {QStringLiteral("C7")})->toInt(), 7);
        db.close();
        QVERIFY(db.open(t.params()));
        QVERIFY(db.tableExists("sqlite_stat1"));
        QVERIFY(db.scalar("SELECT count(*) FROM sqlite_stat1 WHERE lower(tbl) = 't_kept'")->toInt() > 0);
    }

    // The plan check finds a scan of a watched table under an alias, and none
    // where an index serves, with and without statistics, custom and generic.
    void planCheckSeesScans()
    {
        TestDb t(TestDb::Schema::None);
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        QVERIFY(ScriptRunner::run(db, "CREATE TABLE XFMaster (Aut_ID %IDENTITY%, BNo VARCHAR(20), Memo VARCHAR(20));"
                                      "CREATE INDEX IX_XFMaster_BNo ON XFMaster (BNo);")
                    .ok);
        QVERIFY(db.execRaw("INSERT INTO XFMaster (BNo, Memo) SELECT 'B' || x, 'm' FROM (WITH RECURSIVE n(x) AS "
                           "(SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 5000) SELECT x FROM n) s"));
        const QStringList watched{QStringLiteral("XFMaster"), QStringLiteral("XFDetail")};
        const QString byBill = QStringLiteral("SELECT m.Memo FROM XFMaster m WHERE m.BNo = ?");
        const QString byMemo = QStringLiteral("SELECT Aut_ID FROM XFMaster AS x WHERE x.Memo = ?");
        for (bool stats : {false, true}) {
            if (stats)
                QVERIFY(zqtest::analyze(db));
            for (bool generic : {false, true}) {
                const zqtest::PlanCheck indexed = zqtest::checkPlan(db, byBill, {QStringLiteral("B17")}, watched, generic);
                QVERIFY2(indexed.error.isEmpty(), qPrintable(indexed.error));
                QVERIFY2(indexed.scanned.isEmpty(), qPrintable(indexed.plan));
                const zqtest::PlanCheck scan = zqtest::checkPlan(db, byMemo, {QStringLiteral("m")}, watched, generic);
                QCOMPARE(scan.scanned, QStringList{QStringLiteral("XFMaster")});
            }
        }
        // The check leaves the connection's own statements usable.
        QCOMPARE(db.scalar(byBill, {QStringLiteral("B17")})->toString(), QStringLiteral("m"));
    }
};

ZQ_TEST_MAIN(TestDbStatements)
#include "tst_db_statements.moc"
