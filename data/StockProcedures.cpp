/*
 * Posts bills to store stock, reverses them and reads single stock rows back. postBill locks and
 * checks the bill, flips its state flag, sums its lines per goods in base units, and calls
 * moveStock for each move that movesOf lists for the kind. This happens in one transaction, so
 * flag and stock change together. A refusal returns true with the reason in row, a database error
 * returns false with error set, so callers must look at both.
 */
#include "StockProcedures.h"

#include "Db.h"
#include "Money.h"
#include "Procedures.h"

#include <QMap>
#include <algorithm>
#include <array>

namespace zq::stockprocs {

namespace {

// A value that cannot be read as money counts as Money(), which for a rate means that the unit has
// none.
Money amountOf(const QVariant &v)
{
    return Money::tryFromDb(v).value_or(Money());
}

bool fail(Db &db, QString *error)
{
    if (error)
        *error = db.lastError();
    return false;
}

// Base quantity of the bill per goods.
using Sums = QMap<qint64, Money>;

// Adds sign × the bill's base quantities to the stock rows of one store,
// creating the rows that are missing with the store's and goods' codes and names.
bool moveStock(Db &db, const QString &bno, qint64 storeId, int sign, const Sums &sums, QString *error)
{
    // The grouping yields one line per goods even when the bill lists it several times, with MIN
    // choosing one code and name. Goods missing from B_ChuPin still get a row, from the bill's own
    // texts. New rows start at 0 and get their quantity from the UPDATE below. ON CONFLICT covers
    // a row that another session inserts after the NOT EXISTS test.
    const QString ensure = QStringLiteral(
        "INSERT INTO S_StoreSum (B_StoreAut_ID, S_ID, S_Name, B_GoodsAut_ID, C_ID, C_Name, Unit1, Amount1, Amount2, Amount3) "
        "SELECT s.Aut_ID, s.S_ID, s.S_Name, d.B_GoodsAut_ID, COALESCE(g.C_ID, d.G_ID), COALESCE(g.C_Name, d.G_Name), "
        "COALESCE(g.Unit1, d.Unit_1), 0, 0, 0 "
        "FROM (SELECT B_GoodsAut_ID, MIN(G_ID) AS G_ID, MIN(G_Name) AS G_Name, MIN(Unit_1) AS Unit_1 FROM BillDetail "
        "WHERE BNo = ? AND B_GoodsAut_ID IS NOT NULL AND B_GoodsAut_ID <> 0 GROUP BY B_GoodsAut_ID) d "
        "JOIN B_Store s ON s.Aut_ID = ? "
        "LEFT JOIN B_ChuPin g ON g.Aut_ID = d.B_GoodsAut_ID "
        "WHERE NOT EXISTS (SELECT 1 FROM S_StoreSum x WHERE x.B_StoreAut_ID = s.Aut_ID AND x.B_GoodsAut_ID = d.B_GoodsAut_ID) "
        "ON CONFLICT (B_StoreAut_ID, B_GoodsAut_ID) DO NOTHING");
    if (!db.exec(ensure, {bno, storeId}))
        return fail(db, error);

    struct Row {
        qint64 id;
        qint64 goods;
        std::array<Money, 3> amounts;
    };
    QList<Row> rows;
    // The goods' rates through subqueries: a row lock cannot take an outer join.
    const QString read = QStringLiteral("SELECT S.Aut_ID, S.B_GoodsAut_ID, S.Amount1, S.Amount2, S.Amount3, "
                                        "(SELECT G.Rate2 FROM B_ChuPin G WHERE G.Aut_ID = S.B_GoodsAut_ID), "
                                        "(SELECT G.Rate3 FROM B_ChuPin G WHERE G.Aut_ID = S.B_GoodsAut_ID) "
                                        "FROM S_StoreSum S "
                                        "WHERE S.B_StoreAut_ID = ? AND S.B_GoodsAut_ID IN "
                                        "(SELECT B_GoodsAut_ID FROM BillDetail WHERE BNo = ?)")
        + db.dialect().forUpdate();
    // The amounts are brought to base units while reading: 5, 2 and 0 with a second rate of 12 are
    // held as 29, 0 and 0. forUpdate is there so that the amounts do not change between this read
    // and the UPDATE computed from them.
    if (!db.eachRow(read, {storeId, bno}, [&](const QSqlQuery &q) {
            rows.append({q.value(0).toLongLong(), q.value(1).toLongLong(),
                         stockInBase(amountOf(q.value(2)), amountOf(q.value(3)), amountOf(q.value(4)),
                                     amountOf(q.value(5)), amountOf(q.value(6)))});
        }))
        return fail(db, error);

    // The new quantities, computed in Money, go out in a few statements rather
    // than one per row (each statement is a round trip to a server).
    struct Next {
        qint64 id;
        std::array<Money, 3> amounts;
    };
    QList<Next> next;
    for (const Row &r : rows) {
        const auto it = sums.constFind(r.goods);
        // The read can return a stock row with goods id 0, which sums leaves out.
        if (it == sums.constEnd())
            continue;
        Next n{r.id, r.amounts};
        // There is no lower bound: 24 taken from 10 leaves -14. The other two amounts are written
        // back too, since the conversion may have emptied them into the first.
        n.amounts[0] += *it * sign;
        next.append(n);
    }
    // Sixty rows go out as 25, 25 and 10. Each row binds seven values, a pair of id and amount for
    // each of three columns and the id again in the WHERE, so a full statement has 175.
    constexpr int chunk = 25;
    for (int from = 0; from < next.size(); from += chunk) {
        const int count = std::min<int>(chunk, next.size() - from);
        QString sql = QStringLiteral("UPDATE S_StoreSum SET");
        QVariantList values;
        for (int k = 0; k < 3; ++k) {
            sql += QStringLiteral(" Amount%1 = CASE Aut_ID").arg(k + 1);
            for (int i = from; i < from + count; ++i) {
                sql += QStringLiteral(" WHEN ? THEN CAST(? AS NUMERIC(19,4))");
                // Values must be appended in the order of the placeholders: column by column, then
                // the ids of the WHERE list.
                values << next.at(i).id << next.at(i).amounts[k].toDb();
            }
            sql += k < 2 ? QStringLiteral(" END,") : QStringLiteral(" END");
        }
        // The CASE expressions have no ELSE, so without this list all other stock rows would get
        // NULL amounts.
        sql += QStringLiteral(" WHERE Aut_ID IN (");
        for (int i = from; i < from + count; ++i) {
            sql += i > from ? QStringLiteral(", ?") : QStringLiteral("?");
            values << next.at(i).id;
        }
        sql += QLatin1Char(')');
        if (!db.exec(sql, values))
            return fail(db, error);
    }
    return true;
}

// The body both posting procedures share; kinds says which kinds it serves.
bool postBill(Db &db, bool kitchen, const QVariantList &args, QVariantList *row, QString *error)
{
    row->clear();
    if (args.size() < 3) {
        if (error)
            *error = QStringLiteral("stock posting needs bill number, operator and mode");
        return false;
    }
    const QString bno = args.at(0).toString();
    const QString op = args.at(1).toString();
    const int mode = args.at(2).toInt();

    Transaction tx(db);
    if (!tx.isActive())
        return fail(db, error);
    // A refusal changes nothing; committing keeps an outer transaction usable.
    auto refuse = [&](const QString &text) {
        *row << text;
        // Nothing has been written when a refusal is made, so this commit just ends the
        // transaction.
        if (!tx.commit())
            return fail(db, error);
        return true;
    };

    // The row is locked, where the dialect has a lock for it, before its flags are judged. Both
    // store columns must stay in the list, because the moves look them up by name.
    const auto head = db.firstRow(QStringLiteral("SELECT BillType, isShenHe, isRed, B_StoreAut_ID, B_StoreAut_ID_O "
                                                 "FROM BillMaster WHERE BNo = ?")
                                      + db.dialect().forUpdate(),
                                  {bno});
    // The two outcomes differ: no value means that the query failed, an empty record that the bill
    // does not exist.
    if (!head)
        return fail(db, error);
    if (head->isEmpty())
        return refuse(QStringLiteral("单据不存在：%1").arg(bno));
    const int kind = head->value(0).toInt();
    // Kind 9 is served by neither procedure, and kind 10 sent to MP_AddStoreSum is refused.
    const bool served = kitchen ? (kind == 10 || kind == 11) : (kind >= 0 && kind <= 8);
    if (!served)
        return refuse(QStringLiteral("该类单据不能在此过账：%1").arg(bno));
    const bool audited = head->value(1).toInt() != 0;
    const bool reversed = head->value(2).toInt() != 0;
    if (mode != 1 && mode != 2)
        return refuse(QStringLiteral("过账方式无效：%1").arg(mode));
    // Reversing leaves isShenHe at 1, so this test comes before the audited ones; otherwise
    // posting a reversed bill would be refused as already audited.
    if (reversed)
        return refuse(QStringLiteral("单据已冲红：%1").arg(bno));
    if (mode == 1 && audited)
        return refuse(QStringLiteral("单据已审核：%1").arg(bno));
    if (mode == 2 && !audited)
        return refuse(QStringLiteral("单据未审核，不能冲红：%1").arg(bno));

    // The stores are checked before the flag is updated, so a refusal here leaves the bill as it
    // was. stores runs parallel to moves and is read by the same index below. A NULL store is
    // looked up as id 0.
    const QList<StoreMove> moves = movesOf(kind);
    QList<qint64> stores;
    for (const StoreMove &m : moves) {
        const QVariant v = head->value(m.storeColumn);
        const qint64 id = v.isNull() ? 0 : v.toLongLong();
        const auto found = db.scalar(QStringLiteral("SELECT Aut_ID FROM B_Store WHERE Aut_ID = ?"), {id});
        if (!found)
            return fail(db, error);
        if (found->isNull())
            return refuse(QStringLiteral("仓库不存在，单据不能过账：%1").arg(bno));
        stores << id;
    }

    // The state changes only from the state read above, so that two stations
    // posting the same bill move the stock once.
    const auto changed = mode == 1
        ? db.firstRow(QStringLiteral("UPDATE BillMaster SET isShenHe = 1, SheMan = ? "
                                     "WHERE BNo = ? AND isShenHe = 0 AND isRed = 0 RETURNING Aut_ID"),
                      {op, bno})
        : db.firstRow(QStringLiteral("UPDATE BillMaster SET isRed = 1, RedMan = ? "
                                     "WHERE BNo = ? AND isShenHe = 1 AND isRed = 0 RETURNING Aut_ID"),
                      {op, bno});
    if (!changed)
        return fail(db, error);
    // No returned row means that the flags in the WHERE no longer matched, so the stock must not
    // be touched.
    if (changed->isEmpty())
        return refuse(QStringLiteral("单据已被其他站点处理：%1").arg(bno));

    if (!moves.isEmpty()) {
        Sums sums;
        // A line keeps the units it was entered in; stock takes its base quantity.
        if (!db.eachRow(QStringLiteral("SELECT D.B_GoodsAut_ID, D.Amount_1, D.Amount_2, D.Amount_3, ")
                            + lineRates()
                            + QStringLiteral(" FROM BillDetail D LEFT JOIN B_ChuPin G ON G.Aut_ID = D.B_GoodsAut_ID "
                                             "WHERE D.BNo = ? AND D.B_GoodsAut_ID IS NOT NULL AND D.B_GoodsAut_ID <> 0"),
                        {bno}, [&](const QSqlQuery &q) {
                            // Lines of the same goods add up: 3 base units plus 2 of the second
                            // unit at rate 12 give 27, and another line of 5 makes it 32.
                            sums[q.value(0).toLongLong()]
                                += baseQuantity(amountOf(q.value(1)), amountOf(q.value(2)), amountOf(q.value(3)),
                                                amountOf(q.value(4)), amountOf(q.value(5)));
                        }))
            return fail(db, error);
        // A reversal flips each move's sign: kind 3 takes stock out with -1, and mode 2 makes that
        // -1 × -1 = 1, putting it back.
        const int direction = mode == 1 ? 1 : -1;
        for (int i = 0; i < moves.size(); ++i)
            if (!moveStock(db, bno, stores.at(i), direction * moves.at(i).sign, sums, error))
                return false;
    }
    if (!tx.commit())
        return fail(db, error);
    return true;
}

bool storeSum(Db &db, const QVariantList &args, QVariantList *row, QString *error)
{
    row->clear();
    if (args.size() < 2) {
        if (error)
            *error = QStringLiteral("MP_StoreSum needs goods and store");
        return false;
    }
    const auto r = db.firstRow(QStringLiteral("SELECT S.Amount1, S.Amount2, S.Amount3, G.Rate2, G.Rate3 "
                                              "FROM S_StoreSum S LEFT JOIN B_ChuPin G ON G.Aut_ID = S.B_GoodsAut_ID "
                                              "WHERE S.B_GoodsAut_ID = ? AND S.B_StoreAut_ID = ?"),
                               {args.at(0).toLongLong(), args.at(1).toLongLong()});
    if (!r)
        return fail(db, error);
    // The converted amounts are returned but not written back. Without a stock row the result
    // stays empty and the call still succeeds.
    if (!r->isEmpty()) {
        const auto a = stockInBase(amountOf(r->value(0)), amountOf(r->value(1)), amountOf(r->value(2)),
                                   amountOf(r->value(3)), amountOf(r->value(4)));
        *row << a[0].toDb() << a[1].toDb() << a[2].toDb();
    }
    return true;
}

} // namespace

// The query must use the aliases D and G. COALESCE passes over NULL only: a line without a rate
// takes the goods' 12, while a line rate of 0 stays 0 and its larger unit adds nothing. postBill
// reads the two columns by position, so their order matters.
QString lineRates()
{
    return QStringLiteral("COALESCE(D.Rate_2, G.Rate2, 0) AS R2, COALESCE(D.Rate_3, G.Rate3, 0) AS R3");
}

// With amounts 1, 2, 3 and rates 10, 100 the result is 1 + 20 + 300 = 321. A zero rate drops that
// unit's quantity, unlike in stockInBase.
Money baseQuantity(Money a1, Money a2, Money a3, Money rate2, Money rate3)
{
    return a1 + a2.mul(rate2) + a3.mul(rate3);
}

// Amounts 5, 2, 1 with rates 12 and 0 become 29, 0, 1: the second unit is folded in and cleared,
// so a repeated conversion does not count it twice, while the third stays put for lack of a rate.
std::array<Money, 3> stockInBase(Money a1, Money a2, Money a3, Money rate2, Money rate3)
{
    std::array<Money, 3> out{a1, a2, a3};
    if (!rate2.isZero()) {
        out[0] += a2.mul(rate2);
        out[1] = Money();
    }
    if (!rate3.isZero()) {
        out[0] += a3.mul(rate3);
        out[2] = Money();
    }
    return out;
}

// The column names must match those postBill selects. Kinds 4, 10 and 11 move goods from the first
// store to the second, and kind 5 the other way. Kinds not listed give no moves, so posting them
// changes just the bill's flag.
QList<StoreMove> movesOf(int kind)
{
    const QString first = QStringLiteral("B_StoreAut_ID");
    const QString second = QStringLiteral("B_StoreAut_ID_O");
    switch (kind) {
    case 2:
    case 8:
    case 6:
        return {{first, 1}};
    case 3:
    case 7:
        return {{first, -1}};
    case 4:
    case 10:
    case 11:
        return {{first, -1}, {second, 1}};
    case 5:
        return {{first, 1}, {second, -1}};
    default:
        return {};
    }
}

// Runs inside the call_once of Procedures, so it may add procedures but must not call has, names
// or call, which would enter that call_once again. The two posting names share postBill and differ
// in the flag that selects the kinds.
void registerStockProcedures()
{
    Procedures::addWithRow(QStringLiteral("MP_AddStoreSum"),
                           [](Db &db, const QVariantList &a, QVariantList *row, QString *e) {
                               return postBill(db, false, a, row, e);
                           });
    Procedures::addWithRow(QStringLiteral("MP_LXAddStoreSum"),
                           [](Db &db, const QVariantList &a, QVariantList *row, QString *e) {
                               return postBill(db, true, a, row, e);
                           });
    Procedures::addWithRow(QStringLiteral("MP_StoreSum"), storeSum);
}

} // namespace zq::stockprocs
