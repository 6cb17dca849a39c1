// The statements of the front desk's waited-for paths read the bill tables
// through an index once a restaurant has history: a generated set of closed
// bills is enough for a full scan of XFMaster, XFDetail or XFPayList to show in
// the engine's plan. Every distinct statement a path sends is explained with the
// values it was sent with, before the planner has statistics and after ANALYZE;
// on PostgreSQL with the plan for those values and with the generic plan the
// statement cache switches to after five runs. PostgreSQL also runs each
// statement (rolled back) to count the rows it really reads: an index probed
// once per row of another table can read a whole table while every node of the
// plan is an index scan. ZQ_DUMP_PLANS=1 logs every plan.
#include "BillNumbers.h"
#include "BillRecalc.h"
#include "ChargeAccount.h"
#include "CheckoutCalc.h"
#include "CheckoutClose.h"
#include "CheckoutService.h"
#include "Clock.h"
#include "Coupons.h"
#include "Dates.h"
#include "Db.h"
#include "KitchenQueue.h"
#include "OpenTable.h"
#include "Options.h"
#include "OrderEntry.h"
#include "QueryPlans.h"
#include "TableMapService.h"
#include "TableStates.h"
#include "TestDb.h"
#include "ZqTest.h"

#include <QElapsedTimer>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDriver>
#include <QSqlField>
#include <QSqlQuery>
#include <QTest>

#include <functional>
#include <optional>

using namespace zq;
using namespace zq::core;
using namespace zq::dinein;

namespace {

// Runs the front desk's services against one generated database and inspects the statements they
// send. initTestCase loads the data and creates a Front, which all rows share. Each row picks a
// Path by its index; the path prepares bills of its own, calls record() and then the services, and
// the test takes the distinct statements from the recorder and has them explained. Rows without
// statistics have to run before those with them, because ANALYZE is not undone. What a path writes
// stays for later rows, so paths open new tables for their bills.
const QDateTime kNow(QDate(2025, 1, 15), QTime(12, 0));
// These names are also used to count the tables' rows on PostgreSQL; a path may add more through
// alsoWatched.
const QStringList kWatched{QStringLiteral("XFMaster"), QStringLiteral("XFDetail"), QStringLiteral("XFPayList")};

constexpr int kDishes = 2000;
// load() inserts one category by hand and generates the other nine, so this count includes both.
constexpr int kCategories = 10;
// Together with kLinesPerBill this gives 4000 x 8 = 32000 bill lines, which initTestCase verifies.
constexpr int kClosedBills = 4000;
constexpr int kLinesPerBill = 8;
constexpr int kHistoryTables = 40;

// A statement a path sends that reads many rows by its nature, off the paths a
// guest or waiter waits on; matched by a part of its text.
struct Exclusion {
    // Compared with contains(), so a short text can match more than one statement and exclude them
    // all.
    QString sqlPart;
    QString reason;
};
// While this is empty, no recorded statement is skipped.
const QList<Exclusion> kExclusions{};

// The restaurant the paths work in, and the recording of what a path sends.
struct Front {
    explicit Front(Db &d) : db(d) {}

    // Not owned: the database must outlive the Front, which is why cleanupTestCase destroys the
    // Front first.
    Db &db;
    // Time stands still at kNow, a day after the newest closed bill, so bills opened by the paths
    // are the only ones of that day.
    FixedClock clock{kNow};
    Options options;
    const OpenTableOperator op{QStringLiteral("001"), QStringLiteral("收银员")};
    // Ids of the master rows, 0 until load() has inserted them.
    qint64 mode = 0, plan = 0, tableType = 0, client = 0;
    // Never reset, so that table codes keep rising through both rounds and none is used twice.
    int nextTable = 0;
    QString error;
    // Empty while a path sets up. record() starts a new recording and drops one that is already
    // there; the test resets it after the path.
    std::optional<zqtest::StatementRecorder> recorder;

    struct Bill {
        QString table, no;
        qint64 id = 0;
        QList<qint64> lines;
    };

    // From here on the path's statements are the ones checked.
    void record() { recorder.emplace(db); }

    // Puts the name of the step before the error and returns false, so a caller can report and
    // leave in one statement. A text already in error wins over the database's last error: "no
    // such dish" becomes "order: no such dish".
    bool failed(const QString &what)
    {
        error = what + QStringLiteral(": ") + (error.isEmpty() ? db.lastError() : error);
        return false;
    }

    // An idle table of its own for each use, so that both rounds find one.
    QString newTable()
    {
        // Padded to three digits: the first table is P001, the second P002.
        const QString code = QStringLiteral("P%1").arg(++nextTable, 3, 10, QLatin1Char('0'));
        if (!db.exec(QStringLiteral("INSERT INTO B_CRoom (R_ID, TZContent, fAut_ID, TAut_ID, iType) VALUES (?, ?, ?, ?, 1)"),
                     {code, code + QStringLiteral("号台"), mode, tableType})) {
            // The empty code returned next is the sign of failure that callers test for.
            failed(QStringLiteral("table"));
            return QString();
        }
        return code;
    }

    // Wraps around within the generated dishes: 0 gives D10001, 1999 gives D12000 and 2000 gives
    // D10001 again.
    static QString dishCode(int i) { return QStringLiteral("D%1").arg(10000 + 1 + i % kDishes); }

    // Adds lines whose dishes lie 37 apart. As 37 and 2000 have no common factor, a dish would
    // repeat only after 2000 lines. The ids of the stored lines are appended to b.lines, so a
    // second order on the same bill extends the list.
    bool order(Bill &b, int lines, int firstDish = 0)
    {
        OrderList list;
        list.billAutId = b.id;
        list.operatorName = op.id;
        list.now = [this] { return clock.now(); };
        for (int i = 0; i < lines; ++i) {
            const auto dish = OrderEntry::findDish(db, dishCode(firstDish + i * 37));
            if (!dish)
                return failed(QStringLiteral("dish"));
            list.addDish(*dish, dish->Unit1, dish->UPrice1, dish->UPrice1);
        }
        const SaveResult r = OrderEntry::saveOrder(db, clock, options, op.id, {b.id, b.no}, list.lines, true);
        // An order that was stored but not recalculated or not released also counts as failed,
        // since later steps need the complete result.
        if (!r.ok || !r.recalcError.isEmpty() || !r.releaseError.isEmpty()) {
            error = r.error + r.message + r.recalcError + r.releaseError;
            return failed(QStringLiteral("order"));
        }
        b.lines += r.lineIds;
        return true;
    }

