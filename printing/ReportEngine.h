#pragma once
#include "DataSet.h"
#include "ReportModel.h"

#include <QFont>
#include <QImage>
#include <QMap>
#include <QSizeF>
#include <QVariantMap>

class QPainter;

namespace zq::printing {

// The family used when a text object names none; it holds the Chinese glyphs.
QString defaultFontFamily();

// One thing to draw on a prepared page; positions in millimetres from the page's
// top left corner.
struct PageItem {
    ObjectKind kind = ObjectKind::Text;
    QRectF rect;
    QLineF line;
    QString text;
    QFont font;             // pixel size in hundredths of a millimetre
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop;
    bool wordWrap = true;
    bool frame = false;
    double penWidth = 0.2;
    bool dashed = false;
    QColor fill;
    QImage image;
    bool keepAspect = true;
    QList<int> bars;        // barcode module widths
    bool showText = true;
};

struct PreparedPage {
    QSizeF sizeMm;
    QList<PageItem> items;
    // All the text of the page, top to bottom (tests and the preview's search).
    QString text() const;
};

// Lays a template out on pages with the given data.
//
// Data sections: a master data band, the group headers right before it (outermost
// first), the detail bands right after it and then the group footers (innermost
// first) belong together. Title and summary print once, page header and footer on
// every page. Bands with newPage="1" end the page after they print; on a paper roll
// that is the only page break.
class ReportEngine
{
public:
    ReportEngine(const ReportTemplate &tmpl, const QMap<QString, DataSet> &dataSets,
                 const QVariantMap &variables, const QString &templateDir);

    QList<PreparedPage> run();
    // Names that could not be resolved while laying out (each once).
    QStringList unresolved() const { return m_unresolved; }

    // Text height (mm) the object needs for the given text at its width.
    static double textHeight(const ReportObject &o, const QString &text);
    static QFont fontFor(const ReportObject &o);

private:
    struct Impl;
    const ReportTemplate &m_tmpl;
    const QMap<QString, DataSet> &m_dataSets;
    const QVariantMap &m_variables;
    QString m_templateDir;
    QStringList m_unresolved;
};

// Paints one page with 1 mm = pxPerMm device pixels, the painter's origin at the
// page's top left corner.
void paintPage(QPainter &p, const PreparedPage &page, double pxPerMm);

} // namespace zq::printing
