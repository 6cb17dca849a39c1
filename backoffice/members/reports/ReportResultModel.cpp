/*
 * Holds a report run's rows for Qt views and keeps the one runner that the station shares.
 * setResult() takes in a run's columns and rows, setColumns() holds columns alone before a run,
 * and the view methods read both by position. stationReportRunner() opens the runner on demand and
 * hands out a plain pointer, which stays valid until closeStationReportRunner() or until a later
 * call replaces or drops the runner.
 */
#include "ReportResultModel.h"

#include "DM.h"
#include "Db.h"

#include <memory>

namespace zq::reports {

ReportResultModel::ReportResultModel(QObject *parent) : QAbstractTableModel(parent)
{
}

// result.ok is not looked at: a failed result would count as open with no rows, so the caller has
// to check it first.
void ReportResultModel::setResult(const ReportResult &result)
{
    beginResetModel();
    m_fields = result.columns;
    m_rows = result.rows;
    m_open = true;
    endResetModel();
}

void ReportResultModel::setColumns(const QStringList &fields)
{
    beginResetModel();
    m_fields = fields;
    // The old rows go too, since cells are found by position and would land under the wrong new
    // field.
    m_rows.clear();
    m_open = false;
    endResetModel();
}

void ReportResultModel::clear()
{
    setColumns({});
}

int ReportResultModel::fieldColumn(const QString &field) const
{
    // When a query returns the same name twice, the first column wins.
    for (int i = 0; i < m_fields.size(); ++i)
        if (m_fields.at(i).compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant ReportResultModel::value(int row, const QString &field) const
{
    const int c = fieldColumn(field);
    return c >= 0 && row >= 0 && row < m_rows.size() ? m_rows.at(row).value(c) : QVariant();
}

int ReportResultModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ReportResultModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_fields.size());
}

QVariant ReportResultModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return QVariant();
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return m_rows.at(index.row()).value(index.column());
    if (role == Qt::TextAlignmentRole) {
        // Alignment follows the cell's own type, so text in an otherwise numeric column keeps the
        // view's default.
        const QVariant v = m_rows.at(index.row()).value(index.column());
        switch (v.metaType().id()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Double:
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        default:
            break;
        }
    }
    return QVariant();
}

QVariant ReportResultModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && (role == Qt::DisplayRole || role == Qt::EditRole))
        return m_fields.value(section);
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return section + 1;
    return QVariant();
}

Qt::ItemFlags ReportResultModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

namespace {

// The password and timeout are left out, so a change in them alone keeps the open runner.
QString connectionKey(const zq::ConnectionParams &p)
{
    return QStringLiteral("%1|%2|%3|%4|%5|%6")
        .arg(int(p.engine))
        .arg(p.file, p.host)
        .arg(p.port)
        .arg(p.user, p.database);
}

std::unique_ptr<ReportRunner> runner;
QString key;

} // namespace

void closeStationReportRunner()
{
    runner.reset();
    key.clear();
}

ReportRunner *stationReportRunner(QString *error)
{
    if (!zq::core::DM || !zq::core::DM->DBCon.isOpen()) {
        if (error)
            *error = QStringLiteral("数据库没有连接");
        return nullptr;
    }
    const zq::ConnectionParams &params = zq::core::DM->DBCon.params();
    if (runner && runner->isOpen() && key == connectionKey(params))
        return runner.get();
    runner = std::make_unique<ReportRunner>();
    if (!runner->open(params)) {
        if (error)
            *error = runner->lastError();
        // The error text is copied before this because the runner that holds it is destroyed here;
        // the next call then tries to open afresh.
        runner.reset();
        return nullptr;
    }
    key = connectionKey(params);
    return runner.get();
}

} // namespace zq::reports

#include "moc_ReportResultModel.cpp"
