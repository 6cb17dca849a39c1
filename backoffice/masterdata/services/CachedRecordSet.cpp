/*
 * Holds the rows of one table for editing and writes the collected changes as DELETE, UPDATE and
 * INSERT statements. A load fills both the working rows and a loaded copy; edits touch only the
 * working rows and the list of deleted ids, and cancel() returns to the copy. write() leaves
 * memory alone, so a caller with its own transaction commits first and then passes the collected
 * ids to accept(); apply() does all of this in one call.
 */
#include "CachedRecordSet.h"

#include "DataRoutines.h"
#include "Db.h"

#include <QSqlRecord>

namespace zq::masterdata {

using zq::core::DataRoutines;

CachedRecordSet::CachedRecordSet(const QString &table) : m_table(table) {}

bool CachedRecordSet::load(zq::Db &db, const QString &keyColumn, const QVariant &keyValue, QString *error)
{
    // Names cannot be bound as parameters and go into the SQL text, so they are checked first.
    // Aut_ID must exist because ordering, updates and deletes use it.
    if (!DataRoutines::columnOk(db, m_table, keyColumn) || !DataRoutines::columnOk(db, m_table, QStringLiteral("Aut_ID"))) {
        if (error)
            *error = QStringLiteral("unknown table or column %1.%2").arg(m_table, keyColumn);
        return false;
    }
    // Read even when no rows are loaded, since append() and setValue() ignore columns missing from
    // this list.
    m_columns = db.columns(m_table);
    if (keyValue.isNull()) {
        m_rows.clear();
        m_loaded.clear();
        m_deleted.clear();
        return true;
    }
    return loadRows(db, QStringLiteral("SELECT * FROM %1 WHERE %2 = ? ORDER BY Aut_ID").arg(m_table, keyColumn), {keyValue}, error);
}

bool CachedRecordSet::loadAll(zq::Db &db, const QString &orderColumn, QString *error)
{
    if (!DataRoutines::columnOk(db, m_table, orderColumn) || !DataRoutines::columnOk(db, m_table, QStringLiteral("Aut_ID"))) {
        if (error)
            *error = QStringLiteral("unknown table or column %1.%2").arg(m_table, orderColumn);
        return false;
    }
    m_columns = db.columns(m_table);
    return loadRows(db, QStringLiteral("SELECT * FROM %1 ORDER BY %2, Aut_ID").arg(m_table, orderColumn), {}, error);
}

bool CachedRecordSet::loadRows(zq::Db &db, const QString &sql, const QVariantList &params, QString *error)
{
    QList<Row> rows;
    const bool ok = db.eachRow(sql, params, [&](const QSqlQuery &q) {
        const QSqlRecord r = q.record();
        Row row;
        // Lower-case keys let value() and setValue() accept a column name in any letter case.
        for (int i = 0; i < r.count(); ++i)
            row.values.insert(r.fieldName(i).toLower(), r.value(i));
        row.autId = row.values.value(QStringLiteral("aut_id")).toLongLong();
        rows << row;
    });
    if (!ok) {
        if (error)
            *error = db.lastError();
        return false;
    }
    m_rows = rows;
    m_loaded = rows;
    m_deleted.clear();
    return true;
}

qint64 CachedRecordSet::autId(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).autId : 0;
}

QVariant CachedRecordSet::value(int row, const QString &column) const
{
    if (row < 0 || row >= m_rows.size())
        return {};
    return m_rows.at(row).values.value(column.toLower());
}

void CachedRecordSet::setValue(int row, const QString &column, const QVariant &value)
{
    if (row < 0 || row >= m_rows.size() || columnName(column.toLower()).isEmpty())
        return;
    Row &r = m_rows[row];
    r.values.insert(column.toLower(), value);
    r.dirty.insert(column.toLower());
}

// Unknown columns are skipped silently, and so is Aut_ID, which the database assigns. The returned
// index holds until remove() takes out an earlier row.
int CachedRecordSet::append(const QVariantMap &values)
{
    Row r;
    for (auto it = values.begin(); it != values.end(); ++it) {
        if (columnName(it.key().toLower()).isEmpty() || it.key().compare(QLatin1String("Aut_ID"), Qt::CaseInsensitive) == 0)
            continue;
        r.values.insert(it.key().toLower(), it.value());
        r.dirty.insert(it.key().toLower());
    }
    m_rows << r;
    return int(m_rows.size()) - 1;
}

