#include "QueueListModel.h"

namespace zq::kitchenprint {

QueueListModel::QueueListModel(const QStringList &headers, bool timeColumnShowsPrintTime, bool withReason,
                               QObject *parent)
    : QAbstractTableModel(parent), m_headers(headers), m_printTime(timeColumnShowsPrintTime)
{
    if (m_printTime)
        m_headers[7] = QStringLiteral("打印时间");
    if (withReason)
        m_headers << QStringLiteral("出错原因");
}

void QueueListModel::setRows(QList<QueueRow> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void QueueListModel::appendRows(const QList<QueueRow> &rows)
{
    if (rows.isEmpty())
        return;
    beginInsertRows({}, int(m_rows.size()), int(m_rows.size() + rows.size() - 1));
    m_rows.append(rows);
    endInsertRows();
}

int QueueListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int QueueListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_headers.size());
}

QVariant QueueListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const QueueRow &r = m_rows.at(index.row());
    if (role == Qt::UserRole && index.column() == 0)
        return r.id;
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case 0: return r.printer;
    case 1: return r.ticketNo;
    case 2: return r.lineNo;
    case 3: return r.table;
    case 4: return r.dish;
    case 5: return r.unit;
    case 6: return r.amount;
    case 7: {
        const QDateTime &t = m_printTime ? r.printTime : r.orderTime;
        return t.isValid() ? t.toString(QStringLiteral("HH:mm")) : QString();
    }
    case 8: return r.slotRemark;
    case 9: return r.ways;
    case 10: return r.remark;
    case 11: return r.reason;
    default: return {};
    }
}

QVariant QueueListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_headers.size())
        return m_headers.at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

} // namespace zq::kitchenprint
