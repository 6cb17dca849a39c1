/*
 * Builds, fills and reads table widgets whose rows carry a hidden key. Filling stores the key
 * under Qt::UserRole in every cell, and the readers take it back from column 0 of the current row,
 * so a filtered grid still leads to the right source row.
 */
#include "KitchenForms.h"

#include <QHeaderView>
#include <QTableWidget>

namespace zq::kitchenprint {

QTableWidget *makeRowGrid(QWidget *parent, const char *name, const QStringList &headers)
{
    auto *g = new QTableWidget(0, int(headers.size()), parent);
    g->setObjectName(QLatin1String(name));
    g->setHorizontalHeaderLabels(headers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->verticalHeader()->hide();
    return g;
}

int fillRowGrid(QTableWidget *grid, int count, const std::function<QStringList(int)> &cells,
                const std::function<bool(int)> &keep, const std::function<QVariant(int)> &key, bool selectFirst)
{
    grid->setRowCount(0);
    for (int i = 0; i < count; ++i) {
        if (keep && !keep(i))
            continue;
        // Skipped rows make grid and source positions differ: if keep() drops row 0, source row 1
        // lands on grid row 0 and its default key stays 1.
        const int g = grid->rowCount();
        grid->insertRow(g);
        const QVariant k = key ? key(i) : QVariant(i);
        const QStringList texts = cells(i);
        for (int c = 0; c < texts.size(); ++c) {
            auto *item = new QTableWidgetItem(texts.at(c));
            item->setData(Qt::UserRole, k);
            grid->setItem(g, c, item);
        }
    }
    if (selectFirst && grid->rowCount() > 0)
        grid->setCurrentCell(0, 0);
    return grid->rowCount();
}

QVariant currentRowKey(const QTableWidget *grid)
{
    const int g = grid->currentRow();
    // A row filled from an empty text list has no item in column 0, so it counts as having no key.
    if (g < 0 || !grid->item(g, 0))
        return QVariant();
    return grid->item(g, 0)->data(Qt::UserRole);
}

int currentRowIndex(const QTableWidget *grid)
{
    const QVariant k = currentRowKey(grid);
    // Meant for integer keys: text that is not a number would convert to 0, a valid index.
    return k.isValid() ? k.toInt() : -1;
}

} // namespace zq::kitchenprint