void CachedRecordSet::remove(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    // A row that was never inserted has id 0 and needs no DELETE; it just disappears.
    if (m_rows.at(row).autId)
        m_deleted << m_rows.at(row).autId;
    m_rows.removeAt(row);
}

bool CachedRecordSet::hasPending() const
{
    if (!m_deleted.isEmpty())
        return true;
    for (const Row &r : m_rows)
        if (!r.autId || !r.dirty.isEmpty())
            return true;
    return false;
}

bool CachedRecordSet::rowPending(int row) const
{
    if (row < 0 || row >= m_rows.size())
        return false;
    return !m_rows.at(row).autId || !m_rows.at(row).dirty.isEmpty();
}

void CachedRecordSet::cancel()
{
    // The copy brings removed rows back in their old places and drops appended ones.
    m_rows = m_loaded;
    m_deleted.clear();
}

QString CachedRecordSet::columnName(const QString &lower) const
{
    for (const QString &c : m_columns)
        if (c.toLower() == lower)
            return c;
    return {};
}

bool CachedRecordSet::write(zq::Db &db, QList<qint64> *newIds, QString *error) const
{
    auto fail = [&] {
        if (error)
            *error = db.lastError();
        return false;
    };
    // Deletes run first, so a new row can take over a unique value from a removed one.
    for (qint64 id : m_deleted)
        if (!db.exec(QStringLiteral("DELETE FROM %1 WHERE Aut_ID = ?").arg(m_table), {id}))
            return fail();
    for (const Row &r : m_rows) {
        QStringList cols;
        QVariantList params;
        // Names and values are gathered in the same pass because a QSet has no fixed order and
        // each placeholder must meet its own value.
        for (const QString &lower : r.dirty) {
            const QString c = columnName(lower);
            if (c.isEmpty() || lower == QLatin1String("aut_id"))
                continue;
            cols << c;
            params << Db::sqlValue(r.values.value(lower));
        }
        if (r.autId) {
            if (cols.isEmpty())
                continue;
            QStringList sets;
            for (const QString &c : cols)
                sets << c + QStringLiteral(" = ?");
            // The id goes last, matching the final placeholder: "SET a = ?, b = ? WHERE Aut_ID =
            // ?" takes a, b, then the id.
            params << r.autId;
            if (!db.exec(QStringLiteral("UPDATE %1 SET %2 WHERE Aut_ID = ?").arg(m_table, sets.join(QStringLiteral(", "))), params))
                return fail();
        } else {
            // A new row with no column set still has to be inserted, and an empty column list
            // would not be valid SQL.
            const QString sql = cols.isEmpty()
                ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES RETURNING Aut_ID").arg(m_table)
                : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING Aut_ID")
                      .arg(m_table, cols.join(QStringLiteral(", ")), QStringList(cols.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
            const auto id = db.scalar(sql, params);
            if (!id || id->isNull())
                return fail();
            // Ids are added in row order, which accept() relies on. The list is not cleared here,
            // so it should be passed in empty.
            if (newIds)
                *newIds << id->toLongLong();
        }
    }
    return true;
}

void CachedRecordSet::accept(const QList<qint64> &newIds)
{
    int next = 0;
    for (Row &r : m_rows) {
        // Rows with ids 5, 0, 0 and new ids 8, 9 end up as 5, 8, 9. A new row left without an id
        // stays pending.
        if (!r.autId && next < newIds.size()) {
            r.autId = newIds.at(next++);
            r.values.insert(QStringLiteral("aut_id"), r.autId);
        }
        r.dirty.clear();
    }
    m_loaded = m_rows;
    m_deleted.clear();
}

bool CachedRecordSet::apply(zq::Db &db, QString *error)
{
    Transaction tx(db);
    QList<qint64> ids;
    // accept() is reached only after the commit, so a refused write keeps its changes pending. The
    // error text is filled in below when starting or committing the transaction failed and write()
    // had set none.
    if (!tx.isActive() || !write(db, &ids, error) || !tx.commit()) {
        if (error && error->isEmpty())
            *error = db.lastError();
        return false;
    }
    accept(ids);
    return true;
}

} // namespace zq::masterdata
