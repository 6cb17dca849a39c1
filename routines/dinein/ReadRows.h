#pragma once
#include "Db.h"

#include <QList>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

#include <optional>

namespace zq::dinein {

// Every row of a query, each made by makeRow(const QSqlQuery &); nullopt on a
// database error (*error), so that a failed read is not taken for an empty list.
template <class Row, class MakeRow>
std::optional<QList<Row>> readRows(Db &db, const QString &sql, const QVariantList &params, QString *error,
                                   MakeRow makeRow)
{
    QSqlQuery q = db.newQuery();
    if (!db.exec(sql, params, &q)) {
        if (error)
            *error = db.lastError();
        return std::nullopt;
    }
    QList<Row> rows;
    while (q.next())
        rows.append(makeRow(q));
    return rows;
}

// The first row of a query made by makeRow; nullopt when there is none or on a
// database error (*error).
template <class Row, class MakeRow>
std::optional<Row> readFirst(Db &db, const QString &sql, const QVariantList &params, QString *error,
                             MakeRow makeRow)
{
    QSqlQuery q = db.newQuery();
    if (!db.exec(sql, params, &q)) {
        if (error)
            *error = db.lastError();
        return std::nullopt;
    }
    if (!q.next())
        return std::nullopt;
    return makeRow(q);
}

} // namespace zq::dinein
