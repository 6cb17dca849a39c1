/*
 * Decides whether a quantity of a dish still fits its limit and adds it to the sold counter. One
 * method reads the row under a lock, compares in memory and writes the new total. The other leaves
 * test and addition to a single UPDATE and reads the row afterwards only to tell a refusal from a
 * dish without a limit. Results start as Failed, so a database error only has to fill in the error
 * text.
 */
#include "LimitedSale.h"

#include "Db.h"

#include <QSqlQuery>
#include <QVariant>

namespace zq::core {

LimitedSaleResult LimitedSale::CheckLimitedSale(Db &db, const QString &dishCode, const Money &quantity,
                                                bool testOnly)
{
    LimitedSaleResult r;
    r.quantity = quantity;
    // Read and write under one write lock: two stations ordering the last
    // portions cannot both be accepted.
    Transaction tx(db);
    QSqlQuery q = db.newQuery();
    if (!tx.isActive()
        || !db.exec(QStringLiteral("SELECT Aut_ID, XlAmount, ysAmount FROM B_ChuPin WHERE isXL = 1 AND C_ID = ?")
                        + db.dialect().forUpdate(),
                    {dishCode}, &q)) {
        r.error = db.lastError();
        return r;
    }
    // Only the first row's values are kept; counting goes on so that a second row shows and the
    // dish passes as not limited.
    int n = 0;
    qint64 id = 0;
    Money limit, sold;
    while (q.next()) {
        if (++n == 1) {
            id = q.value(0).toLongLong();
            limit = Money::fromDb(q.value(1));
            sold = Money::fromDb(q.value(2));
        }
    }
    q.finish();
    if (n != 1) {
        tx.commit();
        r.outcome = LimitedSaleResult::Outcome::Accepted;
        return r;
    }
    // With a limit of 10 and 8 sold, 2 are left: asking for 2 passes, asking for 3 is refused and
    // 2 is reported back.
    const Money left = limit - sold;
    if (quantity > left) {
        tx.commit();
        r.outcome = LimitedSaleResult::Outcome::Refused;
        r.quantity = left;
        return r;
    }
    if (testOnly) {
        tx.commit();
        r.outcome = LimitedSaleResult::Outcome::Accepted;
        return r;
    }
    const Money newSold = sold + quantity;
    // Selling 2 more at 8 of 10 makes 10 and sets isGQ; below the limit the column is left as it
    // is, not cleared.
    const QString sql = limit <= newSold
        ? QStringLiteral("UPDATE B_ChuPin SET ysAmount = ?, isGQ = 1 WHERE Aut_ID = ?")
        : QStringLiteral("UPDATE B_ChuPin SET ysAmount = ? WHERE Aut_ID = ?");
    if (!db.exec(sql, {newSold.toDb(), id}) || !tx.commit()) {
        r.error = db.lastError();
        return r;
    }
    r.outcome = LimitedSaleResult::Outcome::Accepted;
    return r;
}

LimitedSaleResult LimitedSale::CountSale(Db &db, const QString &dishCode, const Money &quantity)
{
    LimitedSaleResult r;
    r.quantity = quantity;
    const QVariant qty = quantity.toDb();
    // Both assignments see the old ysAmount, so the CASE repeats the addition. An empty optional
    // is a database error; a null value means no row met the conditions.
    const auto counted = db.scalar(
        QStringLiteral("UPDATE B_ChuPin SET ysAmount = ysAmount + CAST(? AS NUMERIC(19,4)),"
                       " isGQ = CASE WHEN ysAmount + CAST(? AS NUMERIC(19,4)) >= XlAmount THEN 1 ELSE isGQ END"
                       " WHERE isXL = 1 AND C_ID = ? AND ysAmount + CAST(? AS NUMERIC(19,4)) <= XlAmount"
                       " AND (SELECT COUNT(*) FROM B_ChuPin d WHERE d.isXL = 1 AND d.C_ID = ?) = 1"
                       " RETURNING Aut_ID"),
        {qty, qty, dishCode, qty, dishCode});
    if (!counted) {
        r.error = db.lastError();
        return r;
    }
    if (!counted->isNull()) {
        r.outcome = LimitedSaleResult::Outcome::Accepted;
        return r;
    }
    // Nothing counted: not a limited dish, or not enough left.
    QSqlQuery q = db.newQuery();
    if (!db.exec(QStringLiteral("SELECT XlAmount - ysAmount FROM B_ChuPin WHERE isXL = 1 AND C_ID = ?"), {dishCode},
                 &q)) {
        r.error = db.lastError();
        return r;
    }
    int n = 0;
    Money left;
    while (q.next()) {
        if (++n == 1)
            left = Money::fromDb(q.value(0));
    }
    // Mirrors the COUNT condition of the UPDATE, so none or several rows mean no limit applies.
    if (n != 1) {
        r.outcome = LimitedSaleResult::Outcome::Accepted;
        return r;
    }
    r.outcome = LimitedSaleResult::Outcome::Refused;
    r.quantity = left;
    return r;
}

} // namespace zq::core
