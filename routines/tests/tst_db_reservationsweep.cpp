/*
 * Runs the reservation sweep against a test database at fixed moments and compares the
 * reservations, tables and conflict rows it leaves with what is expected. Most cases set up
 * reservations and tables through the fixture helpers, sweep with a FixedClock and read the rows
 * back; the sweep's own counters are checked beside them. Time comes from the clock passed in, so
 * the edges of the windows can be tested to the second. The later cases disturb a sweep while it
 * runs: by a change made from a statement observer, by a second thread with its own connection,
 * and by a nested call from inside the clock.
 */
#include "Clock.h"
#include "Db.h"
#include "ReservationFixture.h"
#include "ReservationSweep.h"
#include "TableStates.h"
#include "TestDb.h"
#include "ZqTest.h"

#include <QThread>

#include <atomic>
#include <functional>

using namespace zq;
using namespace zq::core;
using namespace resvfix;
using zqtest::intOf;
using zqtest::TestDb;

namespace {

// A fixed day, so no expected value depends on the date the test is run.
const QDate kDay(2026, 12, 15);
// The day offset reaches across midnight: at(0, 30, 0, 1) is 00:30 on 16 December and at(23, 50,
// 0, -1) is 23:50 on the 14th.
QDateTime at(int h, int m, int s = 0, int dayOffset = 0)
{
    return QDateTime(kDay.addDays(dayOffset), QTime(h, m, s));
}

// The expected values below rest on these two options: with 2 hours and 30 minutes an arrival at
// 19:30 is due from 17:30 and has lapsed at 20:00.
const Money kHours = Money::fromInt(2);
const Money kMinutes = Money::fromInt(30);

SweepResult sweep(Db &db, const Clock &clock)
{
    return SweepReservations(db, clock, kHours, kMinutes);
}

// A clock that runs a function each time it is read (re-entry from inside a sweep).
class CallbackClock : public Clock {
public:
    // The callback runs before the time is returned, so whatever it calls happens while the reader
    // is still in the middle of its work. An empty callback is skipped, which makes this a plain
    // fixed clock.
    QDateTime now() const override
    {
        if (onRead)
            onRead();
        return m_now;
    }
    std::function<void()> onRead;
    QDateTime m_now = at(18, 0);
};

// Counts the rows of the whole table, so a conflict written for the wrong reservation shows up
// too.
int conflicts(Db &db)
{
    return intOf(db, QStringLiteral("SELECT COUNT(*) FROM tmp_MDRoom"));
}

} // namespace