    // A new bill with lines ordered and released, on a new table (a banquet over
    // that many new tables).
    std::optional<Bill> open(int lines, int tables = 1)
    {
        Bill b;
        OpenTableRequest req;
        for (int t = 0; t < tables; ++t) {
            const QString code = newTable();
            if (code.isEmpty())
                return std::nullopt;
            // Rooms are listed for a banquet only, with the first table marked by the flag; a bill
            // on one table goes by tableCode alone.
            if (tables > 1)
                req.rooms.append({code, QString(), QString(), t == 0, 0});
            if (t == 0)
                b.table = code;
        }
        req.tableCode = b.table;
        // The state the opener saw on the table, which fits because newTable() has just created it
        // as idle.
        req.seenState = TableIdle;
        req.guests = 4;
        const OpenTableResult r = OpenTable::openTable(db, clock, options, op, req);
        if (!r.ok()) {
            error = r.error + r.messageId();
            failed(QStringLiteral("open"));
            return std::nullopt;
        }
        b.no = r.billNo;
        b.id = r.billId;
        // With no lines the table stays merely opened, which one of the clearing paths needs.
        if (lines > 0 && !order(b, lines))
            return std::nullopt;
        return b;
    }

    // A further bill seated at the table of main ("拼台").
    std::optional<Bill> share(const Bill &main)
    {
        // The request names the main bill and the table it sits at. The Bill returned below has
        // the same table as main, but its own number and id and no lines yet.
        OpenTableRequest req;
        req.tableCode = main.table;
        req.shared = true;
        req.mainBillNo = main.no;
        req.guests = 2;
        const OpenTableResult r = OpenTable::openTable(db, clock, options, op, req);
        if (!r.ok()) {
            error = r.error + r.messageId();
            failed(QStringLiteral("share"));
            return std::nullopt;
        }
        return Bill{main.table, r.billNo, r.billId, {}};
    }

    // The close as the checkout window sends it: the whole amount in cash.
    std::optional<CheckoutClose::CloseRequest> closeRequest(const Bill &b, bool clearRoom)
    {
        // Recalculation comes first because its total is the amount entered as paid below.
        const auto calc = CheckoutCalc::Recalculate(db, clock, CheckoutOptions::from(options), b.no);
        if (!calc.ok) {
            error = calc.error;
            failed(QStringLiteral("recalculate"));
            return std::nullopt;
        }
        // The bill needs payment rows before an amount can be entered; a failed read and an empty
        // list both end the set-up.
        auto rows = CheckoutClose::EnsurePaymentRows(db, b.id, &error);
        if (!rows || rows->isEmpty()) {
            failed(QStringLiteral("payment rows"));
            return std::nullopt;
        }
        // The whole total goes on the first row and the others stay as they came, so the payments
        // add up to the bill.
        CheckoutClose::EnterAmount((*rows)[0], calc.totals.Total.toPlainString());
        CheckoutClose::CloseRequest req;
        req.billId = b.id;
        req.payments = *rows;
        req.operatorId = op.id;
        req.operatorName = op.name;
        req.shiftId = 1;
        req.isClearRoom = clearRoom;
        return req;
    }

