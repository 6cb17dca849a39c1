#pragma once
#include "ReportModel.h"

#include <QList>
#include <QString>

namespace zq::printing {

// What a data grid shows, as the automatic grid report needs it: visible columns in
// screen order with captions, widths and footers. Callers fill it from their grid
// (no widget is needed here).
struct GridColumn {
    enum class Footer { None, Sum, Count, Text };

    QString field;            // column of the data set
    QString caption;
    int width = 80;           // screen pixels (96 dpi)
    Qt::Alignment align = Qt::AlignLeft;
    QString mask;             // format mask of the values and of a Sum footer
    Footer footer = Footer::None;
    QString footerText;       // Footer::Text: the text; Sum/Count: printed before the value
};

struct GridDescription {
    QString title;
    QString dataSet;          // name under which the rows are handed to the report
    QList<GridColumn> columns;
    PageSetup page = PageSetup::a4();
    double fontSize = 9;
};

// A template that prints the grid as a table: title, column captions on every page,
// one line per row, the footers after the last row and "第 x 页 共 y 页" at the foot
// of the page. Columns wider than the page are narrowed in proportion.
ReportTemplate makeGridReport(const GridDescription &grid);

} // namespace zq::printing
