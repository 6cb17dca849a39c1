#pragma once
#include "QueryConditions.h"

#include <QList>
#include <QSet>
#include <QSqlQueryModel>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <utility>

namespace zq {
class Db;
}

namespace zq::core {

// One RepQuery row: a filter control of a query id.
struct QueryFieldRow {
    QString id;
    QString field;
    int controlType = 0;     // 1 text, 2 number, 3 date, 4 lookup; others: label only
    QString lName;
    QString hint;            // fragment, then "【", then a remark
    QString fTableName, fKeyField, fListField;
    int iWidth = 100;
};

// The lookup definition of a query id: its RepQuery1 row.
struct QueryHeader {
    QString tableName;
    QString caption;
    QString keyField;
};

// A RepQuery row as the field editor edits it: the texts of editorFields() in
// that order; autId 0 for a row not stored yet.
struct QueryFieldEdit {
    qint64 autId = 0;
    QStringList texts;
};

// The find-panel and lookup definitions of query ids (RepQuery, RepQuery1).
// Table and column names read from them are checked against the catalogue
// before they reach SQL.
class QueryDefinitions {
public:
    // --- RepQuery1 ---------------------------------------------------------------
    struct HeaderLookup {
        bool ok = false;      // false: database error in error
        bool found = false;   // the id had a row (header holds it)
        QueryHeader header;
        QString error;
    };
    // The id's row; on first use of a non-empty id a row naming the id as its
    // table is added (to be completed with "查询设置"); found stays false then.
    static HeaderLookup openHeader(Db &db, const QString &id);

    // --- RepQuery rows of the find panel -----------------------------------------
    // The rows with isShow = 1, in the order the database returns them; *ok false
    // (and *error set) on a database error.
    static QList<QueryFieldRow> panelRows(Db &db, const QString &id, bool *ok = nullptr, QString *error = nullptr);
    // Items of a lookup control: (shown text of listField, value of keyField) of
    // every row of table; empty when a name is not in the catalogue.
    static QList<std::pair<QString, QVariant>> lookupItems(Db &db, const QString &table, const QString &keyField,
                                                           const QString &listField);

    // --- the field editor ("查询字段") -------------------------------------------------
    // Columns of the editor, in order.
    static const QStringList &editorFields();
    // A new row of id as the editor starts it.
    static QueryFieldEdit newFieldRow(const QString &id);
    // The id's rows by Aut_ID.
    static bool fieldRows(Db &db, const QString &id, QList<QueryFieldEdit> *rows, QString *error = nullptr);
    enum class Outcome { Done, UnknownTable, Failed };
    // First use of an id: one row per column of table, in one transaction.
    static Outcome seedFieldRows(Db &db, const QString &id, const QString &table, QString *error = nullptr);
    // Writes the header, deletes deletedIds and writes the changed rows (new ones
    // appended), in one transaction. ControlType, isShow and iWidth texts that are
    // no number take 0, 1 and 100; an empty ID takes id. A table name that is not
    // in the database is refused before anything is written.
    static Outcome saveFields(Db &db, const QString &id, const QueryHeader &header,
                              const QList<qint64> &deletedIds, const QList<QueryFieldEdit> &changed,
                              QString *error = nullptr);

    // --- the lookup dialog ---------------------------------------------------------
    // The column a found row is recognised by: keyField when table has it, else
    // Aut_ID, else the first column; empty for a table without columns.
    static QString matchColumn(Db &db, const QString &table, const QString &keyField);
    // Values (as text) of column in the rows of table that condition selects;
    // false for a table or column not in the catalogue.
    static bool matchingKeys(Db &db, const QString &table, const QString &column, const SqlCondition &condition,
                             QSet<QString> *keys, QString *error = nullptr);
};

// Every row of one table, read whole, for the lookup dialog's grid.
class LookupTableModel : public QSqlQueryModel {
public:
    using QSqlQueryModel::QSqlQueryModel;

    // Lists table. False with error empty when table is not in the database,
    // with the database's message when the list could not be read.
    bool open(Db &db, const QString &table, QString *error = nullptr);
    // Column of a field name; -1 when the list has none.
    int columnOf(const QString &field) const;
    // A cell's value as text.
    QString textAt(int row, int column) const;
};

} // namespace zq::core
