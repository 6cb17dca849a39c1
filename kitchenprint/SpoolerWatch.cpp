#include "SpoolerWatch.h"

#include <QPrinterInfo>

#include <cups/cups.h>

namespace zq::kitchenprint {

QStringList CupsSpoolerWatch::installedPrinters()
{
    return QPrinterInfo::availablePrinterNames();
}

PrinterMark CupsSpoolerWatch::status(const QString &printer)
{
    const QByteArray name = printer.toUtf8();
    cups_dest_t *dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.constData(), nullptr);
    if (!dest)
        return PrinterMark::Ready;   // cannot be opened: left as it is
    // A stopped queue accepts jobs and never prints them: its tickets belong on
    // the backup printer.
    const char *state = cupsGetOption("printer-state", dest->num_options, dest->options);
    const bool stopped = state && QByteArray(state) == QByteArrayLiteral("5");
    cupsFreeDests(1, dest);
    if (stopped)
        return PrinterMark::Failing;
    cups_job_t *jobs = nullptr;
    const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, name.constData(), 0, CUPS_WHICHJOBS_ACTIVE);
    if (jobs)
        cupsFreeJobs(n, jobs);
    if (n < 0)
        return PrinterMark::Failing;
    return n > 0 ? PrinterMark::Busy : PrinterMark::Ready;
}

void FakeSpoolerWatch::setPrinters(const QStringList &names)
{
    m_names = names;
}

void FakeSpoolerWatch::setMark(const QString &printer, PrinterMark mark)
{
    m_marks.insert(printer, mark);
}

} // namespace zq::kitchenprint
