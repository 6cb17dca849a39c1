/*
 * Exercises the database layer through real connections: bound values, transactions, scripts,
 * catalogue lookups and the seeded schema. Each test makes its own TestDb. Those about statements
 * and transactions build T_Test with makeTable(), and several read the outcome back with count(),
 * while catalogue() and schemaSeed() start from the full schema. Steps within a test build on one
 * another, so an expected count includes the rows that earlier blocks left behind.
 */
#include "Dates.h"
#include "Db.h"
#include "Money.h"
#include "SchemaInstaller.h"
#include "ScriptRunner.h"
#include "TestDb.h"
#include "ZqTest.h"

#include <QSqlQuery>
#include <QSqlRecord>

using namespace zq;
using zqtest::TestDb;

class TestDbCore : public QObject {
    Q_OBJECT

    static bool makeTable(Db &db)
    {
        // The words between percent signs are not SQL, so the table is created through
        // ScriptRunner and not with a plain exec().
        return ScriptRunner::run(db, "CREATE TABLE T_Test (Aut_ID %IDENTITY%, Name VARCHAR(50), "
                                     "Amount NUMERIC(19,4) DEFAULT 0, At %DATETIME%, Flag SMALLINT DEFAULT 0);")
            .ok;
    }
    // An unknown table and a failed query both give -1, so neither can pass for an empty table
    // where a test expects 0.
    static int count(Db &db, const QString &table = "T_Test")
    {
        // A table name cannot be bound: take only one the catalogue knows.
        if (!db.tableExists(table))
            return -1;
        auto v = db.scalar("SELECT count(*) FROM " + table);
        return v ? v->toInt() : -1;
    }

private slots:
    void moneyAndDatesRoundTrip_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::newRow("cents") << "12.34";
        QTest::newRow("four places") << "0.0001";
        QTest::newRow("negative") << "-1234.5678";
        // With 15 digits in all, this amount shows whether digits get lost on the way through the
        // driver.
        QTest::newRow("large") << "99999999999.9999";
        QTest::newRow("whole") << "100";
    }
    void moneyAndDatesRoundTrip()
    {
        QFETCH(QString, amount);
        TestDb t(TestDb::Schema::None);
        ZQ_REQUIRE_DB(t);
        QVERIFY(makeTable(t.db()));
        const Money m = *Money::parse(amount);
        const QDateTime at(QDate(2026, 12, 17), QTime(8, 5, 9));
        QVERIFY2(t.db().exec("INSERT INTO T_Test (Name, Amount, At, Flag) VALUES (?, ?, ?, ?)",
                             {QStringLiteral("菜"), QVariant::fromValue(m), at, true}),
                 qPrintable(t.db().lastError()));
        QSqlQuery q;
        QVERIFY(t.db().exec("SELECT Name, Amount, At, Flag FROM T_Test", {}, &q));
        QVERIFY(q.next());
        // Columns are looked up here as "name" and "AT" although the table says Name and At.
        // PostgreSQL folds unquoted names to lower case, so the lookup must not depend on case.
        QCOMPARE(q.value("name").toString(), QStringLiteral("菜"));
        QCOMPARE(Money::fromDb(q.value("Amount")), m);
        QCOMPARE(dates::fromDb(q.value("AT")), at);
        // The value was bound as a bool, and the SMALLINT column gives it back as 1.
        QCOMPARE(q.value("Flag").toInt(), 1);
        // A sum in SQL stays exact too.
        auto sum = t.db().scalar("SELECT SUM(Amount) + SUM(Amount) FROM T_Test");
        QVERIFY(sum);
        // For the large row the sum is 199999999999.9998, one digit longer than the amount itself.
        QCOMPARE(Money::fromDb(*sum), m + m);
    }

    void insertReturning()
    {
        TestDb t(TestDb::Schema::None);
        ZQ_REQUIRE_DB(t);
        QVERIFY(makeTable(t.db()));
        auto a = t.db().scalar("INSERT INTO T_Test (Name) VALUES (?) RETURNING Aut_ID", {"a"});
        auto b = t.db().scalar("INSERT INTO T_Test (Name) VALUES (?) RETURNING Aut_ID", {"b"});
        QVERIFY(a && b);
        // Only the order is checked, since an identity column promises no numbers without gaps.
        QVERIFY(b->toInt() > a->toInt());
    }

    void boundValuesNeverChangeSql()
    {
        TestDb t(TestDb::Schema::None);
        ZQ_REQUIRE_DB(t);
        QVERIFY(makeTable(t.db()));
        QVERIFY(t.db().exec("INSERT INTO T_Test (Name) VALUES (?)", {"x"}));
        const QString evil = "x'; DELETE FROM T_Test; --";
        // Pasted into the SQL, the quote in the value would end the literal and the DELETE would
        // follow as a statement. Bound, it is a name that no row has, so this count is 0 and the
        // row "x" stays.
        auto v = t.db().scalar("SELECT count(*) FROM T_Test WHERE Name = ?", {evil});
        QVERIFY(v);
        QCOMPARE(v->toInt(), 0);
        QCOMPARE(count(t.db()), 1);
    }

    void transactionGuard()
    {
        TestDb t(TestDb::Schema::None);
        ZQ_REQUIRE_DB(t);
        QVERIFY(makeTable(t.db()));
        {   // left without commit: rolled back
            Transaction tx(t.db());
            QVERIFY(tx.isActive());
            QVERIFY(t.db().exec("INSERT INTO T_Test (Name) VALUES ('a')"));
        }
        QCOMPARE(count(t.db()), 0);
        {   // committed
            Transaction tx(t.db());
            QVERIFY(t.db().exec("INSERT INTO T_Test (Name) VALUES ('b')"));
            QVERIFY(tx.commit());
        }
        QCOMPARE(count(t.db()), 1);
        {   // nested guard joins the outer one; both commit
            Transaction outer(t.db());
            {
                Transaction inner(t.db());
                QVERIFY(t.db().exec("INSERT INTO T_Test (Name) VALUES ('c')"));
                QVERIFY(inner.commit());
            }
            // The inner commit only steps back one level: the transaction is still open until the
            // outer guard commits.
            QCOMPARE(t.db().transactionDepth(), 1);
            QVERIFY(outer.commit());
        }
        QCOMPARE(count(t.db()), 2);
        {   // an inner step that fails dooms the whole outer transaction
            Transaction outer(t.db());
            QVERIFY(t.db().exec("INSERT INTO T_Test (Name) VALUES ('d')"));
            {
                Transaction inner(t.db());
                QVERIFY(t.db().exec("INSERT INTO T_Test (Name) VALUES ('e')"));
            }
            // The inner guard was destroyed without a commit, so the outer commit must report
            // failure. Both 'd' and 'e' are gone, and the count stays at the 2 rows from before.
            QVERIFY(!outer.commit());
        }
        QCOMPARE(count(t.db()), 2);
        // The depth must be back at 0 after the failure, or the next guard would join a
        // transaction that no longer exists.
        QCOMPARE(t.db().transactionDepth(), 0);
    }

    void writeTransactionsExcludeEachOther()
    {
        TestDb t(TestDb::Schema::None);
        ZQ_REQUIRE_DB(t);
        QVERIFY(makeTable(t.db()));
        QVERIFY(t.db().exec("INSERT INTO T_Test (Name, Amount) VALUES ('n', 0)"));
        // The second connection plays station B; on the first one, a new guard would merely join
        // the open transaction.
        auto other = t.openAnother();
        QVERIFY(other->isOpen());
        // Station A holds a write transaction; station B's write must wait or fail,
        // never interleave. SQLite: BEGIN IMMEDIATE fails after the busy time-out.
        Transaction a(t.db());
        QVERIFY(t.db().exec("UPDATE T_Test SET Amount = Amount + 1"));
        // The check is for SQLite alone, because in PostgreSQL beginning a transaction takes no
        // lock on the table and would succeed here.
        if (t.engine() == Engine::SQLite) {
            // The short time-out makes the expected failure come after about 200 milliseconds.
            other->execRaw("PRAGMA busy_timeout=200");
            QVERIFY(!other->beginTransaction());
        }
        // Station A has to commit before B begins, since B's start below is expected to succeed.
        QVERIFY(a.commit());
        Transaction b(*other);
        QVERIFY(b.isActive());
        QVERIFY(other->exec("UPDATE T_Test SET Amount = Amount + 1"));
        QVERIFY(b.commit());
        // Amount goes from 0 to 1 at station A and to 2 at station B. A result of 1 would mean
        // that one update was lost.
        QCOMPARE(Money::fromDb(*t.db().scalar("SELECT Amount FROM T_Test")), Money::fromInt(2));
    }

    void scriptRunsWholeOrNothing()
    {
        TestDb t(TestDb::Schema::None);
        ZQ_REQUIRE_DB(t);
        QVERIFY(makeTable(t.db()));
        auto r = ScriptRunner::run(t.db(), "INSERT INTO T_Test (Name) VALUES ('a');\n"
                                           "INSERT INTO T_Test (Name) VALUES ('b');\n"
                                           "INSERT INTO No_Such_Table VALUES (1);\n");
        QVERIFY(!r.ok);
        // The bad statement stands on the third line of the script. The two inserts before it
        // worked, yet the count below must be 0 because the script is undone as a whole.
        QCOMPARE(r.failedLine, 3);
        QVERIFY(!r.error.isEmpty());
        QCOMPARE(count(t.db()), 0);
        // There are no semicolons here, so the line break has to separate the two statements. The
        // UPDATE finds an empty table but still counts as run.
        r = ScriptRunner::run(t.db(), "UPDATE T_Test SET Flag=1\nINSERT INTO T_Test (Name) VALUES ('c')\n");
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(r.statementsRun, 2);
        QCOMPARE(count(t.db()), 1);
    }

    // Reading column names, or running another statement, while rows are still
    // unread must not lose them (PostgreSQL streams forward-only results).
    void unreadRowsSurviveOtherStatements()
    {
        TestDb t(TestDb::Schema::None);
        ZQ_REQUIRE_DB(t);
        QVERIFY(makeTable(t.db()));
        for (int i = 0; i < 5; ++i)
            QVERIFY(t.db().exec("INSERT INTO T_Test (Name) VALUES (?)", {QString::number(i)}));
        QSqlQuery q;
        QVERIFY(t.db().exec("SELECT Name FROM T_Test ORDER BY Aut_ID", {}, &q));
        // The column names are read before the first next(), and the five rows must still be there
        // afterwards.
        QCOMPARE(q.record().count(), 1);
        QVERIFY(q.next());
        // This runs on the same connection while four rows of q are still unread.
        QVERIFY(t.db().scalar("SELECT count(*) FROM T_Test"));
        // The count starts at 1 for the row that next() has already taken above.
        int rows = 1;
        while (q.next())
            ++rows;
        QCOMPARE(rows, 5);
    }

    void catalogue()
    {
        TestDb t(TestDb::Schema::Full);
        ZQ_REQUIRE_DB(t);
        QVERIFY(t.db().tableExists("B_User"));
        // The catalogue must find a table whatever the case of its name.
        QVERIFY(t.db().tableExists("b_user"));
        // The name is looked up as a whole, so text that merely begins with a known table does not
        // match. count() relies on this before it puts a name into its SQL.
        QVERIFY(!t.db().tableExists("B_User; DROP TABLE B_User"));
        QVERIFY(t.db().columnExists("B_User", "P_WD"));
        QVERIFY(!t.db().columnExists("B_User", "NoSuchColumn"));
        // A missing table gives a plain false, just as a missing column does.
        QVERIFY(!t.db().columnExists("NoSuchTable", "x"));
    }

    void schemaSeed()
    {
        TestDb t(TestDb::Schema::Full);
        ZQ_REQUIRE_DB(t);
        QVERIFY(!SchemaInstaller::isEmpty(t.db()));
        QCOMPARE(count(t.db(), "S_Option"), 1);
        QSqlQuery q;
        QVERIFY(t.db().exec("SELECT U_ID, UserID, RType FROM B_User", {}, &q));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 1);
        QCOMPARE(q.value(2).toInt(), 1);
        // The identity goes on after the seeded operator 1.
        auto id = t.db().scalar("INSERT INTO B_User (UserID, UName) VALUES ('002', 'x') RETURNING U_ID");
        QVERIFY2(id, qPrintable(t.db().lastError()));
        // The seed inserts operator 1, and the identity must know about it: if it started again at
        // 1, this insert would collide with the seeded row.
        QCOMPARE(id->toInt(), 2);
        // Installing twice fails as a whole and leaves the database as it was.
        QString err;
        QVERIFY(!SchemaInstaller::install(t.db(), false, &err));
        QVERIFY(!err.isEmpty());
        // The two rows are the seeded operator and the one inserted above, so the failed
        // installation neither removed nor added any.
        QCOMPARE(count(t.db(), "B_User"), 2);
    }
};

ZQ_TEST_MAIN(TestDbCore)
#include "tst_db_core.moc"
