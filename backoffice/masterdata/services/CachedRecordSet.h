#pragma once
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

namespace zq {
class Db;
}

namespace zq::masterdata {

// Rows of one table kept in memory with their pending additions, changes and
// deletions; nothing reaches the database before apply(), which writes them all
// in one transaction and keeps them pending when the database refuses.
class CachedRecordSet {
public:
    explicit CachedRecordSet(const QString &table = QString());
    QString table() const { return m_table; }

    // Rows whose keyColumn equals keyValue, in Aut_ID order; a null keyValue
    // loads none (a record not saved yet). Table and column are checked
    // against the catalogue. Pending changes are dropped.
    bool load(zq::Db &db, const QString &keyColumn, const QVariant &keyValue, QString *error = nullptr);
    // Every row of the table, ordered by orderColumn (checked) then Aut_ID.
    bool loadAll(zq::Db &db, const QString &orderColumn, QString *error = nullptr);
    QStringList columns() const { return m_columns; }

    int count() const { return int(m_rows.size()); }
    qint64 autId(int row) const;
    QVariant value(int row, const QString &column) const;
    void setValue(int row, const QString &column, const QVariant &value);
    int append(const QVariantMap &values);
    void remove(int row);
    bool hasPending() const;
    // Aut_IDs of the loaded rows removed and not yet written.
    QList<qint64> deletedIds() const { return m_deleted; }
    // Whether row is new or has changed columns not yet written.
    bool rowPending(int row) const;
    // Discards every pending change ("取消").
    void cancel();

    // Writes the pending changes inside the caller's transaction; the new
    // rows' Aut_IDs go to *newIds. Memory is left as it is.
    bool write(zq::Db &db, QList<qint64> *newIds, QString *error = nullptr) const;
    // After the caller's commit: the written changes become the loaded state.
    void accept(const QList<qint64> &newIds);
    // write() in a transaction of its own, then accept().
    bool apply(zq::Db &db, QString *error = nullptr);

private:
    struct Row {
        qint64 autId = 0;       // 0: not in the database yet
        QVariantMap values;     // by lower-case column name
        QSet<QString> dirty;    // changed columns (lower case)
    };
    QString columnName(const QString &lower) const;
    bool loadRows(zq::Db &db, const QString &sql, const QVariantList &params, QString *error);
    QString m_table;
    QStringList m_columns;
    QList<Row> m_rows;
    QList<Row> m_loaded;
    QList<qint64> m_deleted;
};

} // namespace zq::masterdata
