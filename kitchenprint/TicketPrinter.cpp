/*
 * Prints a prepared report by rendering its pages to temporary PDF files and handing each to CUPS,
 * or, in the recording variant, just notes what would have been printed. The real path groups
 * pages into jobs, paints a job, then submits it through SpoolerCall, which bounds the wait. The
 * PDF changes owner on the way: print() creates it, and submit() deletes it. Failures return a
 * message for the user and a technical detail separately.
 */
#include "TicketPrinter.h"
#include "Report.h"
#include "ReportEngine.h"
#include "SpoolerCall.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryFile>

#include <cups/cups.h>

#include <sys/socket.h>

namespace zq::kitchenprint {

namespace {

// Carries the outcome back to the waiting thread. libcups keeps its last error per thread, so the
// status and text must be collected on the thread that made the call.
struct Submitted {
    int job = 0;                    // CUPS job id; 0 when refused
    bool connected = true;
    ipp_status_t status = IPP_STATUS_OK;
    QString message;
};

// Runs on a thread of its own; owns the file and removes it.
Submitted submit(const QByteArray &printer, const QString &file, const QByteArray &title, const QByteArray &media)
{
    Submitted out;
    http_t *http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 5000, nullptr);
    if (!http) {
        out.connected = false;
        out.message = QString::fromUtf8(cupsLastErrorString());
    } else {
        // With no callback a stalled transfer is given up after 30 seconds, so the thread ends
        // even when the caller stopped waiting earlier.
        httpSetTimeout(http, 30.0, nullptr, nullptr);
        cups_option_t *options = nullptr;
        int n = 0;
        if (!media.isEmpty())
            n = cupsAddOption("media", media.constData(), n, &options);
        out.job = cupsPrintFile2(http, printer.constData(), QFile::encodeName(file).constData(), title.constData(), n,
                                 options);
        if (out.job <= 0) {
            out.job = 0;
            out.status = cupsLastError();
            out.message = QString::fromUtf8(cupsLastErrorString());
        }
        cupsFreeOptions(n, options);
        httpClose(http);
    }
    // Reached on each path, including a failed connection, since nobody else deletes the file once
    // it is submitted.
    QFile::remove(file);
    return out;
}

} // namespace

