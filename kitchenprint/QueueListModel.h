#pragma once
#include "PrintServer.h"

#include <QAbstractTableModel>
#include <QStringList>

namespace zq::kitchenprint {

// One queue list of the print server's window: the rows as read, shown as
// text. Filled in one reset or extended at the end, never item by item.
class QueueListModel : public QAbstractTableModel {
public:
    // timeColumnShowsPrintTime: the 下单时间 column shows PrintTime instead;
    // withReason: a last column 出错原因.
    QueueListModel(const QStringList &headers, bool timeColumnShowsPrintTime, bool withReason, QObject *parent);

    void setRows(QList<QueueRow> rows);
    void appendRows(const QList<QueueRow> &rows);
    const QList<QueueRow> &rows() const { return m_rows; }
    // The job's id stands in Qt::UserRole of the first column.
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QStringList m_headers;
    bool m_printTime;
    QList<QueueRow> m_rows;
};

} // namespace zq::kitchenprint