    // For set-up only. The paths that check closing build the request before record() and call
    // CheckoutClose::Close themselves, which keeps the recalculation out of their statements.
    bool close(const Bill &b, bool clearRoom)
    {
        const auto req = closeRequest(b, clearRoom);
        if (!req)
            return false;
        const auto r = CheckoutClose::Close(db, clock, *req);
        if (!r.ok()) {
            error = r.error + r.messageId + r.message;
            return failed(QStringLiteral("close"));
        }
        return true;
    }
};

// One path a user waits for: set-up (not checked), then record(), then the
// services the window calls. Returns an empty text, or what went wrong.
struct Path {
    QString name;
    QStringList alsoWatched;   // tables besides the bill tables this path must not scan
    std::function<QString(Front &)> run;
};

// Gives a text that is never empty, because an empty result from a path means success.
QString why(Front &f)
{
    return f.error.isEmpty() ? QStringLiteral("set-up failed") : f.error;
}

// Built anew on each call. The test rows store an index into this list, so the order must be the
// same every time; the lambdas capture nothing and keep their state in the Front.
QList<Path> paths()
{
    QList<Path> out;

    out << Path{QStringLiteral("table map: refresh"), {}, [](Front &f) {
        TableMapService svc(f.db, f.clock);
        f.record();
        int all = 0;
        // Three queries: unfiltered, by state and by table type, where 0 in a field leaves that
        // filter out.
        if (!svc.tables({}) || !svc.tables({0, TableOrdered}) || !svc.tables({int(f.tableType), 0}))
            return svc.lastError();
        // The total must be above zero, so the path cannot pass on an empty table map.
        svc.stateCounts(&all);
        svc.roomTypes();
        svc.stateColours();
        return all > 0 ? QString() : QStringLiteral("no tables");
    }};

    out << Path{QStringLiteral("table map: select a table and its bill"), {}, [](Front &f) {
        // Six lines are ordered so that the count read back at the end can be compared.
        const auto b = f.open(6);
        if (!b)
            return why(f);
        TableMapService svc(f.db, f.clock);
        f.record();
        if (!svc.tableInfo(b->table))
            return QStringLiteral("no table info");
        svc.openSeatings(b->table);
        const auto bill = svc.bill(b->no);
        if (!bill || bill->autId != b->id)
            return QStringLiteral("bill not found");
        const auto lines = svc.billLines(bill->autId);
        return lines && lines->size() == 6 ? QString() : QStringLiteral("lines not read");
    }};

    out << Path{QStringLiteral("table map: select a shared table's seating"), {}, [](Front &f) {
        const auto main = f.open(3);
        // If main is missing, both further bills stay empty, so the single test below covers all
        // three.
        const auto second = main ? f.share(*main) : std::nullopt;
        const auto third = main ? f.share(*main) : std::nullopt;
        if (!second || !third)
            return why(f);
        TableMapService svc(f.db, f.clock);
        f.record();
        const QList<RoomStatus> seatings = svc.openSeatings(main->table);
        if (seatings.size() < 2)
            return QStringLiteral("%1 seatings").arg(seatings.size());
        for (const RoomStatus &s : seatings) {
            const auto bill = svc.bill(s.billNo);
            if (!bill)
                return QStringLiteral("seating bill %1 not found").arg(s.billNo);
            svc.billLines(bill->autId);
        }
        return QString();
    }};

    out << Path{QStringLiteral("table map: bill list"), {}, [](Front &f) {
        TableMapService svc(f.db, f.clock);
        f.record();
        // The generated bills end on 14 January 2025, so three days before kNow is a day with a
        // full set of closed bills.
        const QDate day = kNow.date().addDays(-3);
        const auto lunch = svc.bills(QDateTime(day, QTime(11, 0)), QDateTime(day, QTime(13, 0)), -1);
        const auto whole = svc.bills(QDateTime(day, QTime(0, 0)), QDateTime(day, QTime(23, 59)), -1);
        // Closed history does not reach this day. The list is filled by bills that earlier paths
        // opened at the fixed time, so this path has to run after one of them.
        const auto today = svc.bills(QDateTime(kNow.date(), QTime(0, 0)), QDateTime(kNow.date(), QTime(23, 59)), -1);
        // Narrowed to closed or open bills: still by the time of day first.
        const auto closed = svc.bills(QDateTime(day, QTime(0, 0)), QDateTime(day, QTime(23, 59)), 1);
        // The last argument is 0 for open bills, 1 for closed ones and -1 for both.
        const auto open = svc.bills(QDateTime(kNow.date(), QTime(0, 0)), QDateTime(kNow.date(), QTime(23, 59)), 0);
        if (!lunch || !whole || !today || !closed || !open)
            return svc.lastError();
        if (whole->isEmpty() || today->isEmpty())
            return QStringLiteral("no bills listed");
        // Keeps the order of the list, so the comparison below checks the sorting as well as the
        // selection.
        auto narrowed = [](const QList<BillRow> &all, bool finished) {
            QStringList out;
            for (const BillRow &b : all)
                if (b.finished == finished)
                    out << b.billNo;
            return out;
        };
        // The narrowed lists must equal the matching part of the full ones and hold no bill of the
        // other kind.
        if (narrowed(*closed, true) != narrowed(*whole, true) || narrowed(*closed, false).size()
            || narrowed(*open, false) != narrowed(*today, false) || narrowed(*open, true).size())
            return QStringLiteral("closed or open bills narrowed wrongly");
        return QString();
    }};

    out << Path{QStringLiteral("table map: clear a checked-out table"), {}, [](Front &f) {
        // Closing without clearing leaves the table in the checked-out state, which the call below
        // passes as the state seen.
        const auto b = f.open(2);
        if (!b || !f.close(*b, false))
            return why(f);
        TableMapService svc(f.db, f.clock);
        f.record();
        const ClearResult r = svc.clearTable(b->table, TableCheckedOut, b->no);
        return r == ClearResult::Released ? QString() : QStringLiteral("result %1 %2").arg(int(r)).arg(svc.lastError());
    }};

    out << Path{QStringLiteral("table map: clear an opened table"), {}, [](Front &f) {
        // Without lines the table is still in the opened state that clearTable() is told to
        // expect.
        const auto b = f.open(0);
        if (!b)
            return why(f);
        TableMapService svc(f.db, f.clock);
        f.record();
        const ClearResult r = svc.clearTable(b->table, TableOpened, b->no);
        return r == ClearResult::Released ? QString() : QStringLiteral("result %1 %2").arg(int(r)).arg(svc.lastError());
    }};

    out << Path{QStringLiteral("table map: clear a table whose bill is closed"), {}, [](Front &f) {
        const auto b = f.open(2);
        // A close cut off before its table step leaves the table showing "ordered".
        if (!b || !f.close(*b, false)
            || !f.db.exec(QStringLiteral("UPDATE B_CRoom SET iType = ?, BNo = ? WHERE R_ID = ?"),
                          {int(TableOrdered), b->no, b->table}))
            return why(f);
        TableMapService svc(f.db, f.clock);
        f.record();
        const ClearResult r = svc.clearTable(b->table, TableOrdered, b->no);
        return r == ClearResult::Released ? QString() : QStringLiteral("result %1 %2").arg(int(r)).arg(svc.lastError());
    }};

    out << Path{QStringLiteral("table map: release a seating"), {}, [](Front &f) {
        const auto main = f.open(1);
        // The second bill is closed during set-up and then its seating is released, while the main
        // bill stays open at the table.
        const auto second = main ? f.share(*main) : std::nullopt;
        if (!second || !f.close(*second, false))
            return why(f);
        TableMapService svc(f.db, f.clock);
        f.record();
        return svc.releaseSeating(main->table, second->no) ? QString() : svc.lastError();
    }};

    out << Path{QStringLiteral("open-bill window: open a table"), {}, [](Front &f) {
        const QString code = f.newTable();
        if (code.isEmpty())
            return why(f);
        f.record();
        if (!OpenTable::findTable(f.db, code))
            return QStringLiteral("table not found");
        OpenTableRequest req;
        req.tableCode = code;
        req.seenState = TableIdle;
        req.guests = 6;
        // Built from the new table's code, so the number differs in each round and the check for
        // used cards finds no match.
        req.cardNo = QStringLiteral("K-") + code;
        f.options.ReCardNo = true;   // the card number is checked against every bill
        const OpenTableResult r = OpenTable::openTable(f.db, f.clock, f.options, f.op, req);
        // The options are shared by all paths, so the switch goes back before any return.
        f.options.ReCardNo = false;
        return r.ok() ? QString() : r.error + r.messageId();
    }};

    out << Path{QStringLiteral("open-bill window: banquet and seatings"), {}, [](Front &f) {
        const QString a = f.newTable(), b = f.newTable(), c = f.newTable(), d = f.newTable();
        if (d.isEmpty())
            return why(f);
        f.record();
        OpenTableRequest req;
        req.tableCode = a;
        req.seenState = TableIdle;
        req.guests = 30;
        req.rooms = {{a, QString(), QString(), true, 0}, {b, QString(), QString(), false, 0},
                     {c, QString(), QString(), false, 0}};
        const OpenTableResult banquet = OpenTable::openTable(f.db, f.clock, f.options, f.op, req);
        if (!banquet.ok())
            return banquet.error + banquet.messageId();
        // The request is used again: guests and seenState stay as set for the banquet, while the
        // table and the rooms are replaced by three seatings at table d.
        req.tableCode = d;
        req.rooms = OpenTable::seatingRooms(d, 3);
        const OpenTableResult seatings = OpenTable::openTable(f.db, f.clock, f.options, f.op, req);
        return seatings.ok() ? QString() : seatings.error + seatings.messageId();
    }};

    out << Path{QStringLiteral("open-bill window: share a table (拼台)"), {}, [](Front &f) {
        const auto main = f.open(2);
        if (!main)
            return why(f);
        f.record();
        if (!OpenTable::billCardNo(f.db, main->no) || !OpenTable::findTable(f.db, main->table))
            return QStringLiteral("main bill or table not read");
        // share() is called after record(), so the statements of opening the further bill are
        // checked too.
        return f.share(*main) ? QString() : why(f);
    }};

    out << Path{QStringLiteral("open-bill window: edit an open bill"), {}, [](Front &f) {
        const auto b = f.open(2);
        if (!b)
            return why(f);
        f.record();
        const auto table = OpenTable::findTable(f.db, b->table);
        const auto bill = OpenTable::findBill(f.db, b->no);
        if (!table || !bill)
            return QStringLiteral("bill or table not read");
        OpenTable::billRooms(f.db, b->no);
        OpenTable::billReservations(f.db, b->no);
        OpenTableRequest req;
        req.tableCode = b->table;
        // Giving the bill number makes openTable() change that bill instead of opening a new one.
        // The result is therefore tested for Updated and not just for success.
        req.billNo = b->no;
        req.guests = 5;
        req.remark = QStringLiteral("靠窗");
        // Passes the opening time read from the bill, so that the edit does not move it.
        req.openedAt = bill->X_Date;
        const OpenTableResult r = OpenTable::openTable(f.db, f.clock, f.options, f.op, req);
        return r.outcome == OpenTableResult::Outcome::Updated ? QString() : r.error + r.messageId();
    }};

    // The dish table is watched as well, because dishes are looked up while a waiter types. Dish
    // 1234 is D11235, looked up here as d11235.
    out << Path{QStringLiteral("order window: dish look-up"), {QStringLiteral("B_ChuPin")}, [](Front &f) {
        const auto b = f.open(1);
        if (!b)
            return why(f);
        f.record();
        // Codes are typed in either case.
        const QString code = Front::dishCode(1234).toLower();
        const auto dish = OrderEntry::findDish(f.db, code);
        if (!dish)
            return QStringLiteral("dish %1 not found").arg(code);
        OrderEntry::findDishById(f.db, dish->Aut_ID);
        if (OrderEntry::availability(f.db, code) != OrderEntry::Availability::Ok)
            return QStringLiteral("dish not available");
        OrderEntry::dailySpecialPrice(f.db, f.clock.now(), code, dish->Unit1, dish->UPrice1);
        OrderEntry::billGuests(f.db, b->no);
        OrderEntry::banquetTableCount(f.db, b->no);
        return QString();
    }};

    out << Path{QStringLiteral("order window: save order"), {}, [](Front &f) {
        auto b = f.open(2);
        if (!b)
            return why(f);
        f.record();
        // Starts at dish 500, so the ten new lines run from D10501 to D10834 and share no dish
        // with the two ordered in the set-up.
        return f.order(*b, 10, 500) ? QString() : why(f);
    }};

    out << Path{QStringLiteral("RecalcBill"), {}, [](Front &f) {
        const auto b = f.open(5);
        if (!b)
            return why(f);
        // Created before record(), so that anything its constructor may send is not counted as
        // part of the path.
        BillRecalc recalc(f.db, f.clock, f.options, f.op.id);
        f.record();
        const auto r = recalc.RecalcBill(b->no);
        // Success alone is not enough: the totals must have been written, or the update statements
        // would go unchecked.
        return r.ok && r.written ? QString() : QStringLiteral("not written: ") + r.error;
    }};

    out << Path{QStringLiteral("checkout window: open a bill"), {}, [](Front &f) {
        const auto b = f.open(6);
        if (!b)
            return why(f);
        f.record();
        QString error;
        const TableBill held = CheckoutService::BillOfTable(f.db, b->table);
        // Makes sure the table leads to the bill just opened before the rest is read with that
        // bill's number and id.
        if (held.billNo != b->no)
            return QStringLiteral("table holds %1").arg(held.billNo);
        const auto head = CheckoutService::Header(f.db, b->no, &error);
        if (!head || head->isEmpty())
            return QStringLiteral("no header: ") + error;
        CheckoutService::TableStateOfBill(f.db, b->no, b->table);
        Coupons::LoadBillCoupons(f.db, b->no);
        Coupons::LoadGifts(f.db, b->no);
        if (!CheckoutService::MarkOpened(f.db, b->id, f.clock.now(), f.op.name, f.mode).ok())
            return QStringLiteral("not marked opened");
        // The results of these reads are not used; the calls are here for the statements they
        // send.
        CheckoutService::Lines(f.db, b->id, true);
        CheckoutService::StoredRoomTime(f.db, b->id);
        CheckoutService::BanquetTables(f.db, b->id);
        CheckoutService::Log(f.db, b->no);
        const auto calc = CheckoutCalc::Recalculate(f.db, f.clock, CheckoutOptions::from(f.options), b->no);
        if (!calc.ok || !calc.found)
            return QStringLiteral("recalculate: ") + calc.error;
        // Here the payment rows are created after record(), so their statements are checked; in
        // closeRequest() they belong to the set-up.
        const auto rows = CheckoutClose::EnsurePaymentRows(f.db, b->id, &error);
        return rows && !rows->isEmpty() ? QString() : QStringLiteral("payment rows: ") + error;
    }};

    out << Path{QStringLiteral("checkout window: change the bill"), {}, [](Front &f) {
        const auto b = f.open(4);
        if (!b || b->lines.isEmpty())
            return why(f);
        f.record();
        using W = CheckoutService::WriteResult;
        // The braced list runs all six writes in the order written before the loop looks at the
        // first result, so the client is assigned before it is cleared and one failed write does
        // not hold back the others.
        for (const W &w : {CheckoutService::AssignClient(f.db, b->id, f.client),
                           CheckoutService::ClearClient(f.db, b->id, f.plan),
                           CheckoutService::SetPlan(f.db, b->id, f.plan, QStringLiteral("老顾客")),
                           CheckoutService::SetMode(f.db, b->id, f.mode, Money::fromInt(10)),
                           CheckoutService::SetWaivers(f.db, b->id, {true, false, false, true}),
                           CheckoutService::DiscountLine(f.db, b->id, b->lines.first(), QStringLiteral("试吃"),
                                                         Money::fromRaw(8000), Money::fromInt(10))})
            if (!w.ok())
                return QStringLiteral("not written: ") + w.error;
        const auto calc = CheckoutCalc::Recalculate(f.db, f.clock, CheckoutOptions::from(f.options), b->no);
        return calc.ok ? QString() : QStringLiteral("recalculate: ") + calc.error;
    }};

    out << Path{QStringLiteral("checkout: charge to the client's account (挂账)"), {}, [](Front &f) {
        const auto b = f.open(3);
        // The client must be on the bill and the totals calculated before a charge, and both
        // belong to the set-up.
        if (!b || !CheckoutService::AssignClient(f.db, b->id, f.client).ok()
            || !CheckoutCalc::Recalculate(f.db, f.clock, CheckoutOptions::from(f.options), b->no).ok)
            return why(f);
        f.record();
        ChargeAccount::Request req;
        req.billId = b->id;
        req.operatorName = f.op.name;
        req.shiftId = 1;
        req.isClearRoom = true;
        const auto r = ChargeAccount::Charge(f.db, f.clock, req);
        return r.status == ChargeAccount::Status::Charged ? QString() : r.error + r.messageId + r.message;
    }};

    out << Path{QStringLiteral("checkout: request the bill"), {}, [](Front &f) {
        const auto b = f.open(2);
        if (!b)
            return why(f);
        f.record();
        return CheckoutClose::RequestBill(f.db, f.clock, b->table, b->no).ok() ? QString()
                                                                                : QStringLiteral("not requested");
    }};

    out << Path{QStringLiteral("checkout: close and clear"), {}, [](Front &f) {
        const auto b = f.open(8);
        // The request, with its recalculation, is prepared before record(), so the statements
        // checked are those of the close itself.
        const auto req = b ? f.closeRequest(*b, true) : std::nullopt;
        if (!req)
            return why(f);
        f.record();
        const auto r = CheckoutClose::Close(f.db, f.clock, *req);
        return r.ok() ? QString() : r.error + r.messageId + r.message;
    }};

    out << Path{QStringLiteral("checkout: close a banquet"), {}, [](Front &f) {
        // Four lines on a bill over three tables, which makes the close deal with several tables.
        const auto b = f.open(4, 3);
        const auto req = b ? f.closeRequest(*b, false) : std::nullopt;
        if (!req)
            return why(f);
        f.record();
        const auto r = CheckoutClose::Close(f.db, f.clock, *req);
        return r.ok() ? QString() : r.error + r.messageId + r.message;
    }};

    out << Path{QStringLiteral("KitchenQueue"), {}, [](Front &f) {
        const auto b = f.open(3);
        // The remark is stored during set-up because the path later requires the remark notice to
        // be queued.
        if (!b || b->lines.isEmpty()
            || !f.db.exec(QStringLiteral("UPDATE XFMaster SET MRemark = ? WHERE Aut_ID = ?"), {QStringLiteral("少辣"), b->id}))
            return why(f);
        KitchenQueue queue(f.db, f.clock, f.options, f.op.name);
        f.record();
        const auto change = queue.QueueKitchenChange(b->lines.first(), Money::fromInt(3), Money::fromInt(1),
                                                     QStringLiteral("退菜"));
        const auto notice = queue.QueueReturnNotice(b->lines.first(), QStringLiteral("退菜"));
        const auto remark = queue.QueueRemarkNotice(b->id);
        const auto moved = queue.QueueTableChangeNotice(b->id);
        if (!change.ok || !notice.ok || !remark.ok || !moved.ok)
            return change.error + notice.error + remark.error + moved.error;
        // The return notice has to succeed but need not queue anything; the other three must do
        // both.
        return change.queued && remark.queued && moved.queued ? QString() : QStringLiteral("nothing queued");
    }};

    out << Path{QStringLiteral("NextBillNumber"), {}, [](Front &f) {
        f.record();
        const auto r = BillNumbers::NextBillNumber(f.db, f.clock, QStringLiteral("XFMaster"), QStringLiteral("BNo"), 0,
                                                   f.op.id);
        return r.ok && !r.number.isEmpty() ? QString() : QStringLiteral("no number: ") + r.error;
    }};

    out << Path{QStringLiteral("SetTableState"), {}, [](Front &f) {
        const auto b = f.open(2);
        if (!b)
            return why(f);
        f.record();
        // Only OpSetState is given a state; the other operations pass 0. They run in this order on
        // the same table and the first error ends the path.
        for (const auto &[op, state] : {std::pair{int(OpSetState), int(TableAllServed)}, {int(OpMessage), 0},
                                        {int(OpLockOn), 0}, {int(OpLockOff), 0}, {int(OpCheck), 0}}) {
            const auto r = TableStates::SetTableState(f.db, f.clock, b->table, op, state, b->no);
            if (!r.ok())
                return r.error;
        }
        if (!TableStates::CheckTableAllServed(f.db, f.clock, b->table, b->no, int(b->id)).ok())
            return QStringLiteral("all-served check failed");
        return TableStates::IsTableCardUsed(f.db, QStringLiteral("K-none")) ? QString()
                                                                             : QStringLiteral("card check failed");
    }};

    return out;
}

// Rows a PostgreSQL plan node read from a table, loops counted: the rows it gave
// and those it threw away. An index scan that feeds a bitmap counts for the
// bitmap's table.
void addRowsRead(const QJsonObject &node, const QString &bitmapTable, QHash<QString, double> &read)
{
    const QString type = node.value(QStringLiteral("Node Type")).toString();
    // Lowered because PostgreSQL folds unquoted table names to lower case; readsTooMuch() looks
    // the counts up in the same form.
    QString table = node.value(QStringLiteral("Relation Name")).toString().toLower();
    // This kind of node names its index but not its table, so the table comes from the heap scan
    // above it.
    if (type == QLatin1String("Bitmap Index Scan"))
        table = bitmapTable;
    if (!table.isEmpty()) {
        // Keys missing from a node read as 0, so node types without filters or rechecks need no
        // case of their own.
        const double rows = node.value(QStringLiteral("Actual Rows")).toDouble()
            + node.value(QStringLiteral("Rows Removed by Filter")).toDouble()
            + node.value(QStringLiteral("Rows Removed by Index Recheck")).toDouble();
        // The plan gives rows per loop, so the product is what counts: 8 rows in each of 4000
        // loops are 32000 rows read, although a single probe looks cheap.
        read[table] += rows * node.value(QStringLiteral("Actual Loops")).toDouble();
    }
    // Handed down through nodes that combine several bitmaps, so index scans deeper down still
    // find their table.
    const QString below = type == QLatin1String("Bitmap Heap Scan") ? table : bitmapTable;
    for (const QJsonValue &child : node.value(QStringLiteral("Plans")).toArray())
        addRowsRead(child.toObject(), below, read);
}

// The plan as run, one node a line: what it read and how often.
void planText(const QJsonObject &node, int depth, QStringList &out)
{
    // Two spaces of indent for each level keep the shape of the plan visible in the log.
    QString line = QString(depth * 2, QLatin1Char(' ')) + node.value(QStringLiteral("Node Type")).toString();
    if (node.contains(QStringLiteral("Index Name")))
        line += QStringLiteral(" using ") + node.value(QStringLiteral("Index Name")).toString();
    if (node.contains(QStringLiteral("Relation Name")))
        line += QStringLiteral(" on ") + node.value(QStringLiteral("Relation Name")).toString();
    line += QStringLiteral("  rows %1 x loops %2").arg(node.value(QStringLiteral("Actual Rows")).toDouble())
                .arg(node.value(QStringLiteral("Actual Loops")).toDouble());
    // Conditions are texts while the removed rows are a number; going through QVariant prints
    // either.
    for (const char *key : {"Index Cond", "Recheck Cond", "Filter", "Rows Removed by Filter"})
        if (node.contains(QLatin1String(key)))
            line += QStringLiteral("  %1: %2").arg(QLatin1String(key), node.value(QLatin1String(key)).toVariant().toString());
    out << line;
    for (const QJsonValue &child : node.value(QStringLiteral("Plans")).toArray())
        planText(child.toObject(), depth + 1, out);
}

QString paramsText(const QVariantList &params)
{
    QStringList out;
    // NULL is spelled out so that it can be told from an empty text in a failure message.
    for (const QVariant &v : params)
        out << (v.isNull() ? QStringLiteral("NULL") : v.toString());
    return out.join(QStringLiteral(", "));
}

} // namespace

