// Reservation entry as the service keeps it: what a save refuses and what it
// writes, editing an arranged reservation, deleting and cancelling, and two
// stations acting on one reservation at once.
#include "Clock.h"
#include "Dates.h"
#include "Db.h"
#include "DbValues.h"
#include "Options.h"
#include "Reservations.h"
#include "TableStates.h"
#include "TestDb.h"
#include "ZqTest.h"

#include <QTest>

using namespace zq;
using namespace zq::dinein;
using namespace zqtest;
using SaveOutcome = ReservationSaveResult::Outcome;
using DeleteOutcome = ReservationDeleteResult::Outcome;
using CancelOutcome = ReservationCancelResult::Outcome;

namespace {

// The evening of the sweep examples: guests booked for 19:30.
const QDateTime kNow(QDate(2026, 12, 15), QTime(17, 0));
// Two and a half hours after kNow: well past the earliest arrival a save accepts, and less than
// the 3 passed as orderHour where a test wants the sweep to take the tables.
const QDateTime kArrival(QDate(2026, 12, 15), QTime(19, 30));

// Tables start free, with iType 1 and an empty BNo. Their names are the code plus 厅, as in sample,
// so a reloaded room can be compared with what was chosen.
bool addTables(Db &db, const QStringList &codes)
{
    for (const QString &c : codes)
        if (!db.exec("INSERT INTO B_CRoom (R_ID, TZContent, iType, BNo) VALUES (?, ?, 1, '')", {c, c + "厅"}))
            return false;
    return true;
}

// A reservation that passes every check of a save, so a test changes the one thing it is about. It
// carries two tables unless told otherwise, one dish and one host, and a deposit of 200 that by
// itself is enough to block a deletion.
Reservation sample(const QStringList &tables = {"A01", "A02"})
{
    Reservation r;
    r.CNo = "YD0001";
    r.CType = "订台";
    r.CName = "王先生";
    r.Tel = "13800000000";
    r.MNum = 10;
    r.RNum = 2;
    r.ODate = kNow;
    r.DDate = kArrival;
    r.DPay = money("200");
    r.operatorName = "管理员";
    r.GathUID = 1;
    r.GathName = "管理员";
    for (const QString &t : tables)
        r.rooms.append(ReservationRoom{t, t + "厅"});
    ReservationDish d;
    d.B_ChuPinAut_ID = 7;
    d.No = 1;
    d.C_ID = "0101";
    d.C_Name = "白切鸡";
    d.Unit = "例";
    d.SPrice = money("48.5");
    d.Amount = money("2");
    d.Total = money("97");
    d.TypeName = "点单";
    d.XDate = kNow;
    r.dishes.append(d);
    r.hosts.append(ReservationHost{"李总", "主宾"});
    return r;
}

// A table name cannot be bound as a parameter, so it goes into the statement as text; the callers
// pass fixed names.
int count(Db &db, const QString &table)
{
    return intOf(db, QStringLiteral("SELECT COUNT(*) FROM %1").arg(table));
}

// Rows of the reservation tables, for "nothing was written".
QList<int> rowCounts(Db &db)
{
    // The order is reservation, tables, dishes, hosts. One sample with its two tables therefore
    // reads 1, 2, 1, 1.
    return {count(db, "C_Order"), count(db, "C_OrderRoom"), count(db, "C_OrderMenu"), count(db, "C_OrderMan")};
}

// The reservation is taken by value, so the id and the tidied room list that a save writes back do
// not reach the caller. Tests that need them call Reservations::save directly or load the
// reservation again.
qint64 saved(Db &db, const Clock &clock, Reservation r)
{
    const auto res = Reservations::save(db, clock, core::Options(), r);
    if (!res.ok())
        qWarning() << "save" << int(res.outcome) << res.error;
    return res.autId;
}

// A reservation held by the sweep: Status 1 and its tables in state 3 with its id.
void arrange(Db &db, qint64 id, const QStringList &tables)
{
    // Written by SQL and not by a real sweep, so that a test decides exactly which tables are
    // held. BNo is a text column here, hence the id as a string.
    QVERIFY(db.exec("UPDATE C_Order SET Status = 1 WHERE Aut_ID = ?", {id}));
    for (const QString &t : tables)
        QVERIFY(db.exec("UPDATE B_CRoom SET iType = 3, BNo = ? WHERE R_ID = ?", {QString::number(id), t}));
}

// In these tests 1 is a free table, 2 one opened for guests and 3 one held for a reservation.
int tableState(Db &db, const QString &code)
{
    return intOf(db, "SELECT iType FROM B_CRoom WHERE R_ID = ?", {code});
}

// Applies to the connection given, so a test calls it for the station that is to wait and lose.
void shortLockWait(Db &db)
{
    if (db.engine() == Engine::SQLite)
        QVERIFY(db.execRaw(QStringLiteral("PRAGMA busy_timeout = 50")));
    else
        QVERIFY(db.execRaw(QStringLiteral("SET lock_timeout = '200ms'")));
}

} // namespace

