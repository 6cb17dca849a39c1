/*
 * Manages the coupons and gifts of a dine-in bill. Redeem only checks a coupon and hands back a
 * row for the caller's list; the database changes at closing, when WriteBillCoupons replaces the
 * bill's rows and marks the coupons used through MarkCouponsUsed. Both need the caller's open
 * transaction and leave commit or rollback to it. Gifts follow a similar path: GiveGift builds a
 * row in memory, SetGiftQuantity may change it, and SaveGifts stores the list in a transaction of
 * its own.
 */
#include "Coupons.h"

#include "Clock.h"
#include "Dates.h"
#include "Db.h"
#include "RowBatch.h"

#include <QSet>
#include <QSqlQuery>

namespace zq::dinein {

namespace {

// Message ids handed to the caller in place of text; the error fields carry the database's or this
// code's own wording instead.
const QString kMsgLimit = QStringLiteral("1098");
const QString kMsgNotUsable = QStringLiteral("1097");
const QString kMsgNotPaid = QStringLiteral("1096");
const QString kMsgBelowValue = QStringLiteral("1079");
const QString kMsgUsedElsewhere = QStringLiteral("1321");

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// The guard must still hold its transaction (not committed or rolled back yet).
bool inTransaction(const Db &db, const Transaction &tx)
{
    return tx.isActive() && db.transactionDepth() > 0;
}

} // namespace

// Nullopt has several meanings: the query failed, no coupon matched, or more than one did. Only
// the first sets error, which is cleared at the start so that callers can rely on it. Both dates
// are inclusive, so a coupon whose EndDate is today still counts.
std::optional<CouponRow> Coupons::FindUsable(Db &db, const Clock &clock, const QString &number, QString *error)
{
    setError(error, QString());
    const QDate today = clock.today();
    QSqlQuery q;
    if (!db.exec(QStringLiteral("SELECT TID, TName, Money FROM B_Ticket WHERE TID = ? AND isUse = 0 AND isOver = 0"
                                " AND BeginDate <= ? AND EndDate >= ?"),
                 {number, today, today}, &q)) {
        setError(error, db.lastError());
        return std::nullopt;
    }
    std::optional<CouponRow> found;
    int count = 0;
    while (q.next()) {
        // A number shared by two usable coupons does not say which one is meant, so neither is
        // accepted. The error stays empty and Redeem reports NotUsable.
        if (++count > 1)
            return std::nullopt;
        found = CouponRow{q.value(0).toString(), q.value(1).toString(), Money::fromDb(q.value(2))};
    }
    return found;
}

// Accepting a coupon reserves nothing: B_Ticket is unchanged, so two stations can both accept the
// same number. MarkCouponsUsed settles that at closing.
Coupons::RedeemResult Coupons::Redeem(Db &db, const Clock &clock, int ticketNum, const QVector<CouponRow> &held,
                                      const QString &number)
{
    RedeemResult r;
    // The limit comes first, so a full bill reports it even for an empty number. With ticketNum 2
    // and two rows held, a third is refused; a ticketNum of 0 refuses every coupon.
    if (held.size() >= ticketNum) {
        r.status = RedeemStatus::LimitReached;
        r.messageId = kMsgLimit;
        return r;
    }
    if (number.isEmpty()) {
        r.status = RedeemStatus::Empty;
        return r;
    }
    // The database can't catch this repeat, since a coupon held on an open bill is not yet marked
    // used and FindUsable would find it again. The comparison is case-sensitive.
    for (const auto &row : held) {
        if (row.id == number) {
            r.status = RedeemStatus::AlreadyOnBill;
            return r;
        }
    }
    QString error;
    // A local error string is passed because the empty optional alone does not separate a failed
    // query from an unusable coupon.
    const auto coupon = FindUsable(db, clock, number, &error);
    if (!error.isEmpty()) {
        r.status = RedeemStatus::DbError;
        r.error = error;
        return r;
    }
    if (!coupon) {
        r.status = RedeemStatus::NotUsable;
        r.messageId = kMsgNotUsable;
        return r;
    }
    r.status = RedeemStatus::Accepted;
    r.row = *coupon;
    return r;
}

namespace {

// The where argument is a column name spliced into the SQL text, so it must be a fixed name from
// the code; the key is bound as a value. If reading fails, rows collected so far are dropped.
std::optional<QVector<CouponRow>> loadCoupons(Db &db, const QString &where, const QVariant &key, QString *error)
{
    setError(error, QString());
    QVector<CouponRow> rows;
    if (!db.eachRow(QStringLiteral("SELECT T_ID, T_Name, Money FROM XFTicket WHERE %1 = ? ORDER BY Aut_ID").arg(where),
                    {key}, [&rows](const QSqlQuery &q) {
                        rows.append(CouponRow{q.value(0).toString(), q.value(1).toString(), Money::fromDb(q.value(2))});
                    })) {
        setError(error, db.lastError());
        return std::nullopt;
    }
    return rows;
}

} // namespace

std::optional<QVector<CouponRow>> Coupons::LoadBillCoupons(Db &db, const QString &billNo, QString *error)
{
    return loadCoupons(db, QStringLiteral("BNo"), billNo, error);
}

std::optional<QVector<CouponRow>> Coupons::LoadBillCoupons(Db &db, qint64 billId, QString *error)
{
    return loadCoupons(db, QStringLiteral("XFMasterAut_ID"), billId, error);
}

Money Coupons::Total(const QVector<CouponRow> &rows)
{
    Money sum;
    for (const auto &r : rows)
        sum += r.money;
    return sum;
}

// MarkResult lists the coupons concerned but is given no message id here, so a caller that wants
// to show the message asks for it separately.
QString Coupons::usedElsewhereMessageId()
{
    return kMsgUsedElsewhere;
}

// Coupons marked before a failure stay marked in the transaction, so the caller must roll back
// whenever ok is false. For A, B and C with B already used, marked is 2, usedElsewhere holds B and
// ok is false. An id listed twice fails as well: the second pass finds the mark just set by the
// first.
Coupons::MarkResult Coupons::MarkCouponsUsed(Db &db, Transaction &tx, const QVector<CouponRow> &rows)
{
    MarkResult r;
    if (!inTransaction(db, tx)) {
        r.error = QStringLiteral("coupons can only be marked inside the closing transaction");
        return r;
    }
    for (const auto &row : rows) {
        // The condition is the check: a station that waited on another's mark
        // sees it once that one commits, and changes nothing.
        const auto marked = db.scalar(
            QStringLiteral("UPDATE B_Ticket SET isUse = 1 WHERE TID = ? AND isUse = 0 AND isOver = 0 RETURNING TID"),
            {row.id});
        // No value at all means the statement failed; a null value means it ran and changed no
        // row.
        if (!marked) {
            r.error = db.lastError();
            return r;
        }
        if (!marked->isNull()) {
            ++r.marked;
            continue;
        }
        // The update doesn't say why it matched nothing, so this count separates a coupon already
        // used from one that is absent or flagged isOver.
        const auto used = db.scalar(QStringLiteral("SELECT COUNT(*) FROM B_Ticket WHERE TID = ? AND isUse <> 0"),
                                    {row.id});
        if (!used) {
            r.error = db.lastError();
            return r;
        }
        // Only used coupons block the closing. Those passed over are reported in their own list
        // and leave ok true. The loop goes on after a used one, so the error names all of them.
        if (used->toInt() > 0)
            r.usedElsewhere.append(row.id);
        else
            r.passedOver.append(row.id);
    }
    if (!r.usedElsewhere.isEmpty()) {
        r.error = QStringLiteral("coupon used by another bill: ") + r.usedElsewhere.join(QStringLiteral(", "));
        return r;
    }
    r.ok = true;
    return r;
}

// Deletes the bill's old coupon rows before inserting, so the given list replaces them and an
// empty list simply removes them. As with marking, a failure leaves partial work for the caller to
// roll back.
Coupons::MarkResult Coupons::WriteBillCoupons(Db &db, Transaction &tx, qint64 billId, const QString &billNo,
                                              const QVector<CouponRow> &rows)
{
    MarkResult r;
    if (!inTransaction(db, tx)) {
        r.error = QStringLiteral("coupons can only be written inside the closing transaction");
        return r;
    }
    if (!db.exec(QStringLiteral("DELETE FROM XFTicket WHERE XFMasterAut_ID = ?"), {billId})) {
        r.error = db.lastError();
        return r;
    }
    // The rows in one statement, in list order.
    batch::RowBatch batch({batch::integerType(), QString(), QString(), batch::numericType()});
    // The batch size before each add numbers the rows 0, 1, 2 and so on. The INSERT sorts by that
    // number, because a SELECT without ORDER BY promises no order, and loadCoupons later reads by
    // Aut_ID.
    for (const auto &row : rows)
        batch.add({int(batch.size()), row.id, row.name, row.money.toDb()});
    for (const auto &chunk : batch.chunks()) {
        if (!db.exec(QStringLiteral("INSERT INTO XFTicket (BNo, XFMasterAut_ID, T_ID, T_Name, Money)"
                                    " SELECT ?, ?, v.column2, v.column3, v.column4 FROM %1"
                                    " WHERE v.column1 IS NOT NULL ORDER BY v.column1")
                         .arg(chunk.values),
                     QVariantList{billNo, billId} + chunk.params)) {
            r.error = db.lastError();
            return r;
        }
    }
    if (rows.isEmpty()) {
        r.ok = true;
        return r;
    }
    // Marking comes last and decides the result: the rows just inserted count only if no coupon
    // turns out to be used elsewhere.
    return MarkCouponsUsed(db, tx, rows);
}

std::optional<QVector<GiftInfo>> Coupons::GiftList(Db &db, QString *error)
{
    setError(error, QString());
    QSqlQuery q;
    if (!db.exec(QStringLiteral("SELECT Aut_ID, L_ID, L_Name, Total FROM B_LW WHERE isStop = 0 ORDER BY Aut_ID"), {},
                 &q)) {
        setError(error, db.lastError());
        return std::nullopt;
    }
    QVector<GiftInfo> gifts;
    while (q.next())
        gifts.append(GiftInfo{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(),
                              Money::fromDb(q.value(3))});
    return gifts;
}

// Writes nothing. The row's id is left unset, so it can still be edited and SaveGifts will insert
// it.
Coupons::GiftResult Coupons::GiveGift(Db &db, const Clock &clock, bool gathLW, bool billClosed, Money receivable,
                                      qint64 giftId, const QString &billNo)
{
    GiftResult r;
    // With gathLW set, a gift may be given before the bill is closed; otherwise the bill must be
    // closed first.
    if (!gathLW && !billClosed) {
        r.status = GiftStatus::NotPaid;
        r.messageId = kMsgNotPaid;
        return r;
    }
    QSqlQuery q;
    if (!db.exec(QStringLiteral("SELECT Aut_ID, L_ID, L_Name, Total FROM B_LW WHERE Aut_ID = ?"), {giftId}, &q)) {
        r.error = db.lastError();
        return r;
    }
    if (!q.next()) {
        r.status = GiftStatus::NotFound;
        return r;
    }
    // Equality passes: a gift worth 50 needs a receivable of at least 50.00, and 49.99 is refused.
    if (receivable < Money::fromDb(q.value(3))) {
        r.status = GiftStatus::BelowValue;
        r.messageId = kMsgBelowValue;
        return r;
    }
    r.status = GiftStatus::Added;
    r.row.giftId = q.value(0).toLongLong();
    r.row.code = q.value(1).toString();
    r.row.name = q.value(2).toString();
    r.row.amount = Money::fromInt(1);
    r.row.billNo = billNo;
    r.row.made = clock.now();
    return r;
}

// The Aut_ID read into each row is what SaveGifts matches on, so loaded rows must stay in the list
// passed back to it or they are deleted.
std::optional<QVector<GiftRow>> Coupons::LoadGifts(Db &db, const QString &billNo, QString *error)
{
    setError(error, QString());
    QSqlQuery q;
    if (!db.exec(QStringLiteral("SELECT Aut_ID, B_LWAut_ID, L_ID, L_Name, Amount, BNo, LDate FROM XFlwList"
                                " WHERE BNo = ? ORDER BY Aut_ID"),
                 {billNo}, &q)) {
        setError(error, db.lastError());
        return std::nullopt;
    }
    QVector<GiftRow> rows;
    while (q.next()) {
        GiftRow g;
        g.id = q.value(0).toLongLong();
        g.giftId = q.value(1).toLongLong();
        g.code = q.value(2).toString();
        g.name = q.value(3).toString();
        g.amount = Money::fromDb(q.value(4));
        g.billNo = q.value(5).toString();
        g.made = dates::fromDb(q.value(6));
        rows.append(g);
    }
    return rows;
}

// Saved rows are refused because SaveGifts inserts and deletes but never updates, so a changed
// quantity would not reach the database. False leaves the row as it was.
bool Coupons::SetGiftQuantity(GiftRow &row, const QString &text)
{
    if (row.saved() || text.trimmed().isEmpty())
        return false;
    const auto amount = Money::parse(text.trimmed());
    if (!amount)
        return false;
    row.amount = *amount;
    return true;
}

// Treats rows as the complete list for the bill. If 4, 5 and 6 are stored and the list holds 4, 6
// and one new row, 5 is deleted and the new one inserted. All of it commits together or not at
// all.
bool Coupons::SaveGifts(Db &db, const QString &billNo, QVector<GiftRow> &rows, QString *error)
{
    setError(error, QString());
    Transaction tx(db);
    if (!tx.isActive()) {
        setError(error, db.lastError());
        return false;
    }
    QSet<qint64> kept;
    for (const auto &g : rows)
        if (g.saved())
            kept.insert(g.id);

    QSqlQuery q;
    if (!db.exec(QStringLiteral("SELECT Aut_ID FROM XFlwList WHERE BNo = ?"), {billNo}, &q)) {
        setError(error, db.lastError());
        return false;
    }
    // Ids are gathered first and deleted afterwards, so no delete runs while the query is still
    // being read.
    QVector<qint64> gone;
    while (q.next()) {
        const qint64 id = q.value(0).toLongLong();
        if (!kept.contains(id))
            gone.append(id);
    }
    for (qint64 id : gone) {
        if (!db.exec(QStringLiteral("DELETE FROM XFlwList WHERE Aut_ID = ?"), {id})) {
            setError(error, db.lastError());
            return false;
        }
    }
    // Runs parallel to rows, with 0 for those already saved. Writing the ids straight into rows
    // would make them look saved after a failed commit, and a retry would then skip their insert.
    QVector<qint64> newIds(rows.size(), 0);
    for (int i = 0; i < rows.size(); ++i) {
        const auto &g = rows.at(i);
        if (g.saved())
            continue;
        QSqlQuery ins;
        if (!db.exec(QStringLiteral("INSERT INTO XFlwList (B_LWAut_ID, L_ID, L_Name, Amount, BNo, LDate)"
                                    " VALUES (?, ?, ?, ?, ?, ?) RETURNING Aut_ID"),
                     {g.giftId, g.code, g.name, g.amount.toDb(), billNo, g.made}, &ins)
            || !ins.next()) {
            setError(error, db.lastError());
            return false;
        }
        newIds[i] = ins.value(0).toLongLong();
    }
    if (!tx.commit()) {
        setError(error, db.lastError());
        return false;
    }
    // Ids only once the rows are really there.
    for (int i = 0; i < rows.size(); ++i)
        if (newIds.at(i) != 0)
            rows[i].id = newIds.at(i);
    return true;
}

} // namespace zq::dinein