class TestDbQueryPlans : public QObject {
    Q_OBJECT

    std::unique_ptr<zqtest::TestDb> m_t;
    // Refers to the database in m_t. It is declared after it and so destroyed before it.
    std::unique_ptr<Front> m_front;
    // Statistics are gathered once, by the first row that needs them, and then stay for the rest
    // of the run.
    bool m_analyzed = false;

    bool isPg() const { return m_t->engine() == Engine::PostgreSQL; }

    // Fills the database and the ids in the Front, and returns an empty text or the error. The
    // inserts share one transaction that is committed at the very end, so a failing step leaves
    // before anything is committed.
    QString load()
    {
        Db &db = m_t->db();
        Front &f = *m_front;
        // No statistics until the test gathers them: autovacuum must not analyze the
        // tables while the first round runs.
        if (isPg()) {
            for (const char *table : {"XFMaster", "XFDetail", "XFPayList", "XFRoom", "XFDTRoom", "XFTime", "B_CRoom",
                                      "B_ChuPin", "B_ChuPinPrint", "XFTicket", "XFlwList", "S_Log", "S_PrintList"})
                if (!db.execRaw(QStringLiteral("ALTER TABLE %1 SET (autovacuum_enabled = false)").arg(QLatin1String(table))))
                    return db.lastError();
        }
        Transaction tx(db);
        // Inserts one row and returns its new id, with 0 for failure. The caller checks the ids
        // together after the last insert.
        auto id = [&db](const QString &sql, const QVariantList &values = {}) -> qint64 {
            QSqlQuery q;
            if (!db.exec(sql + QStringLiteral(" RETURNING Aut_ID"), values, &q) || !q.next())
                return 0;
            return q.value(0).toLongLong();
        };
        f.mode = id(QStringLiteral("INSERT INTO B_XF (XWay, PerMoney, ZDXF, RoomMoney, FWL) VALUES ('大厅', 2, 0, 0, 10)"));
        f.plan = id(QStringLiteral("INSERT INTO disFA (disName, discount) VALUES ('会员九折', 0.9)"));
        f.tableType = id(QStringLiteral("INSERT INTO B_CRoomType (TypeID, TName) VALUES ('01', '大厅')"));
        const qint64 category = id(QStringLiteral("INSERT INTO B_ChuPinType (ID, TName) VALUES ('01', '热菜')"));
        const qint64 kitchen = id(QStringLiteral("INSERT INTO B_DepartMentChuPin (DepC_ID, DepCName, MPrint, SPrint) "
                                                 "VALUES ('1', '热菜间', 'Kitchen1', 'Kitchen1B')"));
        f.client = id(QStringLiteral("INSERT INTO B_Client (C_ID, C_Name, iType, isGZ) VALUES ('G001', '挂账单位', 2, 1)"));
        if (!f.mode || !f.plan || !f.tableType || !category || !kitchen || !f.client)
            return QStringLiteral("master data: ") + db.lastError();
        // The options given to the services must point at the mode and the plan just inserted.
        f.options.XFAut_ID = int(f.mode);
        f.options.disFAAut_ID = int(f.plan);

        const Dialect &d = db.dialect();
        // Yields the numbers 1 to %1. The count is filled in before the rest of a statement is
        // appended, so that statement's own %1 is not touched.
        const QString n = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ");
        // One bill every 131 minutes: number 4000 opens 524000 minutes after the start, on 14
        // January 2025 at 07:20, still before kNow. Payment follows 90 minutes after opening.
        const QString opened = d.addMinutes(QStringLiteral("'2024-01-16 10:00:00'"), QStringLiteral("i * 131"));
        const QString paid = d.addMinutes(QStringLiteral("'2024-01-16 11:30:00'"), QStringLiteral("i * 131"));
        const QString text = QStringLiteral("CAST(%1 AS VARCHAR(20))");
        const QStringList steps{
            // Ten categories, each discounted by the plan the bills carry.
            n.arg(kCategories - 1)
                + QStringLiteral("INSERT INTO B_ChuPinType (ID, TName) SELECT %1, '类别' || %1 FROM n")
                      .arg(text.arg(QStringLiteral("10 + i"))),
            QStringLiteral("INSERT INTO disFADetail (disFAAut_ID, B_ChuPinTypeAut_ID, ID, TName, Discount) "
                           "SELECT ?, Aut_ID, ID, TName, 0.9 FROM B_ChuPinType"),
            // Dishes D10001.. with a kitchen each; specials on a few.
            n.arg(kDishes)
                + QStringLiteral("INSERT INTO B_ChuPin (C_ID, C_Name, JianPin, B_ChuPinTypeAut_ID, B_DepartMentChuPinAut_ID, "
                                 "Unit1, UPrice1) SELECT 'D' || %1, '菜品' || %2, 'CP', ? + i % %3, ?, '份', 8 + i % 60 FROM n")
                      .arg(text.arg(QStringLiteral("10000 + i")), text.arg(QStringLiteral("i")))
                      .arg(kCategories),
            QStringLiteral("INSERT INTO B_ChuPinPrint (B_ChuPinAut_ID, C_ID, C_Name, MB_Aut_ID, MName, MPrint) "
                           "SELECT Aut_ID, C_ID, C_Name, ?, '热菜间', '格式一' FROM B_ChuPin"),
            QStringLiteral("INSERT INTO B_MRTJ (B_ChuPinAut_ID, C_ID, C_Name, Unit, SPrice, TPrice, BeginDate, EndDate, "
                           "BeginTime, EndTime, isForever, Week1, Week2, Week3, Week4, Week5, Week6, Week7) "
                           "SELECT Aut_ID, C_ID, C_Name, '份', UPrice1, UPrice1 - 1, ?, ?, ?, ?, 1, 1, 1, 1, 1, 1, 1, 1 "
                           "FROM B_ChuPin WHERE Aut_ID % 100 = 0"),
            QStringLiteral("INSERT INTO B_PayWay (P_ID, PName, Rate) VALUES ('01', '现金', 1), ('02', '银行卡', 1)"),
            // The tables of the history, idle now.
            n.arg(kHistoryTables)
                + QStringLiteral("INSERT INTO B_CRoom (R_ID, TZContent, fAut_ID, TAut_ID, iType) "
                                 "SELECT 'A' || %1, 'A' || %1, ?, ?, 1 FROM n")
                      .arg(text.arg(QStringLiteral("100 + i"))),
            // A year of closed bills, each with its lines and payments.
            n.arg(kClosedBills)
                + QStringLiteral("INSERT INTO XFMaster (BNo, X_Date, R_ID, R_Name, B_XFAut_ID, disFAAut_ID, OpenUser, X_ID, "
                                 "MNum, isFinish, XFTotal, YTotal, Total, GathTotal, GathUID, GathName, GathDate, ClassID) "
                                 "SELECT 'H' || %1, %2, 'A' || %3, 'A' || %3, ?, ?, '收银员', 'H' || %1, 1 + i % 8, 1, "
                                 "100 + i % 300, 100 + i % 300, 100 + i % 300, 100 + i % 300, '001', '收银员', %4, 1 FROM n")
                      .arg(text.arg(QStringLiteral("100000 + i")), opened,
                           text.arg(QStringLiteral("101 + i % %1").arg(kHistoryTables)), paid),
            QStringLiteral("WITH RECURSIVE j(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM j WHERE k < %1) "
                           "INSERT INTO XFDetail (XFMasterAut_ID, No, B_ChuPinAut_ID, C_ID, C_Name, Unit, DYPrice, YPrice, "
                           "SPrice, Price, Amount, disCount, YTotal, Total, TypeName, XDate, Operator, isPrint, PrintType, "
                           "isChuPin, R_ID) "
                           "SELECT M.Aut_ID, j.k, C.Aut_ID, C.C_ID, C.C_Name, '份', C.UPrice1, C.UPrice1, C.UPrice1, "
                           "C.UPrice1, 1 + j.k % 3, 1, C.UPrice1, C.UPrice1, '点单', M.X_Date, '001', 1, 3, 1, M.R_ID "
                           "FROM XFMaster M CROSS JOIN j INNER JOIN B_ChuPin C ON C.C_ID = 'D' || %2")
                .arg(kLinesPerBill)
                .arg(text.arg(QStringLiteral("10001 + (M.Aut_ID * 7 + j.k * 13) % %1").arg(kDishes))),
            QStringLiteral("INSERT INTO XFPayList (XFMasterAut_ID, P_ID, PName, Rate, YTotal, PTotal) "
                           "SELECT Aut_ID, '01', '现金', 1, Total, Total FROM XFMaster"),
            QStringLiteral("INSERT INTO XFPayList (XFMasterAut_ID, P_ID, PName, Rate, YTotal, PTotal) "
                           "SELECT Aut_ID, '02', '银行卡', 1, 0, 0 FROM XFMaster WHERE Aut_ID % 3 = 0"),
            // Every 25th bill was a banquet over two tables.
            QStringLiteral("INSERT INTO XFRoom (XFMasterAut_ID, BNo, R_ID, R_Name, isMaster) "
                           "SELECT Aut_ID, BNo, R_ID, R_Name, 1 FROM XFMaster WHERE Aut_ID % 25 = 0 "
                           "UNION ALL SELECT Aut_ID, BNo, 'A101', 'A101', 0 FROM XFMaster WHERE Aut_ID % 25 = 0"),
        };
        // Matched to the steps by position: a step that is added, moved or removed needs the same
        // change here, with an empty list where a statement takes no values.
        const QList<QVariantList> values{
            {},
            {f.plan},
            {category, kitchen},
            {kitchen},
            {QDate(2024, 1, 1), QDate(2026, 12, 31), QDateTime(QDate(1899, 12, 30), QTime(0, 0)),
             QDateTime(QDate(1899, 12, 30), QTime(23, 59))},
            {},
            {f.mode, f.tableType},
            {f.mode, f.plan},
            {},
            {},
            {},
            {},
        };
        for (int i = 0; i < steps.size(); ++i)
            if (!db.exec(steps.at(i), values.at(i)))
                return QStringLiteral("step %1: %2").arg(i).arg(db.lastError());
        if (!tx.commit())
            return db.lastError();
        return QString();
    }