// No test moves the clock, so it stands at 17:00 on 15 December 2026 throughout, and each test has
// its own database. Where two stations are needed, openAnother gives a second connection to the
// same data.
class TestDbReservations : public QObject {
    Q_OBJECT

    FixedClock clock{kNow};

private slots:
    // Each refusal writes nothing; the bounds of the arrival time are 0.02 day.
    void saveChecks_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("outcome");
        QTest::newRow("complete") << "" << int(SaveOutcome::Saved);
        QTest::newRow("no dishes, no hosts") << "bare" << int(SaveOutcome::Saved);
        QTest::newRow("negative guests") << "guests" << int(SaveOutcome::BadNumber);
        QTest::newRow("negative tables") << "tables" << int(SaveOutcome::BadNumber);
        QTest::newRow("negative deposit") << "deposit" << int(SaveOutcome::BadNumber);
        QTest::newRow("blank guest") << "guest" << int(SaveOutcome::GuestMissing);
        // 0.02 of a day is 0.02 x 86400 = 1728 seconds, or 28.8 minutes. From 17:00:00 the
        // earliest arrival is 17:28:48, which is still accepted; with 1727 seconds it is too
        // early.
        QTest::newRow("arrival exactly 28.8 min ahead") << "bound" << int(SaveOutcome::Saved);
        QTest::newRow("arrival one second earlier") << "early" << int(SaveOutcome::TooEarly);
        QTest::newRow("arrival in the past") << "past" << int(SaveOutcome::TooEarly);
        QTest::newRow("no table") << "noTable" << int(SaveOutcome::NoTables);
        QTest::newRow("only blank table codes") << "blankTable" << int(SaveOutcome::NoTables);
    }
    void saveChecks()
    {
        QFETCH(QString, change);
        QFETCH(int, outcome);
        TestDb t;
        ZQ_REQUIRE_DB(t);
        Reservation r = sample();
        // The names match the change column. "complete" has an empty change that fits no branch,
        // so the sample is saved as it is.
        if (change == "bare") {
            r.dishes.clear();
            r.hosts.clear();
        } else if (change == "guests")
            r.MNum = -1;
        else if (change == "tables")
            r.RNum = -1;
        else if (change == "deposit")
            r.DPay = money("-0.01");
        else if (change == "guest")
            r.CName = "  ";
        else if (change == "bound")
            r.DDate = kNow.addSecs(1728);
        else if (change == "early")
            r.DDate = kNow.addSecs(1727);
        else if (change == "past")
            r.DDate = kNow.addDays(-1);
        else if (change == "noTable")
            r.rooms.clear();
        else if (change == "blankTable")
            r.rooms = {{" ", ""}};
        // save takes the reservation by reference and may change it, so a copy is kept to show
        // that a refusal leaves the caller's tables alone.
        const Reservation before = r;
        const auto res = Reservations::save(t.db(), clock, core::Options(), r);
        QCOMPARE(int(res.outcome), outcome);
        if (res.ok()) {
            QVERIFY(r.autId > 0);
            QCOMPARE(res.messageId(), QStringLiteral("1029"));
            QCOMPARE(count(t.db(), "C_Order"), 1);
        } else {
            QCOMPARE(rowCounts(t.db()), (QList<int>{0, 0, 0, 0}));
            QCOMPARE(r.autId, qint64(0));
            QCOMPARE(r.rooms.size(), before.rooms.size());
        }
    }

    // Everything the window holds comes back; a table chosen twice is listed
    // once; saving again replaces the lists instead of adding to them.
    void saveAndReload()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        // Codes are compared without regard to case or outer spaces, so "a01" and "A02 " repeat
        // the first two. The first of each is kept with its name, and the caller's own list
        // shrinks from 4 to 2 as well.
        Reservation r = sample({"A01", "A02", "a01", "A02 "});
        r.B_EmployeeAut_ID = 5;
        r.E_ID = "005";
        r.E_Name = "小李";
        r.isPayGath = true;
        r.C_ID = "手123";
        r.Remark = "靠窗";
        const auto res = Reservations::save(db, clock, core::Options(), r);
        QVERIFY2(res.ok(), qPrintable(res.error));
        QCOMPARE(r.rooms.size(), 2);

        auto back = Reservations::load(db, "YD0001");
        QVERIFY(back);
        QCOMPARE(back->autId, r.autId);
        QCOMPARE(back->CName, QStringLiteral("王先生"));
        QCOMPARE(back->DDate, kArrival);
        QCOMPARE(back->ODate, kNow);
        QCOMPARE(back->DPay, money("200"));
        QVERIFY(back->isPayGath);
        QCOMPARE(back->B_EmployeeAut_ID, qint64(5));
        QCOMPARE(back->E_Name, QStringLiteral("小李"));
        QCOMPARE(back->Status, 0);
        QCOMPARE(back->operatorName, QStringLiteral("管理员"));
        QCOMPARE(back->rooms.size(), 2);
        QCOMPARE(back->rooms[0].R_ID, QStringLiteral("A01"));
        QCOMPARE(back->rooms[1].R_ID, QStringLiteral("A02"));
        QCOMPARE(back->rooms[1].R_Name, QStringLiteral("A02厅"));
        QCOMPARE(back->dishes.size(), 1);
        QCOMPARE(back->dishes[0].C_Name, QStringLiteral("白切鸡"));
        QCOMPARE(back->dishes[0].Amount, money("2"));
        QCOMPARE(back->dishes[0].Total, money("97"));
        QCOMPARE(back->dishes[0].B_ChuPinAut_ID, qint64(7));
        QCOMPARE(back->hosts.size(), 1);
        QCOMPARE(back->hosts[0].Remark, QStringLiteral("主宾"));

        // Edit: a dish more, a table less.
        back->rooms.removeLast();
        back->dishes.append(back->dishes.first());
        back->MNum = 12;
        QVERIFY(Reservations::save(db, clock, core::Options(), *back).ok());
        // One table is left of two and the dish was doubled. If the save added to the stored lists
        // instead of replacing them, this would read 1, 3, 3, 2.
        QCOMPARE(rowCounts(db), (QList<int>{1, 1, 2, 1}));
        QCOMPARE(Reservations::loadById(db, r.autId)->MNum, 12);
        // A refund row is no reservation.
        QVERIFY(db.exec("INSERT INTO C_Order (CNo, CType, IOType, isReturn, CBNo) VALUES ('YD0002', '退订', -1, 1, "
                        "'YD0001')"));
        // The inserted row has a serial of its own, so load has to turn it away by its IOType or
        // type and not for want of a match.
        QVERIFY(!Reservations::load(db, "YD0002"));
    }

    // A failure part-way writes nothing, also when an existing reservation is
    // saved again, and the caller keeps its rows.
    void failedSaveWritesNothing()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        Reservation old = sample();
        const qint64 id = saved(db, clock, old);
        QVERIFY(id > 0);
        const auto stored = Reservations::loadById(db, id);
        QVERIFY(stored);
        // With the host table out of reach, a save of the sample has to fail because it has a host
        // to write. The stored reservation is loaded before this, since loading reads the hosts
        // too.
        QVERIFY(db.execRaw("ALTER TABLE C_OrderMan RENAME TO C_OrderMan_x"));

        Reservation fresh = sample({"A03"});
        fresh.CNo = "YD0009";
        auto res = Reservations::save(db, clock, core::Options(), fresh);
        QCOMPARE(res.outcome, SaveOutcome::Failed);
        QCOMPARE(res.messageId(), QStringLiteral("1030"));
        // The id stays 0, so a second attempt with the same object is again a new reservation and
        // not an edit of a row that was never kept.
        QCOMPARE(fresh.autId, qint64(0));
        QCOMPARE(fresh.rooms.size(), 1);

        Reservation edit = *stored;
        edit.rooms = {{"A05", "A05厅"}};
        edit.CName = "改了";
        res = Reservations::save(db, clock, core::Options(), edit);
        QCOMPARE(res.outcome, SaveOutcome::Failed);
        QVERIFY(db.execRaw("ALTER TABLE C_OrderMan_x RENAME TO C_OrderMan"));
        // Counted after the table has its name back, because rowCounts reads it as well. The
        // second save had one table to put in place of two, so the 2 shows that the old list was
        // not lost.
        QCOMPARE(rowCounts(db), (QList<int>{1, 2, 1, 1}));
        QCOMPARE(textOf(db, "SELECT CName FROM C_Order"), QStringLiteral("王先生"));
        QCOMPARE(edit.rooms.size(), 1);
    }

    // What an existing reservation allows: finished and void ones are read only;
    // a refunded deposit can neither count on the bill nor change.
    void editRules_data()
    {
        // The word delete is no SET clause but makes the test remove the row instead.
        QTest::addColumn<QString>("stored");   // SET clause applied to the stored row
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("outcome");
        QTest::newRow("open, any change") << "" << "payGath" << int(SaveOutcome::Saved);
        QTest::newRow("finished") << "isFinish = 1" << "" << int(SaveOutcome::Locked);
        QTest::newRow("void 2") << "Status = 2" << "" << int(SaveOutcome::Locked);
        QTest::newRow("cancelled 3") << "Status = 3" << "" << int(SaveOutcome::Locked);
        QTest::newRow("refunded, tick 计消费") << "isReturn = 1" << "payGath" << int(SaveOutcome::DepositRefunded);
        QTest::newRow("refunded, new deposit") << "isReturn = 1" << "deposit" << int(SaveOutcome::DepositRefunded);
        QTest::newRow("refunded, other change") << "isReturn = 1" << "remark" << int(SaveOutcome::Saved);
        QTest::newRow("deleted meanwhile") << "delete" << "" << int(SaveOutcome::Gone);
    }
    void editRules()
    {
        QFETCH(QString, stored);
        QFETCH(QString, change);
        QFETCH(int, outcome);
        TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        const qint64 id = saved(db, clock, sample());
        // Loaded before the stored row is altered, as when another station acts while the window
        // is open. This copy still looks open, so a refusal can come only from save checking the
        // row in the database.
        Reservation r = *Reservations::loadById(db, id);
        if (stored == "delete")
            QVERIFY(db.exec("DELETE FROM C_Order WHERE Aut_ID = ?", {id}));
        else if (!stored.isEmpty())
            QVERIFY(zqtest::setColumns(db, "C_Order", id, stored));
        if (change == "payGath")
            r.isPayGath = true;
        else if (change == "deposit")
            r.DPay = money("150");
        // Set in every case, so the remark tells afterwards whether the save was written: 改 if it
        // was, still empty if not. With the row deleted there is none to read.
        r.Remark = "改";
        const auto res = Reservations::save(db, clock, core::Options(), r);
        QCOMPARE(int(res.outcome), outcome);
        if (stored != "delete")
            QCOMPARE(textOf(db, "SELECT Remark FROM C_Order WHERE Aut_ID = ?", {id}),
                     res.ok() ? QStringLiteral("改") : QString(""));
    }

    // An arranged reservation whose tables or arrival change gives back the
    // tables it still holds and is unarranged again; tables held for others or
    // opened meanwhile stay as they are. Other edits keep the arrangement.
    void rearrange_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("rearranged");
        QTest::newRow("remark only") << "remark" << false;
        QTest::newRow("a table more") << "tables" << true;
        QTest::newRow("arrival later") << "arrival" << true;
        // Writing "a01" for "A01" is no change of tables, so the arrangement must survive it; a
        // plain text comparison would release the tables for nothing.
        QTest::newRow("same tables, other case") << "case" << false;
    }
    void rearrange()
    {
        QFETCH(QString, change);
        QFETCH(bool, rearranged);
        TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        QVERIFY(addTables(db, {"A01", "A02", "A03", "A04"}));
        // Tomorrow: the sweep after the save leaves it alone.
        Reservation r = sample({"A01", "A02", "A03"});
        r.DDate = kArrival.addDays(1);
        const qint64 id = saved(db, clock, r);
        QVERIFY(id > 0);
        arrange(db, id, {"A01", "A02"});
        // A03 was opened for walk-in guests meanwhile, A04 is held for another reservation.
        QVERIFY(db.exec("UPDATE B_CRoom SET iType = 2, BNo = ? WHERE R_ID = 'A03'", {QString::number(id)}));
        // A table may be given back only if two things hold. A03 carries this reservation's id but
        // is in state 2, and A04 is in state 3 but carries 999, so a release that checked just the
        // number or just the state would free one of them wrongly.
        QVERIFY(db.exec("UPDATE B_CRoom SET iType = 3, BNo = '999' WHERE R_ID = 'A04'"));

        // arrange has changed Status by SQL, so the reservation is read again to edit it as it now
        // stands.
        r = *Reservations::loadById(db, id);
        r.Remark = "改";
        if (change == "tables")
            r.rooms.append(ReservationRoom{"A04", "A04厅"});
        else if (change == "arrival")
            r.DDate = r.DDate.addSecs(1800);
        else if (change == "case")
            r.rooms[0].R_ID = "a01";
        const auto res = Reservations::save(db, clock, core::Options(), r);
        QVERIFY2(res.ok(), qPrintable(res.error));
        QCOMPARE(res.rearranged, rearranged);
        QCOMPARE(intOf(db, "SELECT Status FROM C_Order WHERE Aut_ID = ?", {id}), rearranged ? 0 : 1);
        // Three tables are on the list but two are freed, A01 and A02, since A03 is open and not
        // held.
        QCOMPARE(res.tablesFreed, rearranged ? 2 : 0);
        QCOMPARE(tableState(db, "A01"), rearranged ? 1 : 3);
        QCOMPARE(tableState(db, "A02"), rearranged ? 1 : 3);
        QCOMPARE(tableState(db, "A03"), 2);
        QCOMPARE(tableState(db, "A04"), 3);
        QCOMPARE(textOf(db, "SELECT BNo FROM B_CRoom WHERE R_ID = 'A04'"), QStringLiteral("999"));
    }

    // Due tonight: after the rearrangement the sweep at once holds the new list
    // of tables, and the table no longer listed is free.
    void rearrangedAndSweptAtOnce()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        QVERIFY(addTables(db, {"A01", "A02", "A03"}));
        core::Options options;
        options.orderHour = Money::fromInt(3);
        options.orderOverMinuter = Money::fromInt(30);
        Reservation r = sample({"A01", "A02"});
        QVERIFY(Reservations::save(db, clock, options, r).ok());
        // Sets the starting point explicitly, with A01 and A02 held, whatever the sweep of the
        // first save has already done.
        arrange(db, r.autId, {"A01", "A02"});

        // A01 leaves the list, A02 stays and A03 is new. A02 is released with the old arrangement
        // and held again by the sweep within the same save, so it ends in state 3 like A03.
        r.rooms = {{"A02", "A02厅"}, {"A03", "A03厅"}};
        const auto res = Reservations::save(db, clock, options, r);
        QVERIFY2(res.ok(), qPrintable(res.error));
        QVERIFY(res.rearranged);
        QVERIFY(res.sweep.ran && res.sweep.ok);
        // The sweep runs after the reservation is written, so save has to bring the caller's
        // object up to date too; otherwise the window would show it as unarranged.
        QCOMPARE(r.Status, int(ReservationArranged));
        QCOMPARE(tableState(db, "A01"), 1);
        QCOMPARE(tableState(db, "A02"), 3);
        QCOMPARE(tableState(db, "A03"), 3);
        QCOMPARE(textOf(db, "SELECT BNo FROM B_CRoom WHERE R_ID = 'A03'"), QString::number(r.autId));
        QCOMPARE(intOf(db, "SELECT Status FROM C_Order WHERE Aut_ID = ?", {r.autId}), 1);
    }

    // "删除(F8)": the whole reservation, only while unarranged, not finished and
    // its deposit 0 or refunded; a refusal changes nothing.
    void deleteRules_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("outcome");
        QTest::newRow("no deposit") << "DPay = 0" << int(DeleteOutcome::Deleted);
        QTest::newRow("deposit refunded") << "isReturn = 1" << int(DeleteOutcome::Deleted);
        QTest::newRow("deposit held") << "DPay = 200" << int(DeleteOutcome::DepositHeld);
        // The sample's 200 is still in place here. Counting a deposit on the bill does not settle
        // it: to delete the reservation it has to be refunded or 0.
        QTest::newRow("deposit on the bill") << "isPayGath = 1" << int(DeleteOutcome::DepositHeld);
        // The deposit is set to 0 in this row and the next two so that it cannot be the reason,
        // and the outcome comes from the status or the finish mark.
        QTest::newRow("arranged") << "DPay = 0, Status = 1" << int(DeleteOutcome::NotUnarranged);
        QTest::newRow("cancelled") << "DPay = 0, Status = 3" << int(DeleteOutcome::NotUnarranged);
        QTest::newRow("finished") << "DPay = 0, isFinish = 1" << int(DeleteOutcome::Finished);
        QTest::newRow("a refund row") << "IOType = -1" << int(DeleteOutcome::Gone);
    }
    void deleteRules()
    {
        QFETCH(QString, stored);
        QFETCH(int, outcome);
        TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        const qint64 id = saved(db, clock, sample());
        // A second reservation with one table shows that a deletion stays within its own rows.
        // Both together count 2, 3, 2, 2, and after the deletion 1, 1, 1, 1 remain.
        Reservation other = sample({"B01"});
        other.CNo = "YD0002";
        QVERIFY(saved(db, clock, other) > 0);
        QVERIFY(zqtest::setColumns(db, "C_Order", id, stored));
        const auto res = Reservations::remove(db, id);
        QCOMPARE(int(res.outcome), outcome);
        QCOMPARE(rowCounts(db), res.ok() ? (QList<int>{1, 1, 1, 1}) : (QList<int>{2, 3, 2, 2}));
        QCOMPARE(res.messageId().isEmpty(), res.ok());
    }

    // "取消预定": Status 0 -> 3 and nothing else.
    void cancelRules_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<int>("statusAfter");
        // The sample still has its deposit of 200, so a held deposit blocks a deletion but not a
        // cancellation.
        QTest::newRow("unarranged") << "" << int(CancelOutcome::Cancelled) << 3;
        QTest::newRow("arranged") << "Status = 1" << int(CancelOutcome::NotUnarranged) << 1;
        QTest::newRow("void") << "Status = 2" << int(CancelOutcome::NotUnarranged) << 2;
        // Unlike remove, cancel has no outcome of its own for a finished reservation and answers
        // NotUnarranged, though the stored Status is 0.
        QTest::newRow("finished") << "isFinish = 1" << int(CancelOutcome::NotUnarranged) << 0;
        QTest::newRow("a refund row") << "IOType = -1" << int(CancelOutcome::Gone) << 0;
    }
    void cancelRules()
    {
        QFETCH(QString, stored);
        QFETCH(int, outcome);
        QFETCH(int, statusAfter);
        TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        const qint64 id = saved(db, clock, sample());
        if (!stored.isEmpty())
            QVERIFY(zqtest::setColumns(db, "C_Order", id, stored));
        const auto res = Reservations::cancel(db, id);
        QCOMPARE(int(res.outcome), outcome);
        QCOMPARE(intOf(db, "SELECT Status FROM C_Order WHERE Aut_ID = ?", {id}), statusAfter);
    }

    // Two boards cancel at once: the one that waits for the other's lock fails
    // and writes nothing; retried, it finds the reservation changed.
    void twoCancelsRace()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        const qint64 id = saved(t.db(), clock, sample());
        auto b = t.openAnother();
        QVERIFY(b && b->isOpen());
        shortLockWait(*b);
        {
            // Holds the first board's cancellation uncommitted, so that the second one runs into
            // the lock. Committed at once, it would be found by the second board as a changed
            // status and not as a failure.
            Transaction txA(t.db());
            QVERIFY(txA.isActive());
            QCOMPARE(Reservations::cancel(t.db(), id).outcome, CancelOutcome::Cancelled);
            const auto rb = Reservations::cancel(*b, id);
            QCOMPARE(rb.outcome, CancelOutcome::Failed);
            QCOMPARE(b->transactionDepth(), 0);
            QVERIFY(txA.commit());
        }
        const auto rb = Reservations::cancel(*b, id);
        QCOMPARE(rb.outcome, CancelOutcome::NotUnarranged);
        // statusBefore is the status cancel found in the database, here the 3 written by the other
        // board, which lets a caller say why nothing was done.
        QCOMPARE(rb.statusBefore, 3);
        QCOMPARE(intOf(t.db(), "SELECT Status FROM C_Order WHERE Aut_ID = ?", {id}), 3);
    }

    // A board that saw the reservation unarranged cancels after another station's
    // sweep arranged it: the arrangement and its held tables stay.
    void cancelAfterSweepArranged()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        QVERIFY(addTables(t.db(), {"A01", "A02"}));
        const qint64 id = saved(t.db(), clock, sample());
        auto b = t.openAnother();
        QVERIFY(b && b->isOpen());
        // Station A holds the tables for the reservation as the sweep does.
        for (const QString &code : {QStringLiteral("A01"), QStringLiteral("A02")})
            QCOMPARE(core::TableStates::SetTableState(t.db(), clock, code, core::OpSetState, core::TableReserved,
                                                      QString::number(id))
                         .outcome,
                     core::TableStateResult::Outcome::Changed);
        const auto rb = Reservations::cancel(*b, id);
        QCOMPARE(rb.outcome, CancelOutcome::NotUnarranged);
        // The test itself writes no Status. It became 1 when SetTableState reserved the tables
        // under the reservation's id, so tables and reservation change together.
        QCOMPARE(intOf(t.db(), "SELECT Status FROM C_Order WHERE Aut_ID = ?", {id}), 1);
        QCOMPARE(tableState(t.db(), "A01"), 3);
        QCOMPARE(tableState(t.db(), "A02"), 3);
        // Nor can it be deleted now.
        QCOMPARE(Reservations::remove(*b, id).outcome, DeleteOutcome::NotUnarranged);
    }

    // Cancelled first: the next sweep takes none of its tables.
    void sweepAfterCancel()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        QVERIFY(addTables(t.db(), {"A01", "A02"}));
        const qint64 id = saved(t.db(), clock, sample());
        auto b = t.openAnother();
        QVERIFY(b && b->isOpen());
        QCOMPARE(Reservations::cancel(*b, id).outcome, CancelOutcome::Cancelled);
        // The sweep is called directly with 3 and 30, the same values the sweep test above puts
        // into its options. Both tables are free, so it is the cancelled status that keeps them
        // from being taken.
        const auto s = core::SweepReservations(t.db(), clock, Money::fromInt(3), Money::fromInt(30));
        QVERIFY(s.ok);
        QCOMPARE(s.tablesTaken, 0);
        QCOMPARE(tableState(t.db(), "A01"), 1);
        QCOMPARE(intOf(t.db(), "SELECT Status FROM C_Order WHERE Aut_ID = ?", {id}), 3);
    }

    // A new reservation takes its serial at once: two in a row differ, and the
    // defaults are the operator's, arriving today at noon.
    void newReservation()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        const auto a = Reservations::newReservation(t.db(), clock, {7, "张三"});
        const auto b = Reservations::newReservation(t.db(), clock, {7, "张三"});
        QVERIFY2(a.ok && b.ok, qPrintable(a.error + b.error));
        // The serial is YD, the date 261215 from the clock and a counter of four digits.
        QCOMPARE(a.reservation.CNo, QStringLiteral("YD2612150001"));
        QCOMPARE(b.reservation.CNo, QStringLiteral("YD2612150002"));
        // Noon is already past at 17:00, so this default cannot be saved unchanged: the arrival
        // check would answer TooEarly until a later time is entered.
        QCOMPARE(a.reservation.DDate, QDateTime(kNow.date(), QTime(12, 0)));
        QCOMPARE(a.reservation.ODate, kNow);
        QCOMPARE(a.reservation.CType, QStringLiteral("订台"));
        QCOMPARE(a.reservation.GathUID, qint64(7));
        QCOMPARE(a.reservation.operatorName, QStringLiteral("张三"));
        // Only the serial is used up; no row exists until the first save. A reservation given up
        // before that leaves a gap in the numbers.
        QCOMPARE(count(t.db(), "C_Order"), 0);
    }

    void typedNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("count");    // accepted as guests / tables
        QTest::addColumn<bool>("deposit");  // accepted as deposit
        // Empty input is accepted in both fields, so a field left blank does not stop the entry.
        QTest::newRow("empty") << "" << true << true;
        QTest::newRow("whole") << " 12 " << true << true;
        QTest::newRow("zero") << "0" << true << true;
        QTest::newRow("decimal") << "200.50" << false << true;
        // Amounts may have decimals, but five are too many and the text is refused, not rounded.
        // Counts accept whole numbers only.
        QTest::newRow("five decimals") << "1.00001" << false << false;
        QTest::newRow("negative") << "-1" << false << false;
        QTest::newRow("text") << "十" << false << false;
    }
    void typedNumbers()
    {
        QFETCH(QString, text);
        // Inside this function the name hides the count helper above, so a row count here would
        // need another name for the variable.
        QFETCH(bool, count);
        QFETCH(bool, deposit);
        QCOMPARE(Reservations::parseCount(text).has_value(), count);
        QCOMPARE(Reservations::parseMoney(text).has_value(), deposit);
    }
};

ZQ_TEST_MAIN(TestDbReservations)
#include "tst_db_reservations.moc"
