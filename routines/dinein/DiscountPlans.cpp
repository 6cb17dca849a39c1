/*
 * Keeps discount plans in disFA and their per-category factors in disFADetail, with the two
 * getters mapping rows by column position. Each multi-row write opens a Transaction, carries one
 * ok flag through its statements and commits only while that flag still holds; leaving the
 * function without a commit rolls everything back. Failures of these writes end in one helper that
 * copies the database's message into the caller's error. A plan needs an Aut_ID before factors can
 * be attached to it, so a new plan is saved and read back before its categories are imported.
 */
#include "DiscountPlans.h"

#include "ReadRows.h"

#include <QSet>
#include <QSqlQuery>
#include <QVariant>

namespace zq::dinein {

namespace {

// The constant false lets a caller write "ok || failed(db, error)" as its whole return. That
// expression is evaluated while the caller's Transaction still exists, so the message is read
// before the rollback.
bool failed(Db &db, QString *error)
{
    if (error)
        *error = db.lastError();
    return false;
}

} // namespace

std::optional<QList<DiscountPlan>> DiscountPlans::plans(Db &db, QString *error)
{
    return readRows<DiscountPlan>(
        db, QStringLiteral("SELECT Aut_ID, disName, discount, Remark FROM disFA ORDER BY Aut_ID"), {}, error,
        [](const QSqlQuery &q) {
            return DiscountPlan{q.value(0).toLongLong(), q.value(1).toString(), Money::fromDb(q.value(2)),
                                q.value(3).toString()};
        });
}

std::optional<QList<CategoryFactor>> DiscountPlans::factors(Db &db, qint64 planId, QString *error)
{
    return readRows<CategoryFactor>(
        db,
        QStringLiteral("SELECT Aut_ID, ID, TName, Discount FROM disFADetail WHERE disFAAut_ID = ? ORDER BY ID, Aut_ID"),
        {planId}, error, [](const QSqlQuery &q) {
            return CategoryFactor{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(),
                                  Money::fromDb(q.value(3))};
        });
}

// New ids are not handed back, since the list is const: saving the same list again would insert
// its id 0 plans a second time. Call plans() to get them. An empty list commits nothing and
// succeeds.
bool DiscountPlans::savePlans(Db &db, const QList<DiscountPlan> &plans, QString *error)
{
    Transaction tx(db);
    bool ok = tx.isActive();
    for (const DiscountPlan &p : plans) {
        if (!ok)
            break;
        if (p.id == 0)
            ok = db.exec(QStringLiteral("INSERT INTO disFA (disName, discount, Remark) VALUES (?, ?, ?)"),
                         {p.name, p.factor.toDb(), p.remark});
        else
            ok = db.exec(QStringLiteral("UPDATE disFA SET disName = ?, discount = ?, Remark = ? WHERE Aut_ID = ?"),
                         {p.name, p.factor.toDb(), p.remark, p.id});
    }
    return (ok && tx.commit()) || failed(db, error);
}

bool DiscountPlans::deletePlan(Db &db, qint64 planId, QString *error)
{
    Transaction tx(db);
    // The && chain stops at the first failure, so the plan row is deleted only after its factor
    // rows are gone.
    const bool ok = tx.isActive() && db.exec(QStringLiteral("DELETE FROM disFADetail WHERE disFAAut_ID = ?"), {planId})
                    && db.exec(QStringLiteral("DELETE FROM disFA WHERE Aut_ID = ?"), {planId}) && tx.commit();
    return ok || failed(db, error);
}

bool DiscountPlans::saveFactors(Db &db, const QHash<qint64, Money> &factors, QString *error)
{
    Transaction tx(db);
    bool ok = tx.isActive();
    // The hash has no fixed order, which is harmless because each entry writes a different row. An
    // id that matches no row changes nothing and is not an error.
    for (auto it = factors.constBegin(); ok && it != factors.constEnd(); ++it)
        ok = db.exec(QStringLiteral("UPDATE disFADetail SET Discount = ? WHERE Aut_ID = ?"), {it.value().toDb(), it.key()});
    return (ok && tx.commit()) || failed(db, error);
}

bool DiscountPlans::deleteFactor(Db &db, qint64 factorId, QString *error)
{
    return db.exec(QStringLiteral("DELETE FROM disFADetail WHERE Aut_ID = ?"), {factorId}) || failed(db, error);
}

// Running it twice adds nothing the second time, and factors already edited stay as they are. With
// categories 1, 2 and 3 on file and 1 and 3 in the plan, only category 2 gets a row.
bool DiscountPlans::importCategories(Db &db, qint64 planId, QString *error)
{
    Transaction tx(db);
    bool ok = tx.isActive();
    QSet<qint64> present;
    QSqlQuery q = db.newQuery();
    ok = ok && db.exec(QStringLiteral("SELECT B_ChuPinTypeAut_ID FROM disFADetail WHERE disFAAut_ID = ?"), {planId}, &q);
    while (ok && q.next())
        present.insert(q.value(0).toLongLong());
    q.finish();
    ok = ok && db.exec(QStringLiteral("SELECT Aut_ID, ID, TName FROM B_ChuPinType ORDER BY ID"), {}, &q);
    // The missing rows are collected first and inserted after the query is finished, so no result
    // set is open on B_ChuPinType while disFADetail is written.
    QList<QVariantList> missing;
    while (ok && q.next()) {
        const qint64 type = q.value(0).toLongLong();
        if (!present.contains(type))
            missing.append({planId, type, q.value(1).toString(), q.value(2).toString(), Money::fromInt(1).toDb()});
    }
    q.finish();
    for (const QVariantList &values : std::as_const(missing)) {
        if (!ok)
            break;
        ok = db.exec(QStringLiteral("INSERT INTO disFADetail (disFAAut_ID, B_ChuPinTypeAut_ID, ID, TName, Discount)"
                                    " VALUES (?, ?, ?, ?, ?)"),
                     values);
    }
    return (ok && tx.commit()) || failed(db, error);
}

} // namespace zq::dinein
