/*
 * Shows print jobs as a table of text items, either replaced as a whole or extended at the end.
 * Both ways size the table first and then let fill() write the cells with signals blocked, so
 * views hear of the change once.
 */
#include "QueueListModel.h"

namespace zq::kitchenprint {

QueueListModel::QueueListModel(const QStringList &headers, bool timeColumnShowsPrintTime, bool withReason,
                               QObject *parent)
    : QStandardItemModel(parent), m_printTime(timeColumnShowsPrintTime), m_reason(withReason)
{
    QStringList h = headers;
    // Index 7 must stay the position of the time cell in fill(), and the headers passed in need at
    // least eight entries.
    if (m_printTime)
        h[7] = QStringLiteral("打印时间");
    if (m_reason)
        h << QStringLiteral("出错原因");
    setColumnCount(int(h.size()));
    setHorizontalHeaderLabels(h);
}

void QueueListModel::fill(int at, const QList<QueueRow> &rows)
{
    const auto hhmm = [](const QDateTime &dt) {
        return dt.isValid() ? dt.toString(QStringLiteral("HH:mm")) : QString();
    };
    for (int i = 0; i < rows.size(); ++i) {
        const QueueRow &r = rows.at(i);
        QStringList cells = {r.printer, r.ticketNo, r.lineNo, r.table, r.dish, r.unit, r.amount,
                             hhmm(m_printTime ? r.printTime : r.orderTime), r.slotRemark, r.ways, r.remark};
        if (m_reason)
            cells << r.reason;
        for (int c = 0; c < cells.size(); ++c) {
            auto *item = new QStandardItem(cells.at(c));
            // lastId() reads the id back from here, so the first column must carry it in each row.
            if (c == 0)
                item->setData(r.id, Qt::UserRole);
            setItem(at + i, c, item);
        }
    }
}

void QueueListModel::setRows(const QList<QueueRow> &rows)
{
    // Built with the signals held back, then announced as one reset: the grid
    // reads the list once instead of once a row.
    beginResetModel();
    {
        const QSignalBlocker quiet(this);
        removeRows(0, rowCount());
        insertRows(0, int(rows.size()));
        fill(0, rows);
    }
    endResetModel();
}

void QueueListModel::appendRows(const QList<QueueRow> &rows)
{
    // Without new rows, index(at, 0) below would name a row that does not exist.
    if (rows.isEmpty())
        return;
    const int at = rowCount();
    // The insertion is announced as usual; only the cell writes are silent, and the one
    // dataChanged afterwards covers the whole new block.
    insertRows(at, int(rows.size()));
    {
        const QSignalBlocker quiet(this);
        fill(at, rows);
    }
    emit dataChanged(index(at, 0), index(rowCount() - 1, columnCount() - 1));
}

qint64 QueueListModel::lastId() const
{
    const int n = rowCount();
    return n > 0 ? item(n - 1, 0)->data(Qt::UserRole).toLongLong() : 0;
}

} // namespace zq::kitchenprint
