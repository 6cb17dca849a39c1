#pragma once
#include "QueryConditions.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <optional>

namespace zq {
class Db;
}

namespace zq::stock {

// Rows of a stock view as the windows list them. Quantities and values are
// exact decimal texts (Money), dates QDateTime.
struct ViewRows {
    QStringList fields;
    QVector<QVector<QVariant>> rows;
    int column(const QString &field) const;                // any letter case; -1 when none
    QVariant value(int row, const QString &field) const;
};

// What the in/out history lists: a date range (both days whole) and optional
// goods conditions, every value bound.
struct HistoryQuery {
    QDate from;
    QDate to;
    QString goodsText;                         // C_ID, C_Name or CodeBar contains it
    std::optional<QList<qint64>> categoryIds;  // goods of these categories only
};

// The read-only stock views: store stock, goods stock quantities with their
// value, the count sheet and the in/out history.
class StockViews {
public:
    explicit StockViews(Db &db);

    // Rows of vwm_Store_Sum, narrowed by a find-panel condition (bound terms).
    bool storeSums(const zq::core::SqlCondition &condition, ViewRows *out);
    // One row per stock row: the stock in base units in Amount_1 and Amount
    // (the larger units' columns hold 0 unless the goods lost their rate) and
    // Total (its value at the goods' Price).
    bool goodsStock(ViewRows *out);
    // The same rows with the empty count columns A1, A2, A3 and A, without value.
    bool countSheet(ViewRows *out);
    // What posting moved (one row per move of an audited, unreversed bill, the
    // line's base quantity in Amount_1) and the consumption of sales from
    // tmpBOMStore as kind 9, dated by day.
    bool history(const HistoryQuery &query, ViewRows *out);

    // Condition on B_ChuPinType of the goods category trees: categories marked
    // raw material or holding a stocked goods. Written here, no user text.
    static QString goodsCategoryRestriction();

    QString error() const { return m_error; }

private:
    bool stockRows(bool countColumns, ViewRows *out);
    Db &m_db;
    QString m_error;
};

} // namespace zq::stock
