#pragma once
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

class QAbstractItemModel;
class QSqlQuery;

namespace zq::printing {

// Rows handed to a template under a name ("RMDS" + the data set's component name in
// the back office, RMDBDataSet1 ... in the kitchen). A value type: the report keeps
// its own copy, so a caller can go on using its query or model while printing.
//
// The rows a template sees are the visible rows: all rows, or only the current row
// (setCurrentRowOnly), further narrowed by a filter.
class DataSet
{
public:
    using Filter = std::function<bool(const DataSet &, int row)>;

    DataSet() = default;
    explicit DataSet(const QStringList &columns);

    // Reads every row of an executed query (from its current position). A repeated
    // column name (select * over a join) is given "_1", "_2" ... after the first.
    static DataSet fromQuery(QSqlQuery &query);
    // Reads a model's rows; column names from the horizontal header (role DisplayRole),
    // values of the given role.
    static DataSet fromModel(const QAbstractItemModel &model, int role = Qt::EditRole);

    QStringList columns() const { return m_columns; }
    // Case-insensitive, like QSqlRecord; -1 when missing.
    int columnIndex(const QString &name) const;
    bool hasColumn(const QString &name) const { return columnIndex(name) >= 0; }

    void addColumn(const QString &name);
    // Values in column order; missing values are null.
    void addRow(const QVariantList &values);
    // Values by column name; unknown names add a column.
    void addRow(const QVariantMap &values);
    void clearRows();

    int rowCount() const { return int(m_rows.size()); }
    QVariant value(int row, int column) const;
    QVariant value(int row, const QString &column) const;
    void setValue(int row, const QString &column, const QVariant &v);

    // The current row (as a data-aware form would stand on it); -1 when empty.
    int currentRow() const;
    void setCurrentRow(int row);

    // Only the current row is printed (the queue "positioned on the job").
    void setCurrentRowOnly(bool on) { m_currentOnly = on; }
    bool currentRowOnly() const { return m_currentOnly; }

    void setFilter(Filter f) { m_filter = std::move(f); }
    // Rows whose column equals the value (compared as text, case-sensitive).
    void setFilter(const QString &column, const QVariant &value);
    void clearFilter() { m_filter = nullptr; }

    QList<int> visibleRows() const;

private:
    QStringList m_columns;
    QList<QVariantList> m_rows;
    int m_current = 0;
    bool m_currentOnly = false;
    Filter m_filter;
};

} // namespace zq::printing
