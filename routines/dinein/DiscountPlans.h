#pragma once
#include "Money.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace zq {
class Db;
}

namespace zq::dinein {

// A discount plan (a disFA row): its factor on the receivable.
struct DiscountPlan {
    qint64 id = 0;                  // Aut_ID; 0 while not saved
    QString name;                   // disName
    Money factor = Money::fromInt(1); // discount
    QString remark;
};

// The factor of one dish category in a plan (a disFADetail row).
struct CategoryFactor {
    qint64 id = 0;                  // Aut_ID
    QString code;                   // ID
    QString name;                   // TName
    Money factor;                   // Discount
};

// The discount plans and their category factors as the back office edits them.
// Every write of several rows is one transaction: all of it or nothing. On a
// failure *error holds the database's message.
class DiscountPlans {
public:
    // Every plan, in Aut_ID order; nullopt on a database error.
    static std::optional<QList<DiscountPlan>> plans(Db &db, QString *error = nullptr);
    // The category factors of a plan, by code; nullopt on a database error.
    static std::optional<QList<CategoryFactor>> factors(Db &db, qint64 planId, QString *error = nullptr);

    // Inserts the plans without an id and updates the others.
    static bool savePlans(Db &db, const QList<DiscountPlan> &plans, QString *error = nullptr);
    // Removes a plan with its category factors.
    static bool deletePlan(Db &db, qint64 planId, QString *error = nullptr);
    // Stores factors by disFADetail Aut_ID.
    static bool saveFactors(Db &db, const QHash<qint64, Money> &factors, QString *error = nullptr);
    // Removes one category factor row.
    static bool deleteFactor(Db &db, qint64 factorId, QString *error = nullptr);
    // Gives the plan a row at factor 1 for each dish category it lacks, in code order.
    static bool importCategories(Db &db, qint64 planId, QString *error = nullptr);
};

} // namespace zq::dinein
