#pragma once
#include "QueryConditions.h"

#include <QAbstractTableModel>
#include <QList>
#include <QSet>
#include <QSortFilterProxyModel>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <functional>

namespace zq {
class Db;
}

namespace zq::masterdata {

using zq::core::SqlCondition;

// What a master-data browser is: later browsers are one of these plus hooks.
struct BrowserDescriptor {
    QString formName;         // object name, grid layout key and find-panel id
    QString caption;
    int moduleTag = 0;        // also the print tag
    int editorNumber = 0;     // EditLaunchers number of its editor
    QString table;            // the table whose rows are listed and deleted
    QString listSelect;       // "select * from B_ChuPin"
    QString listOrder;        // "C_ID" (kept apart: the find condition goes between)
    QStringList findTables;   // tables whose columns find fields may name
    // Category tree
    QString treeTable;        // empty: no tree
    QString treeCodeColumn = QStringLiteral("ID");
    QString treeNameColumn = QStringLiteral("TName");
    bool treeCoded = true;    // coded (two characters a level) or flat names
    QString treeFkField;      // listed column the tree filters
    QString treeKeyField;     // tree-table column a node stands for
    bool nodeButtons = true;  // category node buttons shown
};

// The list's statement: select, the condition (when any), then the order.
SqlCondition composeList(const BrowserDescriptor &d, const SqlCondition &condition);
// For a whole list text: the condition goes before its ORDER BY, whatever the
// letter case, and joins a WHERE already there with AND.
SqlCondition composeListSql(const QString &listSql, const SqlCondition &condition);

// One typed in-memory condition on a listed column.
struct RowTerm {
    enum Op { InIds, Equals, Flag, StartsWith, Contains };
    QString column;
    Op op = Equals;
    QVariant value;          // Equals, StartsWith, Contains (text compared as text)
    QSet<qint64> ids;        // InIds
    bool matches(const QVariant &cell) const;
};
// Terms joined by "or"; no term lets every row through.
struct RowFilter {
    QList<RowTerm> anyOf;
    bool isEmpty() const { return anyOf.isEmpty(); }
};

// What a tree click gives: the filter of the list and the value a new record
// gets in the tree's column (empty for the root).
struct TreeChoice {
    RowFilter filter;
    QString treeFkValue;
    bool ok = true;
};
TreeChoice chooseTreeNode(zq::Db &db, const BrowserDescriptor &d, const QString &nodeText);

// Rows of a query kept in memory (the browsers' and pickers' lists).
class RecordTable : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit RecordTable(QObject *parent = nullptr);
    // Runs the statement; false (rows kept) on a database error.
    bool load(zq::Db &db, const SqlCondition &statement, QString *error = nullptr);
    void setRows(const QStringList &fields, QVector<QVector<QVariant>> rows);
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;
    int column(const QString &field) const;      // any letter case; -1 when none
    QStringList fields() const { return m_fields; }
    QVariant value(int row, const QString &field) const;
    int rowOfId(qint64 autId) const;
private:
    QStringList m_fields;
    QVector<QVector<QVariant>> m_rows;
};

// The filtered, sorted view of a RecordTable: one tree/quick filter and one
// typed text filter at a time, both must hold.
class RecordView : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit RecordView(QObject *parent = nullptr);
    void setTable(RecordTable *table);
    RecordTable *table() const { return m_table; }
    void setFilter(const RowFilter &f);
    const RowFilter &filter() const { return m_filter; }
    void setTextFilter(const RowFilter &f);
    QVariant value(int viewRow, const QString &field) const;
    int viewRowOfId(qint64 autId) const;
protected:
    bool filterAcceptsRow(int row, const QModelIndex &parent) const override;
    bool lessThan(const QModelIndex &a, const QModelIndex &b) const override;
private:
    bool accepts(const RowFilter &f, int row) const;
    RecordTable *m_table = nullptr;
    RowFilter m_filter;
    RowFilter m_text;
};

// Find-box filter of the pickers: codes beginning with the text, names or
// pinyin initials containing it; a typed ' % _ finds itself.
RowFilter findBoxFilter(const QString &text, bool byCode, bool byName, bool byJianPin);

} // namespace zq::masterdata
