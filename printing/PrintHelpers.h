#pragma once
#include "DataSet.h"

#include <QMap>
#include <QString>
#include <QVariantMap>

#include <optional>

class QWidget;

namespace zq {
class Db;
}
namespace zq::printing {
class Report;
}

namespace zq::core {

struct Options;

// Where a finished report goes: the preview window or the default printer. The
// program uses the real ones; tests install a recorder so no printer is needed.
class PrintOutput {
public:
    virtual ~PrintOutput() = default;
    // Shows the report in the modal preview window.
    virtual void preview(zq::printing::Report &report, const QString &title, QWidget *parent) = 0;
    // Prints every page, one copy, on the default printer without a dialog.
    // False with report.errorString() when it could not print.
    virtual bool print(zq::printing::Report &report, const QString &title) = 0;
    // Whether there is a printer to print on (the real output: a default printer
    // is set up). Printing without one offers the preview instead.
    virtual bool hasPrinter() const { return true; }

    // The output in use (preview window and printer unless replaced).
    static PrintOutput &current();
    // Replaces it; nullptr goes back to the real one. Not owned.
    static void install(PrintOutput *o);
};

// The message of a failed print for the user, in Chinese ("打印失败：" and what to
// do); the report's technical reason goes to the error output.
QString printFailure(const zq::printing::Report &report);
// Writes the report's technical reason of its last failure to the error output.
void logDetail(const zq::printing::Report &report);

// Printing of the back-office windows through the template catalogue B_MPrint:
// the print dialog of a tag, and printing at once with the tag's default template.
// A window's data sets are its item models that have an object name; a template
// reaches one as "RMDS" + that name.
class PrintHelpers {
public:
    // captionCapture: caption-capture mode, which always previews.
    PrintHelpers(zq::Db &db, const Options &options, bool captionCapture = false);

    // Prints with the tag's default template (preview with isPreview or caption
    // capture). No default row: nothing happens. Without a printer the user is
    // told so (message "1354") and may look at the preview, from which the
    // report can be saved as PDF. Returns whether a report was handed to the
    // output (the preview shown or the print accepted).
    bool PrintWithDefaultTemplate(int tag, QWidget *caller);

    // File name of the tag's default template (PrintCatalog): nullopt when there
    // is none, and on a database error with *error set.
    std::optional<QString> defaultTemplateFile(int tag, QString *error = nullptr);

    // --- shared with the print dialog -----------------------------------------
    // A plain file name that stays directly inside the folder (PrintCatalog's rule).
    static bool isSafeFileName(const QString &name);
    // Message "1354": no printer is set up; asks whether to preview instead.
    static bool askPreviewWithoutPrinter(QWidget *parent);
    // The report variables of the company block and the welcome slogan.
    static QVariantMap reportVariables(const Options &options);
    // Variables of the caller's own (its figures), from its dynamic property
    // "reportVariables" (a QVariantMap); they come after the company block.
    static QVariantMap callerVariables(QWidget *caller);
    // The caller's named item models as report data sets ("RMDS" + name); with
    // openOnly, models without columns are left out. Lazy models are read to the end;
    // the current row follows the caller's view of the model.
    static QMap<QString, zq::printing::DataSet> callerDataSets(QWidget *caller, bool openOnly);
    // Loads folder + fileName into report. A name that leaves the folder or a file
    // that cannot be read is reported with its name through Messenger, and the
    // report becomes the automatic grid report of the caller's first data grid (or
    // of its first data set). False only when not even that can be built.
    static bool loadTemplate(zq::printing::Report &report, const QString &folder, const QString &fileName,
                             QWidget *caller);

private:
    zq::Db &m_db;
    const Options &m_options;
    bool m_captionCapture;
};

} // namespace zq::core
