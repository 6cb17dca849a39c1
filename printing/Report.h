#pragma once
#include "DataSet.h"
#include "ReportEngine.h"
#include "ReportModel.h"

#include <QImage>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariantMap>

class QPageLayout;
class QPrinter;
class QSizeF;
class QWidget;

namespace zq::printing {

// A print template with its report variables and data sets: load a ".rmf" file,
// set variables, hand over data sets by name, prepare the pages, then print them on
// a named printer, write a PDF, render images or show the preview.
//
//   Report r;
//   if (!r.load(zq::appFile("print2.rmf"))) { log(r.errorString()); fall back ...; }
//   r.setDataSet("RMDBDataSet1", queue);        // DataSet::fromQuery(q) or rows in memory
//   r.setVariable("ErrorPrint", printerName);
//   if (!r.print(printerName)) { show(r.userMessage()); log(r.errorString()); }
//
// Nothing here opens a message box: every failure is a false return with
// userMessage() telling the user in Chinese what failed and what to do, and
// errorString() giving the technical cause (the library's words) for the log;
// both name the file or printer.
class Report
{
public:
    Report();

    // --- the template -------------------------------------------------------
    // Reads a template file. Windows-style separators and a different case of the
    // folder and file names are tolerated (see resolveTemplatePath). A missing or
    // broken file leaves the template empty and returns false.
    bool load(const QString &fileName);
    bool loadFromData(const QByteArray &xml, const QString &nameForMessages = QString());
    // Writes the template (atomically); false with errorString() on failure.
    bool save(const QString &fileName);
    QString fileName() const { return m_fileName; }
    // The last failure for the log (English, with the system's reason).
    QString errorString() const { return m_error; }
    // The last failure as the user reads it (Chinese, says what to do next).
    QString userMessage() const { return m_message; }

    ReportTemplate &reportTemplate() { return m_tmpl; }
    const ReportTemplate &reportTemplate() const { return m_tmpl; }
    void setReportTemplate(const ReportTemplate &t);
    // An empty template on an A4 page.
    void clear();

    // --- report variables ("CompanyName", "PrintContent", "ErrorPrint" ...) ---
    void setVariable(const QString &name, const QVariant &value);
    QVariant variable(const QString &name) const;
    QVariantMap variables() const { return m_variables; }
    void clearVariables();

    // --- data sets, by the name templates use ("RMDS" + component name ...) ---
    void setDataSet(const QString &name, const DataSet &data);
    DataSet *dataSet(const QString &name);
    QStringList dataSetNames() const { return m_dataSets.keys(); }
    void removeDataSet(const QString &name);
    void clearDataSets();

    // --- preparing and output --------------------------------------------------
    // Lays the pages out with the current data and variables. False (and no pages)
    // when the template is empty.
    bool prepare();
    bool isPrepared() const { return m_prepared; }
    const QList<PreparedPage> &pages() const { return m_pages; }
    int pageCount() const { return int(m_pages.size()); }
    void clearPrepared();
    // Variables, fields and data sets the last preparation could not find.
    QStringList unresolvedNames() const { return m_unresolved; }

    // The output functions prepare first when nothing is prepared.
    // Prints on the printer of that name (CUPS queue); an empty name means the
    // template's printer, else the system's default printer. A name that matches no
    // installed printer prints nothing and returns false.
    bool print(const QString &printerName = QString(), int copies = 1);
    // Prints on a printer the caller set up (print dialog). Pages of differing size
    // (paper roll tickets) go out as one job each, so every ticket is cut to its length.
    bool print(QPrinter &printer);
    bool exportPdf(const QString &fileName);
    QList<QImage> renderImages(double dpi = 203);
    // The modal preview window (zoom, print); returns when it is closed.
    void showPreview(QWidget *parent = nullptr, const QString &title = QString());

private:
    bool ensurePrepared();
    void clearError();
    bool fail(const QString &message, const QString &detail);

    ReportTemplate m_tmpl;
    QString m_fileName;
    QString m_error;
    QString m_message;
    QVariantMap m_variables;
    QMap<QString, DataSet> m_dataSets;
    QList<PreparedPage> m_pages;
    QStringList m_unresolved;
    bool m_prepared = false;
};

// The existing file a template path means: backslashes become '/', and when the
// path does not exist as written each part is matched without regard to case
// ("Rep\Tillbay\188.rmf" finds rep/Tillbay/188.rmf). Returns the path as given (with
// '/') when nothing matches.
QString resolveTemplatePath(const QString &path);

// The page layout of a prepared page of that size in millimetres, without margins
// (a page wider than high lies in landscape).
QPageLayout layoutFor(const QSizeF &mm);

} // namespace zq::printing
