#pragma once
#include "ReportRunner.h"

#include <QAbstractTableModel>

namespace zq::reports {

// The rows of a report run for grids and charts. Headers are the field names
// (grids give their own titles). Before a run it may hold columns without rows,
// so that a layout can show its columns at once.
class ReportResultModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ReportResultModel(QObject *parent = nullptr);

    // A run's rows; the model counts as open afterwards.
    void setResult(const ReportResult &result);
    // Columns without rows, not open (no run yet).
    void setColumns(const QStringList &fields);
    // No columns, no rows, not open.
    void clear();
    bool isOpen() const { return m_open; }
    QStringList fields() const { return m_fields; }
    // Column of a field name in any case; -1 when none.
    int fieldColumn(const QString &field) const;
    QVariant value(int row, const QString &field) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QStringList m_fields;
    QList<QVariantList> m_rows;
    bool m_open = false;
};

// The program's report connection: opened read-only on the station's database
// (the data module's connection parameters) at first use, and again when that
// connection was opened on another database since. Null with *error when it
// cannot be opened.
ReportRunner *stationReportRunner(QString *error = nullptr);
// Closes it (the program's end, a test's end).
void closeStationReportRunner();

} // namespace zq::reports
