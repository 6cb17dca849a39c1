/*
 * Reads and writes the RepQuery1 and RepQuery rows that describe a query's filter controls and
 * lookup table, and runs the selects they lead to. Values are bound, while table and column names
 * cannot be and go into the SQL text after a DataRoutines check. For the editor, fieldRows hands
 * out texts in editorFields() order and saveFields expects them back in it. For the lookup dialog,
 * matchColumn picks a column, matchingKeys collects its values as text, and LookupTableModel gives
 * cell texts to compare with them.
 */
#include "QueryDefinitions.h"

#include "DataRoutines.h"
#include "Db.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace zq::core {

namespace {

// A number typed into the editor; def when the text is none.
int editorInt(const QString &text, int def)
{
    // The whole text must be an integer: " 12 " gives 12, while "", "1.5" and an overflowing
    // number give def.
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : def;
}

} // namespace

QueryDefinitions::HeaderLookup QueryDefinitions::openHeader(Db &db, const QString &id)
{
    HeaderLookup out;
    QSqlQuery q;
    if (!db.exec(QStringLiteral("SELECT TableName, Caption, KeyField FROM RepQuery1 WHERE ID = ?"), {id}, &q)) {
        out.error = db.lastError();
        return out;
    }
    // Set before a row is looked for, because an id without a row is no error.
    out.ok = true;
    if (q.next()) {
        out.found = true;
        out.header = {q.value(0).toString(), q.value(1).toString(), q.value(2).toString()};
    } else if (!id.isEmpty()) {
        // The select is released before the same connection inserts. The header returned stays
        // empty on this path, although the new row carries id as its TableName.
        q.finish();
        db.exec(QStringLiteral("INSERT INTO RepQuery1 (ID, TableName) VALUES (?, ?)"), {id, id});
    }
    return out;
}

QList<QueryFieldRow> QueryDefinitions::panelRows(Db &db, const QString &id, bool *ok, QString *error)
{
    QList<QueryFieldRow> rows;
    QSqlQuery q;
    const bool done = db.exec(QStringLiteral("SELECT ID, Field, ControlType, LName, Hint, fTableName, fKeyField, "
                                             "fListField, iWidth FROM RepQuery WHERE ID = ? AND isShow = 1"),
                              {id}, &q);
    // Both out-pointers are optional; without ok a caller cannot tell a failed read from an id
    // with no visible rows.
    if (ok)
        *ok = done;
    if (!done) {
        if (error)
            *error = db.lastError();
        return rows;
    }
    while (q.next()) {
        QueryFieldRow r;
        r.id = q.value(0).toString();
        r.field = q.value(1).toString();
        r.controlType = q.value(2).toInt();
        r.lName = q.value(3).toString();
        r.hint = q.value(4).toString();
        r.fTableName = q.value(5).toString();
        r.fKeyField = q.value(6).toString();
        r.fListField = q.value(7).toString();
        // toInt() would turn NULL into 0, so a missing width is caught first; a stored 0 stays 0.
        r.iWidth = q.value(8).isNull() ? 100 : q.value(8).toInt();
        rows << r;
    }
    return rows;
}

QList<std::pair<QString, QVariant>> QueryDefinitions::lookupItems(Db &db, const QString &table,
                                                                  const QString &keyField, const QString &listField)
{
    QList<std::pair<QString, QVariant>> items;
    if (!DataRoutines::columnOk(db, table, keyField) || !DataRoutines::columnOk(db, table, listField))
        return items;
    QSqlQuery q;
    // The key is selected first but goes second in the pair, and stays a QVariant so that it keeps
    // its database type. A failed select also ends in an empty list.
    if (db.exec(QStringLiteral("SELECT %1, %2 FROM %3").arg(keyField, listField, table), {}, &q))
        while (q.next())
            items.append({q.value(1).toString(), q.value(0)});
    return items;
}

