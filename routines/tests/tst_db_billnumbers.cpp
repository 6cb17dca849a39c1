/*
 * Tests how BillNumbers draws the next number for a kind of bill from its rule row in D_BID. A
 * test sets the rule with setRule, calls NextBillNumber and then checks the number and, through
 * lastId, the counter left behind. The key passed in names both the rule row and the table
 * searched for numbers already in use. The last test uses two connections to the same database to
 * show that they cannot draw the same number.
 */
#include "BillNumbers.h"
#include "Clock.h"
#include "Db.h"
#include "TestDb.h"
#include "ZqTest.h"

#include <QSet>

using namespace zq;
using namespace zq::core;
using zqtest::TestDb;

namespace {

// Gives -1 when the query fails, the rule row is missing or the counter is NULL, so none of these
// can be mistaken for a counter of 0.
int lastId(Db &db, const QString &key)
{
    auto v = db.scalar(QStringLiteral("SELECT LastID FROM D_BID WHERE BillType = ?"), {key});
    return v && !v->isNull() ? v->toInt() : -1;
}

// Changes an existing rule only: for a key without a row the UPDATE succeeds and changes nothing.
// The many int arguments are easy to swap; they follow the order of the columns in the statement,
// with last before perDate and use.
void setRule(Db &db, const QString &key, const QString &prefix, int op, int year, int date, int len, int last,
             int perDate, int use, const QDate &uDate)
{
    QVERIFY2(db.exec(QStringLiteral("UPDATE D_BID SET Prex = ?, isOperator = ?, isYear = ?, isDate = ?, iLen = ?, LastID = ?, "
                                    "isPerDate = ?, isUse = ?, uDate = ? WHERE BillType = ?"),
                     {prefix, op, year, date, len, last, perDate, use, QDateTime(uDate, QTime(0, 0)), key}),
             qPrintable(db.lastError()));
}

} // namespace

// The fixed clock stands at noon on 15 December 2026, so the date part of a number is 261215
// whenever the tests run.
class TestBillNumbers : public QObject {
    Q_OBJECT

