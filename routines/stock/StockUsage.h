#pragma once
#include "Money.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace zq {
class Db;
}

namespace zq::stock {

// What the usage reports are asked for: dates as typed (the end day counts
// whole) and an optional dish-code prefix (taken literally, % and _ included).
struct UsageQuery {
    QDate from, to;
    QString dishCode;
};

// One row of the dish and kitchen usage reports. The dish columns are empty on
// rows whose dish name is empty.
struct UsageRow {
    qint64 typeId = 0;            // the dish's category (B_ChuPinTypeAut_ID)
    QString kitchen;              // the row's kitchen name (DepCName)
    QString xDate;                // detail only: "yyyy-MM-dd HH:mm:ss"
    QString ccId, ccName, unit;
    std::optional<Money> cAmount, sPrice, total;
    QString gId, gName, gUnit;
    Money gAmount;
    Money price;                  // material's cost (summary: average, 2 places)
    Money cTotal;                 // gAmount × price (summary: summed)
};

// One row of the requisition analysis: what a kitchen drew of a material on a
// day against what its sold dishes used.
struct AnalysisRow {
    QString kitchen;
    QString day;                  // "yyyy-MM-dd"
    QString gId, gName, unit;
    Money bAmount, gAmount, sAmount;
};

// Stock below a goods' minimum (shortage) or above its maximum (overflow).
struct StockLimitRow {
    QString sId, sName, gId, gName, unit;
    Money quantity;               // base quantity of the store
    Money limit;                  // MinStoreSum or MaxStoreSum
    Money difference;             // shortage: limit − quantity; overflow: quantity − limit
};

struct KitchenRow {
    qint64 autId = 0;
    QString code, name;
};

// The material usage and analysis reports: they only read.
class StockUsage {
public:
    explicit StockUsage(Db &db);

    // Detail rows in date order. byKitchen: the kitchen report's rows (the same
    // rows; the kitchen name is filled either way).
    QList<UsageRow> detail(const UsageQuery &q);
    // The summary of detail rows: grouped by category (byKitchen: kitchen name),
    // dish and material; dish quantity and amount summed over rows with a dish
    // name, sale price averaged over them, material quantity and total summed,
    // cost averaged; ordered by dish name descending.
    static QList<UsageRow> summarize(const QList<UsageRow> &detail, bool byKitchen);

    // Requisitions (kind 10, +) and returns (kind 11, −) audited and not reversed,
    // dated in the range, per kitchen, day and goods, against the day's recipe use.
    QList<AnalysisRow> analysis(const QDate &from, const QDate &to);
    QList<StockLimitRow> shortages();
    QList<StockLimitRow> overflows();

    // The kitchens for the tree, in code order.
    QList<KitchenRow> kitchens();

    QString error() const { return m_error; }

private:
    QList<StockLimitRow> limits(bool shortage);
    Db &m_db;
    QString m_error;
};

} // namespace zq::stock
