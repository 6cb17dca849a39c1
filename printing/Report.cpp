/*
 * Holds a template, variables and data sets and turns them into pages for a printer, a PDF file,
 * images or the preview. prepare() runs the engine and keeps the pages; the outputs call
 * ensurePrepared() first and so draw the same pages, differing in the scale from millimetres to
 * pixels. Setting a template, variable or data set drops the kept pages, so the next output lays
 * them out afresh. Failures go through fail(), which stores a message for the user beside a
 * technical reason.
 */
#include "Report.h"

#include "ReportPreview.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSaveFile>

namespace zq::printing {

namespace {

// What the user reads when a printer failed in the middle of a job.
QString refused(const QString &printer)
{
    return QStringLiteral("打印机“%1”打印失败，请检查打印机（纸张、连接）后重新打印。").arg(printer);
}

} // namespace

QPageLayout layoutFor(const QSizeF &mm)
{
    // QPageSize describes the upright sheet and the orientation turns it: 241 x 140 mm becomes a
    // 140 x 241 sheet in Landscape. A square sheet counts as portrait. ExactMatch keeps an unusual
    // size from being replaced by a similar standard one.
    const bool landscape = mm.width() > mm.height();
    const QSizeF portrait = landscape ? QSizeF(mm.height(), mm.width()) : mm;
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

// Finds a file whose path is spelled in a different case or with backslashes, so "Forms\Bill.xml"
// can reach "forms/bill.xml" on a case-sensitive file system. The path is walked part by part, and
// at each level an exact name wins over one that differs in case. If a part has no match, the
// cleaned input comes back and the caller's own check finds it missing.
QString resolveTemplatePath(const QString &pathIn)
{
    QString path = pathIn;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    path = QDir::cleanPath(path);
    if (path.isEmpty() || QFileInfo::exists(path))
        return path;
    const bool absolute = path.startsWith(QLatin1Char('/'));
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString cur = absolute ? QStringLiteral("/") : QStringLiteral(".");
    for (const QString &part : parts) {
        const QString direct = QDir(cur).filePath(part);
        if (QFileInfo::exists(direct)) {
            cur = direct;
            continue;
        }
        const QStringList entries = QDir(cur).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        QString found;
        for (const QString &e : entries) {
            if (e.compare(part, Qt::CaseInsensitive) == 0) {
                found = e;
                break;
            }
        }
        if (found.isEmpty())
            return path;
        cur = QDir(cur).filePath(found);
    }
    // A relative walk starts at "."; cleaning takes the leading "./" off again.
    return absolute ? cur : QDir::cleanPath(cur);
}

Report::Report()
{
    clear();
}

void Report::clearError()
{
    m_message.clear();
    m_error.clear();
}

// Always returns false, so that a caller can store both texts and leave in one statement.
bool Report::fail(const QString &message, const QString &detail)
{
    m_message = message;
    m_error = detail;
    return false;
}

// Resets the template and pages only. Variables, data sets and the file name stay, which the grid
// fallback in PrintHelpers::loadTemplate relies on.
void Report::clear()
{
    m_tmpl = ReportTemplate();
    m_tmpl.page = PageSetup::a4();
    clearPrepared();
}

void Report::setReportTemplate(const ReportTemplate &t)
{
    m_tmpl = t;
    clearPrepared();
}

bool Report::load(const QString &fileName)
{
    // Set before the checks, so that after a failed load later messages still name the file that
    // was asked for.
    m_fileName = fileName;
    clearError();
    clear();
    const QString real = resolveTemplatePath(fileName);
    const QString shown = QDir::toNativeSeparators(fileName);
    QFile f(real);
    if (!f.exists())
        return fail(QStringLiteral("打印格式文件“%1”不存在，请检查打印格式设置。").arg(shown),
                    QStringLiteral("Print template %1 does not exist").arg(shown));
    if (!f.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("打印格式文件“%1”无法读取，请检查文件的读取权限。").arg(shown),
                    QStringLiteral("Print template %1 cannot be read: %2").arg(shown, f.errorString()));
    // From here on the name is the path really found, because prepare() gives its folder to the
    // engine.
    m_fileName = real;
    return loadFromData(f.readAll(), real);
}

bool Report::loadFromData(const QByteArray &xml, const QString &nameForMessages)
{
    clearError();
    clear();
    if (!nameForMessages.isEmpty())
        m_fileName = nameForMessages;
    // Parsed into a local template, so a damaged file leaves the report with the empty one set by
    // clear() and not with half of its content.
    ReportTemplate t;
    QString err;
    if (!t.fromXml(xml, &err)) {
        const QString shown = QDir::toNativeSeparators(nameForMessages);
        return fail(QStringLiteral("打印格式文件“%1”已损坏，无法使用，请在打印格式设计中重新保存或换用其他格式。")
                        .arg(shown.isEmpty() ? QStringLiteral("未命名") : shown),
                    QStringLiteral("Print template %1 is damaged: %2")
                        .arg(shown.isEmpty() ? QStringLiteral("(data)") : shown, err));
    }
    m_tmpl = t;
    return true;
}

bool Report::save(const QString &fileName)
{
    clearError();
    QString path = fileName;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QString shown = QDir::toNativeSeparators(path);
    const QString message = QStringLiteral("打印格式文件“%1”无法保存，请检查文件夹是否可以写入。").arg(shown);
    // QSaveFile writes to a temporary file and replaces the target on commit(), so a failed save
    // leaves the existing template as it was. Errors from write() also show up at commit(), which
    // is why write() is not checked on its own.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return fail(message, QStringLiteral("Print template %1 cannot be written: %2").arg(shown, f.errorString()));
    f.write(m_tmpl.toXml());
    if (!f.commit())
        return fail(message, QStringLiteral("Print template %1 cannot be written: %2").arg(shown, f.errorString()));
    m_fileName = path;
    return true;
}

void Report::setVariable(const QString &name, const QVariant &value)
{
    // Names are matched without regard to case: replace a differently cased entry.
    for (auto it = m_variables.begin(); it != m_variables.end(); ++it) {
        if (it.key().compare(name, Qt::CaseInsensitive) == 0 && it.key() != name) {
            m_variables.erase(it);
            // The iterator is invalid after erase, and one removal is enough because each call
            // leaves a single spelling of the name.
            break;
        }
    }
    m_variables.insert(name, value);
    clearPrepared();
}

QVariant Report::variable(const QString &name) const
{
    for (auto it = m_variables.cbegin(); it != m_variables.cend(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.value();
    return QVariant();
}

void Report::clearVariables()
{
    m_variables.clear();
    clearPrepared();
}

void Report::setDataSet(const QString &name, const DataSet &data)
{
    m_dataSets.insert(name, data);
    clearPrepared();
}

// The pages are dropped at this call and not when the rows change. Whoever keeps the pointer and
// edits rows after a later prepare() must call dataSet() again, or the old pages are printed.
DataSet *Report::dataSet(const QString &name)
{
    clearPrepared(); // the caller may change the rows
    for (auto it = m_dataSets.begin(); it != m_dataSets.end(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return &it.value();
    return nullptr;
}

// Needs the exact spelling of the name, unlike dataSet().
void Report::removeDataSet(const QString &name)
{
    m_dataSets.remove(name);
    clearPrepared();
}

void Report::clearDataSets()
{
    m_dataSets.clear();
    clearPrepared();
}

void Report::clearPrepared()
{
    m_pages.clear();
    m_prepared = false;
}

bool Report::prepare()
{
    clearPrepared();
    m_unresolved.clear();
    if (m_tmpl.isEmpty()) {
        const QString shown = QDir::toNativeSeparators(m_fileName);
        return fail(QStringLiteral("打印格式“%1”中没有可打印的内容，请先在打印格式设计中设计它。")
                        .arg(shown.isEmpty() ? QStringLiteral("未命名") : shown),
                    QStringLiteral("Print template %1 has nothing to print")
                        .arg(shown.isEmpty() ? QStringLiteral("(new)") : shown));
    }
    ReportEngine engine(m_tmpl, m_dataSets, m_variables, QFileInfo(m_fileName).absolutePath());
    m_pages = engine.run();
    // Names that could not be resolved do not make preparing fail; they are kept for the caller to
    // look at.
    m_unresolved = engine.unresolved();
    m_prepared = true;
    return !m_pages.isEmpty();
}

bool Report::ensurePrepared()
{
    // The flag alone is not enough: an engine run that gave no pages sets it too, and the outputs
    // below read m_pages.first().
    if (m_prepared && !m_pages.isEmpty())
        return true;
    return prepare();
}

// The printer is the one named by the argument, else the one named in the template, else the
// system default. Copies below 1 count as 1.
bool Report::print(const QString &printerName, int copies)
{
    if (!ensurePrepared())
        return false;
    const QString name = printerName.isEmpty() ? m_tmpl.page.printerName : printerName;
    const QPrinterInfo info = name.isEmpty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(name);
    if (info.isNull()) {
        if (name.isEmpty())
            return fail(QStringLiteral("没有设置默认打印机，请先在系统中安装打印机并设为默认打印机。"),
                        QStringLiteral("No default printer is set up"));
        return fail(QStringLiteral("打印机“%1”没有安装，请检查打印机设置。").arg(name),
                    QStringLiteral("Printer \"%1\" is not installed").arg(name));
    }
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setCopyCount(qMax(1, copies));
    return print(printer);
}

bool Report::print(QPrinter &printer)
{
    if (!ensurePrepared())
        return false;
    // Places the origin at the edge of the paper instead of the printer's printable area, to match
    // the zero margins of layoutFor.
    printer.setFullPage(true);
    // A document name set by the caller is kept.
    if (printer.docName().isEmpty())
        printer.setDocName(QFileInfo(m_fileName).completeBaseName());
    bool sameSize = true;
    for (const PreparedPage &p : std::as_const(m_pages))
        sameSize = sameSize && p.sizeMm == m_pages.first().sizeMm;
    // Pages of one size go out as a single job, while mixed sizes give each page a job with its
    // own layout. Three equal pages make one job with first 0 and last 2; if one of them differs,
    // there are three jobs, each with first equal to last.
    const int jobs = sameSize ? 1 : int(m_pages.size());
    for (int job = 0; job < jobs; ++job) {
        const int first = sameSize ? 0 : job;
        const int last = sameSize ? int(m_pages.size()) - 1 : job;
        printer.setPageLayout(layoutFor(m_pages.at(first).sizeMm));
        QPainter painter;
        if (!painter.begin(&printer))
            return fail(QStringLiteral("打印机“%1”无法使用，请检查打印机是否连接并开机。").arg(printer.printerName()),
                        QStringLiteral("Printer \"%1\" cannot be opened").arg(printer.printerName()));
        // At 600 dpi this is about 23.6 pixels per millimetre.
        const double pxPerMm = printer.resolution() / 25.4;
        for (int i = first; i <= last; ++i) {
            // begin() has already opened the job's first page; calling newPage() for it would put
            // out a blank sheet.
            if (i > first && !printer.newPage()) {
                painter.end();
                return fail(refused(printer.printerName()),
                            QStringLiteral("Printer \"%1\" refused a page").arg(printer.printerName()));
            }
            paintPage(painter, m_pages.at(i), pxPerMm);
        }
        // A printer may report failure only when the job is closed, so the result of end() counts
        // as well.
        if (!painter.end())
            return fail(refused(printer.printerName()),
                        QStringLiteral("Printer \"%1\" did not take the job").arg(printer.printerName()));
    }
    return true;
}

bool Report::exportPdf(const QString &fileName)
{
    if (!ensurePrepared())
        return false;
    QPdfWriter writer(fileName);
    writer.setResolution(600);
    writer.setCreator(QStringLiteral("zq printing"));
    writer.setTitle(QFileInfo(m_fileName).completeBaseName());
    // The first page's layout has to be in place before the painter begins, because that opens
    // page one.
    writer.setPageLayout(layoutFor(m_pages.first().sizeMm));
    QPainter painter;
    if (!painter.begin(&writer))
        return fail(QStringLiteral("PDF文件“%1”无法保存，请换一个位置保存。").arg(QDir::toNativeSeparators(fileName)),
                    QStringLiteral("PDF file %1 cannot be written").arg(QDir::toNativeSeparators(fileName)));
    const double pxPerMm = writer.resolution() / 25.4;
    for (int i = 0; i < m_pages.size(); ++i) {
        if (i > 0) {
            // Set before newPage(), since a new layout takes effect with the next page. This lets
            // one PDF hold pages of different sizes without being split into jobs as in print().
            writer.setPageLayout(layoutFor(m_pages.at(i).sizeMm));
            writer.newPage();
        }
        paintPage(painter, m_pages.at(i), pxPerMm);
    }
    painter.end();
    return true;
}

// Gives one image per page, or an empty list when there is nothing to draw.
QList<QImage> Report::renderImages(double dpi)
{
    QList<QImage> out;
    if (!ensurePrepared())
        return out;
    const double pxPerMm = dpi / 25.4;
    for (const PreparedPage &p : std::as_const(m_pages)) {
        // 210 mm at 96 dpi is 793.7 and rounds to 794 pixels. The minimum of 1 avoids a null
        // image, on which nothing can be painted.
        QImage img(qMax(1, qRound(p.sizeMm.width() * pxPerMm)), qMax(1, qRound(p.sizeMm.height() * pxPerMm)),
                   QImage::Format_RGB32);
        // A new QImage holds uninitialised memory, so the paper colour has to be filled in first.
        img.fill(Qt::white);
        // Tells the painter the image's resolution, on which the size of fonts given in points
        // depends; it must be set before the painter is created. 96 dpi gives 3780 dots per metre.
        img.setDotsPerMeterX(qRound(pxPerMm * 1000));
        img.setDotsPerMeterY(qRound(pxPerMm * 1000));
        QPainter painter(&img);
        paintPage(painter, p, pxPerMm);
        // Ended before the image is stored, because copying a QImage that is still being painted
        // on forces a deep copy.
        painter.end();
        out << img;
    }
    return out;
}

void Report::showPreview(QWidget *parent, const QString &title)
{
    // The result is not checked: the window opens even when preparing failed.
    ensurePrepared();
    ReportPreviewDialog dlg(this, parent);
    if (!title.isEmpty())
        dlg.setWindowTitle(title);
    dlg.exec();
}

} // namespace zq::printing
