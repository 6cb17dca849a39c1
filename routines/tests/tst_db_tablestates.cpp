/*
 * Runs the table state routines against a fresh database for each case and then reads the rows
 * back, because the returned outcome and the stored state have to agree. The helpers put tables,
 * seatings and reservations straight into B_CRoom, XFDTRoom and C_Order; the tests then call
 * TableStates and compare what is left. In B_CRoom, iType holds the state and BNo the bill or
 * reservation that has the table, while GR_ID ties a banquet's secondary to its main table. Later
 * steps within a test often build on the state left by earlier ones, so their order matters.
 */
#include "Clock.h"
#include "Db.h"
#include "TableStates.h"
#include "TestDb.h"
#include "ZqTest.h"

#include <QSqlQuery>

using namespace zq;
using namespace zq::core;
using zqtest::TestDb;
using Outcome = TableStateResult::Outcome;

// QtTest keeps data columns as QVariant, so addColumn and QFETCH need the enum registered. This
// has to stand outside the namespaces and before the first use.
Q_DECLARE_METATYPE(zq::core::TableStateResult::Outcome)

namespace {

// The reservation table belongs to the reservation module; the routines only
// need these columns of it.
void ensureOrders(Db &db)
{
    // Created only when absent. The dialect replaces %IDENTITY% and %DATETIME% with the column
    // types of the engine in use. A failed QVERIFY2 leaves only this helper; the test is marked as
    // failed but runs on.
    if (!db.tableExists(QStringLiteral("C_Order")))
        QVERIFY2(db.execRaw(db.dialect().expandDdl(QStringLiteral(
                     "CREATE TABLE C_Order (Aut_ID %IDENTITY%, DDate %DATETIME%, Status INTEGER DEFAULT 0)"))),
                 qPrintable(db.lastError()));
}

// Without further arguments the table is idle, state 1, with no bill. Null strings are turned into
// empty ones, since Qt would bind a null QString as SQL NULL. Naming a group also sets isGroup to
// 1.
void addTable(Db &db, const QString &code, int state = 1, const QString &bno = {}, const QString &group = {})
{
    QVERIFY2(db.exec(QStringLiteral("INSERT INTO B_CRoom (R_ID, TZContent, iType, BNo, GR_ID, isGroup) VALUES (?, ?, ?, ?, ?, ?)"),
                     {code, code, state, bno.isNull() ? QStringLiteral("") : bno, group.isNull() ? QStringLiteral("") : group, group.isEmpty() ? 0 : 1}),
             qPrintable(db.lastError()));
}

// The defaults double as the answer for a missing row: no test expects iType 0, so a table that
// was not found fails the comparison.
struct Row {
    int iType = 0;
    QString bno;
    QString group;
    int isGroup = 0;
    int moveGo = 0;
};

// Matches the code exactly as written, unlike SetTableState, which also finds A01 when asked for
// a01.
Row table(Db &db, const QString &code)
{
    QSqlQuery q = db.newQuery();
    Row r;
    if (db.exec(QStringLiteral("SELECT iType, BNo, GR_ID, isGroup, isMoveGo FROM B_CRoom WHERE R_ID = ?"), {code}, &q) && q.next())
        r = {q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(), q.value(3).toInt(), q.value(4).toInt()};
    return r;
}

// A failed query or an empty result gives -1, so an error can't pass for an expected count of 0.
int count(Db &db, const QString &sql, const QVariantList &v = {})
{
    auto n = db.scalar(sql, v);
    return n ? n->toInt() : -1;
}

// The seating gets its own code from table and suffix, so B02 and -A give B02-A. bno is the bill
// of the seating itself, main the main bill of the shared table.
void addSeating(Db &db, const QString &code, const QString &suffix, const QString &bno, const QString &main, int state)
{
    QVERIFY(db.exec(QStringLiteral("INSERT INTO XFDTRoom (R_ID, NR_ID, BNo, MBNo, iType) VALUES (?, ?, ?, ?, ?)"),
                    {code, code + suffix, bno, main, state}));
}

// Makes the second station give up quickly when the first holds the write lock.
void shortLockWait(Db &db)
{
    // Both stations run on one thread, so the first can't commit while the second waits. Without a
    // short limit the wait would be pointless, and on PostgreSQL, which by default waits without
    // end, the test would hang. The setting applies to this connection only.
    if (db.engine() == Engine::SQLite)
        QVERIFY(db.execRaw(QStringLiteral("PRAGMA busy_timeout = 50")));
    else
        QVERIFY(db.execRaw(QStringLiteral("SET lock_timeout = '200ms'")));
}

} // namespace

