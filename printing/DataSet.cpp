/*
 * Keeps a table in memory and works out which of its rows a template gets to see. Rows come from a
 * query, a model or single addRow calls, and each row is kept exactly as wide as the column list,
 * which lets value and setValue index a row after checking the column alone. Access by name goes
 * through columnIndex. visibleRows applies the current-row switch first and the filter second.
 */
#include "DataSet.h"

#include <QAbstractItemModel>
#include <QSqlQuery>
#include <QSqlRecord>

namespace zq::printing {

DataSet::DataSet(const QStringList &columns) : m_columns(columns) {}

DataSet DataSet::fromQuery(QSqlQuery &query)
{
    const QSqlRecord rec = query.record();
    QStringList cols;
    // A join of two tables repeats names (Aut_ID, C_Name ...): later ones get
    // "_1", "_2" so that every column can be reached.
    for (int i = 0; i < rec.count(); ++i) {
        // The name is tested against all names taken so far, ignoring case: Aut_ID, aut_id, Aut_ID
        // become Aut_ID, aut_id_1, Aut_ID_2.
        QString name = rec.fieldName(i);
        for (int n = 1; cols.contains(name, Qt::CaseInsensitive); ++n)
            name = rec.fieldName(i) + QStringLiteral("_%1").arg(n);
        cols << name;
    }
    DataSet ds(cols);
    // A query already positioned on a row starts there; otherwise from the start.
    bool have = query.isValid() || query.next();
    while (have) {
        QVariantList row;
        row.reserve(cols.size());
        for (int i = 0; i < cols.size(); ++i)
            row << query.value(i);
        ds.m_rows << row;
        // This moves the caller's own query, which ends up past its last row.
        have = query.next();
    }
    return ds;
}

DataSet DataSet::fromModel(const QAbstractItemModel &model, int role)
{
    QStringList cols;
    for (int c = 0; c < model.columnCount(); ++c)
        cols << model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    DataSet ds(cols);
    for (int r = 0; r < model.rowCount(); ++r) {
        QVariantList row;
        for (int c = 0; c < cols.size(); ++c)
            row << model.data(model.index(r, c), role);
        ds.m_rows << row;
    }
    return ds;
}

int DataSet::columnIndex(const QString &name) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void DataSet::addColumn(const QString &name)
{
    // A name that exists in any case is left alone, so names stay unique and no data is lost.
    if (columnIndex(name) >= 0)
        return;
    m_columns << name;
    for (QVariantList &r : m_rows)
        r << QVariant();
}

void DataSet::addRow(const QVariantList &values)
{
    // Surplus values are dropped and short rows are filled with nulls.
    QVariantList row = values.mid(0, m_columns.size());
    while (row.size() < m_columns.size())
        row << QVariant();
    m_rows << row;
}

void DataSet::addRow(const QVariantMap &values)
{
    // All columns are added before the row is built; otherwise columnIndex below could give -1 or
    // an index beyond the row.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        addColumn(it.key());
    QVariantList row(m_columns.size());
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        row[columnIndex(it.key())] = it.value();
    m_rows << row;
}

void DataSet::clearRows()
{
    // Columns, filter and the current-row switch stay as they are.
    m_rows.clear();
    m_current = 0;
}

QVariant DataSet::value(int row, int column) const
{
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_columns.size())
        return QVariant();
    return m_rows.at(row).at(column);
}

QVariant DataSet::value(int row, const QString &column) const
{
    return value(row, columnIndex(column));
}

void DataSet::setValue(int row, const QString &column, const QVariant &v)
{
    const int c = columnIndex(column);
    if (row >= 0 && row < m_rows.size() && c >= 0)
        m_rows[row][c] = v;
}

int DataSet::currentRow() const
{
    if (m_rows.isEmpty())
        return -1;
    // setCurrentRow stores any number, and the limit is applied here: with 3 rows, 10 reads as 2
    // and -5 as 0.
    return qBound(0, m_current, int(m_rows.size()) - 1);
}

void DataSet::setCurrentRow(int row)
{
    m_current = row;
}

void DataSet::setFilter(const QString &column, const QVariant &value)
{
    const QString want = value.toString();
    // The column is looked up at each call, so it may be added after the filter is set. While it
    // is missing it reads as empty text and matches only an empty value.
    m_filter = [column, want](const DataSet &ds, int row) { return ds.value(row, column).toString() == want; };
}

QList<int> DataSet::visibleRows() const
{
    QList<int> out;
    if (m_currentOnly) {
        // The filter can reject the current row too, and then nothing is visible.
        const int c = currentRow();
        if (c >= 0 && (!m_filter || m_filter(*this, c)))
            out << c;
        return out;
    }
    for (int r = 0; r < m_rows.size(); ++r)
        if (!m_filter || m_filter(*this, r))
            out << r;
    return out;
}

} // namespace zq::printing