    struct RowsRead {
        // Also empty when the statement could not be run, so an empty text does not prove that the
        // rows were counted.
        QString tables;   // the tables read too much, with their counts; empty: none
        QString plan;     // the plan as run
    };
    // PostgreSQL: runs the statement (rolled back) under EXPLAIN ANALYZE and names
    // the watched tables it read more than a fifth of. This finds what a plan
    // shows as index scans but reads whole: an index probed once per row of
    // another table with a key that narrows nothing.
    RowsRead readsTooMuch(const zqtest::SentStatement &s, const QHash<QString, double> &sizes, bool generic)
    {
        Db &db = m_t->db();
        QStringList values;
        // EXECUTE takes its arguments as SQL text, so the recorded values are written out as
        // literals.
        for (const QVariant &v : s.params)
            values << zqtest::literal(db, v);
        if (!db.execRaw(QStringLiteral("BEGIN")))
            return {};
        // SET LOCAL ends with the transaction, so the forced plan mode does not reach the
        // statements of later paths.
        db.execRaw(QStringLiteral("SET LOCAL plan_cache_mode = %1")
                       .arg(generic ? QStringLiteral("force_generic_plan") : QStringLiteral("force_custom_plan")));
        QString plan;
        // The recorded text is rewritten with numbered parameters, the form PREPARE requires.
        const bool prepared = db.execRaw(QStringLiteral("PREPARE zq_rows_check AS ") + zqtest::dollarParams(s.sql));
        if (prepared) {
            QSqlQuery q = db.newQuery();
            // Without values the parentheses are left out, since PostgreSQL does not accept an
            // empty argument list here.
            const QString args = values.isEmpty() ? QString() : QStringLiteral("(%1)").arg(values.join(QLatin1Char(',')));
            // ANALYZE really executes the statement, inserts and updates included, which is why
            // the transaction around it is needed.
            if (q.exec(QStringLiteral("EXPLAIN (ANALYZE, FORMAT JSON) EXECUTE zq_rows_check") + args) && q.next())
                plan = q.value(0).toString();
        }
        // Statements that cannot run again as sent (a number already taken) are left
        // to the plan check.
        db.execRaw(QStringLiteral("ROLLBACK"));
        // A prepared statement outlives a rollback, so it is removed by hand to free the name for
        // the next one. This comes after ROLLBACK because an aborted transaction would refuse it.
        if (prepared)
            db.execRaw(QStringLiteral("DEALLOCATE zq_rows_check"));
        if (plan.isEmpty())
            return {};
        QHash<QString, double> read;
        // The JSON form is an array with one object, whose "Plan" entry is the topmost node.
        const QJsonObject root = QJsonDocument::fromJson(plan.toUtf8()).array().first().toObject();
        addRowsRead(root.value(QStringLiteral("Plan")).toObject(), QString(), read);
        QStringList tooMuch;
        for (auto it = sizes.begin(); it != sizes.end(); ++it) {
            const QString &t = it.key();
            const double rows = read.value(t.toLower());
            const double all = it.value();
            // Both limits must be passed. With 32000 lines a statement may read up to 6400, while
            // for the 2000 dishes a fifth would be 400, so there the floor of 500 decides and
            // small reads are not reported.
            if (rows > 500 && rows > all / 5)
                tooMuch << QStringLiteral("%1 (%2 of %3 rows)").arg(t).arg(qint64(rows)).arg(qint64(all));
        }
        if (tooMuch.isEmpty())
            return {};
        QStringList lines;
        planText(root.value(QStringLiteral("Plan")).toObject(), 0, lines);
        return {tooMuch.join(QStringLiteral(", ")), lines.join(QLatin1Char('\n'))};
    }

