/*
 * Closes a bill onto a client's credit account instead of taking payment, and reads that account's
 * ledger in C_GuaZhang. Charge locks the tables, then the bill, then the client, and makes its
 * refusals on these locked rows before it writes. The writes follow in one transaction: bill
 * header, ledger entry, client total, coupons, tables. A clash over a coupon shows only while
 * writing, so that refusal comes after the earlier writes and depends on the missing commit to
 * undo them.
 */
#include "ChargeAccount.h"

#include "CheckoutClose.h"
#include "Clock.h"
#include "Dates.h"
#include "Db.h"

#include <QSqlQuery>

namespace zq::dinein {

namespace {

const QString kChargeKind = QStringLiteral("挂账");
// Plain text for Result::message; the constants with numbers go into messageId.
const QString kMsgNoClient = QStringLiteral("请选择挂账客户！");
const QString kMsgOverLimit = QStringLiteral("1099");
const QString kMsgNotAllowed = QStringLiteral("1326");
const QString kMsgNoBill = QStringLiteral("1324");
const QString kMsgBillClosed = QStringLiteral("1325");

} // namespace

// The balance is the SMoney of the client's newest entry, by highest Aut_ID, so only the first row
// is fetched. A client without entries has a zero balance; nullopt means a failed query.
std::optional<Money> ChargeAccount::Balance(Db &db, qint64 clientId, QString *error)
{
    QSqlQuery q;
    if (!db.exec(QStringLiteral("SELECT SMoney FROM C_GuaZhang WHERE B_ClientAut_ID = ? ORDER BY Aut_ID DESC"),
                 {clientId}, &q)) {
        if (error)
            *error = db.lastError();
        return std::nullopt;
    }
    return q.next() ? Money::fromDb(q.value(0)) : Money();
}

// Oldest first, so each row's balance follows from the rows above it. A client without entries
// gives an empty list, not nullopt.
std::optional<QVector<LedgerEntry>> ChargeAccount::Ledger(Db &db, qint64 clientId, QString *error)
{
    QSqlQuery q;
    if (!db.exec(QStringLiteral("SELECT Aut_ID, GDate, BNo, GType, IMoney, OMoney, SMoney FROM C_GuaZhang"
                                " WHERE B_ClientAut_ID = ? ORDER BY Aut_ID"),
                 {clientId}, &q)) {
        if (error)
            *error = db.lastError();
        return std::nullopt;
    }
    QVector<LedgerEntry> rows;
    while (q.next()) {
        LedgerEntry e;
        e.id = q.value(0).toLongLong();
        e.when = dates::fromDb(q.value(1));
        e.billNo = q.value(2).toString();
        e.kind = q.value(3).toString();
        e.in = Money::fromDb(q.value(4));
        e.out = Money::fromDb(q.value(5));
        e.balance = Money::fromDb(q.value(6));
        rows.append(e);
    }
    return rows;
}

ChargeAccount::Result ChargeAccount::Charge(Db &db, const Clock &clock, const Request &request)
{
    Result r;
    // Picks up db.lastError() at the moment of the call, so it must run before another statement
    // replaces that text.
    auto dbFail = [&]() {
        r.status = Status::DbError;
        r.error = db.lastError();
        return r;
    };

    Transaction tx(db);
    if (!tx.isActive())
        return dbFail();

    // Its tables first, in the order opening and order entry take them.
    if (!CheckoutClose::LockBillTables(db, request.billId, &r.error)) {
        r.status = Status::DbError;
        return r;
    }
    // The bill, locked so two stations cannot charge it twice.
    QSqlQuery h;
    // A second station charging the same bill waits at this lock, then reads isFinish as 1 and is
    // refused below.
    if (!db.exec(QStringLiteral("SELECT CAut_ID, V_ID, BNo, X_Date, Total, TicketNo, TicketTotal, C_Name, Remark,"
                                " isFinish FROM XFMaster WHERE Aut_ID = ?")
                     + db.dialect().forUpdate(),
                 {request.billId}, &h))
        return dbFail();
    if (!h.next()) {
        r.status = Status::NoBill;
        r.messageId = kMsgNoBill;
        return r;
    }
    const qint64 clientId = h.value(0).toLongLong();
    const QVariant memberCode = h.value(1);
    const QString billNo = h.value(2).toString();
    const QVariant billDate = h.value(3);
    const Money total = Money::fromDb(h.value(4));
    // Values held by the caller win over the stored ones, because the header update below writes
    // the same ones to XFMaster; bill and ledger entry then name the same invoice.
    const QString invoiceNo = request.held ? request.held->ticketNo : h.value(5).toString();
    const Money invoiceTotal = request.held ? request.held->ticketTotal : Money::fromDb(h.value(6));
    const QString clientName = h.value(7).toString();
    const QString remark = h.value(8).toString();
    if (h.value(9).toInt() != 0) {
        r.status = Status::BillClosed;
        r.messageId = kMsgBillClosed;
        return r;
    }
    h.finish();

    // The client, locked so its ledger balance holds until the commit.
    QSqlQuery c;
    // With client id 0 the query is not run, and the test after it stops before c.next(). A bill
    // without a client and one whose client row is gone end in the same refusal.
    if (clientId != 0
        && !db.exec(QStringLiteral("SELECT isGZ, GZMoney FROM B_Client WHERE Aut_ID = ?") + db.dialect().forUpdate(),
                    {clientId}, &c))
        return dbFail();
    if (clientId == 0 || !c.next()) {
        r.status = Status::NoClient;
        r.message = kMsgNoClient;
        return r;
    }
    const bool mayCharge = c.value(0).toInt() != 0;
    r.creditLimit = Money::fromDb(c.value(1)); // NULL reads as 0: no limit
    c.finish();
    if (!mayCharge) {
        r.status = Status::NotAllowed;
        r.messageId = kMsgNotAllowed;
        return r;
    }

    QString error;
    const auto balance = Balance(db, clientId, &error);
    if (!balance)
        return dbFail();
    r.balanceBefore = *balance;
    // Reaching the limit exactly is allowed. With a limit of 500 and a balance of 450, a bill of
    // 50 passes since 500 < 500 is false, while a bill of 51 is refused. balanceBefore and
    // creditLimit are already set in the result then.
    if (!r.creditLimit.isZero() && r.creditLimit < total + r.balanceBefore) {
        r.status = Status::OverLimit;
        r.messageId = kMsgOverLimit;
        return r;
    }

    // Header: closed and charged, nothing received. The day and cashier are
    // written as a paid close writes them: takings and handovers go by them.
    const QDateTime now = clock.now();
    // The values must be appended in the order of the placeholders: four for the close, five more
    // when held values are given, and the bill id last for the WHERE clause.
    QString set = QStringLiteral(
        "isFinish = 1, GathTotal = 0, Return = 0, isGD = 1, ClassID = ?, GathUID = ?, GathName = ?, GathDate = ?");
    QVariantList values{request.shiftId, request.operatorId, request.operatorName, dates::toDb(now)};
    if (const auto &held = request.held) {
        set += QStringLiteral(", isTicket = ?, TicketNo = ?, TicketTotal = ?, GathRemark = ?, iGathType = ?");
        values << (held->isTicket ? 1 : 0) << held->ticketNo << held->ticketTotal.toDb() << held->gathRemark
               << held->changeMode;
    }
    values << request.billId;
    QSqlQuery u;
    if (!db.exec(QStringLiteral("UPDATE XFMaster SET ") + set + QStringLiteral(" WHERE Aut_ID = ? AND isFinish = 0"),
                 values, &u))
        return dbFail();
    // The isFinish = 0 condition makes the update itself a second test: if it does not change
    // exactly one row, the charge stops before the ledger is touched.
    if (u.numRowsAffected() != 1) {
        r.status = Status::BillClosed;
        r.messageId = kMsgBillClosed;
        return r;
    }

    // The new balance from all the client's entries before this one.
    QSqlQuery s;
    // SUM gives NULL for a client without entries, which reads as 0. Entries of 300 and 200 in and
    // 100 out with a bill of 50 give 500 - 100 + 50 = 450; a first charge gives just the total.
    // This must run before the INSERT, or the bill would count twice.
    if (!db.exec(QStringLiteral("SELECT SUM(IMoney), SUM(OMoney) FROM C_GuaZhang WHERE B_ClientAut_ID = ?"),
                 {clientId}, &s)
        || !s.next())
        return dbFail();
    const Money after = Money::fromDb(s.value(0)) - Money::fromDb(s.value(1)) + total;
    s.finish();

    QSqlQuery ins;
    // The bill's total goes in as IMoney with OMoney fixed at 0, and SMoney holds the balance
    // including this entry. It is the value the next call of Balance returns.
    if (!db.exec(QStringLiteral("INSERT INTO C_GuaZhang (B_ClientAut_ID, C_ID, BillAut_ID, BNo, BDate, GDate, GType,"
                                " IMoney, OMoney, SMoney, Ticket, TicketMoney, GMan, Operator, Memo)"
                                " VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?, ?, ?) RETURNING Aut_ID"),
                 {clientId, memberCode.isNull() ? QVariant(QString()) : memberCode, request.billId, billNo,
                  billDate, dates::toDb(now), kChargeKind, total.toDb(), after.toDb(), invoiceNo, invoiceTotal.toDb(),
                  clientName, request.operatorName, remark},
                 &ins)
        || !ins.next())
        return dbFail();
    r.entryId = ins.value(0).toLongLong();
    ins.finish();

    // GZTotal repeats the balance on the client's own row and must change together with the
    // ledger.
    if (!db.exec(QStringLiteral("UPDATE B_Client SET GZTotal = ? WHERE Aut_ID = ?"), {after.toDb(), clientId}))
        return dbFail();

    // Coupons redeemed on the bill are used up by the charge as by a payment.
    QVector<CouponRow> coupons;
    // A list in the request replaces the stored coupons altogether, even when it is empty; the
    // stored ones are loaded only when none was given.
    if (request.coupons) {
        coupons = *request.coupons;
    } else {
        const auto stored = Coupons::LoadBillCoupons(db, request.billId, &error);
        if (!stored)
            return dbFail();
        coupons = *stored;
    }
    const auto marked = Coupons::WriteBillCoupons(db, tx, request.billId, billNo, coupons);
    if (!marked.usedElsewhere.isEmpty()) {
        // Another bill has used a coupon: the whole charge goes back.
        r.status = Status::CouponUsed;
        r.messageId = Coupons::usedElsewhereMessageId();
        r.couponsUsedElsewhere = marked.usedElsewhere;
        return r;
    }
    // Tested after usedElsewhere, so a coupon clash is told as such and not as a database error.
    if (!marked.ok) {
        r.status = Status::DbError;
        r.error = marked.error;
        return r;
    }
    r.couponsPassedOver = marked.passedOver;

    // The tables in the same transaction: no crash leaves a charged bill on an occupied table.
    if (!billNo.isEmpty() && !CheckoutClose::SetCheckedOutTables(db, clock, billNo, request.isClearRoom, &r.error)) {
        r.status = Status::DbError;
        return r;
    }

    if (!tx.commit())
        return dbFail();
    // Set only after the commit, so a refused or failed charge reports no new balance.
    r.balanceAfter = after;
    r.status = Status::Charged;
    return r;
}

} // namespace zq::dinein