// The clock stands still at 18:00 on 15 December 2026, so no result depends on when the tests run.
class TestTableStates : public QObject {
    Q_OBJECT

    FixedClock clock{QDateTime(QDate(2026, 12, 15), QTime(18, 0))};

private slots:
    // Operation 0 on a single table, by the state before and the state asked.
    void setState_data()
    {
        // The before and after columns describe table A01; state and bill are the arguments of the
        // call.
        QTest::addColumn<int>("before");
        QTest::addColumn<QString>("bnoBefore");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("bill");
        QTest::addColumn<int>("after");
        QTest::addColumn<QString>("bnoAfter");
        QTest::addColumn<Outcome>("outcome");
        QTest::newRow("open idle") << 1 << "" << 2 << "XF1" << 2 << "XF1" << Outcome::Changed;
        // On a reserved table BNo holds the reservation, here 7, and opening replaces it with the
        // bill.
        QTest::newRow("open reserved") << 3 << "7" << 2 << "XF1" << 2 << "XF1" << Outcome::Changed;
        // A table in state 4 is not opened again: state and bill stay as they were and the caller
        // is told of the conflict.
        QTest::newRow("open ordered keeps bill") << 4 << "XF0" << 2 << "XF1" << 4 << "XF0" << Outcome::Conflict;
        QTest::newRow("order") << 2 << "XF1" << 4 << "XF1" << 4 << "XF1" << Outcome::Changed;
        // An empty bill moves the state on but does not wipe the bill the table holds.
        QTest::newRow("served, no bill") << 4 << "XF1" << 5 << "" << 5 << "XF1" << Outcome::Changed;
        QTest::newRow("bill requested") << 5 << "XF1" << 8 << "XF1" << 8 << "XF1" << Outcome::Changed;
        QTest::newRow("checkout own bill") << 8 << "XF1" << 6 << "XF1" << 6 << "XF1" << Outcome::Changed;
        // Checkout must name the bill on the table. XF9 does not match XF1, so the table stays in
        // state 4.
        QTest::newRow("checkout other bill") << 4 << "XF1" << 6 << "XF9" << 4 << "XF1" << Outcome::Unchanged;
        // Freeing asks for no matching bill: XF1 is dropped although the call names none.
        QTest::newRow("free whatever it held") << 4 << "XF1" << 1 << "" << 1 << "" << Outcome::Changed;
        // State 7 can't be set through this operation; secondaries get it from OpenBanquetTables.
        QTest::newRow("unlisted state") << 2 << "XF1" << 7 << "XF1" << 2 << "XF1" << Outcome::Unchanged;
    }
    void setState()
    {
        QFETCH(int, before);
        QFETCH(QString, bnoBefore);
        QFETCH(int, state);
        QFETCH(QString, bill);
        QFETCH(int, after);
        QFETCH(QString, bnoAfter);
        QFETCH(Outcome, outcome);
        TestDb t;
        ZQ_REQUIRE_DB(t);
        addTable(t.db(), "A01", before, bnoBefore);
        // There is no WHERE, so this has to run before A02 is added; only A01 starts with the flag
        // set.
        QVERIFY(t.db().exec("UPDATE B_CRoom SET isMoveGo = 1"));
        addTable(t.db(), "A02", 1);
        // The lower case code has to find A01, as codes are matched in any case.
        const auto r = TableStates::SetTableState(t.db(), clock, "a01", OpSetState, state, bill);
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(r.outcome, outcome);
        // The earlier state is reported for refused and unchanged calls too, not only for changes.
        QCOMPARE(r.stateBefore, before);
        const Row row = table(t.db(), "A01");
        QCOMPARE(row.iType, after);
        QCOMPARE(row.bno, bnoAfter);
        if (state == 2)
            QCOMPARE(row.moveGo, 0);   // opening clears it even when the table is taken
        // The neighbour was idle at the start and must still be idle, whatever happened to A01.
        QCOMPARE(table(t.db(), "A02").iType, 1);
    }

