/*
 * Opens a table with a new bill, adds a shared bill to an occupied table, or updates an open bill,
 * and supplies the reads that prepare such a request. The writing is done by one Opening object
 * inside a single transaction: it locks the table or bill, checks it, then writes the bill, its
 * rooms, the table states and any reserved dishes. Its steps return false after recording a
 * failure or refusal in the shared result, which makes openTable() roll everything back. Pricing
 * of a reserved table follows after the commit, so an error there leaves the bill in place.
 */
#include "OpenTable.h"

#include "BillNumbers.h"
#include "BillRecalc.h"
#include "Clock.h"
#include "Dates.h"
#include "Db.h"
#include "LimitedSale.h"
#include "Options.h"
#include "ReadRows.h"
#include "RowBatch.h"
#include "TableStates.h"

#include <QSqlQuery>
#include <QVariant>

namespace zq::dinein {

using Outcome = OpenTableResult::Outcome;
using core::TableStates;

QString OpenTableResult::messageId() const
{
    // The two successful outcomes have no message. Failed leaves the switch and gets the general
    // id below, as would a value outside the enum.
    switch (outcome) {
    case Outcome::Opened:
    case Outcome::Updated: return {};
    case Outcome::TableNotFound: return QStringLiteral("1057");
    case Outcome::CardUsed: return QStringLiteral("1095");
    case Outcome::TableTaken: return QStringLiteral("1401");
    case Outcome::BillNotFound: return QStringLiteral("1402");
    case Outcome::Failed: break;
    }
    return QStringLiteral("1030");   // the save failed
}

namespace {

// A zero id is stored as "none".
QVariant idOrNull(int id)
{
    // Negative ids become NULL as well. The null keeps the Int type, so the parameter is still
    // bound as an integer.
    return id > 0 ? QVariant(id) : QVariant(QMetaType(QMetaType::Int));
}

bool sameCode(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Reads a table found by its code from a query that selects Aut_ID, R_ID,
// TZContent, iType, BNo, fAut_ID and one more column (handed back in *extra).
// Only the first row is read; *rows counts them all.
auto tableReader(OpenTableInfo &t, QVariant *extra, int *rows)
{
    // The lambda keeps a reference and two pointers to the caller's variables, so it must run
    // while they exist, and the counter must start at 0. Counting past the first row lets the
    // caller tell a unique code from a duplicated one.
    return [&t, extra, rows](const QSqlQuery &q) {
        if (++*rows > 1)
            return;
        t.autId = q.value(0).toLongLong();
        t.R_ID = q.value(1).toString();
        t.name = q.value(2).toString();
        t.state = q.value(3).toInt();
        t.billNo = q.value(4).toString();
        t.consumptionMode = q.value(5).toInt();
        *extra = q.value(6);
    };
}

// One run of the opening inside its transaction.
class Opening {
public:
    // The object holds references to all its arguments, so they must outlive the run.
    Opening(Db &db, const Clock &clock, const core::Options &options, const OpenTableOperator &op,
            const OpenTableRequest &req)
        : m_db(db), m_clock(clock), m_options(options), m_op(op), m_req(req)
    {
    }

    // Filled step by step: later steps read billId and billNo from here, and openTable() clears
    // both when the run does not succeed.
    OpenTableResult result;

    // Returns false so that a step can end with "return fail()". Without a text it takes the
    // database's last error, so call it before another statement runs.
    bool fail(const QString &error = QString())
    {
        result.outcome = Outcome::Failed;
        result.error = error.isEmpty() ? m_db.lastError() : error;
        return false;
    }
    // For a rule that forbids the opening, as opposed to a database error; the outcome picks the
    // message. The return value ends the run just as fail() does.
    bool refuse(Outcome o, const QString &why = QString())
    {
        result.outcome = o;
        result.error = why;
        return false;
    }

    bool cardFree(const QString &ownBill)
    {
        // Without a card number there is nothing to compare: the bill then gets its own number as
        // X_ID.
        if (!m_options.ReCardNo || m_req.cardNo.isEmpty())
            return true;
        // A null QString would be bound as SQL NULL, and BNo <> NULL holds for no row, so a new
        // bill would never see a clash. The empty string is bound in its place.
        auto v = m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM XFMaster WHERE X_ID = ? AND BNo <> ?"),
                             {m_req.cardNo, ownBill.isNull() ? QStringLiteral("") : ownBill});
        if (!v)
            return fail();
        if (v->toInt() > 0)
            return refuse(Outcome::CardUsed);
        return true;
    }

    // The table row, locked until the end of the transaction. (The opening
    // writes nothing of the table's type.)
    bool lockTable(OpenTableInfo &t)
    {
        // tableReader() expects a seventh column, so TAut_ID is selected to fill that place and
        // its value is dropped.
        QVariant type;
        int rows = 0;
        if (!m_db.eachRow(QStringLiteral("SELECT Aut_ID, R_ID, TZContent, iType, BNo, fAut_ID, TAut_ID FROM B_CRoom "
                                         "WHERE lower(R_ID) = lower(?)")
                              + m_db.dialect().forUpdate(),
                          {m_req.tableCode}, tableReader(t, &type, &rows)))
            return fail();
        // Codes are compared without regard to case, so "a1" and "A1" as two separate tables give
        // rows = 2. That is refused like an unknown code, since it is unclear which table is
        // meant.
        if (rows != 1)
            return refuse(Outcome::TableNotFound);
        return true;
    }

    bool openNew();
    bool updateExisting();

private:
    bool takeReservation(std::optional<OpenTableReservation> &res);
    bool insertBill(const OpenTableInfo &t, const std::optional<OpenTableReservation> &res);
    bool insertRooms();
    bool setStates(const OpenTableInfo &t);
    bool addSeating(const OpenTableInfo &t);
    bool copyDishes(const OpenTableInfo &t, const OpenTableReservation &res);

    Db &m_db;
    const Clock &m_clock;
    const core::Options &m_options;
    const OpenTableOperator &m_op;
    const OpenTableRequest &m_req;
};

bool Opening::takeReservation(std::optional<OpenTableReservation> &res)
{
    // Leaving res empty is a success: shared bills, tables not reserved and requests without a
    // reservation id go on without one.
    if (m_req.shared || m_req.tableState != core::TableReserved || m_req.reservationId <= 0)
        return true;
    QString error;
    res = OpenTable::findReservation(m_db, m_req.reservationId, &error);
    // A reservation that no longer exists leaves the error empty, so the table is opened without
    // it; a failed read stops the run.
    if (!error.isEmpty())
        return fail(error);
    return true;
}

bool Opening::insertBill(const OpenTableInfo &t, const std::optional<OpenTableReservation> &res)
{
    const auto number = core::BillNumbers::NextBillNumber(m_db, m_clock, QStringLiteral("XFMaster"),
                                                          QStringLiteral("BNo"), 0, m_op.id);
    if (!number.ok)
        return fail(number.error);
    // Set before any row is written, because the reservation, the bill, the rooms and the table
    // states all refer to this number.
    result.billNo = number.number;

    QString guest = m_req.guestName;
    int client = m_req.clientId;
    int employee = m_req.commissionEmployeeId;
    Money pay;
    if (res) {
        // The guests of the reservation arrive: it is finished with this bill.
        if (!m_db.exec(QStringLiteral("UPDATE C_Order SET BNo = ?, isFinish = 1 WHERE Aut_ID = ?"),
                       {result.billNo, res->autId}))
            return fail();
        // The reservation's guest name replaces the one in the request, whereas its client and
        // employee fill in only where the request names none. With client 7 in the request and 4
        // in the reservation, the bill gets 7.
        guest = res->CName;
        if (client <= 0)
            client = res->clientId;
        if (employee <= 0)
            employee = res->employeeId;
        // The deposit goes onto the bill only when the reservation is marked isPayGath; otherwise
        // Pay keeps its initial amount.
        if (res->isPayGath)
            pay = res->DPay;
    }
    // The table's own consumption mode comes before the general option: fAut_ID 3 with option 1
    // gives 3, fAut_ID 0 gives 1. The discount plan works the same way, with the request in the
    // table's place.
    const int mode = t.consumptionMode > 0 ? t.consumptionMode : m_options.XFAut_ID;
    const int plan = m_req.discountPlanId > 0 ? m_req.discountPlanId : m_options.disFAAut_ID;
    const QDateTime opened = m_req.openedAt.isValid() ? m_req.openedAt : m_clock.now();
    // RETURNING hands back the new key in the same statement, for the room and dish rows to refer
    // to. A missing client is stored as 0, while a missing mode, plan or employee is stored as
    // NULL.
    const auto id = m_db.scalar(
        QStringLiteral("INSERT INTO XFMaster (BNo, X_Date, R_ID, R_Name, B_XFAut_ID, disFAAut_ID, TCWay,"
                       " OpenUser, X_ID, C_Name, CAut_ID, tcB_EmployeeAut_ID, V_ID, MNum, Remark, Pay)"
                       " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING Aut_ID"),
        {result.billNo, dates::toDb(opened), t.R_ID, t.name, idOrNull(mode), idOrNull(plan), m_options.TCWay,
         m_op.name, m_req.cardNo.isEmpty() ? result.billNo : m_req.cardNo, guest, client > 0 ? client : 0,
         idOrNull(employee), m_req.memberCardNo, m_req.guests, m_req.remark, pay.toDb()});
    if (!id || id->isNull())
        return fail();
    result.billId = id->toLongLong();
    return true;
}

bool Opening::insertRooms()
{
    // The new rows in one statement, in list order.
    const QString i = batch::integerType();
    batch::RowBatch rows({i, QString(), QString(), QString(), i});
    // Rooms with an id are already stored and are passed over. The first column is the position
    // among the new ones: ids 5, 0, 0 add two rows numbered 0 and 1. It serves the ORDER BY below
    // and is not stored.
    for (const OpenTableRoom &r : m_req.rooms)
        if (r.autId <= 0)
            rows.add({int(rows.size()), r.R_ID, r.TName, r.R_Name, r.isMaster ? 1 : 0});
    for (const auto &chunk : rows.chunks()) {
        // The two bill placeholders stand before the VALUES text in the statement, so their values
        // must come before the chunk's parameters.
        if (!m_db.exec(QStringLiteral("INSERT INTO XFRoom (XFMasterAut_ID, BNo, R_ID, TName, R_Name, isMaster)"
                                      " SELECT ?, ?, v.column2, v.column3, v.column4, v.column5 FROM %1"
                                      " WHERE v.column1 IS NOT NULL ORDER BY v.column1")
                           .arg(chunk.values),
                       QVariantList{result.billId, result.billNo} + chunk.params))
            return fail();
    }
    return true;
}

bool Opening::setStates(const OpenTableInfo &t)
{
    // Whether the list names the opening table decides below who takes it: the banquet call, or
    // the single-table call at the end.
    bool tableInRooms = false;
    for (const OpenTableRoom &r : m_req.rooms)
        tableInRooms = tableInRooms || sameCode(r.R_ID, t.R_ID);

    if (!m_req.rooms.isEmpty()) {
        QList<core::BanquetTable> tables;
        for (const OpenTableRoom &r : m_req.rooms)
            tables.append({r.R_ID, r.isMaster});
        const auto b = TableStates::OpenBanquetTables(m_db, result.billNo, t.R_ID, tables);
        if (!b.ok)
            return fail(b.error);
        result.banquetTaken = b.taken;
        result.banquetSkipped = b.skipped;
        // Other tables of a banquet may be skipped, but the opening table must be among those
        // taken. Opening A1 with A1, A2 and A3: if A1 and A3 are taken, the bill stands with A2
        // reported as skipped; if only A2 and A3 are taken, the whole opening is refused.
        if (tableInRooms) {
            for (const QString &code : b.taken)
                if (sameCode(code, t.R_ID))
                    return true;
            return refuse(Outcome::TableTaken);
        }
    }
    // A single table (or a banquet whose list no longer names the opening table).
    const auto s = TableStates::SetTableState(m_db, m_clock, t.R_ID, core::OpSetState, core::TableOpened,
                                              result.billNo, t.state);
    if (!s.ok())
        return fail(s.error);
    if (s.outcome != core::TableStateResult::Outcome::Changed)
        return refuse(Outcome::TableTaken);
    return true;
}

bool Opening::addSeating(const OpenTableInfo &t)
{
    const QString main = m_req.mainBillNo;
    // The seatings the main bill has at the table, and its card number.
    const auto seen = m_db.firstRow(
        QStringLiteral("SELECT (SELECT COUNT(*) FROM XFDTRoom WHERE lower(R_ID) = lower(?) AND MBNo = ?),"
                       " (SELECT X_ID FROM XFMaster WHERE BNo = ?)"),
        {t.R_ID, main, main});
    if (!seen)
        return fail();
    // The count includes the main bill's own seating and becomes the offset from 'A'. At table T5
    // with no seatings, c goes from 0 to 1 and the new bill gets "T5-B", next to "T5-A" for the
    // main bill. The next shared bill counts 2 and gets "T5-C".
    int c = seen->value(0).toInt();
    const bool first = c == 0;
    if (first)
        c = 1;
    result.seatLabel = t.R_ID + QLatin1Char('-') + QChar(char16_t(u'A' + c));
    const QString card = m_req.cardNo.isEmpty() ? result.billNo : m_req.cardNo;
    QVariantList values;
    // The first shared bill at a table also makes the main bill's seating "-A".
    if (first)
        values << t.R_ID << t.R_ID + QStringLiteral("-A") << main << main << seen->value(1).toString() << t.state;
    values << t.R_ID << result.seatLabel << result.billNo << main << card << int(core::TableOpened);
    // The second group of placeholders is added under the same condition as the extra values, so
    // there are 12 of each for the first shared bill and 6 of each afterwards.
    if (!m_db.exec(QStringLiteral("INSERT INTO XFDTRoom (R_ID, NR_ID, BNo, MBNo, X_ID, iType) VALUES (?, ?, ?, ?, ?, ?)")
                       + (first ? QStringLiteral(", (?, ?, ?, ?, ?, ?)") : QString()),
                   values))
        return fail();
    return true;
}

bool Opening::copyDishes(const OpenTableInfo &t, const OpenTableReservation &res)
{
    // This one list serves as both the target columns and the selected columns, so a name added
    // here must exist in XFDetail and in C_OrderMenu.
    static const QString kCopied = QStringLiteral(
        "B_ChuPinAut_ID, No, B_CRoomAut_ID, R_ID, C_ID, C_Name, Unit, SPrice, disFA, disCount, disMemo, JGWay, "
        "JPrice, AddPrice, Amount, TuiAmount, SongAmount, FeiAmount, ChuPinAmount, NoCPAmount, YTotal, Total, "
        "TypeName, Operator, tcEAut_ID, TCEName, Remark, Remark1, UnitRate");
    int copied = 0;
    // YPrice starts out as the reserved SPrice, and XDate is the time of the copy, not of the
    // reservation. RETURNING yields one row for each inserted line, which is how the lines are
    // counted.
    if (!m_db.eachRow(QStringLiteral("INSERT INTO XFDetail (XFMasterAut_ID, XDate, YPrice, %1) SELECT ?, ?, SPrice, %1 "
                                     "FROM C_OrderMenu WHERE C_OrderAut_ID = ? ORDER BY Aut_ID RETURNING Aut_ID")
                          .arg(kCopied),
                      {result.billId, dates::toDb(m_clock.now()), res.autId},
                      [&copied](const QSqlQuery &) { ++copied; }))
        return fail();
    result.linesCopied = copied;
    // A reservation without dishes ends here, which leaves the table opened instead of ordered.
    if (result.linesCopied <= 0)
        return true;

    // Each line of a limited dish counts against its limited sale (for any other
    // dish the count reads no row); a refusal does not stop the copy.
    QList<QPair<QString, Money>> counted;
    // The lines are gathered first and counted afterwards, so CheckLimitedSale() runs its own
    // statements once this read has ended. A dish on two lines is counted twice, each time with
    // that line's amount.
    if (!m_db.eachRow(QStringLiteral("SELECT O.C_ID, O.Amount FROM C_OrderMenu O WHERE O.C_OrderAut_ID = ? AND EXISTS"
                                     " (SELECT 1 FROM B_ChuPin B WHERE B.isXL = 1 AND B.C_ID = O.C_ID) ORDER BY O.Aut_ID"),
                      {res.autId},
                      [&counted](const QSqlQuery &q) {
                          counted.append({q.value(0).toString(), Money::fromDb(q.value(1))});
                      }))
        return fail();
    for (const auto &[dish, amount] : counted) {
        const auto r = core::LimitedSale::CheckLimitedSale(m_db, dish, amount);
        if (r.outcome == core::LimitedSaleResult::Outcome::Failed)
            return fail(r.error);
    }
    // setStates() has already moved the table to opened in this transaction, so this is a second
    // step to ordered. Here a database error stops the run, but an unchanged state does not.
    const auto s = TableStates::SetTableState(m_db, m_clock, t.R_ID, core::OpSetState, core::TableOrdered,
                                              result.billNo);
    if (!s.ok())
        return fail(s.error);
    return true;
}

// The lock comes first so that the state checked here still holds when it is changed. All checks
// come before the first write, and each write relies on the results of the one before.
bool Opening::openNew()
{
    OpenTableInfo t;
    if (!lockTable(t))
        return false;
    const bool free = t.state == core::TableIdle || t.state == core::TableReserved;
    // The caller may pass the state it last saw. If it saw idle and the table is now reserved, the
    // opening is refused although both count as free, because the caller decided on outdated
    // facts.
    if (m_req.seenState && *m_req.seenState != t.state)
        return refuse(Outcome::TableTaken);
    // The two kinds of opening need opposite states: a shared bill needs an occupied table and a
    // main bill to join, an ordinary one needs an idle or reserved table.
    if (m_req.shared ? (free || m_req.mainBillNo.isEmpty()) : !free)
        return refuse(Outcome::TableTaken);
    if (!cardFree(QString()))
        return false;
    std::optional<OpenTableReservation> res;
    // The order matters: the reservation supplies values for the bill, and the rooms need the
    // bill's id and number.
    if (!takeReservation(res) || !insertBill(t, res) || !insertRooms())
        return false;
    // A shared bill adds a seating and leaves the table's own state alone, since the table is
    // already occupied.
    if (m_req.shared) {
        if (!addSeating(t))
            return false;
    } else if (!setStates(t)) {
        return false;
    }
    // This must follow setStates(), which would otherwise put the table back from ordered to
    // opened.
    if (res && !copyDishes(t, *res))
        return false;
    result.outcome = Outcome::Opened;
    return true;
}

bool Opening::updateExisting()
{
    // Locks the bill and accepts it only while unfinished, so it cannot be settled between this
    // check and the update. An empty optional means a database error, a null value means no such
    // open bill.
    const auto id = m_db.scalar(QStringLiteral("SELECT Aut_ID FROM XFMaster WHERE BNo = ? AND isFinish = 0")
                                    + m_db.dialect().forUpdate(),
                                {m_req.billNo});
    if (!id)
        return fail();
    if (id->isNull())
        return refuse(Outcome::BillNotFound);
    result.billId = id->toLongLong();
    result.billNo = m_req.billNo;
    // The bill's own card number is not a clash.
    if (!cardFree(m_req.billNo))
        return false;
    const int plan = m_req.discountPlanId > 0 ? m_req.discountPlanId : m_options.disFAAut_ID;
    // The opening time, table, consumption mode and payment are left as they are. A cleared card
    // number falls back to the bill number, as with a new bill.
    if (!m_db.exec(QStringLiteral("UPDATE XFMaster SET X_ID = ?, C_Name = ?, CAut_ID = ?, tcB_EmployeeAut_ID = ?,"
                                  " V_ID = ?, MNum = ?, Remark = ?, disFAAut_ID = ? WHERE Aut_ID = ?"),
                   {m_req.cardNo.isEmpty() ? result.billNo : m_req.cardNo, m_req.guestName,
                    m_req.clientId > 0 ? m_req.clientId : 0, idOrNull(m_req.commissionEmployeeId),
                    m_req.memberCardNo, m_req.guests, m_req.remark, idOrNull(plan), result.billId}))
        return fail();
    if (!insertRooms())
        return false;
    // Table states are touched only when the list has rooms that are not yet stored; a change of
    // guest or remark leaves them alone.
    bool added = false;
    for (const OpenTableRoom &r : m_req.rooms)
        added = added || r.autId == 0;
    if (added) {
        // Tables added to the banquet join it; those it already holds are not free and stay.
        QString main;
        QList<core::BanquetTable> tables;
        // The whole list is handed over, stored rooms included. The room marked as master names
        // the main table; if none is marked, the request's table code is used.
        for (const OpenTableRoom &r : m_req.rooms) {
            tables.append({r.R_ID, r.isMaster});
            if (r.isMaster)
                main = r.R_ID;
        }
        const auto b = TableStates::OpenBanquetTables(m_db, result.billNo,
                                                      main.isEmpty() ? m_req.tableCode : main, tables);
        if (!b.ok)
            return fail(b.error);
        result.banquetTaken = b.taken;
        result.banquetSkipped = b.skipped;
    }
    result.outcome = Outcome::Updated;
    return true;
}

} // namespace

OpenTableResult OpenTable::openTable(Db &db, const Clock &clock, const core::Options &options,
                                     const OpenTableOperator &op, const OpenTableRequest &request)
{
    // Declared outside the block below, because its result is still needed after the transaction
    // has ended.
    Opening run(db, clock, options, op, request);
    {
        Transaction tx(db);
        if (!tx.isActive()) {
            run.fail();
            return run.result;
        }
        // A shared request makes a new bill even if it carries a bill number; otherwise the
        // presence of a number is what selects the update.
        const bool done = request.billNo.isEmpty() || request.shared ? run.openNew() : run.updateExisting();
        if (!done) {
            // Nothing of a refused or failed opening stays.
            tx.rollback();
            // The steps may already have set an id and a number for rows that are now rolled back.
            // They are cleared so the caller cannot use them, while the outcome and error stay.
            run.result.billId = 0;
            run.result.billNo.clear();
            return run.result;
        }
        // A failed commit also means no bill, so the success already recorded by the run is turned
        // into Failed.
        if (!tx.commit()) {
            run.fail();
            run.result.billNo.clear();
            run.result.billId = 0;
            return run.result;
        }
    }
    // The reservation's dishes and deposit are priced once the bill stands.
    if (run.result.outcome == Outcome::Opened && request.tableState == core::TableReserved && !request.shared) {
        core::BillRecalc recalc(db, clock, options, op.name);
        const auto r = recalc.RecalcBill(run.result.billNo);
        if (!r.ok)
            run.result.recalcError = r.error;
    }
    return run.result;
}

// An empty result covers an unknown code, a duplicated code and a database error. *matches tells
// the first two apart, with 0 or a number above 1; *error is set for the last. The row is not
// locked, so the state may have changed by the time of the opening.
std::optional<OpenTableInfo> OpenTable::findTable(Db &db, const QString &code, int *matches, QString *error)
{
    OpenTableInfo t;
    QVariant typeName;
    int n = 0;
    if (!db.eachRow(QStringLiteral("SELECT R.Aut_ID, R.R_ID, R.TZContent, R.iType, R.BNo, R.fAut_ID, T.TName "
                                   "FROM B_CRoom R LEFT JOIN B_CRoomType T ON T.Aut_ID = R.TAut_ID "
                                   "WHERE lower(R.R_ID) = lower(?)"),
                    {code}, tableReader(t, &typeName, &n))) {
        if (error)
            *error = db.lastError();
        if (matches)
            *matches = 0;
        return std::nullopt;
    }
    t.typeName = typeName.toString();
    if (matches)
        *matches = n;
    if (n != 1)
        return std::nullopt;
    return t;
}

namespace {

// reservationFrom() reads these columns by position, so the order here and the indexes there must
// change together.
const char *const kReservationColumns = "Aut_ID, CNo, CName, Tel, E_Name, Remark, DDate, ODate, MNum, CAut_ID,"
                                        " B_EmployeeAut_ID, DPay, isPayGath";

OpenTableReservation reservationFrom(const QSqlQuery &q)
{
    OpenTableReservation r;
    r.autId = q.value(0).toLongLong();
    r.CNo = q.value(1).toString();
    r.CName = q.value(2).toString();
    r.Tel = q.value(3).toString();
    r.E_Name = q.value(4).toString();
    r.Remark = q.value(5).toString();
    r.DDate = dates::fromDb(q.value(6));
    r.ODate = dates::fromDb(q.value(7));
    r.MNum = q.value(8).toInt();
    r.clientId = q.value(9).toInt();
    r.employeeId = q.value(10).toInt();
    r.DPay = Money::fromDb(q.value(11));
    r.isPayGath = q.value(12).toInt() != 0;
    return r;
}

} // namespace

// An empty result with *error untouched means there is no such reservation. takeReservation()
// relies on that difference, so it starts with an empty error text.
std::optional<OpenTableReservation> OpenTable::findReservation(Db &db, qint64 autId, QString *error)
{
    std::optional<OpenTableReservation> found;
    // IOType <> -1 alone would drop rows where IOType is NULL, since that comparison is not true
    // in SQL; hence the separate NULL test.
    if (!db.eachRow(QStringLiteral("SELECT %1 FROM C_Order WHERE Aut_ID = ? AND (IOType IS NULL OR IOType <> -1)")
                        .arg(QLatin1String(kReservationColumns)),
                    {autId}, [&found](const QSqlQuery &q) {
                        if (!found)
                            found = reservationFrom(q);
                    })) {
        if (error)
            *error = db.lastError();
        return std::nullopt;
    }
    return found;
}

QList<OpenTableReservation> OpenTable::billReservations(Db &db, const QString &billNo)
{
    // Refund rows of the bill are not reservations.
    return db.rows(QStringLiteral("SELECT %1 FROM C_Order WHERE BNo = ? AND (IOType IS NULL OR IOType <> -1)"
                                  " ORDER BY Aut_ID")
                       .arg(QLatin1String(kReservationColumns)),
                   {billNo}, reservationFrom);
}

// Finished bills are found as well, unlike in updateExisting(), which demands isFinish = 0.
std::optional<OpenTableBill> OpenTable::findBill(Db &db, const QString &billNo, QString *error)
{
    return readFirst<OpenTableBill>(
        db,
        QStringLiteral("SELECT X_Date, X_ID, C_Name, CAut_ID, tcB_EmployeeAut_ID, V_ID, MNum, Remark, disFAAut_ID"
                       " FROM XFMaster WHERE BNo = ?"),
        {billNo}, error, [](const QSqlQuery &q) {
            OpenTableBill b;
            b.X_Date = dates::fromDb(q.value(0));
            b.X_ID = q.value(1).toString();
            b.C_Name = q.value(2).toString();
            b.CAut_ID = q.value(3).toInt();
            b.tcB_EmployeeAut_ID = q.value(4).toInt();
            b.V_ID = q.value(5).toString();
            b.MNum = q.value(6).toInt();
            b.Remark = q.value(7).toString();
            b.disFAAut_ID = q.value(8).toInt();
            return b;
        });
}

std::optional<QString> OpenTable::billCardNo(Db &db, const QString &billNo)
{
    const auto v = db.scalar(QStringLiteral("SELECT X_ID FROM XFMaster WHERE BNo = ?"), {billNo});
    // An empty optional stands for a database error; a bill that does not exist gives an empty
    // text.
    if (!v)
        return std::nullopt;
    return v->toString();
}

std::optional<OpenTableClient> OpenTable::findClient(Db &db, int clientId, QString *error)
{
    return readFirst<OpenTableClient>(
        db, QStringLiteral("SELECT C_ID, C_Name, B_EmployeeAut_ID, disFAAut_ID FROM B_Client WHERE Aut_ID = ?"),
        {clientId}, error, [](const QSqlQuery &q) {
            return OpenTableClient{q.value(0).toString(), q.value(1).toString(), q.value(2).toInt(),
                                   q.value(3).toInt()};
        });
}

QList<OpenTableRoom> OpenTable::reservationRooms(Db &db, qint64 reservationId, const OpenTableInfo &table,
                                                 QString *error)
{
    // The opening table is left out here whatever its letter case, because it is put in front
    // below with the name and type from its own record. The left joins keep reserved tables whose
    // record or type is gone.
    QList<OpenTableRoom> others = db.rows(
        QStringLiteral("SELECT O.R_ID, O.R_Name, T.TName FROM C_OrderRoom O "
                       "LEFT JOIN B_CRoom R ON lower(R.R_ID) = lower(O.R_ID) "
                       "LEFT JOIN B_CRoomType T ON T.Aut_ID = R.TAut_ID "
                       "WHERE O.C_OrderAut_ID = ? AND lower(O.R_ID) <> lower(?) ORDER BY O.Aut_ID"),
        {reservationId, table.R_ID},
        [](const QSqlQuery &q) {
            OpenTableRoom r;
            r.R_ID = q.value(0).toString();
            r.R_Name = q.value(1).toString();
            r.TName = q.value(2).toString();
            return r;
        },
        error);
    // With no other tables this is not a banquet, so no list is made, not even for the opening
    // table. A failed read also ends here, so callers need *error to tell the two apart.
    if (others.isEmpty())
        return {};
    OpenTableRoom master;
    master.R_ID = table.R_ID;
    master.TName = table.typeName;
    master.R_Name = table.name;
    master.isMaster = true;
    // Opening at A2 for a reservation of A1, A2 and A3 gives A2 as master, then A1 and A3 in their
    // stored order.
    others.prepend(master);
    return others;
}

QList<OpenTableRoom> OpenTable::seatingRooms(const QString &tableCode, int count)
{
    QList<OpenTableRoom> rows;
    // One seating is just the table itself and needs no list; zero and negative counts end here
    // too.
    if (count < 2)
        return rows;
    OpenTableRoom first;
    first.R_ID = first.TName = first.R_Name = tableCode;
    first.isMaster = true;
    rows.append(first);
    // Numbering starts at 2 because the plain code stands for the first seating: T5 with a count
    // of 3 gives T5 as master, then T5-2 and T5-3.
    for (int k = 2; k <= count; ++k) {
        OpenTableRoom r;
        r.R_ID = tableCode + QLatin1Char('-') + QString::number(k);
        r.TName = QStringLiteral("多席");
        r.R_Name = QStringLiteral("一台多席");
        rows.append(r);
    }
    return rows;
}

QList<OpenTableRoom> OpenTable::billRooms(Db &db, const QString &billNo, QString *error)
{
    if (billNo.isEmpty())
        return {};
    return db.rows(
        QStringLiteral("SELECT Aut_ID, R_ID, TName, R_Name, isMaster FROM XFRoom WHERE BNo = ? ORDER BY Aut_ID"),
        {billNo},
        [](const QSqlQuery &q) {
            OpenTableRoom r;
            // The stored id marks the room as already saved, so insertRooms() passes it over when
            // the list comes back with an update.
            r.autId = q.value(0).toLongLong();
            r.R_ID = q.value(1).toString();
            r.TName = q.value(2).toString();
            r.R_Name = q.value(3).toString();
            r.isMaster = q.value(4).toInt() != 0;
            return r;
        },
        error);
}

} // namespace zq::dinein
