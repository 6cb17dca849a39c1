/*
 * Keeps meal deliveries from the phone call to the settled bill. A saved order becomes an unpaid
 * XFMaster bill with its lines and one XFSongCan row that points back to it through
 * XFMasterAut_ID. The desk then lists those rows, marks them as dispatched to an employee, and at
 * settlement closes the bill, writes its payment rows and sets isGath. In XFSongCan isFinish means
 * dispatched, while in XFMaster it means paid and closed. Saving, dispatching and settling each
 * write in one transaction, so a failure part way must not leave some of the rows changed.
 */
#include "DeliveryOrders.h"

#include "CallerId.h"
#include "Clock.h"
#include "Dates.h"
#include "Db.h"
#include "ErrorBill.h"
#include "ErrorLog.h"
#include "Gbk.h"
#include "LimitedSale.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <algorithm>
#include <optional>

namespace zq::pos {

namespace {

// rowOf reads these columns by position, so a column added, removed or moved here needs the same
// change there. Callers append their own WHERE and ORDER BY.
const QString kSelectRow = QStringLiteral(
    "SELECT Aut_ID, XFMasterAut_ID, BNo, CName, Tel, Address, SName, isFinish, isGath FROM XFSongCan");

DeliveryRow rowOf(const QSqlQuery &q)
{
    DeliveryRow r;
    r.Aut_ID = q.value(0).toLongLong();
    r.XFMasterAut_ID = q.value(1).toLongLong();
    r.BNo = q.value(2).toString();
    r.CName = q.value(3).toString();
    r.Tel = q.value(4).toString();
    r.Address = q.value(5).toString();
    r.SName = q.value(6).toString();
    r.isFinish = q.value(7).toInt() != 0;
    r.isGath = q.value(8).toInt() != 0;
    return r;
}

// An id of 0 means none and is bound as a typed null QVariant, which reaches the database as NULL
// instead of a reference to a row 0.
QVariant idOrNull(qint64 id)
{
    return id != 0 ? QVariant(id) : QVariant(QMetaType(QMetaType::LongLong));
}

} // namespace

// ------------------------------------------------------------------ orders

QString DeliveryOrders::defaultPlate()
{
    return QStringLiteral("送餐");
}

QString DeliveryOrders::remark()
{
    return ErrorBill::deliveryRemark();
}

// The highest Aut_ID counts as the newest. An empty phone returns nothing without a query. No
// match and a failed query both return nullopt, so a caller that must tell them apart has to pass
// error, which is written only on failure.
std::optional<DeliveryRow> DeliveryOrders::newestForPhone(Db &db, const QString &phone, QString *error)
{
    if (phone.isEmpty())
        return std::nullopt;
    QString err;
    const QList<DeliveryRow> rows =
        db.rows(kSelectRow + QStringLiteral(" WHERE Tel = ? ORDER BY Aut_ID DESC LIMIT 1"), {phone}, rowOf, &err);
    if (!err.isEmpty() && error)
        *error = err;
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first();
}

// A failed lookup looks the same as an unknown number here: the error is dropped and the name
// stays empty.
QString DeliveryOrders::callerName(Db &db, const QString &phone)
{
    const auto row = newestForPhone(db, phone);
    return row ? row->CName : QString();
}

// An earlier delivery wins over the phone book, even when its name or address is empty, and the
// search stops there. The phone book supplies an address only, so name stays empty in that case.
// With neither flag set the number is unknown or a query failed.
DeliveryCustomer DeliveryOrders::customerForPhone(Db &db, const QString &phone)
{
    DeliveryCustomer c;
    if (phone.isEmpty())
        return c;
    if (const auto row = newestForPhone(db, phone)) {
        c.fromDelivery = true;
        c.name = row->CName;
        c.address = row->Address;
        return c;
    }
    const auto address = db.scalar(
        QStringLiteral("SELECT CAddress FROM B_AddressTel WHERE CTel = ? ORDER BY Aut_ID DESC LIMIT 1"), {phone});
    if (address && !address->isNull()) {
        c.fromPhoneBook = true;
        c.address = address->toString();
    }
    return c;
}

// Runs in a fixed order: head, lines, limited-sale counts, delivery row, commit, and only then the
// ids into bill and the error files moved. Ways out before the commit leave the ids in bill
// untouched, so the same bill can be passed in again. A technical failure is logged and the bill
// written to error files; a number already stored or a limited dish sold out is an answer for the
// cashier and does neither.
SaleSaveResult DeliveryOrders::SaveDeliveryOrder(Db &db, const Clock &clock, PosBill &bill,
                                                 const DeliveryContext &context, const QString &name,
                                                 const QString &address, const QString &phone)
{
    using Status = SaleSaveResult::Status;
    SaleSaveResult r;
    r.billNo = bill.head.BNo;
    if (!bill.hasHead || bill.lines.isEmpty()) {
        r.status = Status::Empty;
        return r;
    }
    const PosBillHead &h = bill.head;
    r.receivable = h.Total;
    const QDateTime now = clock.now();
    const QString plate = context.plate;
    // X_ID gets the default text when no plate was given, while MRemark and the error files' plate
    // argument keep the plate as entered, empty included.
    const QString xId = plate.isEmpty() ? defaultPlate() : plate;
    const QString folder = ErrorBill::folder(context.appPath);

    // Declared before the lambda and filled later, so that failed can roll back whatever has been
    // started by the time it is called.
    std::optional<Transaction> tx;
    auto failed = [&](const QString &what) -> SaleSaveResult & {
        r.status = Status::Failed;
        r.message = SaleSave::failedText();
        // An error set by the caller is kept; otherwise the database's last error is used. It is
        // read before the rollback below, which could replace it.
        if (r.error.isEmpty())
            r.error = what + QStringLiteral(": ") + db.lastError();
        if (tx)
            tx->rollback();
        ErrorLog::append(SaleSave::logSection(), QStringLiteral("%1 %2").arg(h.BNo, r.error), now);
        // A bill without a number gets the log line only. The files are written after the
        // rollback, and a failure to write them is logged without changing the result.
        if (!h.BNo.isEmpty()) {
            QString fileError;
            if (!ErrorBill::writeWithoutPayments(folder, bill, xId, plate, &r.errorFiles, &fileError))
                ErrorLog::append(SaleSave::logSection(), QStringLiteral("%1 %2").arg(h.BNo, fileError), now);
        }
        return r;
    };

    // From here to the commit, each early return has to go through failed or roll back itself.
    tx.emplace(db);
    if (!tx->isActive())
        return failed(QStringLiteral("begin"));

    // The head: open, unpaid, its total the lines' as recalculated; none when
    // its number is stored already, also by a station that saved it meanwhile.
    const auto headId = db.scalar(
        QStringLiteral("INSERT INTO XFMaster (BNo, X_Date, R_ID, R_Name, B_XFAut_ID, disFAAut_ID, TCWay, X_ID,"
                       " C_Name, CAut_ID, tcB_EmployeeAut_ID, V_ID, MNum, Remark, MRemark, isFinish, YTotal, Total,"
                       " XFTotal, disCount, disMemo, GathTotal, GathRate, NoGath, Return, GathUID, GathName,"
                       " GathRemark, ClassID, OpenUser)"
                       " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, 0, ?, ?, ?, ?, ?, 0, 0, 0, 0, '', '',"
                       " ?, ?, ?)") + SaleSave::headNumberTaken(),
        {h.BNo, dates::toDb(h.X_Date.isValid() ? h.X_Date : now), h.R_ID, h.R_Name, h.B_XFAut_ID, h.disFAAut_ID,
         h.TCWay, xId, h.C_Name, h.CAut_ID, idOrNull(h.tcB_EmployeeAut_ID), h.V_ID, remark(), plate,
         h.YTotal.toDb(), h.Total.toDb(), h.Total.toDb(), h.disCount.toDb(), h.disMemo, h.GathRemark,
         context.shiftId, context.operatorName});
    // Three answers are told apart: no value is a failed statement, a null value means the number
    // is already taken, and anything else is the new head's Aut_ID.
    if (!headId)
        return failed(QStringLiteral("XFMaster"));
    if (headId->isNull()) {
        tx->rollback();
        r.status = Status::AlreadyStored;
        r.messageId = QStringLiteral("1721");
        return r;
    }
    const qint64 billId = headId->toLongLong();

    QList<qint64> lineIds;
    if (!SaleSave::insertLines(db, billId, bill, now, lineIds))
        return failed(QStringLiteral("XFDetail"));
    // Counted as at a sale: a short remainder refuses the order.
    for (const PosBillLine &l : bill.lines) {
        // Header lines are stored by insertLines like the others but carry no sale to count.
        if (l.isHead())
            continue;
        const auto counted = core::LimitedSale::CountSale(db, l.C_ID, l.Amount);
        if (counted.outcome == core::LimitedSaleResult::Outcome::Failed) {
            // Set before failed is called, so that the counter's own error is reported and not the
            // connection's last one.
            r.error = QStringLiteral("B_ChuPin: ") + counted.error;
            return failed(QStringLiteral("B_ChuPin"));
        }
        if (counted.outcome == core::LimitedSaleResult::Outcome::Refused) {
            // Takes back the head, the lines and the counts already made for earlier dishes, so a
            // refused order uses up nothing. A negative remainder is shown as zero: -2 becomes 0
            // in the text.
            tx->rollback();
            r.status = Status::LimitedSale;
            r.message = SaleSave::limitedSaleText(l.C_Name, counted.quantity.sign() < 0 ? Money() : counted.quantity);
            return r;
        }
    }

    // SName, isFinish and isGath are left to the table's defaults. The desk's queries compare them
    // with a plain =, which a NULL never matches, so those defaults decide whether the order shows
    // up for dispatch.
    if (!db.exec(QStringLiteral("INSERT INTO XFSongCan (CName, Tel, Address, BNo, XFMasterAut_ID) VALUES (?, ?, ?, ?, ?)"),
                 {name, phone, address, h.BNo, billId}))
        return failed(QStringLiteral("XFSongCan"));

    if (!tx->commit())
        return failed(QStringLiteral("commit"));
    tx.reset();

    // Ids are handed to the bill only once the commit has made them real. lineIds is read by the
    // same index as bill.lines, so insertLines must give one id per line, header lines included,
    // in the same order.
    bill.head.Aut_ID = billId;
    for (int i = 0; i < bill.lines.size(); ++i)
        bill.lines[i].Aut_ID = lineIds.at(i);
    r.status = Status::Stored;
    r.billAutId = billId;
    r.savedAt = now;
    // Files from an earlier failed attempt at this number are put away now that the bill is
    // stored. A failure here is only logged, since the order itself is already committed.
    if (!h.BNo.isEmpty()) {
        QString error;
        if (!ErrorBill::moveToSaved(folder, h.BNo, &error))
            ErrorLog::append(SaleSave::logSection(), QStringLiteral("%1 %2").arg(h.BNo, error), now);
    }
    return r;
}

QStringList DeliveryOrders::commonAddresses(Db &db, QString *error)
{
    return db.rows(QStringLiteral("SELECT CAddress FROM B_Address ORDER BY Aut_ID"), {},
                   [](const QSqlQuery &q) { return q.value(0).toString(); }, error);
}

// p1 matters only for event 22, where it is the character code of the key: 53 gives the text
// followed by "5", while 65 gives the key error text. It is tested before the cast, so a large
// value cannot be cut down to a valid key.
QString DeliveryOrders::phoneEventText(int id, qint64 p1)
{
    switch (id) {
    case 1: return QStringLiteral("检测到设备插入");
    case 2: return QStringLiteral("检测到设备拔出");
    case 3: return QStringLiteral("报警");
    case 10: return QStringLiteral("复位");
    case 11: return QStringLiteral("振铃");
    case 12: return QStringLiteral("摘机");
    case 13: return QStringLiteral("检测到线路悬空");
    case 14: return QStringLiteral("需要吗");
    case 15: return QStringLiteral("振铃取消");
    case 16: return QStringLiteral("线路电压事件");
    case 20: return QStringLiteral("UBOX_EVENT_STREAM_VOICE");
    case 21: return QStringLiteral("得到号码");
    case 22:
        if (p1 == '#' || p1 == '*' || (p1 >= '0' && p1 <= '9'))
            return QStringLiteral("得到按键") + QChar(char16_t(p1));
        return QStringLiteral("得到按键错误");
    case 23: return QStringLiteral("电话键抬起");
    case 24: return QStringLiteral("设备错误");
    default: return QStringLiteral("未定义的事件码");
    }
}

// Chained arg calls fill the lowest remaining placeholder first, so the calls must stay in the
// order of %1 to %6.
QString DeliveryOrders::phoneDiagnostic(const CallerEvent &e)
{
    return QStringLiteral("UBOX_HANDLE->%1++eventID->%2+%3+%4+%5+%6")
        .arg(e.handle)
        .arg(e.id)
        .arg(e.p[0])
        .arg(e.p[1])
        .arg(e.p[2])
        .arg(e.p[3]);
}

// A bill without a delivery row also returns true, as deleting nothing is no error. No transaction
// is opened here; a caller that also changes the bill has to hold one around both.
bool DeliveryOrders::removeForBill(Db &db, qint64 billId, QString *error)
{
    if (db.exec(QStringLiteral("DELETE FROM XFSongCan WHERE XFMasterAut_ID = ?"), {billId}))
        return true;
    if (error)
        *error = QStringLiteral("XFSongCan: ") + db.lastError();
    return false;
}

// ------------------------------------------------------------------ desk

QString DeliveryDesk::saveErrorText()
{
    return QStringLiteral("保存送餐内容出错！");
}

QString DeliveryDesk::noEmployeeText()
{
    return QStringLiteral("请先选择送餐员工！");
}

QList<DeliveryRow> DeliveryDesk::dispatchList(Db &db, QString *error)
{
    return db.rows(kSelectRow + QStringLiteral(" WHERE isFinish = 0 AND isGath = 0 ORDER BY Aut_ID"), {}, rowOf,
                   error);
}

// Without an employee the list holds every unsettled delivery, including those not yet dispatched.
// With one, SName must match exactly.
QList<DeliveryRow> DeliveryDesk::settlementList(Db &db, const QString &employee, QString *error)
{
    if (employee.isEmpty())
        return db.rows(kSelectRow + QStringLiteral(" WHERE isGath = 0 ORDER BY Aut_ID"), {}, rowOf, error);
    return db.rows(kSelectRow + QStringLiteral(" WHERE isGath = 0 AND SName = ? ORDER BY Aut_ID"), {employee}, rowOf,
                   error);
}

// Changes the row in memory only; writeDispatch stores it. The employee must be chosen beforehand,
// as the name is taken as it is. Ticking a row also offers the start of its address as the filter
// for passesArea, so that deliveries nearby can be picked for the same trip; unticking clears name
// and filter.
void DeliveryDesk::toggleDispatch(DeliveryRow &row, const QString &employee, QString *areaFilter)
{
    row.isFinish = !row.isFinish;
    if (row.isFinish) {
        row.SName = employee;
        // The limit counts GBK bytes, where a Chinese character takes two, so 14 holds seven of
        // them.
        if (areaFilter)
            *areaFilter = gbk::headOfBytes(row.Address, 14);
    } else {
        row.SName.clear();
        if (areaFilter)
            areaFilter->clear();
    }
}

// Dispatched rows stay visible whatever the filter, so that a tick can still be seen and taken
// back. The filter may match anywhere in the address, not only at its start.
bool DeliveryDesk::passesArea(const DeliveryRow &row, const QString &filter)
{
    return filter.isEmpty() || row.isFinish || row.Address.contains(filter);
}

// read is the list as loaded and edited the same rows after toggleDispatch. Only isFinish and
// SName are compared and written; other edited fields are ignored. One row that fails stops the
// whole batch before the commit.
bool DeliveryDesk::writeDispatch(Db &db, const QList<DeliveryRow> &read, const QList<DeliveryRow> &edited,
                                 QString *error)
{
    auto fail = [&](const QString &e) {
        if (error)
            *error = e;
        return false;
    };
    Transaction tx(db);
    if (!tx.isActive())
        return fail(db.lastError());
    for (const DeliveryRow &e : edited) {
        const auto it = std::find_if(read.cbegin(), read.cend(), [&](const DeliveryRow &r) { return r.Aut_ID == e.Aut_ID; });
        if (it == read.cend())
            return fail(QStringLiteral("delivery row %1 was not read").arg(e.Aut_ID));
        if (it->isFinish == e.isFinish && it->SName == e.SName)
            continue;
        // Only while the row is as it was read: no delivery goes to two employees.
        QSqlQuery q = db.newQuery();
        if (!db.exec(QStringLiteral("UPDATE XFSongCan SET isFinish = ?, SName = ? WHERE Aut_ID = ? AND isFinish = ?"
                                    " AND isGath = ? AND SName = ?"),
                     {e.isFinish ? 1 : 0, e.SName, e.Aut_ID, it->isFinish ? 1 : 0, it->isGath ? 1 : 0, it->SName}, &q))
            return fail(db.lastError());
        // If a row was read as undispatched and another station has dispatched it since, the WHERE
        // clause finds nothing, 0 rows are affected and the batch fails. The caller has to read
        // the list again before retrying.
        if (q.numRowsAffected() != 1)
            return fail(QStringLiteral("delivery row %1 changed meanwhile").arg(e.Aut_ID));
    }
    if (!tx.commit())
        return fail(db.lastError());
    return true;
}

QStringList DeliveryDesk::employees(Db &db, QString *error)
{
    return db.rows(QStringLiteral("SELECT E_Name FROM B_Employee ORDER BY Aut_ID"), {},
                   [](const QSqlQuery &q) { return q.value(0).toString(); }, error);
}

QList<DeliveryDesk::PayWay> DeliveryDesk::payWays(Db &db, QString *error)
{
    return db.rows(QStringLiteral("SELECT Aut_ID, P_ID, PName, Rate FROM B_PayWay ORDER BY P_ID, Aut_ID"), {},
                   [](const QSqlQuery &q) {
                       PayWay w;
                       w.Aut_ID = q.value(0).toLongLong();
                       w.P_ID = q.value(1).toString();
                       w.PName = q.value(2).toString();
                       w.Rate = Money::fromDb(q.value(3));
                       return w;
                   },
                   error);
}

bool DeliveryDesk::isStoredValueWay(const PayWay &way)
{
    return way.PName == QStringLiteral("储值卡");
}

// Settles all rows with one payment way or none of them. It first reads and confirms each bill,
// then checks the way, then writes everything in one transaction. A stored-value way is refused at
// once because no card is read here. An empty list passes through and returns Settled with a count
// of 0.
DeliveryDesk::SettleResult DeliveryDesk::settle(Db &db, const Clock &clock, const QList<DeliveryRow> &rows,
                                                const PayWay &way, const Settler &settler,
                                                const std::function<bool(const BillToConfirm &)> &confirm)
{
    SettleResult r;
    auto failed = [&](const QString &e) -> SettleResult & {
        r.outcome = SettleOutcome::Failed;
        r.settled = 0;
        r.message = saveErrorText();
        r.error = e;
        return r;
    };
    if (isStoredValueWay(way))
        return failed(QStringLiteral("the stored-value way needs a card"));

    // Every confirmation first: no write transaction waits on a dialog.
    for (const DeliveryRow &row : rows) {
        const auto bill = db.firstRow(QStringLiteral("SELECT BNo, X_Date, Total FROM XFMaster WHERE Aut_ID = ?"),
                                      {row.XFMasterAut_ID});
        // No record means the query failed; an empty record means the query ran but the bill does
        // not exist.
        if (!bill)
            return failed(db.lastError());
        if (bill->isEmpty())
            return failed(QStringLiteral("bill %1 of delivery %2 is missing").arg(row.XFMasterAut_ID).arg(row.Aut_ID));
        BillToConfirm c;
        c.billId = row.XFMasterAut_ID;
        c.BNo = bill->value(0).toString();
        c.X_Date = dates::fromDb(bill->value(1));
        c.Total = Money::fromDb(bill->value(2));
        // Declining one bill cancels them all, and nothing has been written at this point. Without
        // a confirm function the bills are settled unasked.
        if (confirm && !confirm(c)) {
            r.outcome = SettleOutcome::Cancelled;
            return r;
        }
    }

    QString ways;
    const QList<PayWay> all = payWays(db, &ways);
    if (!ways.isEmpty())
        return failed(ways);
    // The way is looked up again by Aut_ID in the list just read. The payment rows below take name
    // and rate from that list, so a rate changed since the caller loaded its copy applies with its
    // new value.
    if (std::none_of(all.cbegin(), all.cend(), [&](const PayWay &w) { return w.Aut_ID == way.Aut_ID; }))
        return failed(QStringLiteral("payment way %1 is unknown").arg(way.Aut_ID));
    // Taken after the confirmations and once for the batch, so the bills all carry the same
    // payment time.
    const QVariant now = dates::toDb(clock.now());
    const QVariant noAmount(QMetaType(QMetaType::QString));

    Transaction tx(db);
    if (!tx.isActive())
        return failed(db.lastError());
    for (const DeliveryRow &row : rows) {
        // Only a bill still open: one voided or settled meanwhile stops them all.
        QSqlQuery q = db.newQuery();
        // GathTotal is copied from Total inside the database, so the amount is the one stored now,
        // even if it changed after the confirmation. The isFinish = 0 test also stops a bill
        // listed twice: its second UPDATE affects no row and the batch fails.
        if (!db.exec(QStringLiteral("UPDATE XFMaster SET GathTotal = Total, isFinish = 1, GathRate = 100, GathDate = ?,"
                                    " GathUID = ?, GathName = ?, ClassID = ? WHERE Aut_ID = ? AND isFinish = 0"
                                    " AND KType = 0"),
                     {now, settler.operatorId, settler.operatorName, settler.shiftId, row.XFMasterAut_ID}, &q))
            return failed(db.lastError());
        if (q.numRowsAffected() != 1)
            return failed(QStringLiteral("bill %1 is not open").arg(row.XFMasterAut_ID));
        // Read back within the transaction, so that the payment rows agree with the GathTotal just
        // written and not with the total shown at the confirmation.
        const auto total = db.scalar(QStringLiteral("SELECT Total FROM XFMaster WHERE Aut_ID = ?"), {row.XFMasterAut_ID});
        if (!total)
            return failed(db.lastError());
        const Money billTotal = Money::fromDb(*total);
        // Each bill gets one row per payment way, and the ways not chosen carry NULL amounts. For
        // the chosen way YTotal is the bill's total and PTotal that total times the rate: 100 at a
        // rate of 0.9 gives 100 and 90.
        for (const PayWay &w : all) {
            const bool chosen = w.Aut_ID == way.Aut_ID;
            if (!db.exec(QStringLiteral("INSERT INTO XFPayList (XFMasterAut_ID, P_ID, PName, Rate, YTotal, PTotal)"
                                        " VALUES (?, ?, ?, ?, ?, ?)"),
                         {row.XFMasterAut_ID, w.P_ID, w.PName, w.Rate.toDb(), chosen ? billTotal.toDb() : noAmount,
                          chosen ? billTotal.mul(w.Rate).toDb() : noAmount}))
                return failed(db.lastError());
        }
        QSqlQuery g = db.newQuery();
        if (!db.exec(QStringLiteral("UPDATE XFSongCan SET isGath = 1 WHERE Aut_ID = ? AND isGath = 0"), {row.Aut_ID}, &g))
            return failed(db.lastError());
        // The delivery was marked as settled meanwhile, although its bill was still open. Failing
        // here leaves the bill's update and payment rows uncommitted.
        if (g.numRowsAffected() != 1)
            return failed(QStringLiteral("delivery %1 is settled already").arg(row.Aut_ID));
    }
    if (!tx.commit())
        return failed(db.lastError());
    r.outcome = SettleOutcome::Settled;
    r.settled = int(rows.size());
    return r;
}

} // namespace zq::pos
