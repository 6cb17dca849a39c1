/*
 * Builds the SQL of a master-data list, keeps the result rows in memory, and filters and sorts
 * them there. The statement is composed from a descriptor plus a find condition, RecordTable runs
 * it and holds the rows, and RecordView is the proxy that presents them. Tree clicks and find-box
 * text become RowFilter values, which RecordView tests against RecordTable cells by column name,
 * so changing a filter does not run the list query again.
 */
#include "Browser.h"

#include "CategoryTree.h"
#include "Db.h"

#include <QRegularExpression>
#include <QSqlRecord>

namespace zq::masterdata {

using zq::core::CategoryTree;

namespace {

const QRegularExpression &orderBy()
{
    static const QRegularExpression re(QStringLiteral("\\border\\s+by\\b"), QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression &whereWord()
{
    static const QRegularExpression re(QStringLiteral("\\bwhere\\b"), QRegularExpression::CaseInsensitiveOption);
    return re;
}

bool isNumber(const QVariant &v, double *out)
{
    bool ok = false;
    *out = v.toString().toDouble(&ok);
    return ok;
}

} // namespace

// For "select * from T order by C_ID" and the condition "x = ?", the head is "select * from T",
// the tail is "order by C_ID", and the result is "select * from T where x = ? order by C_ID".
SqlCondition composeListSql(const QString &listSql, const SqlCondition &condition)
{
    SqlCondition out;
    out.sql = listSql;
    if (condition.isEmpty())
        return out;
    const QRegularExpressionMatch m = orderBy().match(listSql);
    const int cut = m.hasMatch() ? m.capturedStart() : listSql.size();
    QString head = listSql.left(cut).trimmed();
    const QString tail = listSql.mid(cut);
    // The parentheses keep an "or" inside the condition from escaping the existing where, as in
    // "where a = 1 and (b = ? or c = ?)".
    head += whereWord().match(head).hasMatch() ? QStringLiteral(" and (") + condition.sql + QLatin1Char(')')
                                              : QStringLiteral(" where ") + condition.sql;
    out.sql = tail.isEmpty() ? head : head + QLatin1Char(' ') + tail;
    out.params = condition.params;
    return out;
}

SqlCondition composeList(const BrowserDescriptor &d, const SqlCondition &condition)
{
    QString sql = d.listSelect;
    if (!d.listOrder.isEmpty())
        sql += QStringLiteral(" order by ") + d.listOrder;
    return composeListSql(sql, condition);
}

bool RowTerm::matches(const QVariant &cell) const
{
    switch (op) {
    case InIds:
        // A null cell would convert to 0, so it is ruled out before the lookup. An empty id set
        // matches no row, which chooseTreeNode() relies on.
        return !cell.isNull() && ids.contains(cell.toLongLong());
    case Equals:
        // A null cell reads as empty text and would otherwise equal an empty value.
        return !cell.isNull() && cell.toString() == value.toString();
    case Flag:
        return cell.toInt() == 1;
    case StartsWith:
        return cell.toString().startsWith(value.toString(), Qt::CaseInsensitive);
    case Contains:
        return cell.toString().contains(value.toString(), Qt::CaseInsensitive);
    }
    return false;
}

TreeChoice chooseTreeNode(zq::Db &db, const BrowserDescriptor &d, const QString &nodeText)
{
    TreeChoice c;
    if (nodeText.isEmpty() || nodeText == CategoryTree::allText())
        return c; // the root: every row, no category preset
    // When both column names are the same, the listed column holds the node text itself, so the
    // filter and the new record's value use that text and no id is looked up.
    const bool sameField = d.treeFkField.compare(d.treeKeyField, Qt::CaseInsensitive) == 0;
    const QString code = CategoryTree::codeOfNodeText(nodeText);
    RowTerm t;
    t.column = d.treeFkField;
    if (!code.isEmpty() && d.treeCoded) {
        bool ok = true;
        const QList<qint64> ids = CategoryTree::subtreeIds(db, d.treeTable, code, &ok);
        c.ok = ok;
        if (sameField) {
            c.treeFkValue = nodeText;
            t.op = RowTerm::Equals;
            t.value = nodeText;
        } else {
            // A new record gets the id of the clicked node alone, while the filter accepts the
            // whole set of subtree ids.
            c.treeFkValue = CategoryTree::treeNodeToAutId(db, nodeText, d.treeTable, d.treeKeyField);
            t.op = RowTerm::InIds;
            t.ids = QSet<qint64>(ids.begin(), ids.end());
        }
    } else if (sameField) {
        c.treeFkValue = nodeText;
        t.op = RowTerm::Equals;
        t.value = nodeText;
    } else {
        c.treeFkValue = CategoryTree::treeNodeToAutId(db, nodeText, d.treeTable, d.treeKeyField);
        t.op = RowTerm::Equals;
        t.value = c.treeFkValue;
        // Equals with an empty value would still match cells holding empty text, so the term is
        // switched to InIds, whose id set is empty here.
        if (c.treeFkValue.isEmpty()) // no such row: nothing can match
            t.op = RowTerm::InIds;
    }
    c.filter.anyOf << t;
    return c;
}

// --- RecordTable ---------------------------------------------------------------

RecordTable::RecordTable(QObject *parent) : QAbstractTableModel(parent) {}

bool RecordTable::load(zq::Db &db, const SqlCondition &statement, QString *error)
{
    // Names and rows are collected in locals and handed to setRows() only after the query
    // succeeds, so a failure halfway cannot leave a partial list.
    QStringList fields;
    QVector<QVector<QVariant>> rows;
    const bool ok = db.eachRow(statement.sql, statement.params, [&](const QSqlQuery &q) {
        const QSqlRecord r = q.record();
        if (fields.isEmpty())
            for (int i = 0; i < r.count(); ++i)
                fields << r.fieldName(i);
        QVector<QVariant> row(r.count());
        for (int i = 0; i < r.count(); ++i)
            row[i] = r.value(i);
        rows.append(std::move(row));
    });
    if (!ok) {
        if (error)
            *error = db.lastError();
        return false;
    }
    if (fields.isEmpty()) {
        // No row: the columns still come from the statement.
        QSqlQuery q;
        if (db.exec(statement.sql, statement.params, &q)) {
            const QSqlRecord r = q.record();
            for (int i = 0; i < r.count(); ++i)
                fields << r.fieldName(i);
        }
    }
    setRows(fields, std::move(rows));
    return true;
}

void RecordTable::setRows(const QStringList &fields, QVector<QVector<QVariant>> rows)
{
    // The reset pair makes attached views and proxies drop their old indexes. Names and rows must
    // change together inside it, because columnCount() reads one and rowCount() the other.
    beginResetModel();
    m_fields = fields;
    m_rows = std::move(rows);
    endResetModel();
}

int RecordTable::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int RecordTable::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_fields.size());
}

QVariant RecordTable::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    // at() needs a row that exists, while value() gives an empty variant when a row has fewer
    // cells than there are fields.
    return m_rows.at(index.row()).value(index.column());
}

