/*
 * Lists the dine-in bills of a period and changes the state of a single bill without a payment.
 * Load turns XFMaster rows into AuditBill values; filtering, colours and the early refusals then
 * work on those values without the database. Apply is the one writer: it locks the bill, runs
 * Precheck again on the locked row, then branches into reopening or into closing as walk-out or
 * void. Bill, card ledger, points, coupons, tables and log row share one transaction, so the
 * commit at the end decides for them together.
 */
#include "BillAudit.h"

#include "BillGuard.h"
#include "CheckoutClose.h"
#include "Clock.h"
#include "Dates.h"
#include "Db.h"
#include "EventLog.h"
#include "StoredValue.h"
#include "TableStates.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace zq::dinein {

namespace {

// Stands in R_ID for a bill without a table; Apply must not look it up in B_CRoom.
const QString kNoTable = QStringLiteral("@-@");
const QString kMsgNotOpen = QStringLiteral("1420");
const QString kMsgNotClosed = QStringLiteral("1421");
const QString kMsgNoNoteClose = QStringLiteral("1110");
const QString kMsgNoNoteReopen = QStringLiteral("1117");
const QString kMsgDbError = QStringLiteral("1037");

// Charged and costed refusals carry their text in Result::message, while the state and note
// refusals set a numbered messageId. Walk-out and void share one wording.
QString chargedText(BillAudit::Action a)
{
    return a == BillAudit::Action::Reopen ? QStringLiteral("挂账单不可以补救！") : QStringLiteral("挂账单不可以特殊处理！");
}

QString costedText(BillAudit::Action a)
{
    return a == BillAudit::Action::Reopen ? QStringLiteral("账单已经很核算用料，不可以补救！")
                                          : QStringLiteral("账单已经很核算用料，不可以特殊处理！");
}

// Reads by position, so the indexes 0 to 18 must follow the column order of the SELECT in Load. A
// column inserted in the middle there shifts every value after it without any error.
AuditBill billFrom(const QSqlQuery &q)
{
    AuditBill b;
    b.id = q.value(0).toLongLong();
    b.billNo = q.value(1).toString();
    b.manualNo = q.value(2).toString();
    b.customer = q.value(3).toString();
    b.memberCode = q.value(4).toString();
    b.tableCode = q.value(5).toString();
    b.tableName = q.value(6).toString();
    b.opened = dates::fromDb(q.value(7));
    b.guests = q.value(8).toInt();
    b.total = Money::fromDb(q.value(9));
    b.paid = Money::fromDb(q.value(10));
    b.finished = q.value(11).toInt() != 0;
    b.charged = q.value(12).toInt() != 0;
    b.costed = q.value(13).toInt() != 0;
    b.voided = q.value(14).toInt() != 0;
    b.kType = q.value(15).toInt();
    b.cashier = q.value(16).toString();
    b.closedAt = dates::fromDb(q.value(17));
    b.note = q.value(18).toString();
    return b;
}

// An empty part matches every field, which is how an unused filter box lets all bills through.
bool contains(const QString &field, const QString &part)
{
    return part.isEmpty() || field.contains(part, Qt::CaseInsensitive);
}

} // namespace

// finished is tested first, so an open bill shows as Open whatever its kType holds. Among closed
// bills, a kType other than 0 and 2 falls to Void.
AuditBill::Colour AuditBill::colour() const
{
    if (!finished)
        return Colour::Open;
    if (kType == 0)
        return Colour::Closed;
    return kType == 2 ? Colour::WalkOut : Colour::Void;
}

// All conditions must hold together. The last one is an equality, not an implication: with charged
// unset a charged bill is dropped, and with it set an uncharged one is.
bool AuditFilter::matches(const AuditBill &b) const
{
    if (!contains(b.billNo, billNo) || !contains(b.manualNo, manualNo) || !contains(b.customer, customer)
        || !contains(b.memberCode, memberCode))
        return false;
    if (state == State::Closed && !b.finished)
        return false;
    if (state == State::Open && b.finished)
        return false;
    return b.charged == charged;
}

// Reopen leaves the switch for the final return, so a value outside the three would get that
// caption too.
QString BillAudit::actionText(Action action)
{
    switch (action) {
    case Action::WalkOut: return QStringLiteral("跑单处理");
    case Action::Void: return QStringLiteral("作废处理");
    case Action::Reopen: break;
    }
    return QStringLiteral("结单补救");
}

std::optional<QList<AuditBill>> BillAudit::Load(Db &db, const QDateTime &from, const QDateTime &to, QString *error)
{
    // The end counts to the end of its minute.
    const QDateTime toMinute(to.date(), QTime(to.time().hour(), to.time().minute()));
    QList<AuditBill> bills;
    // The upper bound is exclusive and one minute past the truncated end: a `to` of 14:35:20
    // becomes 14:35:00, and the query takes X_Date below 14:36:00, so a bill opened at 14:35:59 is
    // still listed. An end of 23:59 runs over to 00:00 of the next day.
    if (!db.eachRow(QStringLiteral("SELECT Aut_ID, BNo, X_ID, C_Name, V_ID, R_ID, R_Name, X_Date, MNum, Total, GathTotal,"
                                   " isFinish, isGD, isCal, isZF, KType, GathName, GathDate, GathRemark FROM XFMaster"
                                   " WHERE X_Date >= ? AND X_Date < ? ORDER BY X_Date, Aut_ID"),
                    {dates::toDb(from), dates::toDb(toMinute.addSecs(60))},
                    [&bills](const QSqlQuery &q) { bills << billFrom(q); })) {
        if (error)
            *error = QStringLiteral("XFMaster: ") + db.lastError();
        return std::nullopt;
    }
    return bills;
}