class TestReservationSweep : public QObject {
    Q_OBJECT

private slots:
    // One reservation on one table, swept once at a moment: the bounds of the
    // arrival window (from today's start to now + 2 h) and of lateness (30 min).
    void oneReservation_data()
    {
        // As the row names below use them, status 0 is not yet arranged, 1 arranged, 2 void and 3
        // closed; table state 1 is idle, 3 held for a reservation, 2 and 4 in use. A held table
        // carries the reservation's id as its bill number, which is how the sweep tells its own
        // hold from another's.
        QTest::addColumn<QDateTime>("arrival");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("isFinish");
        QTest::addColumn<int>("ioType");        // 0: NULL
        QTest::addColumn<int>("tableState");
        QTest::addColumn<QString>("tableBno");  // "self": the reservation's id
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<int>("statusAfter");
        QTest::addColumn<int>("stateAfter");
        QTest::addColumn<QString>("bnoAfter");
        QTest::addColumn<int>("conflictRows");

        // Holding: 19:30 with orderHour 2 is due from 17:30:00 on.
        QTest::newRow("19:30 at 17:29:59: not yet") << at(19, 30) << 0 << 0 << 0 << 1 << "" << at(17, 29, 59) << 0 << 1 << "" << 0;
        QTest::newRow("19:30 at 17:30:00: held") << at(19, 30) << 0 << 0 << 0 << 1 << "" << at(17, 30) << 1 << 3 << "self" << 0;
        // The arrival has passed by 15 minutes, yet the reservation is still taken: the window
        // reaches back to the start of the day, not just to now.
        QTest::newRow("19:30 at 19:45: still held") << at(19, 30) << 0 << 0 << 0 << 1 << "" << at(19, 45) << 1 << 3 << "self" << 0;
        QTest::newRow("tomorrow 00:30 at 22:29:59") << at(0, 30, 0, 1) << 0 << 0 << 0 << 1 << "" << at(22, 29, 59) << 0 << 1 << "" << 0;
        // The upper bound is a moment and not the end of the day: 22:30 plus 2 hours is 00:30
        // tomorrow, which is just inside.
        QTest::newRow("tomorrow 00:30 at 22:30: across midnight") << at(0, 30, 0, 1) << 0 << 0 << 0 << 1 << "" << at(22, 30) << 1 << 3 << "self" << 0;
        // Only 20 minutes late, but it lies before today's midnight and so outside the window.
        QTest::newRow("yesterday 23:50 at 00:10: before today") << at(23, 50, 0, -1) << 0 << 0 << 0 << 1 << "" << at(0, 10) << 0 << 1 << "" << 0;
        // An ioType of -1 marks a refund row. The next row shows that another value, 1, is taken
        // like NULL.
        QTest::newRow("refund row never taken") << at(19, 30) << 0 << 0 << -1 << 1 << "" << at(19, 0) << 0 << 1 << "" << 0;
        QTest::newRow("other IOType taken") << at(19, 30) << 0 << 0 << 1 << 1 << "" << at(19, 0) << 1 << 3 << "self" << 0;
        QTest::newRow("finished not taken") << at(19, 30) << 0 << 1 << 0 << 1 << "" << at(19, 0) << 0 << 1 << "" << 0;
        QTest::newRow("void not taken") << at(19, 30) << 2 << 0 << 0 << 1 << "" << at(19, 0) << 2 << 1 << "" << 0;
        QTest::newRow("occupied: conflict, stays 0") << at(19, 30) << 0 << 0 << 0 << 4 << "XF9" << at(19, 0) << 0 << 4 << "XF9" << 1;
        // A table held for another reservation is neither taken nor reported: a conflict row is
        // written for a table in use, not for one that is held.
        QTest::newRow("held by another: nothing") << at(19, 30) << 0 << 0 << 0 << 3 << "999" << at(19, 0) << 0 << 3 << "999" << 0;

        // Lateness: an arranged 19:30 lapses from 20:00:00 on.
        QTest::newRow("arranged at 19:59:59: kept") << at(19, 30) << 1 << 0 << 0 << 3 << "self" << at(19, 59, 59) << 1 << 3 << "self" << 0;
        QTest::newRow("arranged at 20:00: freed, closed") << at(19, 30) << 1 << 0 << 0 << 3 << "self" << at(20, 0) << 3 << 1 << "" << 0;
        // Closing the reservation and freeing the table are separate steps. The table is freed
        // only while it still carries this reservation's id; here bill XF7 has replaced it, so the
        // table stays as it is and just the reservation goes to 3.
        QTest::newRow("lapsed, table opened meanwhile") << at(19, 30) << 1 << 0 << 0 << 2 << "XF7" << at(20, 0) << 3 << 2 << "XF7" << 0;
        QTest::newRow("lapsed, table held for another") << at(19, 30) << 1 << 0 << 0 << 3 << "999" << at(20, 0) << 3 << 3 << "999" << 0;
        QTest::newRow("lapsed refund row untouched") << at(19, 30) << 1 << 0 << -1 << 3 << "self" << at(21, 0) << 1 << 3 << "self" << 0;
        QTest::newRow("finished arranged untouched") << at(19, 30) << 1 << 1 << 0 << 4 << "XF1" << at(21, 0) << 1 << 4 << "XF1" << 0;
        // Three and a half hours late, but lateness applies to arranged reservations only; with
        // status 0 it is still a conflict.
        QTest::newRow("not arranged never closed") << at(19, 30) << 0 << 0 << 0 << 4 << "XF9" << at(23, 0) << 0 << 4 << "XF9" << 1;
    }
    void oneReservation()
    {
        QFETCH(QDateTime, arrival);
        QFETCH(int, status);
        QFETCH(int, isFinish);
        QFETCH(int, ioType);
        QFETCH(int, tableState);
        QFETCH(QString, tableBno);
        QFETCH(QDateTime, now);
        QFETCH(int, statusAfter);
        QFETCH(int, stateAfter);
        QFETCH(QString, bnoAfter);
        QFETCH(int, conflictRows);
        TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        Reservation r;
        r.arrival = arrival;
        r.tables = {QStringLiteral("A01")};
        r.status = status;
        r.isFinish = isFinish;
        // A 0 in the data leaves the fixture's ioType unset, which stands for NULL in the table.
        if (ioType != 0)
            r.ioType = ioType;
        const qint64 id = addReservation(db, r);
        QVERIFY(id > 0);
        // The reservation is added before the table because a held table must carry the
        // reservation's id, known only after the insert.
        const QString self = QString::number(id);
        QVERIFY(addTable(db, QStringLiteral("A01"), tableState, tableBno == "self" ? self : tableBno));

        FixedClock clock(now);
        const SweepResult res = sweep(db, clock);
        QVERIFY2(res.ok, qPrintable(res.error));
        // ran and ok are separate answers: a sweep turned away by the re-entry guard has not run,
        // one that met a database error has run but is not ok.
        QVERIFY(res.ran);
        QCOMPARE(statusOf(db, id), statusAfter);
        const TableRow after = table(db, QStringLiteral("A01"));
        QCOMPARE(after.state, stateAfter);
        QCOMPARE(after.bno, bnoAfter == "self" ? self : bnoAfter);
        QCOMPARE(conflicts(db), conflictRows);
        QCOMPARE(res.conflicts, conflictRows);
        // The conflict row names the reservation's id, not the bill that occupies the table, and
        // orderDate is the arrival in the database's own text form.
        if (conflictRows)
            QCOMPARE(intOf(db, QStringLiteral("SELECT COUNT(*) FROM tmp_MDRoom WHERE BNo = ? AND R_ID = 'A01'"
                                              " AND NowStatus = '使用中' AND orderDate = ?"),
                           {self, dates::toDb(arrival)}),
                     1);
    }

