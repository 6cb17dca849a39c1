/*
 * Builds a report template in memory from a grid description, with no template file involved.
 * Pixel widths become millimetres and shrink together when they exceed the printable width; one
 * loop over the columns then fills the caption, data and summary bands at the same x positions. No
 * values or totals are computed here: the cells hold bracket expressions, which are resolved when
 * the report is prepared.
 */
#include "GridReport.h"

namespace zq::printing {

namespace {

// Doubles each '[' so that "Qty [kg]" becomes "Qty [[kg]" and prints as written instead of being
// taken for an expression.
QString literal(const QString &s)
{
    QString out = s;
    return out.replace(QLatin1Char('['), QStringLiteral("[["));
}

ReportObject cell(double x, double w, double h, const QString &text, Qt::Alignment align, double size, bool bold)
{
    ReportObject o;
    o.kind = ObjectKind::Text;
    o.rect = QRectF(x, 0, w, h);
    o.text = text;
    // Keeps only the horizontal part of the given alignment, so a column can pass plain
    // Qt::AlignLeft.
    o.align = (align & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter;
    o.fontSize = size;
    o.bold = bold;
    o.wordWrap = false;
    o.frame = true;
    o.penWidth = 0.2;
    return o;
}

} // namespace

ReportTemplate makeGridReport(const GridDescription &grid)
{
    ReportTemplate t;
    t.page = grid.page;
    const double avail = t.page.printableWidth();
    double total = 0;
    // 80 pixels give 80 * 25.4 / 96 = 21.17 mm. The loop below must use the same formula, or the
    // scaled columns no longer add up to the page width.
    for (const GridColumn &c : grid.columns)
        total += qMax(1, c.width) * 25.4 / 96.0;
    // A total of 380 mm on 190 mm scales by 0.5; a narrower grid keeps its size and is not
    // stretched.
    const double scale = total > avail && total > 0 ? avail / total : 1.0;
    // 9 points give 5.4 mm; below about 8.3 points the 5 mm minimum applies.
    const double rowH = qMax(5.0, grid.fontSize * 0.6);
    const QString ds = grid.dataSet;
    auto fieldRef = [&ds](const QString &f) { return QStringLiteral("%1.\"%2\"").arg(ds, f); };

    Band title;
    title.type = BandType::Title;
    title.height = 12;
    ReportObject tt;
    tt.rect = QRectF(0, 0, avail, 10);
    tt.text = literal(grid.title);
    tt.fontSize = grid.fontSize + 5;
    tt.bold = true;
    tt.align = Qt::AlignHCenter | Qt::AlignVCenter;
    title.objects << tt;
    t.bands << title;

    Band header;
    header.type = BandType::PageHeader;
    header.height = rowH;
    Band data;
    data.type = BandType::MasterData;
    data.dataSet = ds;
    data.height = rowH;
    Band summary;
    summary.type = BandType::Summary;
    summary.height = rowH;
    bool anyFooter = false;

    double x = 0;
    for (const GridColumn &c : grid.columns) {
        const double w = qMax(1, c.width) * 25.4 / 96.0 * scale;
        header.objects << cell(x, w, rowH, literal(c.caption), Qt::AlignHCenter, grid.fontSize, true);
        // The mask carries its own colon, so "0.00" yields [Set."Field":0.00] and an empty mask
        // leaves no stray colon.
        const QString mask = c.mask.isEmpty() ? QString() : QLatin1Char(':') + c.mask;
        data.objects << cell(x, w, rowH, QStringLiteral("[%1%2]").arg(fieldRef(c.field), mask), c.align,
                             grid.fontSize, false);
        QString foot;
        switch (c.footer) {
        case GridColumn::Footer::None:
            break;
        case GridColumn::Footer::Sum:
            foot = literal(c.footerText) + QStringLiteral("[SUM(%1)%2]").arg(fieldRef(c.field), mask);
            break;
        case GridColumn::Footer::Count:
            foot = literal(c.footerText) + QStringLiteral("[COUNT(%1)]").arg(ds);
            break;
        case GridColumn::Footer::Text:
            foot = literal(c.footerText);
            break;
        }
        // One footer is enough to print the summary band; columns without one still add an empty
        // framed cell, so the row stays complete.
        anyFooter = anyFooter || c.footer != GridColumn::Footer::None;
        summary.objects << cell(x, w, rowH, foot, c.align, grid.fontSize, true);
        x += w;
    }
    t.bands << header << data;
    if (anyFooter)
        t.bands << summary;

    Band footer;
    footer.type = BandType::PageFooter;
    footer.height = 8;
    ReportObject pf;
    pf.rect = QRectF(0, 2, avail, 5);
    pf.text = QStringLiteral("第 [PAGE#] 页 共 [TOTALPAGES] 页");
    pf.fontSize = grid.fontSize;
    pf.align = Qt::AlignHCenter | Qt::AlignVCenter;
    footer.objects << pf;
    t.bands << footer;
    return t;
}

} // namespace zq::printing