    // Whether the planner has statistics on any of the bill tables.
    bool hasStatistics()
    {
        Db &db = m_t->db();
        // A query that fails counts as 1, meaning statistics exist, so the rows that expect none
        // fail instead of passing unnoticed.
        if (isPg())
            return db.scalar(QStringLiteral("SELECT COUNT(*) FROM pg_stats WHERE tablename IN ('xfmaster', 'xfdetail', 'xfpaylist')"))
                       .value_or(1)
                       .toInt()
                > 0;
        // SQLite creates this table on the first ANALYZE, so its absence means there are no
        // statistics.
        if (!db.tableExists(QStringLiteral("sqlite_stat1")))
            return false;
        return db.scalar(QStringLiteral("SELECT COUNT(*) FROM sqlite_stat1 WHERE lower(tbl) IN ('xfmaster', 'xfdetail', 'xfpaylist')"))
                   .value_or(1)
                   .toInt()
            > 0;
    }

private slots:
    void initTestCase()
    {
        QElapsedTimer timer;
        timer.start();
        m_t = std::make_unique<zqtest::TestDb>();
        ZQ_REQUIRE_DB(*m_t);
        // Needs the open database, and load() then fills in its ids.
        m_front = std::make_unique<Front>(m_t->db());
        const QString error = load();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // The lines were inserted through an inner join on the dish code, which would silently
        // drop a line without a matching dish; the exact count of 32000 rules that out.
        QCOMPARE(m_t->db().scalar(QStringLiteral("SELECT COUNT(*) FROM XFDetail"))->toInt(), kClosedBills * kLinesPerBill);
        qInfo("data set ready in %lld ms", timer.elapsed());
    }

