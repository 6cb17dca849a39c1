/*
 * A report or a plain page list ends up as a copy in the canvas, which stacks the pages in a
 * column and paints those in view inside a scroll area. Each zoom change runs through setZoom,
 * which keeps this view's factor and the canvas's own equal and refreshes the labels. Printing and
 * PDF export go straight to the report, so the zoom has no effect on them. The dialog wraps the
 * same view in a window.
 */
#include "ReportPreview.h"

#include "Report.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace zq::printing {

namespace {
// About 3.78 pixels per millimetre, so an 80 mm roll is about 302 pixels wide at zoom 1.
constexpr double kScreenPxPerMm = 96.0 / 25.4;
constexpr double kGap = 8; // pixels between pages
} // namespace

// Paints the pages one under the other at the preview's zoom.
class PageCanvas : public QWidget
{
public:
    explicit PageCanvas(QWidget *parent) : QWidget(parent) { setAutoFillBackground(false); }

    void setPages(const QList<PreparedPage> &pages)
    {
        m_pages = pages;
        relayout();
    }
    void setZoom(double z)
    {
        m_zoom = z;
        relayout();
    }
    const QList<PreparedPage> &pages() const { return m_pages; }
    double widestPageMm() const
    {
        double w = 0;
        for (const PreparedPage &p : m_pages)
            w = qMax(w, p.sizeMm.width());
        return w;
    }

protected:
    // Steps through the pages with the same sizes and gaps as relayout; if the two disagree, the
    // last pages fall outside the widget.
    void paintEvent(QPaintEvent *ev) override
    {
        QPainter p(this);
        p.fillRect(ev->rect(), QColor(0x80, 0x80, 0x80));
        const double px = kScreenPxPerMm * m_zoom;
        double y = kGap;
        for (const PreparedPage &pg : std::as_const(m_pages)) {
            const QSizeF sz(pg.sizeMm.width() * px, pg.sizeMm.height() * px);
            // Centres a page narrower than the widget: 302 pixels in 900 start at 299. A wider
            // page starts at the gap.
            const double x = qMax(kGap, (width() - sz.width()) / 2);
            const QRectF r(x, y, sz.width(), sz.height());
            if (r.intersects(QRectF(ev->rect()))) {
                p.fillRect(r, Qt::white);
                p.save();
                p.translate(r.topLeft());
                // The clip is in page coordinates because the translation is already in force;
                // restore drops both before the next page.
                p.setClipRect(QRectF(QPointF(0, 0), sz));
                paintPage(p, pg, px);
                p.restore();
            }
            // Pages skipped above move y on too, or those after them would be drawn too high.
            y += sz.height() + kGap;
        }
    }

private:
    // Must run after each change of pages or zoom. Two A4 pages at zoom 1 need 8 + 2 * (1122.5 +
    // 8) = 2269 pixels of height.
    void relayout()
    {
        const double px = kScreenPxPerMm * m_zoom;
        double h = kGap;
        for (const PreparedPage &pg : std::as_const(m_pages))
            h += pg.sizeMm.height() * px + kGap;
        // The scroll area stretches this widget to its viewport but respects the minimum size,
        // which is what brings up the scroll bars.
        setMinimumSize(int(widestPageMm() * px + 2 * kGap), int(h));
        resize(qMax(width(), minimumWidth()), minimumHeight());
        // New pages of the same size cause no resize, so the repaint is requested explicitly.
        update();
    }

    QList<PreparedPage> m_pages;
    double m_zoom = 1.0;
};

ReportPreview::ReportPreview(QWidget *parent) : QWidget(parent)
{
    auto *bar = new QHBoxLayout;
    // The button pointer is taken by reference, so the new button lands in the member passed in.
    auto mk = [this, bar](QToolButton *&b, const char *name, const QString &text) {
        b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        bar->addWidget(b);
    };
    mk(btnPrint, "btnPrint", QStringLiteral("打印"));
    mk(btnPdf, "btnPdf", QStringLiteral("另存为PDF"));
    mk(btnZoomIn, "btnZoomIn", QStringLiteral("放大"));
    mk(btnZoomOut, "btnZoomOut", QStringLiteral("缩小"));
    mk(btnFitWidth, "btnFitWidth", QStringLiteral("适合宽度"));
    lblZoom = new QLabel(this);
    lblZoom->setObjectName(QStringLiteral("lblZoom"));
    lblPages = new QLabel(this);
    lblPages->setObjectName(QStringLiteral("lblPages"));
    bar->addWidget(lblZoom);
    bar->addStretch();
    bar->addWidget(lblPages);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("scrollPages"));
    m_canvas = new PageCanvas(m_scroll);
    m_scroll->setWidget(m_canvas);
    m_scroll->setWidgetResizable(true);
    m_scroll->setAlignment(Qt::AlignHCenter);

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addLayout(bar);
    lay->addWidget(m_scroll, 1);

    connect(btnPrint, &QToolButton::clicked, this, &ReportPreview::printNow);
    connect(btnPdf, &QToolButton::clicked, this, &ReportPreview::askPdf);
    connect(btnZoomIn, &QToolButton::clicked, this, &ReportPreview::zoomIn);
    connect(btnZoomOut, &QToolButton::clicked, this, &ReportPreview::zoomOut);
    connect(btnFitWidth, &QToolButton::clicked, this, &ReportPreview::fitWidth);
    // Both buttons stay off until setReport gets a report; setPages alone does not enable them.
    btnPrint->setEnabled(false);
    btnPdf->setEnabled(false);
    updateLabels();
}

