#pragma once
#include <QList>
#include <QStandardItemModel>

namespace zq::widgets {

// An item model that takes a whole fill at once: views and a grid's footer see
// one reset instead of a signal per row or cell.
class ItemTableModel : public QStandardItemModel {
public:
    using QStandardItemModel::QStandardItemModel;

    // Replaces every row; each row holds one item per column.
    void resetRows(const QList<QList<QStandardItem *>> &rows);
};

} // namespace zq::widgets