    void cleanupTestCase()
    {
        // The Front refers to the database, so it goes first.
        m_front.reset();
        m_t.reset();
    }

    void statementsUseIndexes_data()
    {
        QTest::addColumn<bool>("statistics");
        QTest::addColumn<int>("path");
        const QList<Path> all = paths();
        // The order matters: false comes first, so the whole round without statistics is over
        // before anything is analyzed.
        for (const bool statistics : {false, true})
            for (int p = 0; p < all.size(); ++p)
                QTest::newRow(qPrintable(QStringLiteral("%1 / %2").arg(all.at(p).name,
                                                                        statistics ? QStringLiteral("statistics")
                                                                                   : QStringLiteral("no statistics"))))
                    << statistics << p;
    }
    void statementsUseIndexes()
    {
        QFETCH(bool, statistics);
        QFETCH(int, path);
        // Still null if initTestCase stopped before creating it.
        QVERIFY(m_front);
        Db &db = m_t->db();
        Front &f = *m_front;
        // Tied to the first row that wants statistics, so a single such row also works when run
        // alone.
        if (statistics && !m_analyzed) {
            QVERIFY(zqtest::analyze(db));
            m_analyzed = true;
        }
        // Checked in both directions: statistics gathered too early would spoil the first round,
        // and missing ones the second.
        QCOMPARE(hasStatistics(), statistics);

        const Path p = paths().at(path);
        f.error.clear();
        const QString error = p.run(f);
        // A path that failed during set-up never called record(), so there may be no recorder to
        // ask.
        const QList<zqtest::SentStatement> sent = f.recorder ? f.recorder->distinct() : QList<zqtest::SentStatement>();
        // Recording stops before the plan checks, which send statements of their own, and before
        // the assertions, which could leave the function with the recorder still running.
        f.recorder.reset();
        // Comes before the check for an empty recording, so that a failed set-up is reported with
        // its real cause.
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY2(!sent.isEmpty(), "the path sent nothing");

        const QStringList watched = kWatched + p.alsoWatched;
        QHash<QString, double> sizes;
        // Counted anew for each row, as the paths keep adding bills. SQLite has no row check and
        // needs no sizes.
        if (isPg())
            for (const QString &t : watched)
                sizes.insert(t, db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(t)).value_or(0).toDouble());
        const bool dump = qEnvironmentVariableIsSet("ZQ_DUMP_PLANS");
        // Takes the text by value, because replace() changes the string it is called on.
        auto indented = [](QString plan) { return plan.replace(QLatin1Char('\n'), QStringLiteral("\n      ")); };
        QStringList failures;
        for (const zqtest::SentStatement &s : sent) {
            if (std::any_of(kExclusions.begin(), kExclusions.end(),
                            [&](const Exclusion &e) { return s.sql.contains(e.sqlPart); }))
                continue;
            // PostgreSQL checks a statement twice, with the custom and with the generic plan;
            // SQLite does so once.
            for (const bool generic : isPg() ? QList<bool>{false, true} : QList<bool>{false}) {
                const QString mode = !isPg() ? QString() : generic ? QStringLiteral("[generic] ") : QStringLiteral("[custom] ");
                const zqtest::PlanCheck c = zqtest::checkPlan(db, s.sql, s.params, watched, generic);
                if (dump)
                    qInfo("%s%s\n      %s", qPrintable(mode), qPrintable(s.sql), qPrintable(indented(c.plan)));
                QString problem, plan = c.plan;
                // The checks go from cheap to costly: a statement that cannot be explained or
                // shows a full scan is reported at once, and only one that passes is run to count
                // its rows.
                if (!c.error.isEmpty()) {
                    problem = QStringLiteral("cannot be explained (%1)").arg(c.error);
                } else if (!c.scanned.isEmpty()) {
                    problem = QStringLiteral("reads all of ") + c.scanned.join(QStringLiteral(", "));
                } else if (isPg()) {
                    const RowsRead r = readsTooMuch(s, sizes, generic);
                    if (!r.tables.isEmpty()) {
                        problem = QStringLiteral("reads much of ") + r.tables;
                        // The plan with the measured rows replaces the estimated one, since it
                        // shows where the rows were read.
                        plan = r.plan;
                    }
                }
                // Failures are collected, not raised, so one run names all the statements of a
                // path that need attention.
                if (!problem.isEmpty())
                    failures << QStringLiteral("%1%2: %3\n    values: %4\n    plan:\n      %5")
                                    .arg(mode, problem, s.sql, paramsText(s.params), indented(plan));
            }
        }
        // The whole plans go to the log; the failure names the statements.
        QStringList named;
        for (const QString &failure : std::as_const(failures)) {
            qWarning("%s", qPrintable(failure));
            // Takes the text up to the first line break, at most 160 characters, which keeps the
            // problem and the start of the statement.
            named << failure.section(QLatin1Char('\n'), 0, 0).left(160);
        }
        QVERIFY2(failures.isEmpty(), qPrintable(QStringLiteral("\n  ") + named.join(QStringLiteral("\n  "))));
    }
};

ZQ_TEST_MAIN(TestDbQueryPlans)
#include "tst_db_queryplans.moc"