bool ReportTicketPrinter::print(printing::Report &report, const QString &printer, QString *error, QString *detail)
{
    auto fail = [&](const QString &text, const QString &why) {
        if (error)
            *error = text;
        if (detail)
            *detail = why;
        return false;
    };
    const QString name = QFileInfo(report.fileName()).fileName();
    if (!report.prepare())
        return fail(QStringLiteral("打印模板%1没有可打印的内容").arg(name), report.errorString());
    const QList<printing::PreparedPage> pages = report.pages();
    // The pages were copied out just before, so the report can drop its own while the jobs are
    // painted.
    report.clearPrepared();

    // Pages of one size go out as one job; a roll's tickets of differing length
    // one job each, so each is cut to its length.
    bool sameSize = true;
    for (const printing::PreparedPage &p : pages)
        sameSize = sameSize && p.sizeMm == pages.first().sizeMm;
    QList<QList<int>> jobs;
    for (int i = 0; i < pages.size(); ++i) {
        // Three pages of equal size give one job {0, 1, 2}; if just the last one differs, the
        // result is {0}, {1}, {2}, not a pair and a single.
        if (!sameSize || jobs.isEmpty())
            jobs.append(QList<int>());
        jobs.last().append(i);
    }
    const QByteArray title = QFileInfo(report.fileName()).completeBaseName().toUtf8();
    for (const QList<int> &job : jobs) {
        QTemporaryFile tmp(QDir::temp().filePath(QStringLiteral("galleyjet-XXXXXX.pdf")));
        // After a time-out the spooler thread may still be reading the file when this function has
        // returned, so its removal is left to submit().
        tmp.setAutoRemove(false);
        if (!tmp.open())
            return fail(QStringLiteral("无法生成打印文件"), tmp.errorString());
        const QString file = tmp.fileName();
        tmp.close();
        const QSizeF size = pages.at(job.first()).sizeMm;
        {
            // The inner scope ends the writer before the file is submitted, so the PDF is complete
            // on disk by then.
            QPdfWriter writer(file);
            writer.setResolution(300);
            writer.setTitle(QString::fromUtf8(title));
            writer.setPageLayout(printing::layoutFor(size));
            QPainter painter;
            if (!painter.begin(&writer)) {
                QFile::remove(file);
                return fail(QStringLiteral("无法生成打印文件"), file);
            }
            // At 300 dpi this is about 11.81 pixels per mm, so an 80 mm wide ticket is about 945
            // pixels across.
            const double pxPerMm = writer.resolution() / 25.4;
            for (int k = 0; k < job.size(); ++k) {
                // The writer starts on its first page, so a new one is begun only between pages.
                if (k > 0)
                    writer.newPage();
                printing::paintPage(painter, pages.at(job.at(k)), pxPerMm);
            }
            painter.end();
        }
        // CUPS custom size: a page of 80 by 120 mm becomes "Custom.80.0x120.0mm".
        const QByteArray media = QStringLiteral("Custom.%1x%2mm")
                                     .arg(size.width(), 0, 'f', 1)
                                     .arg(size.height(), 0, 'f', 1)
                                     .toLatin1();
        const QByteArray queue = printer.toUtf8();
        // Everything is captured by value because the call may outlive this function.
        const std::optional<Submitted> done = SpoolerCall::one<Submitted>(
            [queue, file, title, media] { return submit(queue, file, title, media); }, spoolerTimeoutMs,
            processEvents);
        // No result means the call ran out of time or could not be started. A call that is merely
        // late goes on, so its ticket may still come out after this failure is reported.
        if (!done)
            return fail(QStringLiteral("打印机【%1】的打印服务没有响应").arg(printer),
                        QStringLiteral("no answer from the spooler within %1 ms").arg(spoolerTimeoutMs));
        // Tested before the job id, which is 0 as well when there was no connection.
        if (!done->connected)
            return fail(QStringLiteral("无法连接打印服务，打印机【%1】没有打印").arg(printer), done->message);
        if (done->job == 0) {
            if (done->status == IPP_STATUS_ERROR_NOT_FOUND)
                return fail(QStringLiteral("打印机【%1】不存在").arg(printer), done->message);
            return fail(QStringLiteral("打印机【%1】拒绝了打印任务").arg(printer), done->message);
        }
    }
    return true;
}

bool RecordingTicketPrinter::print(printing::Report &report, const QString &printer, QString *error, QString *detail)
{
    // A listed printer fails before anything is recorded, with the same message as a refusal by
    // the real one.
    if (failingPrinters.contains(printer)) {
        if (error)
            *error = QStringLiteral("打印机【%1】拒绝了打印任务").arg(printer);
        if (detail)
            *detail = QStringLiteral("printer %1 failed").arg(printer);
        return false;
    }
    Ticket t;
    t.printer = printer;
    t.templateFile = QFileInfo(report.fileName()).fileName();
    t.variables = report.variables();
    if (renderPages) {
        if (!report.prepare()) {
            if (error)
                *error = QStringLiteral("打印模板%1没有可打印的内容").arg(t.templateFile);
            if (detail)
                *detail = report.errorString();
            return false;
        }
        for (const auto &p : report.pages())
            t.pages.append(p.text());
        report.clearPrepared();
    }
    // Keeps the largest count, not the sum: data sets with 3 and 5 visible rows give 5.
    for (const QString &name : report.dataSetNames()) {
        if (auto *ds = report.dataSet(name))
            t.rows = std::max(t.rows, int(ds->visibleRows().size()));
    }
    tickets.append(t);
    if (printed)
        printed(tickets.last());
    return true;
}

} // namespace zq::kitchenprint
