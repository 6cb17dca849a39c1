/*
 * Runs statements and copies their results into memory as column names and rows, or as a data set
 * for a template. selectDataSet goes through selectRows first and falls back on selectAll only
 * when no row came back but the names are wanted.
 */
#include "KitchenSql.h"
#include "DataSet.h"
#include "Db.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace zq::kitchenprint {

bool selectAll(Db &db, const QString &sql, const QVariantList &params, QSqlQuery *out)
{
    // Db's own queries fetch PostgreSQL results whole.
    return db.exec(sql, params, out);
}

QStringList dataSetColumns(const QSqlRecord &record)
{
    QStringList cols;
    for (int i = 0; i < record.count(); ++i) {
        QString name = record.fieldName(i);
        // The suffix grows until the name is free, ignoring case: id, ID, id become id, ID_1,
        // id_2.
        for (int n = 1; cols.contains(name, Qt::CaseInsensitive); ++n)
            name = record.fieldName(i) + QStringLiteral("_%1").arg(n);
        cols << name;
    }
    return cols;
}

bool selectRows(Db &db, const QString &sql, const QVariantList &params, QStringList *columns,
                QList<QVariantList> *rows)
{
    columns->clear();
    // Must be empty before the query runs, because the callback takes the column names only while
    // no row is stored.
    rows->clear();
    return db.eachRow(sql, params, [&](const QSqlQuery &q) {
        if (rows->isEmpty())
            *columns = dataSetColumns(q.record());
        QVariantList row;
        row.reserve(columns->size());
        for (int i = 0; i < columns->size(); ++i)
            row << q.value(i);
        rows->append(row);
    });
}

bool selectDataSet(Db &db, const QString &sql, const QVariantList &params, printing::DataSet *out,
                   bool columnsWhenEmpty)
{
    QStringList columns;
    QList<QVariantList> rows;
    if (!selectRows(db, sql, params, &columns, &rows)) {
        *out = printing::DataSet();
        return false;
    }
    // This runs the same statement a second time, so pass only selects without side effects here.
    if (rows.isEmpty() && columnsWhenEmpty) {
        QSqlQuery q;
        if (!selectAll(db, sql, params, &q)) {
            *out = printing::DataSet();
            return false;
        }
        *out = printing::DataSet::fromQuery(q);
        return true;
    }
    // With no rows and columnsWhenEmpty false, the set has neither columns nor rows.
    printing::DataSet ds(columns);
    for (const QVariantList &row : std::as_const(rows))
        ds.addRow(row);
    *out = ds;
    return true;
}

} // namespace zq::kitchenprint