QVariant RecordTable::headerData(int section, Qt::Orientation o, int role) const
{
    // The grid reads field names through EditRole (layouts, exports, prints).
    if (o == Qt::Horizontal && (role == Qt::DisplayRole || role == Qt::EditRole))
        return m_fields.value(section);
    return QAbstractTableModel::headerData(section, o, role);
}

int RecordTable::column(const QString &field) const
{
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields.at(i).compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant RecordTable::value(int row, const QString &field) const
{
    const int c = column(field);
    if (c < 0 || row < 0 || row >= m_rows.size())
        return {};
    return m_rows.at(row).value(c);
}

int RecordTable::rowOfId(qint64 autId) const
{
    // Without an Aut_ID column c is -1, the loop does not start and the result is -1.
    const int c = column(QStringLiteral("Aut_ID"));
    for (int r = 0; c >= 0 && r < m_rows.size(); ++r)
        if (m_rows.at(r).at(c).toLongLong() == autId)
            return r;
    return -1;
}

// --- RecordView ----------------------------------------------------------------

RecordView::RecordView(QObject *parent) : QSortFilterProxyModel(parent) {}

void RecordView::setTable(RecordTable *table)
{
    m_table = table;
    setSourceModel(table);
}

void RecordView::setFilter(const RowFilter &f)
{
    m_filter = f;
    // Makes the proxy ask filterAcceptsRow() again; without it the visible rows would still follow
    // the previous filter.
    invalidateRowsFilter();
}

void RecordView::setTextFilter(const RowFilter &f)
{
    m_text = f;
    invalidateRowsFilter();
}

QVariant RecordView::value(int viewRow, const QString &field) const
{
    if (!m_table || viewRow < 0 || viewRow >= rowCount())
        return {};
    // viewRow counts filtered and sorted rows, so it has to be mapped to the table's own row
    // before reading.
    return m_table->value(mapToSource(index(viewRow, 0)).row(), field);
}

int RecordView::viewRowOfId(qint64 autId) const
{
    if (!m_table)
        return -1;
    const int src = m_table->rowOfId(autId);
    if (src < 0)
        return -1;
    // A row hidden by the filters maps to an invalid index, whose row() is -1, so callers get the
    // same answer as for an id that is not in the table.
    return mapFromSource(m_table->index(src, 0)).row();
}

bool RecordView::accepts(const RowFilter &f, int row) const
{
    if (f.isEmpty())
        return true;
    for (const RowTerm &t : f.anyOf)
        if (t.matches(m_table->value(row, t.column)))
            return true;
    return false;
}

bool RecordView::filterAcceptsRow(int row, const QModelIndex &) const
{
    return m_table && accepts(m_filter, row) && accepts(m_text, row);
}

bool RecordView::lessThan(const QModelIndex &a, const QModelIndex &b) const
{
    // Two cells that both read as numbers sort by value, so "9" comes before "10". If either one
    // does not, an empty cell included, both are compared as text in the locale's order.
    const QVariant va = a.data(), vb = b.data();
    double da = 0, db = 0;
    if (isNumber(va, &da) && isNumber(vb, &db))
        return da < db;
    return va.toString().localeAwareCompare(vb.toString()) < 0;
}

// With the text "ab" and byCode and byName set, a row passes when C_ID begins with "ab" or C_Name
// contains it. With no flag set the filter has no terms and lets every row through, just as empty
// text does.
RowFilter findBoxFilter(const QString &text, bool byCode, bool byName, bool byJianPin)
{
    RowFilter f;
    if (text.isEmpty())
        return f;
    if (byCode)
        f.anyOf << RowTerm{QStringLiteral("C_ID"), RowTerm::StartsWith, text, {}};
    if (byName)
        f.anyOf << RowTerm{QStringLiteral("C_Name"), RowTerm::Contains, text, {}};
    if (byJianPin)
        f.anyOf << RowTerm{QStringLiteral("JianPin"), RowTerm::Contains, text, {}};
    return f;
}

} // namespace zq::masterdata
