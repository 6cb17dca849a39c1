#pragma once
#include "ReportEngine.h"

#include <QDialog>
#include <QWidget>

class QLabel;
class QScrollArea;
class QToolButton;

namespace zq::printing {

class Report;
class PageCanvas;

// Own page view of prepared pages: pages one under the other, zoom, print.
class ReportPreview : public QWidget
{
    Q_OBJECT
public:
    explicit ReportPreview(QWidget *parent = nullptr);

    // Writes the report to a PDF file; false (with a message) when it cannot.
    bool savePdf(const QString &fileName);

    // Shows these pages; the print and PDF buttons work through the report when one is set.
    void setPages(const QList<PreparedPage> &pages);
    void setReport(Report *report);
    int pageCount() const;

    double zoom() const { return m_zoom; }   // 1.0 = real size on a 96 dpi screen
    void setZoom(double zoom);
    void zoomIn();
    void zoomOut();
    void fitWidth();

    QToolButton *btnPrint = nullptr;
    QToolButton *btnPdf = nullptr;   // 另存为PDF: works without a printer
    QToolButton *btnZoomIn = nullptr;
    QToolButton *btnZoomOut = nullptr;
    QToolButton *btnFitWidth = nullptr;
    QLabel *lblZoom = nullptr;
    QLabel *lblPages = nullptr;

signals:
    void printed(bool ok);

private:
    void printNow();
    void askPdf();
    void updateLabels();

    Report *m_report = nullptr;
    QScrollArea *m_scroll = nullptr;
    PageCanvas *m_canvas = nullptr;
    double m_zoom = 1.0;
};

// The modal preview window of a report.
class ReportPreviewDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ReportPreviewDialog(Report *report, QWidget *parent = nullptr);
    ReportPreview *preview = nullptr;
};

} // namespace zq::printing
