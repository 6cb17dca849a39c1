/*
 * Prints a window's data through the template file belonging to a tag. The caller's item models
 * are copied into a Report together with the company and caller variables, then the template is
 * loaded and the report goes to the current PrintOutput as a preview or a print. A template that
 * cannot be used is replaced by a plain table made from the caller's grid or from the data sets
 * already in the report, which is why the data sets are set before loading. The output is one
 * shared pointer, so replacing it affects every later print.
 */
#include "PrintHelpers.h"

#include "DataGrid.h"
#include "GridReport.h"
#include "Messenger.h"
#include "Options.h"
#include "PrintCatalog.h"
#include "Report.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QDebug>
#include <QFileInfo>
#include <QPrinterInfo>
#include <QWidget>

namespace zq::core {

namespace {

class DefaultOutput : public PrintOutput {
public:
    void preview(zq::printing::Report &report, const QString &title, QWidget *parent) override
    {
        report.showPreview(parent, title);
    }
    bool print(zq::printing::Report &report, const QString &) override
    {
        // The default printer, not the one a template may name.
        const QString printer = QPrinterInfo::defaultPrinterName();
        // The name is passed explicitly because Report::print takes an empty one as a request for
        // the template's own printer. PrintWithDefaultTemplate asks hasPrinter() first, so it gets
        // here with a default printer set up.
        return report.print(printer, 1);
    }
    bool hasPrinter() const override { return !QPrinterInfo::defaultPrinterName().isEmpty(); }
};

// Null stands for the real output. An installed object is not deleted here, so it must stay alive
// until install() is called again.
PrintOutput *g_output = nullptr;

} // namespace

// The library's own words (English, with the system's reason) go to the error
// output; the user reads userMessage().
void logDetail(const zq::printing::Report &report)
{
    if (!report.errorString().isEmpty())
        qWarning().noquote() << "print:" << report.errorString();
}

// Also logs the technical reason, so callers need not call logDetail themselves. A report without
// a user message gets the general sentence.
QString printFailure(const zq::printing::Report &report)
{
    logDetail(report);
    const QString why = report.userMessage();
    return why.isEmpty() ? QStringLiteral("打印失败，请检查打印机后重新打印。") : QStringLiteral("打印失败：%1").arg(why);
}

namespace {

// Models Qt creates for its own widgets carry names starting "qt_".
bool isWindowDataSet(const QAbstractItemModel *m)
{
    const QString name = m->objectName();
    return !name.isEmpty() && !name.startsWith(QLatin1String("qt_"));
}

// Objects of other windows parented to the caller (the print dialog itself) are
// not the caller's own.
bool belongsTo(QObject *o, QWidget *caller)
{
    // Climbs from a model to its nearest widget ancestor, then compares top-level windows. An
    // object without such an ancestor belongs to no caller. The caller itself must not be null.
    QObject *owner = o->isWidgetType() ? o : o->parent();
    while (owner && !owner->isWidgetType())
        owner = owner->parent();
    return owner && static_cast<QWidget *>(owner)->window() == caller->window();
}

// The grid report of a data grid: its visible columns, captions, widths and footers.
zq::printing::GridDescription describeGrid(const zq::widgets::DataGrid &grid, const QString &dataSet,
                                           const QString &title)
{
    zq::printing::GridDescription d;
    d.title = title;
    d.dataSet = dataSet;
    // The model is used unchecked below; useGridReport skips grids without one before calling.
    const QAbstractItemModel *model = grid.model();
    for (const zq::widgets::ExportColumn &ec : grid.exportColumns()) {
        zq::printing::GridColumn c;
        // The field is the model's own header text, while the caption comes from the export
        // column, so the two may differ.
        c.field = model->headerData(ec.column, Qt::Horizontal, Qt::DisplayRole).toString();
        c.caption = ec.caption;
        c.width = ec.width;
        if (ec.numeric || ec.format != zq::widgets::ColumnFormat::Plain)
            c.align = Qt::AlignRight;
        // Every format other than Plain prints two decimals, 12.5 as "12.50". A numeric column
        // with Plain format is right-aligned too but keeps its plain text.
        if (ec.format != zq::widgets::ColumnFormat::Plain)
            c.mask = QStringLiteral("0.00");
        // The footer is text the grid already holds, so it is printed as it stands and the report
        // does no summing of its own.
        if (!ec.footer.isEmpty()) {
            c.footer = zq::printing::GridColumn::Footer::Text;
            c.footerText = ec.footer;
        }
        d.columns << c;
    }
    return d;
}

// The automatic grid report in place of a template that could not be read.
bool useGridReport(zq::printing::Report &report, QWidget *caller)
{
    const QString title = caller ? caller->windowTitle() : QString();
    if (caller) {
        const auto grids = caller->findChildren<zq::widgets::DataGrid *>();
        for (zq::widgets::DataGrid *grid : grids) {
            QAbstractItemModel *model = grid->model();
            if (!belongsTo(grid, caller) || !model || model->columnCount() == 0)
                continue;
            // Must build the same name as callerDataSets, so that data already in the report is
            // found and not read twice. A model without a usable name goes in as "RMDSGrid".
            QString name = QStringLiteral("RMDSGrid");
            if (isWindowDataSet(model))
                name = QStringLiteral("RMDS") + model->objectName();
            if (!report.dataSet(name)) {
                // Reads a lazy model to its end before it is converted; otherwise the table would
                // hold just the rows loaded so far.
                while (model->canFetchMore(QModelIndex()))
                    model->fetchMore(QModelIndex());
                report.setDataSet(name, zq::printing::DataSet::fromModel(*model));
            }
            report.setReportTemplate(zq::printing::makeGridReport(describeGrid(*grid, name, title)));
            return true;
        }
    }
    // No grid: the first data set with columns, every column.
    for (const QString &name : report.dataSetNames()) {
        const zq::printing::DataSet *ds = report.dataSet(name);
        if (!ds || ds->columns().isEmpty())
            continue;
        // Width and alignment keep the defaults of GridColumn, 80 pixels and left; makeGridReport
        // narrows the columns if they overrun the page.
        zq::printing::GridDescription d;
        d.title = title;
        d.dataSet = name;
        for (const QString &col : ds->columns()) {
            zq::printing::GridColumn c;
            c.field = col;
            c.caption = col;
            d.columns << c;
        }
        report.setReportTemplate(zq::printing::makeGridReport(d));
        return true;
    }
    return false;
}

} // namespace

PrintOutput &PrintOutput::current()
{
    static DefaultOutput real;
    return g_output ? *g_output : real;
}

void PrintOutput::install(PrintOutput *o)
{
    g_output = o;
}

PrintHelpers::PrintHelpers(zq::Db &db, const Options &options, bool captionCapture)
    : m_db(db), m_options(options), m_captionCapture(captionCapture)
{
}

bool PrintHelpers::askPreviewWithoutPrinter(QWidget *parent)
{
    return Messenger::current().numbered(QStringLiteral("1354"), true, parent);
}

bool PrintHelpers::isSafeFileName(const QString &name)
{
    return PrintCatalog::isSafeFileName(name);
}

QVariantMap PrintHelpers::reportVariables(const Options &o)
{
    // The keys are the names that template texts use, so renaming one makes the texts that refer
    // to it print nothing.
    return {
        {QStringLiteral("CompanyName"), o.CompanyName},
        {QStringLiteral("CompanyAddr"), o.CompanyAddr},
        {QStringLiteral("CompanyTel"), o.CompanyTel},
        {QStringLiteral("CompanyFax"), o.CompanyFax},
        {QStringLiteral("CompanyFMan"), o.CompanyFMan},
        {QStringLiteral("CompanyPostCode"), o.CompanyPostCode},
        {QStringLiteral("CompanyCardNo"), o.CompanyCardNo},
        {QStringLiteral("golPub.CompanyBank"), o.CompanyBank},
        {QStringLiteral("CompanyBankNo"), o.CompanyBankNo},
        {QStringLiteral("CompanyBankAddr"), o.CompanyBankAddr},
        {QStringLiteral("CompanyRemark"), o.CompanyRemark},
        {QStringLiteral("wellcome"), QStringLiteral("欢迎光临，谢谢惠顾！")},
    };
}

QVariantMap PrintHelpers::callerVariables(QWidget *caller)
{
    // A caller without the property gives an empty map, the same as no caller.
    return caller ? caller->property("reportVariables").toMap() : QVariantMap();
}

QMap<QString, zq::printing::DataSet> PrintHelpers::callerDataSets(QWidget *caller, bool openOnly)
{
    QMap<QString, zq::printing::DataSet> out;
    if (!caller)
        return out;
    const auto models = caller->findChildren<QAbstractItemModel *>();
    const auto views = caller->findChildren<QAbstractItemView *>();
    for (QAbstractItemModel *model : models) {
        if (!isWindowDataSet(model) || (openOnly && model->columnCount() == 0))
            continue;
        // findChildren searches all levels and so also reaches models inside dialogs parented to
        // the caller; these are dropped here.
        if (!belongsTo(model, caller))
            continue;
        // The report prints every row, not the first batch a lazy model has read.
        while (model->canFetchMore(QModelIndex()))
            model->fetchMore(QModelIndex());
        zq::printing::DataSet ds = zq::printing::DataSet::fromModel(*model);
        // The first view that shows this very model and has a valid current index decides the row.
        // A view working through a proxy has a different model() and does not count.
        for (QAbstractItemView *v : views) {
            if (v->model() == model && v->currentIndex().isValid()) {
                ds.setCurrentRow(v->currentIndex().row());
                break;
            }
        }
        // Two models with the same object name share one key, and the later one replaces the
        // earlier.
        out.insert(QStringLiteral("RMDS") + model->objectName(), ds);
    }
    return out;
}

bool PrintHelpers::loadTemplate(zq::printing::Report &report, const QString &folder, const QString &fileName,
                                QWidget *caller)
{
    QString problem;
    // The name is checked before a path is built from it, so a rejected name is never looked up on
    // disk.
    if (!isSafeFileName(fileName)) {
        problem = QStringLiteral("打印格式文件名无效：%1").arg(fileName);
    } else {
        // Joined without a separator, so folder has to end with one.
        const QString path = folder + fileName;
        if (report.load(path))
            return true;
        problem = report.userMessage();
        logDetail(report);
    }
    // A failed load empties the template but leaves data sets and variables in the report, so the
    // table can be built from what the caller has set.
    const bool fallback = useGridReport(report, caller);
    if (fallback)
        problem += QStringLiteral("\n改用表格格式打印。");
    // Shown even when the fallback works, so the user knows why the printout looks different.
    Messenger::current().error(problem, QStringLiteral("打印"));
    return fallback;
}

std::optional<QString> PrintHelpers::defaultTemplateFile(int tag, QString *error)
{
    return PrintCatalog(m_db).defaultTemplateFile(tag, error);
}

bool PrintHelpers::PrintWithDefaultTemplate(int tag, QWidget *caller)
{
    QString error;
    const std::optional<QString> fileName = defaultTemplateFile(tag, &error);
    if (!fileName) {
        // An empty error means that the tag simply has no default template, which ends quietly.
        if (!error.isEmpty())
            Messenger::current().error(error, QStringLiteral("错误"));
        return false;
    }

    QApplication::setOverrideCursor(Qt::WaitCursor);
    zq::printing::Report report;
    // Models without columns are included here, unlike with openOnly.
    const auto dataSets = callerDataSets(caller, false);
    for (auto it = dataSets.begin(); it != dataSets.end(); ++it)
        report.setDataSet(it.key(), it.value());
    QVariantMap vars = reportVariables(m_options);
    // On an equal key the caller's value replaces the company's, so a window can override
    // "CompanyTel" for its own report.
    vars.insert(callerVariables(caller));
    for (auto it = vars.begin(); it != vars.end(); ++it)
        report.setVariable(it.key(), it.value());
    const QString title = caller ? caller->windowTitle() : QString();
    // Restored before anything that may open a message box or the preview, where the user needs
    // the normal cursor.
    QApplication::restoreOverrideCursor();

    if (!loadTemplate(report, PrintCatalog::formatFolder(QString::number(tag)), *fileName, caller))
        return false;

    PrintOutput &out = PrintOutput::current();
    // The preview is decided before the printer is looked for, so it works on a machine without
    // one.
    if (m_captionCapture || m_options.isPreview) {
        out.preview(report, title, caller);
        return true;
    }
    if (!out.hasPrinter()) {
        if (!askPreviewWithoutPrinter(caller))
            return false;
        out.preview(report, title, caller);
        return true;
    }
    // Lays out the pages ahead of the output; Report::print then finds them ready and does not run
    // the engine again.
    if (!report.prepare())
        return false;
    if (!out.print(report, title)) {
        Messenger::current().error(printFailure(report), QStringLiteral("打印"));
        return false;
    }
    return true;
}

} // namespace zq::core
