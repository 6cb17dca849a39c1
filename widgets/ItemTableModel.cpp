#include "ItemTableModel.h"

#include <QSignalBlocker>

namespace zq::widgets {

void ItemTableModel::resetRows(const QList<QList<QStandardItem *>> &rows)
{
    beginResetModel();
    {
        // The row signals would reach every view for each row; the reset tells them once.
        const QSignalBlocker quiet(this);
        removeRows(0, rowCount());
        for (const QList<QStandardItem *> &row : rows)
            appendRow(row);
    }
    endResetModel();
}

} // namespace zq::widgets
