/*
 * Turns recipe usage, bills and store sums into report rows, using nothing but SELECTs. The usage
 * reports work in two steps: detail() fetches the single usage rows, and summarize() folds such
 * rows in memory without touching the database. Each querying method clears m_error before it runs
 * and leaves the database's message there on failure, so a caller tells an empty result from a
 * failed one by error(), read before the next query. Row readers pick columns by position, so a
 * SELECT list and its reader have to change together.
 */
#include "StockUsage.h"

#include "DataRoutines.h"
#include "Dates.h"
#include "Db.h"

#include <QHash>
#include <QSqlQuery>
#include <algorithm>

namespace zq::stock {

namespace {

// A value that does not convert becomes zero, so sums and products need no special case. Where "no
// value" must differ from zero, the caller decides that before calling, as detail() does for the
// dish columns.
Money money(const QVariant &v)
{
    return Money::tryFromDb(v).value_or(Money());
}

// Average of a sum over n values, to two places.
Money average(Money sum, qint64 n)
{
    if (n <= 0)
        return Money();
    // Ten-thousandths / n, then to whole hundredths, half away from zero.
    const qint64 raw = sum.raw();
    // Example: 10.00 over 3 is raw 100000 and per is 300; (100000 + 150) / 300 truncates to 333,
    // and raw 33300 is 3.33.
    const qint64 per = n * 100;
    // Integer division truncates toward zero, so half the divisor is added with the sum's own
    // sign: 0.25 over 2 gives (2500 + 100) / 200 = 13, that is 0.13, and -0.25 gives -0.13.
    const qint64 q = (raw >= 0 ? raw + per / 2 : raw - per / 2) / per;
    return Money::fromRaw(q * 100);
}

// The bounds for a "date >= ? AND date < ?" pair, in that order. The same day in both arguments
// covers that one day in full.
QVariantList rangeValues(const QDate &from, const QDate &to)
{
    return {dates::toDb(dates::startOfDay(from)), dates::toDb(dates::startOfDay(to.addDays(1)))};
}

} // namespace

StockUsage::StockUsage(Db &db) : m_db(db) {}

QList<UsageRow> StockUsage::detail(const UsageQuery &q)
{
    m_error.clear();
    // The inner join drops usage rows without their sale line; the left joins keep rows whose
    // material or kitchen is gone, with a zero price or an empty kitchen name.
    QString sql = QStringLiteral(
        "SELECT BOM.B_ChuPinTypeAut_ID, CAST(BOM.X_Date AS VARCHAR(19)), BOM.CC_ID, BOM.CC_Name, BOM.Unit, BOM.G_ID, BOM.G_Name, BOM.G_Unit, "
        "BOM.CAmount, XF.SPrice, XF.Total, BOM.GAmount, C.Price, BM.DepCName "
        "FROM tmpBOMStore BOM INNER JOIN XFDetail XF ON BOM.BillAut_ID = XF.Aut_ID "
        "LEFT JOIN B_ChuPin C ON BOM.GAut_ID = C.Aut_ID "
        "LEFT JOIN B_DepartMentChuPin BM ON BM.Aut_ID = BOM.B_DepartMentChuPinAut_ID "
        "WHERE BOM.X_Date >= ? AND BOM.X_Date < ?");
    QVariantList values = rangeValues(q.from, q.to);
    if (!q.dishCode.isEmpty()) {
        // The typed code is a literal prefix.
        sql += QStringLiteral(" AND ") + m_db.dialect().ilike(QStringLiteral("BOM.CC_ID"), QStringLiteral("?"));
        values << core::DataRoutines::escapeLike(q.dishCode) + QLatin1Char('%');
    }
    sql += QStringLiteral(" ORDER BY BOM.X_Date, BOM.Aut_ID");
    return m_db.rows(sql, values, [](const QSqlQuery &r) {
        UsageRow row;
        row.typeId = r.value(0).toLongLong();
        // Shown as text only: read as the database writes it, without parsing.
        row.xDate = r.value(1).toString();
        row.ccName = r.value(3).toString();
        row.unit = r.value(4).toString();
        row.gId = r.value(5).toString();
        row.gName = r.value(6).toString();
        row.gUnit = r.value(7).toString();
        // Without a dish name the three amounts stay unset rather than zero, so a report can tell
        // "not a dish row" from a dish sold for nothing.
        if (!row.ccName.isEmpty()) {
            row.ccId = r.value(2).toString();
            row.cAmount = money(r.value(8));
            row.sPrice = money(r.value(9));
            row.total = money(r.value(10));
        }
        row.gAmount = money(r.value(11));
        row.price = money(r.value(12));
        row.cTotal = row.gAmount.mul(row.price);
        row.kitchen = r.value(13).toString();
        return row;
    }, &m_error);
}

// One pass adds each row to the group of its key, a second turns the price sums into averages.
// Groups stand in order of first appearance until the final sort.
QList<UsageRow> StockUsage::summarize(const QList<UsageRow> &detail, bool byKitchen)
{
    struct Acc {
        UsageRow row;
        Money cAmount, sPrice, total, price;
        qint64 dishRows = 0, rows = 0;
    };
    QList<Acc> groups;
    // Holds positions in groups, not pointers, since appending can move the list's elements.
    QHash<QString, int> index;
    for (const UsageRow &d : detail) {
        QString key;
        key.reserve(64);
        key += byKitchen ? d.kitchen : QString::number(d.typeId);
        // The separator keeps neighbouring parts apart: "ab" with "c" and "a" with "bc" would
        // otherwise give the same key.
        for (const QString *part : {&d.ccId, &d.ccName, &d.unit, &d.gId, &d.gName, &d.gUnit}) {
            key += QChar(1);
            key += *part;
        }
        auto it = index.find(key);
        if (it == index.end()) {
            Acc a;
            // Fields outside the key, such as the kitchen when grouping by category, keep the
            // first row's value. Quantity and cost start at zero because this same row is added
            // again below.
            a.row = d;
            a.row.xDate.clear();
            a.row.gAmount = Money();
            a.row.cTotal = Money();
            it = index.insert(key, groups.size());
            groups.append(a);
        }
        Acc &a = groups[*it];
        ++a.rows;
        a.price += d.price;
        a.row.gAmount += d.gAmount;
        a.row.cTotal += d.cTotal;
        // The dish name is part of the key, so within a group either all rows pass this test or
        // none does.
        if (!d.ccName.isEmpty()) {
            ++a.dishRows;
            a.cAmount += d.cAmount.value_or(Money());
            a.sPrice += d.sPrice.value_or(Money());
            a.total += d.total.value_or(Money());
        }
    }
    QList<UsageRow> out;
    out.reserve(groups.size());
    for (Acc &a : groups) {
        UsageRow r = a.row;
        // A plain mean of the row prices, not weighted by quantity: 1 at 2.00 and 3 at 4.00 give
        // price 3.00 and quantity 4, but cTotal 14.00, not 12.00.
        r.price = average(a.price, a.rows);
        if (a.dishRows > 0) {
            r.cAmount = a.cAmount;
            r.sPrice = average(a.sPrice, a.dishRows);
            r.total = a.total;
        }
        out.append(r);
    }
    // Descending order puts rows without a dish name last; equal names keep their order of first
    // appearance.
    std::stable_sort(out.begin(), out.end(), [](const UsageRow &x, const UsageRow &y) { return x.ccName > y.ccName; });
    return out;
}

// Both sides are summed before the join, so several bill lines cannot multiply the usage. Bills
// lead: a material used on a day without any requisition or return gets no row, and one drawn but
// not used shows a use of zero.
QList<AnalysisRow> StockUsage::analysis(const QDate &from, const QDate &to)
{
    m_error.clear();
    const QString reqDay = m_db.dialect().datePart(QStringLiteral("M.BDate"));
    const QString useDay = m_db.dialect().datePart(QStringLiteral("X_Date"));
    // Requisitions count +1, returns -1: 3 - (kind - 9) * 2. Missing amounts and rates count 0.
    const QString sql = QStringLiteral(
        "WITH req AS ("
        " SELECT M.B_DepMentChuPinAut_ID AS kid, %1 AS day, D.B_GoodsAut_ID AS gid, MIN(D.G_ID) AS gcode,"
        " MIN(D.G_Name) AS gname, MIN(D.Unit_1) AS gunit,"
        " SUM((3 - (M.BillType - 9) * 2) * (COALESCE(D.Amount_1, 0)"
        " + ROUND(COALESCE(D.Amount_2, 0) * COALESCE(D.Rate_2, 0), 4)"
        " + ROUND(COALESCE(D.Amount_3, 0) * COALESCE(D.Rate_3, 0), 4))) AS bamount"
        " FROM BillMaster M INNER JOIN BillDetail D ON D.BNo = M.BNo"
        " WHERE M.BillType IN (10, 11) AND M.isShenHe = 1 AND M.isRed = 0 AND M.BDate >= ? AND M.BDate < ?"
        " AND D.B_GoodsAut_ID IS NOT NULL"
        " GROUP BY M.B_DepMentChuPinAut_ID, %1, D.B_GoodsAut_ID),"
        " used AS ("
        " SELECT B_DepartMentChuPinAut_ID AS kid, %2 AS day, GAut_ID AS gid, SUM(GAmount) AS gamount"
        " FROM tmpBOMStore WHERE X_Date >= ? AND X_Date < ?"
        " GROUP BY B_DepartMentChuPinAut_ID, %2, GAut_ID)"
        " SELECT K.DepCName, req.day, req.gcode, req.gname, req.gunit, req.bamount, used.gamount"
        " FROM req LEFT JOIN used ON used.kid = req.kid AND used.day = req.day AND used.gid = req.gid"
        " LEFT JOIN B_DepartMentChuPin K ON K.Aut_ID = req.kid"
        " ORDER BY K.DepCName, req.day, req.gcode")
                            .arg(reqDay, useDay);
    // The range is bound twice, first for req and then for used.
    const QVariantList values = rangeValues(from, to) + rangeValues(from, to);
    return m_db.rows(sql, values, [](const QSqlQuery &r) {
        AnalysisRow a;
        a.kitchen = r.value(0).toString();
        a.day = r.value(1).toString().left(10);
        a.gId = r.value(2).toString();
        a.gName = r.value(3).toString();
        a.unit = r.value(4).toString();
        a.bAmount = money(r.value(5));
        a.gAmount = money(r.value(6));
        // Drawing 5, returning 1 and using 3.5 gives 4 - 3.5 = 0.5; the result is negative when
        // more was used than drawn.
        a.sAmount = a.bAmount - a.gAmount;
        return a;
    }, &m_error);
}

QList<StockLimitRow> StockUsage::limits(bool shortage)
{
    m_error.clear();
    // The limit column is one of two fixed names, never input. Goods whose limit is zero or unset
    // are left out.
    const QString sql = QStringLiteral(
        "SELECT COALESCE(B.S_ID, S.S_ID), COALESCE(B.S_Name, S.S_Name), COALESCE(G.C_ID, S.C_ID), "
        "COALESCE(G.C_Name, S.C_Name), COALESCE(G.Unit1, S.Unit1), S.Amount1, S.Amount2, S.Amount3, G.Rate2, G.Rate3, "
        "G.%1 "
        "FROM S_StoreSum S INNER JOIN B_ChuPin G ON G.Aut_ID = S.B_GoodsAut_ID "
        "LEFT JOIN B_Store B ON B.Aut_ID = S.B_StoreAut_ID "
        "WHERE G.%1 > 0 ORDER BY COALESCE(B.S_ID, S.S_ID), COALESCE(G.C_ID, S.C_ID)")
                            .arg(shortage ? QStringLiteral("MinStoreSum") : QStringLiteral("MaxStoreSum"));
    QList<StockLimitRow> out;
    const bool ok = m_db.eachRow(sql, {}, [&](const QSqlQuery &r) {
        StockLimitRow s;
        s.sId = r.value(0).toString();
        s.sName = r.value(1).toString();
        s.gId = r.value(2).toString();
        s.gName = r.value(3).toString();
        s.unit = r.value(4).toString();
        // With Amount1 2, Amount2 1 and Rate2 10 the quantity is 2 + 1 × 10 = 12, plus the third
        // unit likewise.
        s.quantity = money(r.value(5)) + money(r.value(6)).mul(money(r.value(8))) + money(r.value(7)).mul(money(r.value(9)));
        s.limit = money(r.value(10));
        // Stock exactly at its limit is not listed, so the difference is always positive: 12 in
        // stock is 3 short of a minimum of 15 and 2 over a maximum of 10.
        if (shortage ? s.quantity < s.limit : s.quantity > s.limit) {
            s.difference = shortage ? s.limit - s.quantity : s.quantity - s.limit;
            out.append(s);
        }
    });
    if (!ok)
        m_error = m_db.lastError();
    return out;
}

QList<StockLimitRow> StockUsage::shortages()
{
    return limits(true);
}

QList<StockLimitRow> StockUsage::overflows()
{
    return limits(false);
}

QList<KitchenRow> StockUsage::kitchens()
{
    m_error.clear();
    return m_db.rows(QStringLiteral("SELECT Aut_ID, DepC_ID, DepCName FROM B_DepartMentChuPin ORDER BY DepC_ID, Aut_ID"), {},
                     [](const QSqlQuery &r) {
                         return KitchenRow{r.value(0).toLongLong(), r.value(1).toString(), r.value(2).toString()};
                     },
                     &m_error);
}

} // namespace zq::stock
