#pragma once
#include <QList>
#include <QStandardItem>
#include <QStandardItemModel>
#include <QVariant>

namespace zqtest {

// Appends rows to a model, each value the edit data of its cell (so that a
// number stays a number and a Money stays a Money).
inline void appendRows(QStandardItemModel &m, const QList<QVariantList> &rows)
{
    for (const QVariantList &r : rows) {
        QList<QStandardItem *> items;
        for (const QVariant &v : r) {
            auto *it = new QStandardItem;
            it->setData(v, Qt::EditRole);
            items << it;
        }
        m.appendRow(items);
    }
}

} // namespace zqtest
