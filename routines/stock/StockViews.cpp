/*
 * Builds stock listings as untyped tables, in which out->fields names the columns and each row
 * holds its values in the same order. The listings show either the store sums as they stand now or
 * the movements behind them, the latter merged from posted bill lines and sales usage. Each query
 * first empties out and m_error, then returns false with a message in m_error if it fails.
 * Computed amounts go through Money for the arithmetic and are handed out as plain text.
 */
#include "StockViews.h"

#include "DataRoutines.h"
#include "Dates.h"
#include "Db.h"
#include "Money.h"
#include "StockProcedures.h"

#include <QHash>
#include <QMap>
#include <QPair>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <tuple>

namespace zq::stock {

namespace {

// An amount that does not convert counts as zero, so one such cell does not stop a whole listing.
Money money(const QVariant &v)
{
    return Money::tryFromDb(v).value_or(Money());
}

// Text carries the decimals exactly, which a double inside the QVariant could not.
QVariant text(Money m)
{
    return m.toPlainString();
}

} // namespace

// storeSums() takes field names as the database reports them, and their case can differ from the
// caller's, so case is ignored. The first match wins; -1 means there is none.
int ViewRows::column(const QString &field) const
{
    for (int i = 0; i < fields.size(); ++i)
        if (fields.at(i).compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// An unknown field and a row out of range both give an invalid QVariant. The name is searched
// again on each call, so a loop over many rows does better to call column() once.
QVariant ViewRows::value(int row, const QString &field) const
{
    const int c = column(field);
    if (c < 0 || row < 0 || row >= rows.size())
        return {};
    return rows.at(row).value(c);
}

StockViews::StockViews(Db &db) : m_db(db) {}

// The text has an OR at its top level, so it needs brackets when it is joined to another condition
// with AND.
QString StockViews::goodsCategoryRestriction()
{
    return QStringLiteral("isMertic = 1 OR Aut_ID IN (SELECT B_ChuPinTypeAut_ID FROM B_ChuPin "
                          "WHERE isStore = 1 AND B_ChuPinTypeAut_ID IS NOT NULL)");
}

bool StockViews::storeSums(const zq::core::SqlCondition &condition, ViewRows *out)
{
    m_error.clear();
    *out = {};
    // A condition that could not be built stops here, before any SQL runs, and its own message is
    // passed on.
    if (!condition.ok) {
        m_error = condition.error;
        return false;
    }
    QString sql = QStringLiteral("SELECT * FROM vwm_Store_Sum");
    // A blank condition means the whole view; WHERE with nothing after it would be a syntax error.
    if (!condition.sql.trimmed().isEmpty())
        sql += QStringLiteral(" WHERE ") + condition.sql;
    sql += QStringLiteral(" ORDER BY S_ID, C_ID, Aut_ID");
    bool first = true;
    const bool ok = m_db.eachRow(sql, condition.params, [&](const QSqlQuery &q) {
        const QSqlRecord r = q.record();
        // SELECT * leaves the columns to the view, so their names are taken once, from the first
        // record.
        if (first) {
            for (int i = 0; i < r.count(); ++i)
                out->fields << r.fieldName(i);
            first = false;
        }
        QVector<QVariant> row;
        row.reserve(r.count());
        for (int i = 0; i < r.count(); ++i)
            row << r.value(i);
        out->rows << row;
    });
    if (!ok) {
        m_error = m_db.lastError();
        return false;
    }
    // Without any row the callback never ran and no names were collected. They are asked for
    // separately, so that an empty listing still has its headings.
    if (out->fields.isEmpty())
        out->fields = m_db.columns(QStringLiteral("vwm_Store_Sum"));
    return true;
}

bool StockViews::goodsStock(ViewRows *out)
{
    return stockRows(false, out);
}

bool StockViews::countSheet(ViewRows *out)
{
    return stockRows(true, out);
}

bool StockViews::stockRows(bool countColumns, ViewRows *out)
{
    m_error.clear();
    *out = {};
    // This order must match the values appended per row below: 16 columns for the goods list and
    // 19 for the count sheet, which adds A1, A2 and A3 and has A in place of Total.
    out->fields = QStringList{QStringLiteral("S_Name"), QStringLiteral("B_GoodsAut_ID"), QStringLiteral("C_ID"),
                              QStringLiteral("C_Name"), QStringLiteral("CodeBar"),
                              QStringLiteral("B_ChuPinTypeAut_ID"), QStringLiteral("JianPin"),
                              QStringLiteral("Unit1"), QStringLiteral("Amount_1")};
    if (countColumns)
        out->fields << QStringLiteral("A1");
    out->fields << QStringLiteral("Unit2") << QStringLiteral("Amount_2");
    if (countColumns)
        out->fields << QStringLiteral("A2");
    out->fields << QStringLiteral("Unit3") << QStringLiteral("Amount_3");
    if (countColumns)
        out->fields << QStringLiteral("A3");
    out->fields << QStringLiteral("Amount") << (countColumns ? QStringLiteral("A") : QStringLiteral("Total"));
    out->fields << QStringLiteral("B_StoreAut_ID");

    // The store's current name, so that the store tree (names of B_Store) finds
    // its rows after a rename.
    const QString sql = QStringLiteral(
        "SELECT COALESCE(T.S_Name, S.S_Name), S.B_GoodsAut_ID, B.C_ID, B.C_Name, B.CodeBar, B.B_ChuPinTypeAut_ID, "
        "B.JianPin, B.Unit1, S.Amount1, B.Unit2, S.Amount2, B.Unit3, S.Amount3, B.Rate2, B.Rate3, B.Price, "
        "S.B_StoreAut_ID "
        "FROM S_StoreSum S INNER JOIN B_ChuPin B ON S.B_GoodsAut_ID = B.Aut_ID "
        "LEFT JOIN B_Store T ON T.Aut_ID = S.B_StoreAut_ID "
        "ORDER BY COALESCE(T.S_ID, S.S_ID), B.C_ID, S.Aut_ID");
    const bool ok = m_db.eachRow(sql, {}, [&](const QSqlQuery &q) {
        // Stock is listed in base units, also a row kept partly in a larger unit.
        const Money rate2 = money(q.value(13)), rate3 = money(q.value(14));
        const auto [a1, a2, a3] =
            stockprocs::stockInBase(money(q.value(8)), money(q.value(10)), money(q.value(12)), rate2, rate3);
        // Computed from the converted parts, the same ones the row shows, not from the stored
        // amounts.
        const Money amount = stockprocs::baseQuantity(a1, a2, a3, rate2, rate3);
        QVector<QVariant> row;
        row.reserve(out->fields.size());
        // The first eight result columns are selected in the order of the first eight fields and
        // copied unchanged.
        for (int i = 0; i < 8; ++i)
            row << q.value(i);
        row << text(a1);
        // An empty cell for the counted figure; leaving it out would shift the later values under
        // the wrong headings.
        if (countColumns)
            row << QVariant();
        row << q.value(9) << text(a2);
        if (countColumns)
            row << QVariant();
        row << q.value(11) << text(a3);
        if (countColumns)
            row << QVariant();
        row << text(amount);
        // The goods list shows the stock's value at the goods' price here, the count sheet another
        // empty cell.
        row << (countColumns ? QVariant() : text(amount.mul(money(q.value(15)))));
        row << q.value(16);
        out->rows << row;
    });
    if (!ok) {
        m_error = m_db.lastError();
        // Rows read before the failure are dropped, so a caller cannot take part of the stock for
        // all of it. The headings stay.
        out->rows.clear();
        return false;
    }
    return true;
}

// Each bill kind's posting moves decide the store column and the sign its lines are read with, and
// sales usage joins them as kind 9. The database merges and filters; signs, days and the final
// order are worked out here.
bool StockViews::history(const HistoryQuery &query, ViewRows *out)
{
    m_error.clear();
    *out = {};
    out->fields = QStringList{QStringLiteral("B_StoreAut_ID"), QStringLiteral("S_Name"),
                              QStringLiteral("B_ChuPinTypeAut_ID"), QStringLiteral("Caption"),
                              QStringLiteral("BDate"), QStringLiteral("C_ID"), QStringLiteral("C_Name"),
                              QStringLiteral("Unit1"), QStringLiteral("Amount_1"), QStringLiteral("Unit2"),
                              QStringLiteral("Amount_2"), QStringLiteral("Unit3"), QStringLiteral("Amount_3"),
                              QStringLiteral("JianPin"), QStringLiteral("CodeBar"), QStringLiteral("Amount"),
                              QStringLiteral("BillType")};
    // The headings are already set, so a refused query still leaves an empty table with its
    // columns.
    if (!query.from.isValid() || !query.to.isValid()) {
        m_error = QStringLiteral("请输入完整的起始日期和结止日期");
        return false;
    }
    // An unset list means no category filter, while a set but empty one matches nothing and would
    // leave "IN ()" in the SQL.
    if (query.categoryIds && query.categoryIds->isEmpty())
        return true;   // a category without any row: nothing can match

    // The end day counts whole: up to the start of the day after.
    const QVariant start = dates::toDb(dates::startOfDay(query.from));
    const QVariant end = dates::toDb(dates::startOfDay(query.to.addDays(1)));

    // One part per store column and sign of the posting moves, so that the
    // history shows exactly what posting changed in S_StoreSum: a line's base
    // quantity, whatever units it was entered in.
    QMap<QPair<QString, int>, QStringList> parts;
    // Kind 9 is skipped because its rows come from tmpBOMStore further down.
    for (int kind = 0; kind <= 11; ++kind) {
        if (kind == 9)
            continue;
        // A kind with two moves, say out of one store column and into another, enters two parts,
        // so each of its lines gives two history rows.
        for (const stockprocs::StoreMove &m : stockprocs::movesOf(kind))
            parts[{m.storeColumn, m.sign}] << QString::number(kind);
    }
    QStringList selects;
    QVariantList values;
    for (auto it = parts.constBegin(); it != parts.constEnd(); ++it) {
        // The first SELECT of a UNION names the columns, so the aliases read below as tmp fields
        // are set here, and lineRates() has to supply R2 and R3. The sales part has no aliases and
        // must list its 11 values in this same order. The last arg() call fills %3 and %4
        // together.
        selects << QStringLiteral("SELECT M.%1 AS StoreID, M.BillType AS BillType, M.BDate AS BDate, %2 AS Sign, "
                                  "D.Aut_ID AS LineID, D.B_GoodsAut_ID AS GoodsID, D.Amount_1 AS A1, "
                                  "D.Amount_2 AS A2, D.Amount_3 AS A3, %4 "
                                  "FROM BillMaster M INNER JOIN BillDetail D ON M.BNo = D.BNo "
                                  "LEFT JOIN B_ChuPin G ON G.Aut_ID = D.B_GoodsAut_ID "
                                  "WHERE M.isShenHe = 1 AND M.isRed = 0 AND M.BillType IN (%3) "
                                  "AND D.B_GoodsAut_ID IS NOT NULL AND D.B_GoodsAut_ID <> 0 "
                                  "AND M.BDate >= ? AND M.BDate < ?")
                       .arg(it.key().first)
                       .arg(it.key().second)
                       .arg(it.value().join(QLatin1Char(',')), stockprocs::lineRates());
        // One pair of dates per part, added in step with the SELECTs, because values bind to the
        // question marks in order.
        values << start << end;
    }
    // Sales consumption, also the rows the recipe run has not yet deducted.
    selects << QStringLiteral("SELECT B_StoreAut_ID, 9, X_Date, -1, Aut_ID, GAut_ID, GAmount, 0, 0, 0, 0 "
                              "FROM tmpBOMStore WHERE X_Date >= ? AND X_Date < ?");
    values << start << end;

    // The left joins keep a movement whose goods, store or bill name is gone. A filter on the
    // goods or category tests columns of C, so it drops the movements without goods.
    QString sql = QStringLiteral("SELECT tmp.StoreID, S.S_Name, C.B_ChuPinTypeAut_ID, SB.Caption, CAST(tmp.BDate AS VARCHAR(19)), "
                                 "C.C_ID, C.C_Name, C.Unit1, tmp.A1, C.Unit2, tmp.A2, C.Unit3, tmp.A3, C.JianPin, "
                                 "C.CodeBar, tmp.R2, tmp.R3, tmp.Sign, tmp.BillType, tmp.LineID "
                                 "FROM (")
        + selects.join(QStringLiteral(" UNION ALL "))
        + QStringLiteral(") tmp "
                         "LEFT JOIN B_ChuPin C ON tmp.GoodsID = C.Aut_ID "
                         "LEFT JOIN B_Store S ON S.Aut_ID = tmp.StoreID "
                         "LEFT JOIN S_Bill SB ON tmp.BillType = SB.iBillType");
    QStringList where;
    const QString find = query.goodsText.trimmed();
    if (!find.isEmpty()) {
        // Matches the text anywhere in the code, name or bar code. Escaping makes a typed % or _
        // stand for itself.
        const QString pattern = QLatin1Char('%') + zq::core::DataRoutines::escapeLike(find) + QLatin1Char('%');
        const Dialect &d = m_db.dialect();
        where << QStringLiteral("(%1 OR %2 OR %3)")
                     .arg(d.ilike(QStringLiteral("C.C_ID"), QStringLiteral("?")),
                          d.ilike(QStringLiteral("C.C_Name"), QStringLiteral("?")),
                          d.ilike(QStringLiteral("C.CodeBar"), QStringLiteral("?")));
        // Bound once for each of the three comparisons, after all the date pairs.
        values << pattern << pattern << pattern;
    }
    if (query.categoryIds) {
        QStringList marks;
        // One question mark per id, so three ids give "?,?,?". The ids follow the search patterns
        // in values, just as this condition follows that one in the SQL.
        for (qint64 id : *query.categoryIds) {
            marks << QStringLiteral("?");
            values << id;
        }
        where << QStringLiteral("C.B_ChuPinTypeAut_ID IN (%1)").arg(marks.join(QLatin1Char(',')));
    }
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    // Sorted here rather than by the server: the rows are wide, the keys small.
    // The date comes as text (as SQLite keeps it), read once per distinct text.
    struct Key {
        // Fields stand in the order they are compared. The index both finds the row and settles
        // ties.
        QDateTime when;
        int kind;
        qint64 line;
        qint64 store;
        int index;
    };
    QList<Key> keys;
    QVector<QVector<QVariant>> rows;
    // A month holds few distinct date texts and days: each is read once.
    QHash<QString, QDateTime> texts;
    QHash<QDate, QDateTime> days;
    const bool ok = m_db.eachRow(sql, values, [&](const QSqlQuery &q) {
        // The sign turns a base quantity of 27 into -27 for a move out of the store.
        const int sign = q.value(17).toInt();
        const int kind = q.value(18).toInt();
        const Money a1 = stockprocs::baseQuantity(money(q.value(8)), money(q.value(10)), money(q.value(12)),
                                                  money(q.value(15)), money(q.value(16)))
            * sign;
        const QVariant rawDate = q.value(4);
        QDateTime when;
        // Only text is cached, including text that gives no valid date; a driver that returns real
        // date values goes straight to the conversion.
        if (rawDate.typeId() == QMetaType::QString) {
            const QString t = rawDate.toString();
            auto it = texts.constFind(t);
            if (it == texts.constEnd())
                it = texts.insert(t, dates::fromDb(rawDate));
            when = *it;
        } else {
            when = dates::fromDb(rawDate);
        }
        // A sale at 18:40 moves to the start of its day and so sorts before bills dated later that
        // day. Its row stays separate; nothing is summed.
        if (kind == 9 && when.isValid()) {
            // Sales count by the day of the sale.
            const QDate day = when.date();
            auto it = days.constFind(day);
            if (it == days.constEnd())
                it = days.insert(day, dates::startOfDay(day));
            when = *it;
        }
        // The size before the append below is the position this row is about to take.
        keys.append({when, kind, q.value(19).toLongLong(), q.value(0).toLongLong(), int(rows.size())});
        QVector<QVariant> row;
        row.reserve(out->fields.size());
        // The whole movement is given in the first unit, so Amount_2 and Amount_3 are zero and
        // Amount repeats Amount_1.
        row << q.value(0) << q.value(1) << q.value(2) << q.value(3) << when << q.value(5) << q.value(6)
            << q.value(7) << text(a1) << q.value(9) << text(Money()) << q.value(11) << text(Money()) << q.value(13)
            << q.value(14) << text(a1) << kind;
        rows << row;
    });
    // The rows were collected locally, so after a failure out holds just its headings.
    if (!ok) {
        m_error = m_db.lastError();
        return false;
    }
    // std::sort does not keep equal elements in order; with the unique index as last key no two
    // are equal, and ties stay in the order read.
    std::sort(keys.begin(), keys.end(), [](const Key &a, const Key &b) {
        return std::tie(a.when, a.kind, a.line, a.store, a.index) < std::tie(b.when, b.kind, b.line, b.store, b.index);
    });
    out->rows.reserve(rows.size());
    // Each index occurs once in keys, so no row is moved from twice.
    for (const Key &k : keys)
        out->rows << std::move(rows[k.index]);
    return true;
}

} // namespace zq::stock