    FixedClock clock{QDateTime(QDate(2026, 12, 15), QTime(12, 0))};

private slots:
    void rules_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<int>("withOperator");
        QTest::addColumn<int>("year");
        QTest::addColumn<int>("date");
        QTest::addColumn<int>("len");
        QTest::addColumn<int>("last");
        QTest::addColumn<int>("perDate");
        QTest::addColumn<QDate>("uDate");
        QTest::addColumn<QString>("number");
        QTest::addColumn<int>("lastAfter");
        const QDate today(2026, 12, 15), yesterday(2026, 12, 14);
        // XF, then 26 for the year, 1215 for the date, and 11 + 1 = 12 padded to four digits.
        QTest::newRow("example") << "XF" << 0 << 1 << 1 << 4 << 11 << 1 << today << "XF2612150012" << 12;
        // The counter restarts at 1 because numbering is per day and the rule was last used the
        // day before.
        QTest::newRow("new day restarts") << "XF" << 0 << 1 << 1 << 4 << 99 << 1 << yesterday << "XF2612150001" << 1;
        QTest::newRow("no restart without per-day") << "XF" << 0 << 0 << 0 << 4 << 99 << 0 << yesterday << "XF0100" << 100;
        // The length is a minimum: 4567 keeps its four digits although only three are asked for.
        QTest::newRow("long counter never cut") << "" << 0 << 1 << 1 << 3 << 4566 << 0 << today << "2612154567" << 4567;
        // P, then the operator 007 that rules() passes in, then 7 padded to two digits.
        QTest::newRow("operator") << "P" << 1 << 0 << 0 << 2 << 6 << 0 << today << "P00707" << 7;
        QTest::newRow("length 0") << "" << 0 << 0 << 0 << 0 << 41 << 0 << today << "42" << 42;
    }
    void rules()
    {
        QFETCH(QString, prefix);
        QFETCH(int, withOperator);
        QFETCH(int, year);
        QFETCH(int, date);
        QFETCH(int, len);
        QFETCH(int, last);
        QFETCH(int, perDate);
        QFETCH(QDate, uDate);
        QFETCH(QString, number);
        QFETCH(int, lastAfter);
        TestDb t;
        ZQ_REQUIRE_DB(t);
        setRule(t.db(), "XFMaster", prefix, withOperator, year, date, len, last, perDate, 1, uDate);
        const auto r = BillNumbers::NextBillNumber(t.db(), clock, "XFMaster", "BNo", 0, "007");
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(r.number, number);
        QCOMPARE(lastId(t.db(), "XFMaster"), lastAfter);
    }

    void switchedOffAndNewKinds()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        // With isUse at 0 the call still succeeds, but gives an empty number and leaves the
        // counter at 5.
        setRule(t.db(), "XFMaster", "XF", 0, 0, 0, 4, 5, 0, 0, QDate(2026, 1, 1));
        auto r = BillNumbers::NextBillNumber(t.db(), clock, "XFMaster", "BNo", 0, "1");
        QVERIFY(r.ok);
        QVERIFY(r.number.isEmpty());
        QCOMPARE(lastId(t.db(), "XFMaster"), 5);

        // A kind without a rule row gets one, numbered by the table's defaults.
        r = BillNumbers::NextBillNumber(t.db(), clock, "B_User", "UserID", 0, "1");
        QVERIFY2(r.ok, qPrintable(r.error));
        // The defaults give four digits and no prefix, and the first number is 1.
        QCOMPARE(r.number, QString("0001"));
        QCOMPARE(lastId(t.db(), "B_User"), 1);
    }

    // Names that become SQL text must be known to the catalogue.
    void rejectsUnknownNames_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("column");
        QTest::newRow("no table") << "NoSuchTable" << "BNo";
        QTest::newRow("no column") << "XFMaster" << "NoSuchColumn";
        QTest::newRow("injection") << "XFMaster; DROP TABLE D_BID" << "BNo";
        QTest::newRow("column injection") << "XFMaster" << "BNo = BNo OR 1";
    }
    void rejectsUnknownNames()
    {
        QFETCH(QString, key);
        QFETCH(QString, column);
        TestDb t;
        ZQ_REQUIRE_DB(t);
        const auto r = BillNumbers::NextBillNumber(t.db(), clock, key, column, 0, "1");
        QVERIFY(!r.ok);
        // The call must fail before the name is run as SQL; if the text in the key were executed,
        // this table would be gone.
        QVERIFY(t.db().tableExists("D_BID"));
    }

    // Numbers in use are skipped, each skip consuming a counter value.
    void skipsNumbersInUse()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        // The counter starts at 0, so the first call tries 1 and 2, which are taken, and settles
        // on 3 after three tries.
        setRule(t.db(), "XFMaster", "XF", 0, 0, 0, 4, 0, 0, 1, QDate(2026, 12, 15));
        for (const char *n : {"XF0001", "XF0002", "XF0004"})
            QVERIFY(t.db().exec("INSERT INTO XFMaster (BNo) VALUES (?)", {QString(n)}));
        auto r = BillNumbers::NextBillNumber(t.db(), clock, "XFMaster", "BNo", 0, "1");
        QCOMPARE(r.number, QString("XF0003"));
        QCOMPARE(r.tries, 3);
        r = BillNumbers::NextBillNumber(t.db(), clock, "XFMaster", "BNo", 0, "1");
        // XF0003 was never saved as a bill, yet it is not offered again, because the counter has
        // moved on. 4 is taken, so this call ends at 5.
        QCOMPARE(r.number, QString("XF0005"));
        QCOMPARE(lastId(t.db(), "XFMaster"), 5);
    }

    // Two stations: the counter is taken under a lock, so neither draws the
    // other's number, even before either bill is saved.
    void twoStations()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        setRule(t.db(), "XFMaster", "XF", 0, 0, 0, 4, 0, 0, 1, QDate(2026, 12, 15));
        auto b = t.openAnother();
        QVERIFY(b && b->isOpen());
        // Short waits make the blocked call fail quickly instead of holding up the test until the
        // lock is released.
        if (b->engine() == Engine::SQLite)
            QVERIFY(b->execRaw("PRAGMA busy_timeout = 50"));
        else
            QVERIFY(b->execRaw("SET lock_timeout = '200ms'"));

        QSet<QString> numbers;
        {
            // Station A draws inside a transaction it keeps open.
            Transaction txA(t.db());
            // The lock on the counter lasts as long as txA, not just for this call, which is why B
            // is refused below.
            const auto ra = BillNumbers::NextBillNumber(t.db(), clock, "XFMaster", "BNo", 0, "1");
            QVERIFY(ra.ok);
            numbers << ra.number;
            // B cannot take the counter meanwhile: it fails rather than duplicating.
            const auto blocked = BillNumbers::NextBillNumber(*b, clock, "XFMaster", "BNo", 0, "2");
            QVERIFY(!blocked.ok);
            QVERIFY(txA.commit());
        }
        // The stations take turns, A on even and B on odd rounds. No bill is saved in between, so
        // only the counter keeps the numbers apart.
        for (int i = 0; i < 5; ++i) {
            Db &station = i % 2 ? *b : t.db();
            const auto r = BillNumbers::NextBillNumber(station, clock, "XFMaster", "BNo", 0, "1");
            QVERIFY2(r.ok, qPrintable(r.error));
            QVERIFY2(!numbers.contains(r.number), qPrintable(r.number));
            numbers << r.number;
        }

        // The unique index guards a number against a second bill; empty numbers may repeat.
        QVERIFY(t.db().exec("INSERT INTO XFMaster (BNo) VALUES ('XF0001')"));
        // XF0001 was drawn above but not stored until the line before, so this is the first real
        // duplicate and the index has to refuse it.
        QVERIFY(!b->exec("INSERT INTO XFMaster (BNo) VALUES ('XF0001')"));
        QVERIFY(t.db().exec("INSERT INTO XFMaster (BNo) VALUES ('')"));
        QVERIFY(b->exec("INSERT INTO XFMaster (BNo) VALUES ('')"));
    }
};

ZQ_TEST_MAIN(TestBillNumbers)
#include "tst_db_billnumbers.moc"
