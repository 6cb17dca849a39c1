/*
 * Builds an empty QTableWidget with one column per title, set up for picking rows instead of
 * editing them. Callers add the rows themselves, and a non-null parent owns the returned widget.
 */
#include "ListGrid.h"

#include "DateColumns.h"

#include <QHeaderView>
#include <QTableWidget>

namespace zq::dinein {

QTableWidget *makeListGrid(QWidget *parent, const QString &name, const QStringList &titles)
{
    auto *g = new QTableWidget(0, int(titles.size()), parent);
    g->setObjectName(name);
    g->setHorizontalHeaderLabels(titles);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->verticalHeader()->setVisible(false);
    g->horizontalHeader()->setStretchLastSection(true);
    zq::widgets::keepDateColumnsWide(g);
    return g;
}

} // namespace zq::dinein
