#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

class QSqlQuery;
class QSqlRecord;

namespace zq {
class Db;
}
namespace zq::printing {
class DataSet;
}

namespace zq::kitchenprint {

// Runs a select and keeps every row of it, so that its column names can be read
// (on PostgreSQL that runs a catalogue query, which would cut a row-by-row result
// short). False with db.lastError() on failure.
bool selectAll(Db &db, const QString &sql, const QVariantList &params, QSqlQuery *out);

// The rows of a statement (a select, or a write with RETURNING) with their column
// names, on the connection's kept statement of that text. The names are known
// only when a row came back. False with db.lastError() on failure.
bool selectRows(Db &db, const QString &sql, const QVariantList &params, QStringList *columns,
                QList<QVariantList> *rows);

// Column names as a template's data set takes them: a repeated name (select *
// over a join) gets "_1", "_2" ... after the first.
QStringList dataSetColumns(const QSqlRecord &record);

// The rows of a select as a template's data set; empty (with db.lastError()) on
// failure. Without a row the column names still come (a statement of its own)
// unless columnsWhenEmpty is false.
bool selectDataSet(Db &db, const QString &sql, const QVariantList &params, printing::DataSet *out,
                   bool columnsWhenEmpty = true);


} // namespace zq::kitchenprint