void ReportPreview::setPages(const QList<PreparedPage> &pages)
{
    m_canvas->setPages(pages);
    updateLabels();
}

// The report is not owned and must outlive its use here. Its pages are taken at the time of the
// call, so later changes need another call. Null disables the buttons but leaves the current pages
// on screen.
void ReportPreview::setReport(Report *report)
{
    m_report = report;
    btnPrint->setEnabled(report != nullptr);
    btnPdf->setEnabled(report != nullptr);
    if (report)
        setPages(report->pages());
}

int ReportPreview::pageCount() const
{
    return int(m_canvas->pages().size());
}

void ReportPreview::setZoom(double zoom)
{
    // Ten zoom-in steps from 1.0 would give 9.31 and stop at 8.0; the next step out then gives
    // 6.4.
    m_zoom = qBound(0.1, zoom, 8.0);
    m_canvas->setZoom(m_zoom);
    updateLabels();
}

void ReportPreview::zoomIn()
{
    setZoom(m_zoom * 1.25);
}

void ReportPreview::zoomOut()
{
    setZoom(m_zoom / 1.25);
}

void ReportPreview::fitWidth()
{
    // Width at zoom 1, so the result does not depend on the current zoom. Without pages it is 0
    // and must not become the divisor.
    const double w = m_canvas->widestPageMm() * kScreenPxPerMm;
    if (w <= 0)
        return;
    // Leaves room for the gap on both sides, as relayout does. A 620 pixel viewport leaves 604,
    // which puts an 80 mm page at about 200%.
    const double avail = m_scroll->viewport()->width() - 2 * kGap;
    setZoom(avail / w);
}

void ReportPreview::updateLabels()
{
    lblZoom->setText(QStringLiteral("%1%").arg(qRound(m_zoom * 100)));
    lblPages->setText(QStringLiteral("共 %1 页").arg(pageCount()));
}

void ReportPreview::printNow()
{
    if (!m_report)
        return;
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dlg(&printer, this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    // The dialog has stored the user's choices in the printer by now. Cancelling returns earlier,
    // without the printed signal; a failed print does emit it, with false.
    const bool ok = m_report->print(printer);
    if (!ok)
        QMessageBox::warning(this, windowTitle(), m_report->userMessage());
    emit printed(ok);
}

void ReportPreview::askPdf()
{
    if (!m_report)
        return;
    // Drops the folder and the last suffix: "PosClass.rmf" suggests "PosClass.pdf".
    QString suggested = QFileInfo(m_report->fileName()).completeBaseName();
    if (suggested.isEmpty())
        suggested = QStringLiteral("report");
    const QString file = QFileDialog::getSaveFileName(this, QStringLiteral("另存为PDF"),
                                                      QDir::home().filePath(suggested + QStringLiteral(".pdf")),
                                                      QStringLiteral("PDF文件 (*.pdf)"));
    if (file.isEmpty())
        return;
    savePdf(file.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive) ? file : file + QStringLiteral(".pdf"));
}

bool ReportPreview::savePdf(const QString &fileName)
{
    if (!m_report)
        return false;
    if (m_report->exportPdf(fileName))
        return true;
    QMessageBox::warning(this, QStringLiteral("另存为PDF"),
                         QStringLiteral("无法写入PDF文件：%1").arg(QDir::toNativeSeparators(fileName)));
    return false;
}

ReportPreviewDialog::ReportPreviewDialog(Report *report, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ReportPreviewDialog"));
    setWindowTitle(QStringLiteral("打印预览"));
    preview = new ReportPreview(this);
    preview->setObjectName(QStringLiteral("preview"));
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(preview);
    // Pages are read here, so the report should be prepared before the dialog is built.
    preview->setReport(report);
    resize(900, 700);
}

} // namespace zq::printing

#include "moc_ReportPreview.cpp"