    // A reservation whose tables are in use keeps one conflict row however often
    // the sweep runs; its idle table is held meanwhile and it becomes arranged.
    void conflictOnceAndPartlyHeld()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        QVERIFY(addTable(db, "B1", 4, "XF1"));
        QVERIFY(addTable(db, "B2", 2, "XF2"));
        QVERIFY(addTable(db, "B3", 1));
        QVERIFY(addTable(db, "B4", 6, "XF4"));
        // Both tables of this one are in use, so nothing can be held and its status stays 0. The
        // next one has an idle table, B3, beside the busy B4, and that is enough to arrange it.
        const qint64 busy = addReservation(db, booking(at(19, 30), {"B1", "B2"}));
        const qint64 mixed = addReservation(db, booking(at(19, 0), {"B3", "B4"}));
        FixedClock clock(at(18, 0));
        for (int round = 0; round < 3; ++round) {
            const SweepResult res = sweep(db, clock);
            QVERIFY2(res.ok, qPrintable(res.error));
            // The first round writes one row for each of the two reservations and takes B3. Later
            // rounds find those rows and that hold already there and count 0.
            QCOMPARE(res.conflicts, round == 0 ? 2 : 0);
            QCOMPARE(res.tablesTaken, round == 0 ? 1 : 0);
            // Stays true in the later rounds too, when no new conflict is counted, so it does not
            // depend on this sweep having added one.
            QVERIFY(res.showAnomalies);
            clock.advance(300);
        }
        // One row although two tables are busy: a conflict is kept per reservation and not per
        // table.
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM tmp_MDRoom WHERE BNo = ?", {QString::number(busy)}), 1);
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM tmp_MDRoom WHERE BNo = ?", {QString::number(mixed)}), 1);
        QCOMPARE(statusOf(db, busy), 0);
        QCOMPARE(statusOf(db, mixed), 1);
        QCOMPARE(table(db, "B3").bno, QString::number(mixed));
        QCOMPARE(table(db, "B1").bno, QString("XF1"));

