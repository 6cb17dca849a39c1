#pragma once
#include "Money.h"
#include "ShiftHandover.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace zq {
class Db;
}

namespace zq::pos {

// What the bills opened in a period add up to ("营业汇总").
struct PeriodFigures {
    int billCount = 0;          // every bill of the period, whatever its state
    Money takings;              // sum of GathTotal - Return
    Money change;               // sum of Return
    QList<zq::core::ShiftPayLine> payLines; // normal bills, by P_ID; the first less the change
    Money dishCount;            // served quantity of the paid normal bills
    Money dishTotal;            // their lines' total

    // takings / billCount to two decimals, halves to even; 0 without bills.
    Money average() const;
    Money giveaway() const { return dishTotal - takings; } // 让利金额
};

class PeriodSummary {
public:
    // A period end from its date and time boxes ("2026-05-01", "23:59:59");
    // nullopt when either is not a date or a time.
    static std::optional<QDateTime> point(const QString &date, const QString &time);

    // The figures of the bills whose X_Date lies in [begin, end]; nullopt on a
    // database error (*error).
    static std::optional<PeriodFigures> Figures(Db &db, const QDateTime &begin, const QDateTime &end,
                                                QString *error = nullptr);

    // The memo's lines, as the boxes were typed.
    static QStringList MemoLines(const PeriodFigures &f, const QDateTime &begin, const QDateTime &end,
                                 const QDateTime &now, const QString &operatorName);
};

} // namespace zq::pos