const QStringList &QueryDefinitions::editorFields()
{
    // The order is a contract: newFieldRow fills its texts by position, and saveFields relies on
    // ID being at index 0. A column added here needs its text added there too.
    static const QStringList f{QStringLiteral("ID"),         QStringLiteral("Field"),     QStringLiteral("ControlType"),
                               QStringLiteral("LName"),      QStringLiteral("Hint"),      QStringLiteral("fTableName"),
                               QStringLiteral("fKeyField"),  QStringLiteral("fListField"), QStringLiteral("isShow"),
                               QStringLiteral("iWidth")};
    return f;
}

QueryFieldEdit QueryDefinitions::newFieldRow(const QString &id)
{
    // The autId of 0 makes saveFields insert the row. The texts "0", "1" and "100" stand at
    // ControlType, isShow and iWidth.
    return {0, {id, QString(), QStringLiteral("0"), QString(), QString(), QString(), QString(), QString(),
                QStringLiteral("1"), QStringLiteral("100")}};
}

bool QueryDefinitions::fieldRows(Db &db, const QString &id, QList<QueryFieldEdit> *rows, QString *error)
{
    rows->clear();
    QSqlQuery q;
    if (!db.exec(QStringLiteral("SELECT Aut_ID, %1 FROM RepQuery WHERE ID = ? ORDER BY Aut_ID")
                     .arg(editorFields().join(QStringLiteral(", "))),
                 {id}, &q)) {
        if (error)
            *error = db.lastError();
        return false;
    }
    while (q.next()) {
        QueryFieldEdit row{q.value(0).toLongLong(), {}};
        // Aut_ID is result column 0, so text c comes from column c + 1: Field, at index 1, is read
        // from value(2). NULL becomes an empty text.
        for (int c = 0; c < editorFields().size(); ++c)
            row.texts << q.value(c + 1).toString();
        rows->append(row);
    }
    return true;
}

QueryDefinitions::Outcome QueryDefinitions::seedFieldRows(Db &db, const QString &id, const QString &table,
                                                          QString *error)
{
    if (!DataRoutines::tableOk(db, table))
        return Outcome::UnknownTable;
    Transaction tx(db);
    // An inactive transaction skips the inserts and ends in Failed below.
    bool ok = tx.isActive();
    for (const QString &field : db.columns(table)) {
        if (!ok)
            break;
        // Only ID and Field are given; the other columns are left to the database. Existing rows
        // of id are not looked for, so the call is meant for an id that has none.
        ok = db.exec(QStringLiteral("INSERT INTO RepQuery (ID, Field) VALUES (?, ?)"), {id, field});
    }
    if (!ok || !tx.commit()) {
        if (error)
            *error = db.lastError();
        return Outcome::Failed;
    }
    return Outcome::Done;
}