    void unknownAndDuplicateCodes()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        addTable(t.db(), "A01");
        // These two codes differ only in case. As the lookup ignores case, even the exact spelling
        // D1 names two tables, and the call picks neither.
        addTable(t.db(), "D1");
        addTable(t.db(), "d1");
        QCOMPARE(TableStates::SetTableState(t.db(), clock, "ZZ", OpSetState, 2, "XF1").outcome, Outcome::NotFound);
        QCOMPARE(TableStates::SetTableState(t.db(), clock, "D1", OpSetState, 2, "XF1").outcome, Outcome::Ambiguous);
        // The quotes and the OR are just part of a code that no table has, since the text is
        // compared as a whole.
        QCOMPARE(TableStates::SetTableState(t.db(), clock, "A01' OR '1'='1", OpRelease, 0, "").outcome, Outcome::NotFound);
        // All three tables began in state 1, so any other state would mean that a refused call had
        // still opened something.
        QCOMPARE(count(t.db(), "SELECT COUNT(*) FROM B_CRoom WHERE iType <> 1"), 0);
    }

    // Reservation (0, 3): idle tables are held, occupied ones give one conflict row.
    void reserve()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        ensureOrders(t.db());
        // In the new table the two reservations get the keys 1 and 2, which the calls below pass
        // as text in place of a bill.
        QVERIFY(t.db().exec("INSERT INTO C_Order (DDate, Status) VALUES (?, 0)", {QDateTime(QDate(2026, 12, 15), QTime(19, 30))}));
        QVERIFY(t.db().exec("INSERT INTO C_Order (DDate, Status) VALUES (?, 0)", {QDateTime(QDate(2026, 12, 15), QTime(20, 0))}));
        addTable(t.db(), "R1");
        addTable(t.db(), "R2", 2, "XF5");

        auto r = TableStates::SetTableState(t.db(), clock, "R1", OpSetState, 3, "1");
        QCOMPARE(r.outcome, Outcome::Changed);
        // Set after a successful reservation as well, so the flag does not by itself mean a
        // conflict.
        QVERIFY(r.showAnomalies);
        QCOMPARE(table(t.db(), "R1").iType, 3);
        QCOMPARE(table(t.db(), "R1").bno, QString("1"));
        // Holding the table moves the reservation from status 0 to 1 in the same call.
        QCOMPARE(count(t.db(), "SELECT Status FROM C_Order WHERE Aut_ID = 1"), 1);

        // Already reserved for another reservation: nothing changes, no conflict row.
        r = TableStates::SetTableState(t.db(), clock, "R1", OpSetState, 3, "2");
        QCOMPARE(r.outcome, Outcome::Unchanged);
        QCOMPARE(table(t.db(), "R1").bno, QString("1"));
        QCOMPARE(count(t.db(), "SELECT COUNT(*) FROM tmp_MDRoom"), 0);

        // Occupied: one conflict row however often the sweep comes.
        for (int i = 0; i < 2; ++i) {
            r = TableStates::SetTableState(t.db(), clock, "R2", OpSetState, 3, "2");
            QCOMPARE(r.outcome, Outcome::Conflict);
            // The first pass writes the conflict row. The second finds it there and reports the
            // same conflict without recording it again.
            QCOMPARE(r.conflictRecorded, i == 0);
        }
        QCOMPARE(count(t.db(), "SELECT COUNT(*) FROM tmp_MDRoom WHERE BNo = '2' AND R_ID = 'R2' AND NowStatus = '使用中'"), 1);
        QCOMPARE(table(t.db(), "R2").bno, QString("XF5"));
        // Reservation 2 never got a table, so its status has to stay 0.
        QCOMPARE(count(t.db(), "SELECT Status FROM C_Order WHERE Aut_ID = 2"), 0);

        // Cancelling the reservation through a release closes it and frees the table.
        r = TableStates::SetTableState(t.db(), clock, "R1", OpRelease, 0, "1");
        QCOMPARE(r.outcome, Outcome::Changed);
        QCOMPARE(table(t.db(), "R1").iType, 1);
        // Reservation 1 has gone from 0 to 1 when it was held and now to 3, while its table is
        // idle again.
        QCOMPARE(count(t.db(), "SELECT Status FROM C_Order WHERE Aut_ID = 1"), 3);
    }

    // A shared table: the table row follows the main bill, each seating its own state.
    void sharedTable()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        // The table carries the main bill M1. All three seatings name M1 as their main bill, but
        // only the first has it as its own.
        addTable(db, "B02", 4, "M1");
        addSeating(db, "B02", "-A", "M1", "M1", 4);
        addSeating(db, "B02", "-B", "S2", "M1", 2);
        addSeating(db, "B02", "-C", "S3", "M1", 2);

        // Checkout of a second bill sets its seating only.
        auto r = TableStates::SetTableState(db, clock, "B02", OpSetState, 6, "S2");
        // The outcome speaks of the table row only. It is Unchanged here although the seating of
        // S2 did move to 6.
        QCOMPARE(r.outcome, Outcome::Unchanged);
        QCOMPARE(count(db, "SELECT iType FROM XFDTRoom WHERE BNo = 'S2'"), 6);
        QCOMPARE(table(db, "B02").iType, 4);

        // Ordering on the main bill moves seating and table.
        r = TableStates::SetTableState(db, clock, "B02", OpSetState, 5, "M1");
        QCOMPARE(r.outcome, Outcome::Changed);
        QCOMPARE(table(db, "B02").iType, 5);

        // Releasing one of three seatings leaves the table alone.
        r = TableStates::SetTableState(db, clock, "B02", OpRelease, 0, "S2");
        // The seating of S2 is deleted, taking the count from three to two. As the table itself
        // did not change, no refresh is asked for.
        QVERIFY(!r.refresh);
        QCOMPARE(count(db, "SELECT COUNT(*) FROM XFDTRoom"), 2);
        QCOMPARE(table(db, "B02").bno, QString("M1"));

        // Releasing the main bill of the two left: the remaining bill takes the table.
        r = TableStates::SetTableState(db, clock, "B02", OpRelease, 0, "M1");
        // S3 is the only bill left, in state 2, so the table takes over both its bill and its
        // state. Its seating row goes as well, because a table with one bill no longer needs any.
        QCOMPARE(r.stateAfter, 2);
        QCOMPARE(count(db, "SELECT COUNT(*) FROM XFDTRoom"), 0);
        QCOMPARE(table(db, "B02").bno, QString("S3"));
        QCOMPARE(table(db, "B02").iType, 2);
    }

    // Releasing a bill: its seatings go wherever they are, other bills' stay;
    // the table is freed, handed to the one bill left, or kept for several.
    void releaseWithSeatings_data()
    {
        QTest::addColumn<QString>("seatings");   // code/bill/state, ' ' between seatings
        QTest::addColumn<QString>("bill");       // the bill released; the table holds XF1
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<QString>("table");      // iType/BNo of C01 after
        QTest::addColumn<QString>("left");       // seatings left, by code/bill
        QTest::newRow("no seatings") << "" << "XF1" << Outcome::Changed << "1/" << "";
        // The release names C01, yet the seating of XF1 at C02 goes too. XF8 stays, being another
        // bill.
        QTest::newRow("seating of the bill elsewhere") << "C02/XF1/4 C02/XF8/2" << "XF1" << Outcome::Changed << "1/"
                                                       << "C02/XF8";
        // With XF1 gone, XF2 is alone on C01: the table changes from 4/XF1 to 5/XF2 and no seating
        // remains.
        QTest::newRow("own seating and one other") << "C01/XF1/4 C01/XF2/5" << "XF1" << Outcome::Changed << "5/XF2"
                                                   << "";
        // Two bills remain, so neither is chosen. The table row keeps 4/XF1 even though the
        // seating of XF1 has been removed.
        QTest::newRow("two others stay") << "C01/XF1/4 C01/XF2/5 C01/XF3/2" << "XF1" << Outcome::Unchanged
                                         << "4/XF1" << "C01/XF2 C01/XF3";
        // The seating stored under c01 counts as one of C01. If it did not, XF1 would look like
        // the last bill and its seating would be folded into the table.
        QTest::newRow("a second bill leaves") << "C01/XF1/4 C01/XF2/5 c01/XF3/2" << "XF2" << Outcome::Unchanged
                                              << "4/XF1" << "C01/XF1 c01/XF3";
    }
    void releaseWithSeatings()
    {
        QFETCH(QString, seatings);
        QFETCH(QString, bill);
        QFETCH(Outcome, outcome);
        TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        addTable(db, "C01", 4, "XF1");
        addTable(db, "C02", 4, "XF8");
        int n = 0;
        for (const QString &s : seatings.split(' ', Qt::SkipEmptyParts)) {
            const QStringList v = s.split('/');
            // The suffix letter runs on across the whole list, giving -A, -B and so on, so no two
            // seatings share one. XF1 is entered as the main bill for all of them, XF8 included.
            addSeating(db, v[0], QString("-%1").arg(QChar('A' + n++)), v[1], "XF1", v[2].toInt());
        }
        const auto r = TableStates::SetTableState(db, clock, "C01", OpRelease, 0, bill);
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(r.outcome, outcome);
        const Row row = table(db, "C01");
        // QTEST compares with the named column of the current data row, so that column needs no
        // QFETCH.
        QTEST(QString("%1/%2").arg(row.iType).arg(row.bno), "table");
        QStringList left;
        QSqlQuery q = db.newQuery();
        // Ordered by key, the seatings come back as they were inserted, which is the order the
        // expected text uses.
        QVERIFY(db.exec("SELECT R_ID, BNo FROM XFDTRoom ORDER BY Aut_ID", {}, &q));
        while (q.next())
            left << q.value(0).toString() + '/' + q.value(1).toString();
        QTEST(left.join(' '), "left");
        // Removing a seating of XF1 at C02 must not touch the row of table C02, which belongs to
        // XF8.
        QCOMPARE(table(db, "C02").bno, QString("XF8"));
    }

    // Banquet: opening takes free tables only; releasing the main table frees
    // the secondaries of that bill and no others.
    void banquet()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        addTable(db, "M");
        addTable(db, "S1");
        addTable(db, "S2", 3, "9");
        addTable(db, "BUSY", 4, "XF7");
        // Its group is M but its bill is XF0. A release that went by the group alone would free it
        // too, so the bill has to match as well.
        addTable(db, "OLD", 7, "XF0", "M");   // a secondary left over from an older bill of M

        // The flag marks the master. M-2 has no table row, which must lead to a skipped code and
        // not to a failed call.
        const auto b = TableStates::OpenBanquetTables(
            db, "XF1", "M", {{"M", true}, {"S1", false}, {"S2", false}, {"BUSY", false}, {"M-2", false}});
        QVERIFY2(b.ok, qPrintable(b.error));
        QCOMPARE(b.taken, QStringList({"M", "S1", "S2"}));
        QCOMPARE(b.skipped, QStringList({"BUSY", "M-2"}));
        // The master is opened like any other table with state 2. Its secondaries get state 7 and
        // point back to it through GR_ID.
        QCOMPARE(table(db, "M").iType, 2);
        QCOMPARE(table(db, "S1").iType, 7);
        QCOMPARE(table(db, "S1").group, QString("M"));
        // S2 was reserved as 9 and is taken all the same; only BUSY, which is in use, is passed
        // over.
        QCOMPARE(table(db, "S2").isGroup, 1);
        QCOMPARE(table(db, "BUSY").bno, QString("XF7"));

        auto r = TableStates::SetTableState(db, clock, "M", OpRelease, 0, "XF1");
        QCOMPARE(r.outcome, Outcome::Changed);
        for (const char *code : {"M", "S1", "S2"}) {
            // Master and secondaries end up alike: idle, with no bill and no group, so they can be
            // used singly again.
            const Row row = table(db, code);
            QCOMPARE(row.iType, 1);
            QCOMPARE(row.bno, QString());
            QCOMPARE(row.group, QString());
            QCOMPARE(row.isGroup, 0);
        }
        QCOMPARE(table(db, "OLD").iType, 7);
        QCOMPARE(table(db, "OLD").bno, QString("XF0"));
    }

    // Which listed tables a banquet takes: each table once, by its code in any
    // case, only when the code names exactly one free or reserved table.
    void banquetLists_data()
    {
        QTest::addColumn<QString>("list");      // codes in order, "*" marks the master
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QStringList>("skipped");
        QTest::addColumn<QString>("after");     // code=iType/BNo/GR_ID/isGroup of every table
        // These three tables stay the same in every case, so their expected text is shared.
        // D1=1///0 reads as state 1, no bill, no group and isGroup 0.
        const QString untouched = "BUSY=4/XF7//0 D1=1///0 d1=1///0";
        QTest::newRow("master and secondaries")
            << "*M S1 S2" << QStringList{"M", "S1", "S2"} << QStringList{}
            << "M=2/XF1//1 S1=7/XF1/M/1 S2=7/XF1/M/1 Lo=1///0 " + untouched;
        // The codes are reported back as the caller wrote them, m and lo, while the rows changed
        // are M and Lo.
        QTest::newRow("codes in another case")
            << "*m lo" << QStringList{"m", "lo"} << QStringList{}
            << "M=2/XF1//1 S1=1///0 S2=3/9//0 Lo=7/XF1/M/1 " + untouched;
        // The second mention lands in skipped in the spelling used there, s1, and the row keeps
        // what the first mention gave it.
        QTest::newRow("a table listed twice is taken once")
            << "*M S1 s1 M" << QStringList{"M", "S1"} << QStringList{"s1", "M"}
            << "M=2/XF1//1 S1=7/XF1/M/1 S2=3/9//0 Lo=1///0 " + untouched;
        // The secondary is linked to M before M itself has been opened, so the order of the list
        // makes no difference.
        QTest::newRow("secondary before master")
            << "S1 *M" << QStringList{"S1", "M"} << QStringList{}
            << "M=2/XF1//1 S1=7/XF1/M/1 S2=3/9//0 Lo=1///0 " + untouched;
        // D1 is refused because d1 exists too. The codes that can't be used don't stop Lo, which
        // comes after them, from being taken.
        QTest::newRow("busy, ambiguous and unknown codes")
            << "*M BUSY D1 NONE Lo" << QStringList{"M", "Lo"} << QStringList{"BUSY", "D1", "NONE"}
            << "M=2/XF1//1 S1=1///0 S2=3/9//0 Lo=7/XF1/M/1 " + untouched;
        // M is still passed as the main table, but only listed tables are taken, so the call
        // succeeds and changes nothing.
        QTest::newRow("nothing listed")
            << "" << QStringList{} << QStringList{}
            << "M=1///0 S1=1///0 S2=3/9//0 Lo=1///0 " + untouched;
    }
    void banquetLists()
    {
        QFETCH(QString, list);
        QFETCH(QString, after);
        TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        addTable(db, "M");
        addTable(db, "S1");
        addTable(db, "S2", 3, "9");
        addTable(db, "Lo");
        addTable(db, "BUSY", 4, "XF7");
        addTable(db, "D1");
        addTable(db, "d1");
        QList<BanquetTable> tables;
        // "*M" becomes the code M with the master flag set; "S1" stays as it is with the flag off.
        for (const QString &code : list.split(' ', Qt::SkipEmptyParts))
            tables.append({code.startsWith('*') ? code.mid(1) : code, code.startsWith('*')});
        const auto b = TableStates::OpenBanquetTables(db, "XF1", "M", tables);
        QVERIFY2(b.ok, qPrintable(b.error));
        QTEST(b.taken, "taken");
        QTEST(b.skipped, "skipped");
        for (const QString &expected : after.split(' ', Qt::SkipEmptyParts)) {
            const QString code = expected.section('=', 0, 0);
            QSqlQuery q = db.newQuery();
            // The exact comparison keeps D1 and d1 apart, so each gets its own check.
            QVERIFY(db.exec("SELECT iType, BNo, GR_ID, isGroup FROM B_CRoom WHERE R_ID = ?", {code}, &q) && q.next());
            const QStringList row{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                  q.value(3).toString()};
            QCOMPARE(code + '=' + row.join('/'), expected);
        }
    }

    // Two stations, one table: the second never overwrites the first.
    void twoStationsRace()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        addTable(t.db(), "T1");
        // A second connection to the same database plays the other station; locks only show
        // between connections.
        auto b = t.openAnother();
        QVERIFY(b && b->isOpen());
        shortLockWait(*b);

        {
            // This outer transaction keeps the lock open after SetTableState has returned, which
            // is the moment station B tries.
            Transaction txA(t.db());
            QVERIFY(txA.isActive());
            QCOMPARE(TableStates::SetTableState(t.db(), clock, "T1", OpSetState, 2, "XF-A").outcome, Outcome::Changed);
            // Station B tries while A's transaction holds the table.
            const auto rb = TableStates::SetTableState(*b, clock, "T1", OpSetState, 2, "XF-B", 1);
            // The last argument is the state B saw before, 1. B can't get the lock in time, and
            // that is a failure, not a conflict, because it never learned the current state.
            QCOMPARE(rb.outcome, Outcome::Failed);
            QCOMPARE(b->transactionDepth(), 0);
            // Without the commit the bill of A would be rolled back at the end of the block, and B
            // would find the table idle.
            QVERIFY(txA.commit());
        }
        // B tries again with the state it saw before: a conflict, A's bill stays.
        const auto rb = TableStates::SetTableState(*b, clock, "T1", OpSetState, 2, "XF-B", 1);
        // B expects state 1 but finds 2, so it writes nothing and gets the current state back in
        // stateBefore.
        QCOMPARE(rb.outcome, Outcome::Conflict);
        QCOMPARE(rb.stateBefore, 2);
        QCOMPARE(table(t.db(), "T1").bno, QString("XF-A"));

        // A sweep that saw the table reserved must not free it once it was opened.
        const auto rs = TableStates::SetTableState(*b, clock, "T1", OpSetState, 1, QString(), 3);
        // Freeing normally works whatever the table holds. Here the expected state 3 no longer
        // fits the actual 2, and that alone keeps the table open.
        QCOMPARE(rs.outcome, Outcome::Conflict);
        QCOMPARE(table(t.db(), "T1").iType, 2);
    }

    // Inside the caller's transaction the change rolls back with it.
    void joinsCallerTransaction()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        addTable(t.db(), "T1");
        {
            Transaction tx(t.db());
            // The call reports Changed although nothing is final yet. It must not commit by
            // itself, or the rollback below could no longer undo it.
            QCOMPARE(TableStates::SetTableState(t.db(), clock, "T1", OpSetState, 2, "XF1").outcome, Outcome::Changed);
            tx.rollback();
        }
        QCOMPARE(table(t.db(), "T1").iType, 1);
    }

    void flagOperations()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        addTable(t.db(), "F1", 2, "XF1");
        // The state argument is 0 for these calls, as they work on flags and not on the table
        // state.
        QCOMPARE(TableStates::SetTableState(t.db(), clock, "F1", OpCheck, 0, "XF1").outcome, Outcome::Changed);
        QCOMPARE(TableStates::SetTableState(t.db(), clock, "F1", OpLockOn, 0, "XF1").outcome, Outcome::Changed);
        QCOMPARE(TableStates::SetTableState(t.db(), clock, "F1", OpMessage, 0, "XF1").outcome, Outcome::Changed);
        QCOMPARE(TableStates::SetTableState(t.db(), clock, "F1", 4, 0, "XF1").outcome, Outcome::Unchanged);
        // Each flag gets its own decimal digit. 11 means that isCheck and isLock are 1 while
        // isMessage is 0, even though the message call reported Changed.
        QCOMPARE(count(t.db(), "SELECT isCheck + isLock * 10 + isMessage * 100 FROM B_CRoom"), 11);
        QCOMPARE(TableStates::SetTableState(t.db(), clock, "F1", OpSetState, 1, "").outcome, Outcome::Changed);
        // Freeing the table also clears the check and lock flags, so the next guests don't inherit
        // them.
        QCOMPARE(count(t.db(), "SELECT isCheck + isLock FROM B_CRoom"), 0);
    }

    void allServed_data()
    {
        // A line counts as served once ChuPin covers Amount less Fei and Tui. For 2,1,0,1 that is
        // 2 - 0 - 1 = 1, and 1 was served; for 3,2,0,0 one is still missing, so the table stays at
        // 4.
        QTest::addColumn<QString>("amounts");   // Amount,ChuPin,Fei,Tui per line, ';' between lines
        QTest::addColumn<int>("finished");
        QTest::addColumn<int>("after");
        QTest::newRow("all served") << "3,3,0,0;2,1,0,1" << 0 << 5;
        QTest::newRow("one left") << "3,2,0,0" << 0 << 4;
        QTest::newRow("voided and returned") << "2,0,1,1" << 0 << 5;
        // The line is fully served, but the bill is already finished, so the table is left alone.
        QTest::newRow("closed bill") << "1,1,0,0" << 1 << 4;
    }
    void allServed()
    {
        QFETCH(QString, amounts);
        QFETCH(int, finished);
        QFETCH(int, after);
        TestDb t;
        ZQ_REQUIRE_DB(t);
        addTable(t.db(), "A1", 4, "XF1");
        QVERIFY(t.db().exec("INSERT INTO XFMaster (BNo, R_ID, isFinish) VALUES ('XF1', 'A1', ?)", {finished}));
        // The only bill in the new database, so no WHERE is needed. The detail lines refer to this
        // key, not to the bill number XF1.
        const int bill = count(t.db(), "SELECT Aut_ID FROM XFMaster");
        for (const QString &line : amounts.split(';')) {
            const QStringList v = line.split(',');
            QVERIFY(t.db().exec("INSERT INTO XFDetail (XFMasterAut_ID, Amount, ChuPinAmount, FeiAmount, TuiAmount) VALUES (?, ?, ?, ?, ?)",
                                {bill, v[0], v[1], v[2], v[3]}));
        }
        const auto r = TableStates::CheckTableAllServed(t.db(), clock, "A1", "XF1", bill);
        // A table that is not ready to move on is a normal result and no error, so this holds for
        // the rows that stay at 4 too.
        QVERIFY(r.ok());
        QCOMPARE(table(t.db(), "A1").iType, after);
    }

    void tableCardUsed()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        // The bill is finished, and its card still counts as used.
        QVERIFY(t.db().exec("INSERT INTO XFMaster (BNo, X_ID, isFinish) VALUES ('XF1', '88', 1)"));
        QCOMPARE(TableStates::IsTableCardUsed(t.db(), "88"), std::optional<bool>(true));
        // Compared as an optional, so an empty result can't pass for a plain no.
        QCOMPARE(TableStates::IsTableCardUsed(t.db(), "89"), std::optional<bool>(false));
    }
};

ZQ_TEST_MAIN(TestTableStates)
#include "tst_db_tablestates.moc"
