#pragma once
#include "PrintServer.h"

#include <QStandardItemModel>
#include <QStringList>

namespace zq::kitchenprint {

// One queue list of the print server's window, as text items (the job's id in
// Qt::UserRole of the first column). Filled in one reset, or extended at the
// end by one insertion, never row by row with a signal each.
class QueueListModel : public QStandardItemModel {
public:
    // timeColumnShowsPrintTime: the 下单时间 column shows PrintTime instead;
    // withReason: a last column 出错原因.
    QueueListModel(const QStringList &headers, bool timeColumnShowsPrintTime, bool withReason, QObject *parent);

    void setRows(const QList<QueueRow> &rows);
    void appendRows(const QList<QueueRow> &rows);
    // The id of the last row; 0 when empty.
    qint64 lastId() const;

private:
    void fill(int at, const QList<QueueRow> &rows);
    bool m_printTime;
    bool m_reason;
};

} // namespace zq::kitchenprint
