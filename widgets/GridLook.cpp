/*
 * Carries the stored options over to a table view: style sheets colour the header and footer, the
 * palette colours alternate rows.
 */
#include "GridLook.h"

#include "DataGrid.h"
#include "Options.h"

#include <QColor>
#include <QHeaderView>
#include <QPalette>
#include <QTableView>

namespace zq::widgets {

namespace {
QColor stored(int value)
{
    return QColor::fromRgb(QRgb(value) | 0xFF000000u);
}
} // namespace

void applyGridLook(QTableView *grid, const zq::core::Options &o)
{
    if (!grid)
        return;
    // The selector limits the colour to the header's sections; 0x336699 is written as "#336699".
    if (o.FixColor != 0)
        grid->horizontalHeader()->setStyleSheet(
            QStringLiteral("QHeaderView::section { background-color: %1; }").arg(stored(o.FixColor).name()));
    if (o.RowHeight > 0)
        grid->verticalHeader()->setDefaultSectionSize(o.RowHeight);
    if (o.DoubleColor != 0) {
        grid->setAlternatingRowColors(true);
        QPalette p = grid->palette();
        p.setColor(QPalette::AlternateBase, stored(o.DoubleColor));
        grid->setPalette(p);
    }
    // A plain table view fails the cast and has no footer to colour.
    if (auto *data = qobject_cast<DataGrid *>(grid); data && o.FooterColor != 0 && data->footerView())
        data->footerView()->setStyleSheet(
            QStringLiteral("background-color: %1;").arg(stored(o.FooterColor).name()));
}

} // namespace zq::widgets
