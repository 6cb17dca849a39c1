#include "KitchenSql.h"
#include "DataSet.h"
#include "Db.h"

#include <QSqlError>
#include <QSqlQuery>

namespace zq::kitchenprint {

bool selectAll(Db &db, const QString &sql, const QVariantList &params, QSqlQuery *out)
{
    QSqlQuery q = db.newQuery();
    q.setForwardOnly(false);
    if (!q.prepare(sql)) {
        db.setError(q.lastError().text());
        return false;
    }
    for (const QVariant &p : params)
        q.addBindValue(Db::sqlValue(p));
    if (!q.exec()) {
        db.setError(q.lastError().text());
        return false;
    }
    *out = std::move(q);
    return true;
}

bool selectDataSet(Db &db, const QString &sql, const QVariantList &params, printing::DataSet *out)
{
    QSqlQuery q;
    if (!selectAll(db, sql, params, &q)) {
        *out = printing::DataSet();
        return false;
    }
    *out = printing::DataSet::fromQuery(q);
    return true;
}

} // namespace zq::kitchenprint
