#pragma once
#include "Money.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>

#include <array>
#include <optional>

namespace zq {
class Db;
}

namespace zq::reports {

// One row of the fixed analyses, with the record layout of Rep_Tmp: texts
// T1..T8, the bucket's start and end D1, D2, numbers N1..N7 (amounts already
// rounded half up to two places where the report shows "#0.00").
struct RepTmpRow {
    std::array<QString, 8> T;
    QDateTime D1, D2;
    std::array<std::optional<zq::Money>, 7> N;
};
// Rep_Tmp's columns in order: T1..T8, D1, D2, N1..N7.
QStringList repTmpColumns();

// A report period; both ends belong to it (the end's last second counts).
struct Period {
    QDateTime from, to;
};

struct FixedResult {
    bool ok = true;
    QString error;       // database error
    QString messageId;   // a refusal shown as a numbered message ("1082")
    QList<RepTmpRow> rows;
};

// A summed line of the business summary's department or category grid.
struct GroupSum {
    QString name;
    zq::Money amount, yTotal, total;
};
struct SaleCollectResult {
    FixedResult summary;
    QList<GroupSum> departments, categories;
};

// The sales statistics: per dish, optionally with its category or department.
enum class SaleTJBy { Dish, Category, Department };
struct SaleTJRow {
    QString group;   // TName or DepCName; empty by dish
    QString cId, cName;
    zq::Money amount, tuiAmount, songAmount, feiAmount, sAmount, sYTotal, sTotal;
};
struct SaleTJResult {
    bool ok = true;
    QString error;
    QList<SaleTJRow> rows;
};

// The dish evaluation: each dish's share of the period's quantity, value and margin.
struct ChupinPGRow {
    QString cId, cName;
    zq::Money sAmount;   // sold: ordered less returned and voided
    zq::Money sTotal;    // line totals
    zq::Money value;     // lines valued as the sales statistics do
    zq::Money maoLi;     // value less cost
    zq::Money aRate, tRate, mRate;   // shares, two places, half up
};
struct ChupinPGResult {
    bool ok = true;
    QString error;
    QList<ChupinPGRow> rows;
    // The denominators: sums of the rows, 1 where a sum is 0.
    zq::Money totalAmount, totalValue, totalMaoLi;
};

// The six fixed sales analyses over the closed bills (KType<>1). Values are
// bound; sums are read as Money.
class FixedReports {
public:
    // 206: one row per bucket of step hours (1..24) of day; the last bucket may
    // be shorter and ends at midnight; 24 gives the whole day. By opening time.
    static FixedResult timeSale(Db &db, const QDate &day, int stepHours);
    // 207: one row per day; each day from fromTime to toTime of the same day
    // ("当天") or of the next ("次日"), by payment time. A reversed period: "1082".
    static FixedResult dateSale(Db &db, const QDate &first, const QDate &last, const QTime &fromTime,
                                const QTime &toTime, bool nextDay);
    // 214: one row per month from first's month to last's, by payment time.
    static FixedResult monthSale(Db &db, const QDate &first, const QDate &last, const QTime &fromTime,
                                 const QTime &toTime);
    // 302: nine summary rows, and the department and category sums.
    static SaleCollectResult saleCollect(Db &db, const Period &period);
    // 303: the layout key of each option.
    static QString saleTJLayoutKey(SaleTJBy by);
    static SaleTJResult saleTJ(Db &db, const Period &period, SaleTJBy by);
    // 304
    static ChupinPGResult chupinPG(Db &db, const Period &period);

    // "#0.00" of the reports: two places, half up.
    static zq::Money twoPlaces(const zq::Money &m);
};

} // namespace zq::reports
