#include "TicketPrinter.h"
#include "Report.h"

#include <QFileInfo>

namespace zq::kitchenprint {

bool ReportTicketPrinter::print(printing::Report &report, const QString &printer, QString *error)
{
    if (!report.prepare()) {
        if (error)
            *error = report.errorString();
        return false;
    }
    const bool ok = report.print(printer);
    if (!ok && error)
        *error = report.errorString();
    report.clearPrepared();
    return ok;
}

bool RecordingTicketPrinter::print(printing::Report &report, const QString &printer, QString *error)
{
    if (failingPrinters.contains(printer)) {
        if (error)
            *error = QStringLiteral("printer %1 failed").arg(printer);
        return false;
    }
    Ticket t;
    t.printer = printer;
    t.templateFile = QFileInfo(report.fileName()).fileName();
    t.variables = report.variables();
    if (renderPages) {
        if (!report.prepare()) {
            if (error)
                *error = report.errorString();
            return false;
        }
        for (const auto &p : report.pages())
            t.pages.append(p.text());
        report.clearPrepared();
    }
    for (const QString &name : report.dataSetNames()) {
        if (auto *ds = report.dataSet(name))
            t.rows = std::max(t.rows, int(ds->visibleRows().size()));
    }
    tickets.append(t);
    return true;
}

} // namespace zq::kitchenprint
