#pragma once
#include <QString>
#include <QVariantList>

class QSqlQuery;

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

// The rows of a select as a template's data set; empty (with db.lastError()) on failure.
bool selectDataSet(Db &db, const QString &sql, const QVariantList &params, printing::DataSet *out);

} // namespace zq::kitchenprint