QueryDefinitions::Outcome QueryDefinitions::saveFields(Db &db, const QString &id, const QueryHeader &header,
                                                       const QList<qint64> &deletedIds,
                                                       const QList<QueryFieldEdit> &changed, QString *error)
{
    // An empty table name passes unchecked, so a header can be saved before its table is chosen.
    if (!header.tableName.isEmpty() && !DataRoutines::tableOk(db, header.tableName))
        return Outcome::UnknownTable;
    Transaction tx(db);
    // An UPDATE adds no row, so the RepQuery1 row must exist already; openHeader is what inserts
    // it.
    bool ok = tx.isActive()
        && db.exec(QStringLiteral("UPDATE RepQuery1 SET TableName = ?, Caption = ?, KeyField = ? WHERE ID = ?"),
                   {header.tableName, header.caption, header.keyField, id});
    // Once a statement has failed, ok short-circuits the remaining deletes and the loop below does
    // not start.
    for (qint64 autId : deletedIds)
        ok = ok && db.exec(QStringLiteral("DELETE FROM RepQuery WHERE Aut_ID = ?"), {autId});
    const QStringList &fields = editorFields();
    for (int i = 0; ok && i < changed.size(); ++i) {
        const QueryFieldEdit &row = changed.at(i);
        QVariantList values;
        for (int c = 0; c < fields.size(); ++c) {
            // value() gives an empty text when the row has fewer texts than fields, so the
            // defaults below apply there too.
            const QString text = row.texts.value(c);
            const QString &f = fields.at(c);
            if (f == QLatin1String("ControlType"))
                values << editorInt(text, 0);
            else if (f == QLatin1String("isShow"))
                values << (editorInt(text, 1) != 0 ? 1 : 0);
            else if (f == QLatin1String("iWidth"))
                values << editorInt(text, 100);
            else
                values << text;
        }
        // Only an empty ID is replaced. Another id typed into the row is written as it stands,
        // which moves the row to that query.
        if (values.at(0).toString().isEmpty())
            values[0] = id;
        // The values follow the order of the SET list, and autId comes last for the WHERE mark.
        if (row.autId > 0) {
            QStringList sets;
            for (const QString &f : fields)
                sets << f + QStringLiteral(" = ?");
            ok = db.exec(QStringLiteral("UPDATE RepQuery SET %1 WHERE Aut_ID = ?").arg(sets.join(QStringLiteral(", "))),
                         values + QVariantList{row.autId});
        } else {
            // One mark per field, so ten columns get ten; Aut_ID is left to the database.
            ok = db.exec(QStringLiteral("INSERT INTO RepQuery (%1) VALUES (%2)")
                             .arg(fields.join(QStringLiteral(", ")),
                                  QStringList(fields.size(), QStringLiteral("?")).join(QStringLiteral(", "))),
                         values);
        }
    }
    if (!ok || !tx.commit()) {
        if (error)
            *error = db.lastError();
        return Outcome::Failed;
    }
    return Outcome::Done;
}

QString QueryDefinitions::matchColumn(Db &db, const QString &table, const QString &keyField)
{
    if (!keyField.isEmpty() && DataRoutines::columnOk(db, table, keyField))
        return keyField;
    if (DataRoutines::columnOk(db, table, QStringLiteral("Aut_ID")))
        return QStringLiteral("Aut_ID");
    const QStringList cols = db.columns(table);
    return cols.isEmpty() ? QString() : cols.first();
}

bool QueryDefinitions::matchingKeys(Db &db, const QString &table, const QString &column,
                                    const SqlCondition &condition, QSet<QString> *keys, QString *error)
{
    keys->clear();
    if (!DataRoutines::columnOk(db, table, column)) {
        if (error)
            *error = QStringLiteral("查询表不存在！");
        return false;
    }
    QSqlQuery q;
    // No blank follows WHERE, so condition.sql must bring its own and must not be empty. The
    // three-argument arg() replaces in one pass, so a percent sign inside the condition is left
    // alone.
    if (!db.exec(QStringLiteral("SELECT %1 FROM %2 WHERE%3").arg(column, table, condition.sql), condition.params,
                 &q)) {
        if (error)
            *error = db.lastError();
        return false;
    }
    // Duplicates collapse in the set, and NULL is kept as an empty text.
    while (q.next())
        keys->insert(q.value(0).toString());
    return true;
}

bool LookupTableModel::open(Db &db, const QString &table, QString *error)
{
    if (table.isEmpty() || !DataRoutines::tableOk(db, table))
        return false;
    // The grid needs a scrollable query.
    QSqlQuery q = db.newQuery();
    // Has to be set before exec(); QSqlQueryModel cannot work on a forward-only query.
    q.setForwardOnly(false);
    if (!q.exec(QStringLiteral("SELECT * FROM %1").arg(table))) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    setQuery(std::move(q));
    // The model may fetch rows in batches, and rowCount() would then cover only those loaded so
    // far.
    while (canFetchMore())
        fetchMore();
    return true;
}

int LookupTableModel::columnOf(const QString &field) const
{
    // QSqlRecord compares field names without regard to case.
    return record().indexOf(field);
}

QString LookupTableModel::textAt(int row, int column) const
{
    // A column of -1 from columnOf gives an empty text.
    return record(row).value(column).toString();
}

} // namespace zq::core
