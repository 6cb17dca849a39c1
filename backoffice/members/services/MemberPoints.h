#pragma once
#include "Money.h"

#include <QDate>
#include <QString>
#include <QVector>

#include <optional>

namespace zq {
class Db;
class Clock;
} // namespace zq

namespace zq::members {

// The points rule in force (the first B_ClientRecordRule row).
struct PointsRule {
    Money total;  // amount spent
    Money points; // points earned for it
};

// A point level (B_ClientRecordRuleDetail); id 0 for one not yet written.
struct PointLevel {
    qint64 id = 0;
    std::optional<Money> points; // Record: empty until typed
    qint64 planId = 0;           // disFAAut_ID: 0 until chosen
    QString planName;            // disName
    Money discount;
    QString remark;
};

// A discount plan a level can grant.
struct PlanChoice {
    qint64 id = 0;
    QString name;
    Money discount;
};

// A manual points adjustment (B_ClientRecordUse).
struct PointsAdjustment {
    qint64 id = 0;
    QString number; // XYNo
    QDate day;      // XYDate
    Money points;   // UseRecord
    QString reason; // XYContent
    QString operatorName;
};

class MemberPoints {
public:
    static std::optional<PointsRule> Rule(Db &db, QString *error = nullptr);
    static std::optional<QVector<PointLevel>> Levels(Db &db, QString *error = nullptr);
    static std::optional<QVector<PlanChoice>> Plans(Db &db, QString *error = nullptr);

    // Saves the rule and every level in one transaction. A level without points
    // gives "1102", one without a plan "1103" (its row in *badRow), and nothing is
    // written; the plan's name and discount are copied from disFA. "1029" or "1030".
    static QString SaveRule(Db &db, const PointsRule &rule, const QVector<PointLevel> &levels,
                            const QList<qint64> &deleted, int *badRow = nullptr, QString *error = nullptr);

    // Deletes one level at once (the rule's other pending edits are not written).
    static bool DeleteLevel(Db &db, qint64 levelId, QString *error = nullptr);

    // Number of an adjustment made at when: "R" + "yyyyMMddHHmmss".
    static QString adjustmentNumber(const QDateTime &when);

    static std::optional<QVector<PointsAdjustment>> Adjustments(Db &db, qint64 clientId, QString *error = nullptr);

    struct AdjustResult {
        QString messageId; // "1029", "1030", "1189" (0 points), "1190" (no reason), "1686" (not a whole number)
        QString error;
        QString number;
        Money pointsAfter;
        bool ok() const { return messageId == QStringLiteral("1029"); }
    };
    // Adds points (a whole number, negative takes off) to the client, locked,
    // with its adjustment row in one transaction; a number taken by another
    // adjustment moves to the next free second.
    static AdjustResult Adjust(Db &db, const Clock &clock, qint64 clientId, const QString &pointsText,
                               const QString &reason, const QString &operatorName);
};

} // namespace zq::members