        // Once the busy tables are free the next sweep holds them.
        QVERIFY(db.exec("UPDATE B_CRoom SET iType = 1, BNo = '' WHERE R_ID IN ('B1', 'B2')"));
        // B1 and B2 are taken for the first reservation; B4 is still in use and adds nothing.
        QCOMPARE(sweep(db, clock).tablesTaken, 2);
        QCOMPARE(statusOf(db, busy), 1);
    }

    // Reservations the sweep listed but another station changed before it came
    // to them: the sweep leaves them as they now are.
    void listedThenChanged_data()
    {
        // Statements separated by semicolons, with :id standing for the second reservation's id.
        // The case that opens the table leaves Status at 0 and sets isFinish, so a second look at
        // Status alone would not notice it.
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<int>("statusAfter");
        QTest::addColumn<int>("stateAfter");
        QTest::addColumn<QString>("bnoAfter");
        // Opened from the reservation: the table holds the new bill, no conflict.
        QTest::newRow("opened") << "UPDATE C_Order SET isFinish = 1, BNo = 'XF9' WHERE Aut_ID = :id;"
                                   "UPDATE B_CRoom SET iType = 2, BNo = 'XF9' WHERE R_ID = 'T2'"
                                << 0 << 2 << "XF9";
        // Cancelled: stays closed, its table is not taken.
        QTest::newRow("cancelled") << "UPDATE C_Order SET Status = 3 WHERE Aut_ID = :id" << 3 << 1 << "";
    }
    void listedThenChanged()
    {
        QFETCH(QString, meanwhile);
        QFETCH(int, statusAfter);
        QFETCH(int, stateAfter);
        QFETCH(QString, bnoAfter);
        TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        QVERIFY(addTable(db, "T1"));
        QVERIFY(addTable(db, "T2"));
        // The first reservation is there to be locked first and so set off the change. It arrives
        // at 19:00, before the second at 19:30.
        addReservation(db, booking(at(19, 0), {"T1"}));
        const qint64 second = addReservation(db, booking(at(19, 30), {"T2"}));
        // The other station acts when this one locks its first reservation: after
        // it read the list, before it comes to the second reservation.
        bool fired = false;
        db.setStatementObserver([&](const QString &sql, const QVariantList &) {
            // Matches the statement by its opening words, so rewording that query in the sweep
            // means changing this text as well; otherwise the observer does nothing.
            if (fired || !sql.startsWith(QLatin1String("SELECT Status FROM C_Order")))
                return;
            // Set before the statements run, so the change is made at the first locking SELECT and
            // not again at the second reservation's.
            fired = true;
            for (const QString &stmt : meanwhile.split(';'))
                QVERIFY2(db.exec(QString(stmt).replace(":id", QString::number(second))), qPrintable(db.lastError()));
        });
        FixedClock clock(at(18, 0));
        const SweepResult res = sweep(db, clock);
        // The observer holds references to locals of this function and is taken off before the
        // checks run their own queries.
        db.setStatementObserver({});
        // Without this the case could pass although the change was never made.
        QVERIFY(fired);
        QVERIFY2(res.ok, qPrintable(res.error));
        // Just T1: the second reservation's table is not counted as taken in either case.
        QCOMPARE(res.tablesTaken, 1);
        QCOMPARE(statusOf(db, second), statusAfter);
        QCOMPARE(table(db, "T2").state, stateAfter);
        QCOMPARE(table(db, "T2").bno, bnoAfter);
        // After the opened case T2 is in use, which would be a conflict for a reservation still
        // waiting. None is written, so the sweep noticed that this one is finished.
        QCOMPARE(conflicts(db), 0);
    }

    // Two stations sweeping the same evening at once: every table and every
    // reservation changes once.
    void twoStationsRace()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        const int due = 12, late = 8, busy = 4;
        for (int i = 0; i < due; ++i) {
            const QString code = QStringLiteral("D%1").arg(i);
            QVERIFY(addTable(db, code));
            // Arrivals from 19:00 to 19:11 lie inside the window that ends at 20:00 for a sweep at
            // 18:00.
            QVERIFY(addReservation(db, booking(at(19, i), {code})) > 0);
        }
        for (int i = 0; i < late; ++i) {
            const QString code = QStringLiteral("L%1").arg(i);
            // Arrivals from 17:00 to 17:07, arranged: the last lapses at 17:37, so all eight are
            // late at 18:00.
            const qint64 id = addReservation(db, booking(at(17, i), {code}, 1));
            QVERIFY(addTable(db, code, 3, QString::number(id)));
        }
        for (int i = 0; i < busy; ++i) {
            const QString code = QStringLiteral("U%1").arg(i);
            QVERIFY(addTable(db, code, 4, QStringLiteral("XF%1").arg(i)));
            QVERIFY(addReservation(db, booking(at(19, 30), {code})) > 0);
        }

        const FixedClock clock(at(18, 0));
        SweepResult results[2];
        std::atomic<int> ready{0};
        // Each station opens its own connection, since a Qt SQL connection may be used only in the
        // thread that created it. It writes just its own element of results, so the two need no
        // lock.
        auto station = [&](int n) {
            Db own;
            if (!own.open(t.params())) {
                results[n].ok = false;
                results[n].error = own.lastError();
                return;
            }
            // Neither station starts its sweep until both are connected, so that the two really
            // overlap.
            ++ready;
            while (ready.load() < 2)
                QThread::yieldCurrentThread();
            results[n] = sweep(own, clock);
            own.close();
        };
        QThread *a = QThread::create(station, 0);
        QThread *b = QThread::create(station, 1);
        a->start();
        b->start();
        // Joining the threads comes before the results are read and before the locals the lambda
        // refers to go away.
        QVERIFY(a->wait(60000));
        QVERIFY(b->wait(60000));
        delete a;
        delete b;
        for (const SweepResult &r : results) {
            QVERIFY2(r.ok, qPrintable(r.error));
            QVERIFY(r.ran);
        }
        // Which station gets a given table depends on timing, so only the sums are fixed. A table
        // taken by both would make 13 or more instead of 12.
        QCOMPARE(results[0].tablesTaken + results[1].tablesTaken, due);
        QCOMPARE(results[0].tablesFreed + results[1].tablesFreed, late);
        QCOMPARE(results[0].reservationsClosed + results[1].reservationsClosed, late);
        QCOMPARE(results[0].conflicts + results[1].conflicts, busy);
        QCOMPARE(conflicts(db), busy);
        // The twelve due ones are arranged and the eight late ones closed; the four with busy
        // tables stay at 0 and appear in neither count.
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM C_Order WHERE Status = 1"), due);
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM C_Order WHERE Status = 3"), late);
        // The join checks that each D table carries the id of its own reservation. The cast is
        // needed because the bill number is text and the key a number.
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM B_CRoom C INNER JOIN C_OrderRoom R ON R.R_ID = C.R_ID"
                           " WHERE C.R_ID LIKE 'D%' AND C.iType = 3 AND C.BNo = CAST(R.C_OrderAut_ID AS VARCHAR(30))"),
                 due);
        QCOMPARE(intOf(db, "SELECT COUNT(*) FROM B_CRoom WHERE R_ID LIKE 'L%' AND iType = 1 AND BNo = ''"), late);
    }

    // The guard: a sweep called from inside a running one returns at once; it is
    // cleared on every way out, also after a database error.
    void reentryGuard()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        QVERIFY(addTable(db, "G1"));
        const qint64 id = addReservation(db, booking(at(19, 30), {"G1"}));
        CallbackClock clock;
        // Only the first read starts a nested sweep. If the guard let it in, its own clock reads
        // would otherwise start further ones without end.
        int inner = 0;
        SweepResult nested;
        clock.onRead = [&] {
            if (inner++ == 0)
                nested = SweepReservations(db, clock, kHours, kMinutes);
        };
        const SweepResult outer = SweepReservations(db, clock, kHours, kMinutes);
        QVERIFY(outer.ran);
        QVERIFY(!nested.ran);
        QCOMPARE(nested.tablesTaken, 0);
        // The outer sweep still takes its table, so the nested call neither did the work in its
        // place nor stopped it.
        QCOMPARE(outer.tablesTaken, 1);
        QCOMPARE(statusOf(db, id), 1);
        // The sweeps that follow test recovery from an error and must read the clock without
        // starting others.
        clock.onRead = nullptr;

        // A database error: reported, and the next sweep runs again.
        QVERIFY(db.execRaw("ALTER TABLE C_OrderRoom RENAME TO C_OrderRoomAway"));
        const SweepResult failed = SweepReservations(db, clock, kHours, kMinutes);
        // ran is true here: the sweep got past the guard and failed later, unlike the nested call
        // above.
        QVERIFY(failed.ran);
        QVERIFY(!failed.ok);
        QVERIFY(!failed.error.isEmpty());
        QVERIFY(db.execRaw("ALTER TABLE C_OrderRoomAway RENAME TO C_OrderRoom"));
        const SweepResult again = SweepReservations(db, clock, kHours, kMinutes);
        // The guard was released after the failure; had it stayed set, this sweep would return
        // without running.
        QVERIFY(again.ran);
        QVERIFY2(again.ok, qPrintable(again.error));
    }

    // Hours and minutes may be fractions: 1.5 h ahead, 0.5 min late.
    void fractionalOptions()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        QVERIFY(addTable(db, "F1"));
        const qint64 id = addReservation(db, booking(at(19, 30), {"F1"}));
        FixedClock clock(at(17, 59, 59));
        // 19:30 less 1.5 hours is 18:00, and plus 0.5 minutes is 19:30:30. Cut to whole numbers,
        // the options would give 18:30 and 19:30:00 instead, and the checks one second before and
        // at each edge would fail.
        const Money hours = *Money::parse(u"1.5"), minutes = *Money::parse(u"0.5");
        QCOMPARE(SweepReservations(db, clock, hours, minutes).tablesTaken, 0);
        clock.set(at(18, 0));
        QCOMPARE(SweepReservations(db, clock, hours, minutes).tablesTaken, 1);
        clock.set(at(19, 30, 29));
        QCOMPARE(SweepReservations(db, clock, hours, minutes).reservationsClosed, 0);
        // The reservation was arranged by the sweep at 18:00, which it has to be before it can
        // lapse here.
        clock.set(at(19, 30, 30));
        QCOMPARE(SweepReservations(db, clock, hours, minutes).reservationsClosed, 1);
        QCOMPARE(statusOf(db, id), 3);
        QCOMPARE(table(db, "F1").state, 1);
    }
};

ZQ_TEST_MAIN(TestReservationSweep)
#include "tst_db_reservationsweep.moc"