QList<AuditBill> BillAudit::Filter(const QList<AuditBill> &bills, const AuditFilter &filter)
{
    QList<AuditBill> out;
    for (const AuditBill &b : bills)
        if (filter.matches(b))
            out << b;
    return out;
}

// The order of the tests decides which refusal is told: charged before costed, costed before the
// wrong state. Only charged, costed and finished are read, which lets Apply call it with a bill
// that has nothing else filled in.
BillAudit::Result BillAudit::Precheck(const AuditBill &bill, Action action)
{
    Result r;
    r.status = Status::Done;
    if (bill.charged) {
        r.status = Status::Charged;
        r.message = chargedText(action);
    } else if (bill.costed) {
        r.status = Status::Costed;
        r.message = costedText(action);
    } else if (action == Action::Reopen && !bill.finished) {
        r.status = Status::NotClosed;
        r.messageId = kMsgNotClosed;
    } else if (action != Action::Reopen && bill.finished) {
        r.status = Status::NotOpen;
        r.messageId = kMsgNotOpen;
    }
    return r;
}

// Result starts as DbError and becomes Done only after the commit, so a path that returns early
// cannot report success by accident.
BillAudit::Result BillAudit::Apply(Db &db, const Clock &clock, const Request &request)
{
    Result r;
    const bool reopen = request.action == Action::Reopen;
    // Works on r by reference and returns a copy of it. It also marks the transaction for
    // rollback, so writes made before the failing step cannot be committed.
    auto dbFail = [&](const QString &error) {
        r.status = Status::DbError;
        r.messageId = kMsgDbError;
        r.message.clear();
        r.error = error;
        db.setRollbackOnly();
        return r;
    };
    // Tested before the transaction begins, so a note of blanks takes no locks.
    if (request.note.trimmed().isEmpty()) {
        r.status = Status::NoNote;
        r.messageId = reopen ? kMsgNoNoteReopen : kMsgNoNoteClose;
        return r;
    }

    Transaction tx(db);
    if (!tx.isActive())
        return dbFail(QStringLiteral("begin: ") + db.lastError());
    // Tables, then the bill, decided on the row as locked.
    const GuardedBill g = BillGuard::lockBill(db, request.billId, BillGuard::Want::Any);
    // With Want::Any the guard does not judge open or closed, so a refusal here is either a
    // database error or a bill that no longer exists; the latter counts as a lost race.
    if (!g.ok()) {
        r.status = g.outcome == GuardedBill::Outcome::DbError ? Status::DbError : Status::LostRace;
        r.messageId = g.messageId();
        r.error = g.error;
        return r;
    }
    // Just the three flags Precheck reads, taken from the locked row and not from the listed bill.
    AuditBill locked;
    locked.finished = g.bill.value(QStringLiteral("isFinish")).toInt() != 0;
    locked.charged = g.bill.value(QStringLiteral("isGD")).toInt() != 0;
    locked.costed = g.bill.value(QStringLiteral("isCal")).toInt() != 0;
    // Taken from the record read under the lock, so it still tells how the bill was closed after
    // the update below sets KType to 0.
    const int kTypeBefore = g.bill.value(QStringLiteral("KType")).toInt();
    {
        Result refused = Precheck(locked, request.action);
        if (!refused.ok()) {
            // The state changed since the list was loaded: tell it as the lost race it is.
            GuardedBill raced;
            // raced starts as DbError, which here means that no open or closed state changed.
            // Voiding a bill that was closed meanwhile gives NotOpen, then Closed, and is told as
            // LostRace with "1404". A charged or costed bill matches neither test and keeps its
            // own status and text.
            if (refused.status == Status::NotOpen)
                raced.outcome = GuardedBill::Outcome::Closed;
            else if (refused.status == Status::NotClosed)
                raced.outcome = GuardedBill::Outcome::Open;
            if (raced.outcome != GuardedBill::Outcome::DbError) {
                refused.status = Status::LostRace;
                refused.messageId = raced.messageId();
            }
            return refused;
        }
    }
    const QString billNo = g.billNo;
    const QString table = g.tableCode;
    // The bill number is required too, because the table steps below find or compare tables by it;
    // an empty number would equal the empty BNo of a table that holds no bill.
    const bool hasTable = !table.isEmpty() && table != kNoTable && !billNo.isEmpty();
    const QString note = request.note.trimmed();

    if (reopen) {
        if (!db.exec(QStringLiteral("UPDATE XFMaster SET isFinish = 0, KType = 0, GathRemark = ? WHERE Aut_ID = ?"),
                     {note, g.id}))
            return dbFail(QStringLiteral("XFMaster: ") + db.lastError());

        // The card: one opposite entry per member for what the bill still holds
        // of his ledger, and the balance from the ledger.
        QString error;
        const auto reversal = StoredValue::BillReversal(db, billNo, &error);
        if (!reversal)
            return dbFail(error);
        if (!StoredValue::Post(db, *reversal, StoredValue::paymentKind(), billNo, clock.now(), request.operatorName,
                               &error))
            return dbFail(error);

        // Points and coupons were written by a paid close only (KType 0); a
        // walked-out or voided bill gave none.
        if (kTypeBefore == 0) {
            const qint64 clientId = g.bill.value(QStringLiteral("CAut_ID")).toLongLong();
            const QString memberCode = g.bill.value(QStringLiteral("V_ID")).toString();
            const Money total = Money::fromDb(g.bill.value(QStringLiteral("Total")));
            // The member is named by one key only: the client id when there is one, otherwise the
            // member code from V_ID.
            if (!CheckoutClose::TakeBackMemberPoints(db, clientId, clientId != 0 ? QString() : memberCode, total,
                                                     &error))
                return dbFail(error);
            // Free again unless another closed bill holds the coupon.
            if (!db.exec(QStringLiteral("UPDATE B_Ticket SET isUse = 0 WHERE isUse <> 0"
                                        " AND TID IN (SELECT T_ID FROM XFTicket WHERE XFMasterAut_ID = ?)"
                                        " AND TID NOT IN (SELECT X.T_ID FROM XFTicket X JOIN XFMaster M"
                                        " ON M.Aut_ID = X.XFMasterAut_ID WHERE X.XFMasterAut_ID <> ? AND M.isFinish = 1"
                                        " AND X.T_ID IS NOT NULL)"),
                         {g.id, g.id}))
                return dbFail(QStringLiteral("B_Ticket: ") + db.lastError());
        }

        // The table back to ordered while it is idle, or still checked out with
        // this very bill (left so, it could be cleared and given to new guests
        // while the bill is open again).
        if (hasTable) {
            // The aggregates give one row even when no table matches. COUNT must be 1 before the
            // two MIN values mean anything: with no match they are NULL and state would read as 0,
            // and with several they could come from different rows.
            const auto idle = db.firstRow(QStringLiteral("SELECT COUNT(*), MIN(iType), MIN(BNo) FROM B_CRoom"
                                                         " WHERE lower(R_ID) = lower(?)"),
                                          {table});
            if (!idle)
                return dbFail(QStringLiteral("B_CRoom: ") + db.lastError());
            const bool one = idle->value(0).toInt() == 1;
            const int state = idle->value(1).toInt();
            const bool ownCheckedOut = state == core::TableCheckedOut && idle->value(2).toString() == billNo;
            if (one && (state == core::TableIdle || ownCheckedOut)) {
                // An idle table goes through opened to ordered, in that order; one still checked
                // out with this bill needs only the last step.
                const QList<int> steps = ownCheckedOut ? QList<int>{int(core::TableOrdered)}
                                                       : QList<int>{int(core::TableOpened), int(core::TableOrdered)};
                for (int step : steps) {
                    const auto s = core::TableStates::SetTableState(db, clock, table, core::OpSetState, step, billNo);
                    if (!s.ok())
                        return dbFail(QStringLiteral("B_CRoom: ") + s.error);
                }
            } else {
                // Not a failure: the bill is reopened and committed all the same, and the result
                // is Done with "1422".
                r.tableKept = true;
            }
        }
    } else {
        // A void writes KType 1 and isZF 1; a walk-out writes KType 2 and leaves isZF as it was.
        const bool isVoid = request.action == Action::Void;
        if (!db.exec(QStringLiteral("UPDATE XFMaster SET isFinish = 1, KType = ?, isZF = CASE WHEN ? = 1 THEN 1 ELSE isZF END,"
                                    " GathRemark = ? WHERE Aut_ID = ?"),
                     {isVoid ? 1 : 2, isVoid ? 1 : 0, note, g.id}))
            return dbFail(QStringLiteral("XFMaster: ") + db.lastError());
        // The bill's table and its banquet's: checked out, released with isClearRoom.
        if (hasTable) {
            QString error;
            if (!CheckoutClose::SetCheckedOutTables(db, clock, billNo, request.isClearRoom, &error))
                return dbFail(QStringLiteral("B_CRoom: ") + error);
        }
    }

    // Written before the commit, so a failing log row takes the whole operation back with it.
    if (!core::EventLog::WriteLogRow(db, clock, request.operatorName, table, billNo, actionText(request.action), note))
        return dbFail(QStringLiteral("S_Log: ") + db.lastError());
    if (!tx.commit())
        return dbFail(QStringLiteral("commit: ") + db.lastError());
    r.status = Status::Done;
    if (r.tableKept)
        r.messageId = QStringLiteral("1422");
    return r;
}

} // namespace zq::dinein
