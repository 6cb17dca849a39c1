/*
 * Loads a bill with its lines for display and applies one change at a time to the bill or to one
 * line. A change passes through fixed stages: the typed entry is checked without the database, a
 * transaction is opened, the rows are locked through BillGuard, the change is decided on the
 * values as locked, and then the log row and the update are written and committed together. Loaded
 * data is never used for that decision, since another station may have changed the bill in
 * between. Leaving before the commit, whether refused, unchanged or failed, rolls the transaction
 * back.
 */
#include "FollowBill.h"

#include "BillGuard.h"
#include "Clock.h"
#include "Dates.h"
#include "Db.h"
#include "EventLog.h"
#include "OrderEntry.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <limits>

namespace zq::dinein {

namespace {

constexpr int kCardNoLength = 30;   // XFMaster.X_ID

FollowResult refused(const QString &messageId)
{
    FollowResult r;
    r.status = FollowResult::Status::Refused;
    r.messageId = messageId;
    return r;
}

// Tells the caller that the stored value already equals the entry: neither a log row nor an update
// is written.
FollowResult unchanged()
{
    FollowResult r;
    r.status = FollowResult::Status::Unchanged;
    return r;
}

// Reads the connection's last error, so call it straight after the failing statement, before
// another one can replace the text. The what part names the table or step that failed.
FollowResult dbError(Db &db, const QString &what)
{
    FollowResult r;
    r.status = FollowResult::Status::DbError;
    r.messageId = QStringLiteral("1037");
    r.error = what + QStringLiteral(": ") + db.lastError();
    return r;
}

Money money(const QSqlRecord &rec, const char *column)
{
    return Money::fromDb(rec.value(QLatin1String(column)));
}

// What an entry amounts to once checked, before the transaction.
struct Entry {
    QString refusal;   // message id; empty when the entry is usable
    int count = 0;     // guests
    Money value;       // prices and quantities
    QString text;      // card number
};

// Fills only the field its operation uses: count for guests, text for the card number, value for
// prices and quantities. The others keep their defaults, so apply must read the matching one.
// Surrounding blanks are dropped first.
Entry checkEntry(FollowOp op, const QString &raw)
{
    Entry e;
    const QString text = raw.trimmed();
    switch (op) {
    case FollowOp::Guests: {
        bool ok = false;
        // Parsed wider than int so that a large number is seen and refused instead of being cut:
        // 3000000000 parses but is above the int maximum of 2147483647, giving "1445". So do
        // "12.5" and "-1"; 0 is allowed.
        const qlonglong n = text.toLongLong(&ok);
        if (!ok || n < 0 || n > std::numeric_limits<int>::max())
            e.refusal = QStringLiteral("1445");
        else
            e.count = int(n);
        break;
    }
    // The length is that of the trimmed text: 30 characters pass, 31 are refused. An empty entry
    // is refused too, so a card number can be replaced here but not cleared.
    case FollowOp::CardNo:
        if (text.isEmpty())
            e.refusal = QStringLiteral("1076");
        else if (text.size() > kCardNoLength)
            e.refusal = QStringLiteral("1446");
        e.text = text;
        break;
    // Zero is a valid price or surcharge. Text that does not parse gives "1441", a negative number
    // "1444".
    case FollowOp::UnitPrice:
    case FollowOp::Surcharge: {
        const std::optional<Money> v = Money::parse(text);
        if (!v)
            e.refusal = QStringLiteral("1441");
        else if (v->sign() < 0)
            e.refusal = QStringLiteral("1444");
        else
            e.value = *v;
        break;
    }
    // Uses the quantity check declared with order entry, which also writes the parsed number into
    // e.value.
    case FollowOp::Quantity:
        switch (parseQuantity(text, &e.value)) {
        case QuantityCheck::Ok: break;
        case QuantityCheck::NotANumber: e.refusal = QStringLiteral("1441"); break;
        case QuantityCheck::NotPositive: e.refusal = QStringLiteral("1442"); break;
        case QuantityCheck::TooLarge: e.refusal = QStringLiteral("1081"); break;
        }
        break;
    // Takes no typed entry, so whatever text comes with it is ignored.
    case FollowOp::Release:
        break;
    }
    return e;
}

// Decides in apply which lock is taken, whether a line is read and which table an error names. It
// lists the bill operations, so a new FollowOp counts as a line operation unless it is added here.
bool isLineOp(FollowOp op)
{
    return op != FollowOp::Guests && op != FollowOp::CardNo;
}

// Columns are read by name because the query is SELECT *, whose column order follows the table.
// NULL flags read as false.
FollowLine lineFrom(const QSqlQuery &q)
{
    FollowLine l;
    l.id = q.value("Aut_ID").toLongLong();
    l.No = q.value("No").toInt();
    l.C_ID = q.value("C_ID").toString();
    l.C_Name = q.value("C_Name").toString();
    l.Unit = q.value("Unit").toString();
    l.SPrice = Money::fromDb(q.value("SPrice"));
    l.YPrice = Money::fromDb(q.value("YPrice"));
    l.JPrice = Money::fromDb(q.value("JPrice"));
    l.AddPrice = Money::fromDb(q.value("AddPrice"));
    l.Amount = Money::fromDb(q.value("Amount"));
    l.SongAmount = Money::fromDb(q.value("SongAmount"));
    l.TuiAmount = Money::fromDb(q.value("TuiAmount"));
    l.FeiAmount = Money::fromDb(q.value("FeiAmount"));
    l.ChuPinAmount = Money::fromDb(q.value("ChuPinAmount"));
    l.NoCPAmount = Money::fromDb(q.value("NoCPAmount"));
    l.TypeName = q.value("TypeName").toString();
    l.XDate = dates::fromDb(q.value("XDate"));
    l.JGWay = q.value("JGWay").toString();
    l.Remark = q.value("Remark").toString();
    l.Operator = q.value("Operator").toString();
    l.Remark1 = q.value("Remark1").toString();
    l.isPrint = q.value("isPrint").toInt() != 0;
    l.isTaoCan = q.value("isTaoCan").toInt() != 0;
    l.isPrice = q.value("isPrice").toInt() != 0;
    l.B_TaoCanAut_ID = q.value("B_TaoCanAut_ID").toLongLong();
    l.B_ChuPinAut_ID = q.value("B_ChuPinAut_ID").toLongLong();
    return l;
}

} // namespace

// DbError leaves the switch and shares the final return, which also covers a status outside the
// enum.
QString FollowBillData::messageId() const
{
    switch (status) {
    case Status::Ok: return QString();
    case Status::NoBill: return QStringLiteral("1403");
    case Status::Closed: return QStringLiteral("1404");
    case Status::DbError: break;
    }
    return QStringLiteral("1037");
}

// Only a refusal can be a lost race. A database error may carry a message number from the guard as
// well, so the status is tested first.
bool FollowResult::lostRace() const
{
    return status == Status::Refused && GuardedBill::isLostRace(messageId);
}

FollowBill::FollowBill(Db &db, const Clock &clock, const QString &operatorName)
    : m_db(db), m_clock(clock), m_operator(operatorName)
{
}

// This text is stored as the kind of the S_Log row, so changing it makes new rows differ from
// those already logged.
QString FollowBill::kindText(FollowOp op)
{
    switch (op) {
    case FollowOp::Guests: return QStringLiteral("人数");
    case FollowOp::CardNo: return QStringLiteral("卡号");
    case FollowOp::UnitPrice: return QStringLiteral("改价");
    case FollowOp::Surcharge: return QStringLiteral("加价");
    case FollowOp::Quantity: return QStringLiteral("改数量");
    case FollowOp::Release: return QStringLiteral("厨打");
    }
    return QString();
}

// Takes no lock and opens no transaction: the result is a snapshot for display. On a database
// error only d.error is filled before returning and the status stays at its initial value; Ok or
// Closed is set at the very end, once all parts have been read.
FollowBillData FollowBill::load(Db &db, const QString &billNo, const QString &tableCode)
{
    FollowBillData d;
    if (billNo.isEmpty()) {
        d.status = FollowBillData::Status::NoBill;
        return d;
    }
    // Two failures are kept apart: no value at all means the query failed, an empty record means
    // that no bill has this number.
    const auto bill = db.firstRow(QStringLiteral("SELECT * FROM XFMaster WHERE BNo = ?"), {billNo});
    if (!bill) {
        d.error = QStringLiteral("XFMaster: ") + db.lastError();
        return d;
    }
    if (bill->isEmpty()) {
        d.status = FollowBillData::Status::NoBill;
        return d;
    }
    FollowHeader &h = d.bill;
    h.id = bill->value("Aut_ID").toLongLong();
    h.BNo = bill->value("BNo").toString();
    h.R_ID = bill->value("R_ID").toString();
    h.R_Name = bill->value("R_Name").toString();
    h.X_Date = dates::fromDb(bill->value("X_Date"));
    h.XFTotal = money(*bill, "XFTotal");
    h.ZDXFMoney = money(*bill, "ZDXFMoney");
    h.RoomTotal = money(*bill, "RoomTotal");
    h.Pay = money(*bill, "Pay");
    h.ServerMoney = money(*bill, "ServerMoney");
    h.TeaMoney = money(*bill, "TeaMoney");
    h.JGMoney = money(*bill, "JGMoney");
    h.Total = money(*bill, "Total");
    h.X_ID = bill->value("X_ID").toString();
    h.MNum = bill->value("MNum").toInt();
    h.isFinish = bill->value("isFinish").toInt() != 0;

    // The rows come back as a plain list, so an empty one could mean a bill without lines or a
    // failed query. The error text is what tells them apart.
    QString error;
    d.lines = db.rows(QStringLiteral("SELECT * FROM XFDetail WHERE XFMasterAut_ID = ? ORDER BY Aut_ID"), {h.id},
                      lineFrom, &error);
    if (!error.isEmpty()) {
        d.error = QStringLiteral("XFDetail: ") + error;
        return d;
    }
    // The table is looked up by the code passed in, not by the bill's own R_ID, and without regard
    // to case. The LEFT JOIN keeps a table whose type is missing; its type name is then empty. An
    // unknown table only leaves both names empty and does not fail the load.
    const auto table = db.firstRow(QStringLiteral("SELECT R.TZContent, T.TName FROM B_CRoom R"
                                                  " LEFT JOIN B_CRoomType T ON T.Aut_ID = R.TAut_ID"
                                                  " WHERE lower(R.R_ID) = lower(?)"),
                                   {tableCode});
    const auto mode = db.scalar(QStringLiteral("SELECT XType FROM B_XF WHERE Aut_ID = ?"), {bill->value("B_XFAut_ID")});
    if (!table || !mode) {
        d.error = db.lastError();
        return d;
    }
    d.tableName = table->value("TZContent").toString();
    d.tableType = table->value("TName").toString();
    d.modeName = mode->toString();
    // A closed bill is returned with all its data, so it can still be shown; the status alone
    // tells it from an open one.
    d.status = h.isFinish ? FollowBillData::Status::Closed : FollowBillData::Status::Ok;
    return d;
}

FollowResult FollowBill::apply(const FollowChange &change)
{
    // Done before the transaction, so a mistyped entry costs no lock and keeps no other station
    // waiting.
    const Entry entry = checkEntry(change.op, change.entry);
    if (!entry.refusal.isEmpty())
        return refused(entry.refusal);

    Transaction tx(m_db);
    if (!tx.isActive())
        return dbError(m_db, QStringLiteral("begin"));
    // A line operation names its line as well, so the guard returns that row together with the
    // bill. Everything below relies on these locked rows and not on what the window loaded
    // earlier.
    const GuardedBill g = isLineOp(change.op) ? BillGuard::lockLines(m_db, change.billId, {change.lineId})
                                              : BillGuard::lockBill(m_db, change.billId);
    if (!g.ok()) {
        // The guard brings its own message number and error text, so they are passed on here
        // instead of going through dbError. The result is built as a refusal and only its status
        // is then changed.
        if (g.outcome == GuardedBill::Outcome::DbError) {
            FollowResult r = refused(g.messageId());
            r.status = FollowResult::Status::DbError;
            r.error = g.error;
            return r;
        }
        return refused(g.messageId());
    }

    // Decide on the rows as locked.
    const QSqlRecord &bill = g.bill;
    // For the two bill operations this is an empty record and dish stays empty; their cases must
    // not use either.
    const QSqlRecord line = isLineOp(change.op) ? g.lines.value(0) : QSqlRecord();
    const QString dish = line.value("C_Name").toString();
    // Each case either returns or fills all three of log, sql and params, which the shared code
    // after the switch then runs. Nothing has been written yet at this point, so returning from a
    // case is free of side effects.
    QString log;
    QString sql;
    QVariantList params;
    switch (change.op) {
    case FollowOp::Guests: {
        const int old = bill.value("MNum").toInt();
        if (old == entry.count)
            return unchanged();
        log = QStringLiteral("原人数为 %1 修改人数为: %2 操作").arg(old).arg(entry.count);
        sql = QStringLiteral("UPDATE XFMaster SET MNum = ? WHERE Aut_ID = ?");
        params = {entry.count, g.id};
        break;
    }
    case FollowOp::CardNo: {
        const QString old = bill.value("X_ID").toString();
        if (old == entry.text)
            return unchanged();
        // Joined with + because the card numbers are free text: in chained arg() calls a "%2"
        // inside the first number would be taken for a placeholder. The dish names below are
        // joined the same way.
        log = QStringLiteral("原卡号为 ") + old + QStringLiteral(" 修改卡号为: ") + entry.text + QStringLiteral(" 操作");
        // The bill's own history keeps the replaced number (databases made
        // before the column existed simply lack it).
        if (bill.contains(QStringLiteral("Log"))) {
            // The COALESCE matters for a bill with no history yet: in SQL, NULL || text is NULL,
            // and the old number would be lost. Replacing A1 by B2 appends " 改卡号原号:A1" to Log.
            sql = QStringLiteral("UPDATE XFMaster SET X_ID = ?, Log = COALESCE(Log, '') || ? WHERE Aut_ID = ?");
            params = {entry.text, QStringLiteral(" 改卡号原号:") + old, g.id};
        } else {
            sql = QStringLiteral("UPDATE XFMaster SET X_ID = ? WHERE Aut_ID = ?");
            params = {entry.text, g.id};
        }
        break;
    }
    case FollowOp::UnitPrice: {
        // Only lines with isPrice set take a new price. This is tested before the comparison, so
        // other lines are refused even when the price typed is the one they have.
        if (line.value("isPrice").toInt() == 0)
            return refused(QStringLiteral("1440"));
        const Money old = money(line, "SPrice");
        // Both prices are written, so both must match to skip the write. With SPrice 20 and YPrice
        // 25, typing 20 still updates the line and brings YPrice to 20.
        if (old == entry.value && money(line, "YPrice") == entry.value)
            return unchanged();
        log = QStringLiteral("出品 ") + dish + QStringLiteral(" 原价格 ") + old.toPlainString()
            + QStringLiteral(" 修改价格为: ") + entry.value.toPlainString() + QStringLiteral(" 操作");
        sql = QStringLiteral("UPDATE XFDetail SET SPrice = ?, YPrice = ? WHERE Aut_ID = ?");
        params = {entry.value.toDb(), entry.value.toDb(), change.lineId};
        break;
    }
    case FollowOp::Surcharge:
        // The entry replaces the surcharge and is not added to it: 5 typed over 3 stores 5, and 0
        // removes it.
        if (money(line, "AddPrice") == entry.value)
            return unchanged();
        log = QStringLiteral("出品 ") + dish + QStringLiteral(" 原价格 ") + money(line, "SPrice").toPlainString()
            + QStringLiteral(" 另加价为: ") + entry.value.toPlainString() + QStringLiteral(" 操作");
        sql = QStringLiteral("UPDATE XFDetail SET AddPrice = ? WHERE Aut_ID = ?");
        params = {entry.value.toDb(), change.lineId};
        break;
    case FollowOp::Quantity: {
        const Money old = money(line, "Amount");
        if (old == entry.value)
            return unchanged();
        // The new quantity must cover what was already taken off the line. With SongAmount,
        // TuiAmount and FeiAmount at 1 each the sum is 3: a new quantity of 3 is accepted, 2 is
        // refused with "1443".
        const Money takenOff = money(line, "SongAmount") + money(line, "TuiAmount") + money(line, "FeiAmount");
        if (entry.value < takenOff)
            return refused(QStringLiteral("1443"));
        log = QStringLiteral("出品 ") + dish + QStringLiteral(" 原数量 ") + old.toPlainString()
            + QStringLiteral(" 改数量为: ") + entry.value.toPlainString() + QStringLiteral(" 操作");
        sql = QStringLiteral("UPDATE XFDetail SET Amount = ? WHERE Aut_ID = ?");
        params = {entry.value.toDb(), change.lineId};
        break;
    }
    case FollowOp::Release:
        // Works in one direction only: a line already released is left alone, so releasing twice
        // logs once.
        if (line.value("isPrint").toInt() != 0)
            return unchanged();
        log = QStringLiteral("出品 ") + dish + QStringLiteral(" 安排厨打 操作");
        sql = QStringLiteral("UPDATE XFDetail SET isPrint = 1 WHERE Aut_ID = ?");
        params = {change.lineId};
        break;
    }

    // The log row is written in the same transaction as the change, so neither can exist without
    // the other: if the update or the commit fails, the log row is rolled back too. Its old values
    // come from the locked rows and are therefore the ones really replaced.
    if (!core::EventLog::WriteLogRow(m_db, m_clock, m_operator, g.tableCode, g.billNo, kindText(change.op), log))
        return dbError(m_db, QStringLiteral("S_Log"));
    if (!m_db.exec(sql, params))
        return dbError(m_db, isLineOp(change.op) ? QStringLiteral("XFDetail") : QStringLiteral("XFMaster"));
    if (!tx.commit())
        return dbError(m_db, QStringLiteral("commit"));
    // Built only after the commit has succeeded, so Done means that the change is stored; logText
    // is the same text as in the log row.
    FollowResult r;
    r.status = FollowResult::Status::Done;
    r.logText = log;
    return r;
}

} // namespace zq::dinein
