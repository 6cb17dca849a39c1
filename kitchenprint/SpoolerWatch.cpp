#include "SpoolerWatch.h"
#include "SpoolerCall.h"

#include <QThreadPool>

#include <cups/cups.h>

#include <sys/socket.h>

namespace zq::kitchenprint {

std::atomic<int> &SpoolerCall::openCalls()
{
    static std::atomic<int> open{0};
    return open;
}

void SpoolerCall::run(std::function<void()> task)
{
    // Threads kept for the program's life: a job cycle asks the spooler about
    // every printer, and starting a thread for each call cost more than the
    // rest of an idle cycle. The pool is never waited for (nor deleted), so a
    // call the spooler never answers cannot hold up the end of the program; at
    // most kMaxOpen calls are open, so a call never waits for a thread.
    static QThreadPool *const pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(kMaxOpen + 1);
        p->setExpiryTimeout(-1);
        return p;
    }();
    pool->start(std::move(task));
}

namespace {

// A connection of its own: the default one of libcups has no time-outs.
struct Connection {
    http_t *http = nullptr;
    Connection()
    {
        http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 5000, nullptr);
        if (http)
            httpSetTimeout(http, 30.0, nullptr, nullptr);
    }
    ~Connection()
    {
        if (http)
            httpClose(http);
    }
};

} // namespace

std::optional<QStringList> CupsSpoolerWatch::installedPrinters()
{
    Connection c;
    if (!c.http)
        return std::nullopt;
    cups_dest_t *dests = nullptr;
    const int n = cupsGetDests2(c.http, &dests);
    QStringList names;
    for (int i = 0; i < n; ++i)
        if (!dests[i].instance)
            names << QString::fromUtf8(dests[i].name);
    cupsFreeDests(n, dests);
    return names;
}

PrinterMark CupsSpoolerWatch::status(const QString &printer)
{
    Connection c;
    if (!c.http)
        return PrinterMark::Failing;
    const QByteArray name = printer.toUtf8();
    cups_dest_t *dest = cupsGetNamedDest(c.http, name.constData(), nullptr);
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
    const int n = cupsGetJobs2(c.http, &jobs, name.constData(), 0, CUPS_WHICHJOBS_ACTIVE);
    if (jobs)
        cupsFreeJobs(n, jobs);
    if (n < 0)
        return PrinterMark::Failing;
    return n > 0 ? PrinterMark::Busy : PrinterMark::Ready;
}

FakeSpoolerWatch::~FakeSpoolerWatch()
{
    // Calls given up on may still be inside: let them out before the members go.
    std::unique_lock lock(m_mutex);
    m_closing = true;
    m_changed.notify_all();
    m_changed.wait(lock, [this] { return m_inCall == 0; });
}

void FakeSpoolerWatch::setPrinters(const QStringList &names)
{
    std::lock_guard lock(m_mutex);
    m_names = names;
}

void FakeSpoolerWatch::setMark(const QString &printer, PrinterMark mark)
{
    std::lock_guard lock(m_mutex);
    m_marks.insert(printer, mark);
}

void FakeSpoolerWatch::setHanging(const QString &printer, bool hanging)
{
    std::lock_guard lock(m_mutex);
    if (hanging)
        m_hanging.insert(printer);
    else
        m_hanging.remove(printer);
    m_changed.notify_all();
}

void FakeSpoolerWatch::waitWhileHanging(std::unique_lock<std::mutex> &lock, const QString &name)
{
    ++m_inCall;
    m_changed.wait(lock, [this, &name] { return m_closing || !m_hanging.contains(name); });
    --m_inCall;
    m_changed.notify_all();
}

void FakeSpoolerWatch::setReachable(bool reachable)
{
    std::lock_guard lock(m_mutex);
    m_reachable = reachable;
}

std::optional<QStringList> FakeSpoolerWatch::installedPrinters()
{
    std::unique_lock lock(m_mutex);
    waitWhileHanging(lock, QString());
    if (!m_reachable)
        return std::nullopt;
    return m_names;
}

PrinterMark FakeSpoolerWatch::status(const QString &printer)
{
    std::unique_lock lock(m_mutex);
    waitWhileHanging(lock, printer);
    return m_marks.value(printer, PrinterMark::Ready);
}

} // namespace zq::kitchenprint
