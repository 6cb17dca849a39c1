/*
 * Finds reservations with a refundable deposit and drafts, saves and undoes the refunds. A refund
 * is a C_Order row of its own with IOType -1, tied to its reservation by CBNo, which holds the
 * reservation's CNo, while isReturn = 1 on the reservation marks its deposit as refunded. The
 * usual path is searchReservations, draftRefund, an edit by the user, then saveRefund; undoRefund
 * takes a row found by searchRefunds. Saving and undoing change both rows inside one Transaction,
 * so a return without commit rolls both back. Rule violations come back as Refused with a message
 * id, database errors as Failed.
 */
#include "ReservationDeposits.h"

#include "BillNumbers.h"
#include "Clock.h"
#include "Dates.h"
#include "Db.h"
#include "ReadRows.h"

#include <QStringList>

namespace zq::dinein {

namespace {

using Outcome = DepositResult::Outcome;

// A typed text matched literally anywhere in the column: % _ and \ escaped.
QString containsPattern(const QString &text)
{
    QString p;
    for (const QChar c : text) {
        // The escape goes in front of the special character: a typed 5%_a becomes %5\%\_a% and
        // finds only texts that contain 5%_a as written.
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\'))
            p += QLatin1Char('\\');
        p += c;
    }
    return QLatin1Char('%') + p + QLatin1Char('%');
}

// From the start of `from` to the end of `to`; an invalid date leaves that side open.
void dateRange(const QDate &from, const QDate &to, QStringList &where, QVariantList &values, const QString &column)
{
    // Each clause and its value are added together, because the placeholders are positional and
    // values must stay in the order of the clauses.
    if (from.isValid()) {
        where << column + QStringLiteral(" >= ?");
        values << dates::toDb(dates::startOfDay(from));
    }
    // The upper end is the start of the following day, exclusive: a to-date of 9 March gives "< 10
    // March 00:00", which takes in an entry made at 23:59:59 on the 9th.
    if (to.isValid()) {
        where << column + QStringLiteral(" < ?");
        values << dates::toDb(dates::startOfDay(to.addDays(1)));
    }
}

DepositResult refused(const QString &id)
{
    // The error text stays empty, since a broken rule is not a database error.
    DepositResult r;
    r.outcome = Outcome::Refused;
    r.messageId = id;
    return r;
}

// The error text is read while the caller's Transaction still exists, because a return value is
// built before local objects are destroyed.
DepositResult failed(Db &db, const QString &messageId)
{
    DepositResult r;
    r.outcome = Outcome::Failed;
    r.messageId = messageId;
    r.error = db.lastError();
    return r;
}

// The column "operator" is ten characters wide.
QString operatorColumn(const QString &name)
{
    // A longer name is cut to its first ten characters; GathName, written in the same INSERT,
    // keeps the full name.
    return name.isNull() ? QStringLiteral("") : name.left(10);
}

// Text columns get '' rather than NULL.
QString text(const QString &s)
{
    return s.isNull() ? QStringLiteral("") : s;
}

// A NULL mark counts as 0, and the NULL test on IOType is needed because NULL <> -1 is not true in
// SQL. The search and the draft share this condition; saveRefund tests the marks again on the
// locked row, since they may have changed in between.
const QString kRefundable = QStringLiteral("COALESCE(isPayGath, 0) = 0 AND COALESCE(isReturn, 0) = 0"
                                           " AND (IOType IS NULL OR IOType <> -1)");

} // namespace

std::optional<QList<RefundableReservation>> ReservationDeposits::searchReservations(Db &db, const RefundFilter &f,
                                                                                     QString *error)
{
    // Starting with a fixed condition means the joined WHERE text is never empty, even when no
    // filter is set.
    QStringList where{kRefundable};
    QVariantList values;
    dateRange(f.from, f.to, where, values, QStringLiteral("ODate"));
    // The column names are literals from this table and go into the SQL text; what the user typed
    // is only ever bound as a value.
    const struct {
        const char *column;
        const QString &text;
    } filters[] = {{"CNo", f.cno}, {"C_ID", f.handNo}, {"CName", f.name}, {"Tel", f.tel}};
    for (const auto &filter : filters) {
        if (filter.text.isEmpty())
            continue;
        where << db.dialect().ilike(QStringLiteral("COALESCE(%1, '')").arg(QLatin1String(filter.column)),
                                    QStringLiteral("?"));
        values << containsPattern(filter.text);
    }
    // The struct is filled by position, so the SELECT columns, the values in the braces and the
    // members of RefundableReservation must keep one common order.
    return readRows<RefundableReservation>(
        db,
        QStringLiteral("SELECT Aut_ID, DPay, CNo, C_ID, CName, ODate, Tel, isFinish, GathName FROM C_Order WHERE %1"
                       " ORDER BY ODate, Aut_ID")
            .arg(where.join(QStringLiteral(" AND "))),
        values, error, [](const QSqlQuery &q) {
            return RefundableReservation{q.value(0).toLongLong(), Money::fromDb(q.value(1)), q.value(2).toString(),
                                         q.value(3).toString(),   q.value(4).toString(),     dates::fromDb(q.value(5)),
                                         q.value(6).toString(),   q.value(7).toInt() == 1,   q.value(8).toString()};
        });
}

std::optional<QList<DepositRefund>> ReservationDeposits::searchRefunds(Db &db, const QDate &from, const QDate &to,
                                                                       QString *error)
{
    QStringList where{QStringLiteral("COALESCE(isPayGath, 0) = 0 AND isReturn = 1 AND IOType = -1")};
    QVariantList values;
    dateRange(from, to, where, values, QStringLiteral("ODate"));
    return readRows<DepositRefund>(
        db,
        QStringLiteral("SELECT Aut_ID, CNo, CBNo, DPay, CName, Tel, C_ID, Remark, ODate, operator FROM C_Order"
                       " WHERE %1 ORDER BY ODate DESC, Aut_ID DESC")
            .arg(where.join(QStringLiteral(" AND "))),
        values, error, [](const QSqlQuery &q) {
            // reservationId stays 0 here: the row names its reservation only by serial, which is
            // read into refundOf.
            DepositRefund r;
            r.id = q.value(0).toLongLong();
            r.cno = q.value(1).toString();
            r.refundOf = q.value(2).toString();
            r.amount = Money::fromDb(q.value(3));
            r.name = q.value(4).toString();
            r.tel = q.value(5).toString();
            r.handNo = q.value(6).toString();
            r.remark = q.value(7).toString();
            r.entered = dates::fromDb(q.value(8));
            r.operatorName = q.value(9).toString();
            return r;
        });
}

DepositResult ReservationDeposits::draftRefund(Db &db, const Clock &clock, qint64 reservationId,
                                               const DepositOperator &op)
{
    const auto row = db.firstRow(
        QStringLiteral("SELECT CNo, DPay, CName, Tel FROM C_Order WHERE Aut_ID = ? AND ") + kRefundable, {reservationId});
    // A missing result means a database error, an empty row means that no refundable reservation
    // has this id; the two lead to Failed and Refused.
    if (!row)
        return failed(db, QString());
    if (row->isEmpty())
        return refused(QStringLiteral("1461"));
    // The refund names its reservation by serial: without one it could not be undone.
    if (row->value(0).toString().isEmpty())
        return refused(QStringLiteral("1462"));
    const core::BillNumberResult number = core::BillNumbers::NextBillNumber(
        db, clock, QStringLiteral("C_Order"), QStringLiteral("CNo"), 0, QString::number(op.userId));
    // The outcome keeps its default, Failed, and the text comes from the number result rather than
    // from the database object.
    if (!number.ok) {
        DepositResult r;
        r.error = number.error;
        return r;
    }
    DepositResult r;
    r.outcome = Outcome::Done;
    r.refund.cno = number.number;
    r.refund.refundOf = row->value(0).toString();
    r.refund.reservationId = reservationId;
    // The whole deposit is proposed; saveRefund accepts any smaller amount above zero.
    r.refund.amount = Money::fromDb(row->value(1));
    r.refund.name = row->value(2).toString();
    r.refund.tel = row->value(3).toString();
    r.refund.entered = clock.now();
    r.refund.operatorName = op.name;
    return r;
}

DepositResult ReservationDeposits::saveRefund(Db &db, const Clock &clock, const DepositRefund &refund,
                                              const DepositOperator &op)
{
    // Zero and negative amounts are refused before a transaction is opened, as no stored data is
    // needed to judge them.
    if (refund.amount.isZero())
        return refused(QStringLiteral("1148"));
    if (refund.amount < Money())
        return refused(QStringLiteral("1460"));
    Transaction tx(db);
    if (!tx.isActive())
        return failed(db, QStringLiteral("1030"));
    // The row is locked, so of two refunds of one reservation saved at once the second waits and
    // then sees isReturn already set. Id and serial must both match, otherwise the row comes back
    // empty and the refund is refused.
    const auto row = db.firstRow(QStringLiteral("SELECT DPay, isPayGath, isReturn FROM C_Order WHERE Aut_ID = ? AND CNo = ?"
                                                " AND (IOType IS NULL OR IOType <> -1)")
                                     + db.dialect().forUpdate(),
                                 {refund.reservationId, refund.refundOf});
    if (!row)
        return failed(db, QStringLiteral("1030"));
    if (row->isEmpty() || row->value(1).toInt() != 0 || row->value(2).toInt() != 0) {
        // Nothing has been written yet; the commit just ends the transaction and releases the
        // lock.
        tx.commit();
        return refused(QStringLiteral("1461"));
    }
    // Compared with the deposit as it is stored now, not as it was when the draft was made: with
    // 200 stored, 200 passes and 200.01 is refused.
    if (refund.amount > Money::fromDb(row->value(0))) {
        tx.commit();
        return refused(QStringLiteral("1460"));
    }
    // Taken once, so that the stored entry time, the noon arrival on that day and the returned
    // refund agree.
    const QDateTime now = clock.now();
    // IOType -1 and isReturn 1 are what searchRefunds and undoRefund look for, and they keep the
    // row out of the reservation lists. RETURNING hands back the new id without a second query.
    const auto inserted = db.scalar(QStringLiteral("INSERT INTO C_Order (CNo, C_ID, CType, CName, Tel, ODate, DDate, DPay, Remark, operator,"
                                " GathUID, GathName, isReturn, IOType, CBNo, Status, isFinish, isPayGath)"
                                " VALUES (?, ?, '退订', ?, ?, ?, ?, CAST(? AS NUMERIC(19,4)), ?, ?, ?, ?, 1, -1, ?, 0, 0, 0)"
                                " RETURNING Aut_ID"),
                 {text(refund.cno), text(refund.handNo), text(refund.name), text(refund.tel),
                  dates::toDb(now), dates::toDb(QDateTime(now.date(), QTime(12, 0))), refund.amount.toDb(),
                  text(refund.remark), operatorColumn(op.name), op.userId, text(op.name), refund.refundOf});
    if (!inserted || inserted->isNull())
        return failed(db, QStringLiteral("1030"));
    const qint64 id = inserted->toLongLong();
    // The conditions are repeated in the UPDATE, so the mark is set only on a reservation still
    // open for refund. No row updated gives a NULL value, which is told apart from a database
    // error below.
    const auto marked = db.scalar(QStringLiteral("UPDATE C_Order SET isReturn = 1 WHERE Aut_ID = ? AND isReturn = 0"
                                                 " AND isPayGath = 0 RETURNING Aut_ID"),
                                  {refund.reservationId});
    if (!marked)
        return failed(db, QStringLiteral("1030"));
    if (marked->isNull())
        return refused(QStringLiteral("1461"));   // the guard rolls the refund row back
    if (!tx.commit())
        return failed(db, QStringLiteral("1030"));
    DepositResult r;
    r.outcome = Outcome::Done;
    r.messageId = QStringLiteral("1029");
    r.refund = refund;
    r.refund.id = id;
    r.refund.entered = now;
    // The name is returned as the column holds it, cut to ten characters.
    r.refund.operatorName = operatorColumn(op.name);
    return r;
}

DepositResult ReservationDeposits::undoRefund(Db &db, qint64 refundId)
{
    Transaction tx(db);
    if (!tx.isActive())
        return failed(db, QStringLiteral("1032"));
    // The conditions on IOType and isReturn keep an ordinary reservation from being deleted if its
    // id is passed by mistake. The deleted row returns CBNo, the only link to the reservation.
    const auto gone = db.firstRow(QStringLiteral("DELETE FROM C_Order WHERE Aut_ID = ? AND IOType = -1 AND isReturn = 1"
                                                 " RETURNING CBNo"),
                                  {refundId});
    if (!gone)
        return failed(db, QStringLiteral("1032"));
    // No such refund row, for instance because it was undone already; no reservation is touched.
    if (gone->isEmpty()) {
        tx.commit();
        return refused(QStringLiteral("1463"));
    }
    // A refund that names no reservation is still deleted, there is just no deposit to reopen. The
    // UPDATE leaves out refund rows, which share the CNo column.
    const QString of = gone->value(0).toString();
    if (!of.isEmpty()
        && !db.exec(QStringLiteral("UPDATE C_Order SET isReturn = 0 WHERE CNo = ? AND (IOType IS NULL OR IOType <> -1)"),
                    {of}))
        return failed(db, QStringLiteral("1032"));
    if (!tx.commit())
        return failed(db, QStringLiteral("1032"));
    DepositResult r;
    r.outcome = Outcome::Done;
    return r;
}

} // namespace zq::dinein
