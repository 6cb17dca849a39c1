#include "Ports.h"
#include "IniFile.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QThread>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace zq::ports {

QString canonicalName(const QString &port)
{
    QString name = port.trimmed().toUpper();
    // The monitor's settings spell the parallel ports this way.
    if (name.startsWith(QLatin1String("LTP")))
        name.replace(0, 3, QStringLiteral("LPT"));
    return name;
}

QString deviceFor(const QString &appPath, const QString &port)
{
    const QString name = canonicalName(port);
    QString fallback;
    bool isNumber = false;
    if (name.startsWith(QLatin1String("LPT"))) {
        const int n = name.mid(3).toInt(&isNumber);
        if (isNumber && n > 0)
            fallback = QStringLiteral("/dev/lp%1").arg(n - 1);
    } else if (name.startsWith(QLatin1String("COM"))) {
        const int n = name.mid(3).toInt(&isNumber);
        if (isNumber && n > 0)
            fallback = QStringLiteral("/dev/ttyS%1").arg(n - 1);
    }
    if (name.isEmpty())
        return QString();
    return IniFile::read(QDir(appPath).filePath(QStringLiteral("ports.ini")), QStringLiteral("ports"), name, fallback);
}

namespace {

// One write on its way to a device. The writing thread and the waiting caller
// share it; the caller may give up on it (abandoned) and leave the thread to
// finish, or hang, on its own.
struct WriteJob {
    std::mutex mutex;
    std::condition_variable doneChanged;
    bool done = false;
    bool abandoned = false;
    WriteOutcome outcome = WriteOutcome::OpenFailed;
};

// Writes still on their way, by device: a device that hangs gets no second thread.
std::mutex pendingMutex;
QHash<QString, std::shared_ptr<WriteJob>> &pendingWrites()
{
    // Never destroyed: a thread still hanging on a device may outlive main().
    static auto *pending = new QHash<QString, std::shared_ptr<WriteJob>>;
    return *pending;
}

void writeBytes(const std::shared_ptr<WriteJob> &job, const QString &device, const QByteArray &bytes)
{
    // A device that is not there is a missing port, never made into a file.
    const bool mayCreate = !device.startsWith(QLatin1String("/dev/"));
    const int flags = O_WRONLY | O_NOCTTY | O_CLOEXEC | (mayCreate ? O_CREAT | O_TRUNC : 0);
    const QByteArray path = QFile::encodeName(device);
    WriteOutcome outcome = WriteOutcome::OpenFailed;
    int fd = -1;
    do {
        fd = ::open(path.constData(), flags, 0644);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) {
        bool abandoned = false;
        {
            std::lock_guard<std::mutex> lock(job->mutex);
            abandoned = job->abandoned;
        }
        // Opened too late: the caller was told it failed, so nothing goes out.
        bool written = false;
        if (!abandoned) {
            qsizetype sent = 0;
            while (sent < bytes.size()) {
                const ssize_t n = ::write(fd, bytes.constData() + sent, size_t(bytes.size() - sent));
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    break;
                sent += n;
            }
            written = sent == bytes.size();
        }
        const bool closed = ::close(fd) == 0 || errno == EINTR;
        if (abandoned)
            outcome = WriteOutcome::TimedOut;
        else
            outcome = written && closed ? WriteOutcome::Written : WriteOutcome::WriteFailed;
    }
    {
        std::lock_guard<std::mutex> lock(job->mutex);
        job->outcome = outcome;
        job->done = true;
    }
    job->doneChanged.notify_all();
    std::lock_guard<std::mutex> lock(pendingMutex);
    auto &pending = pendingWrites();
    if (pending.value(device) == job)
        pending.remove(device);
}

} // namespace

WriteOutcome write(const QString &device, const QByteArray &bytes, int timeoutMs)
{
    if (device.isEmpty())
        return WriteOutcome::OpenFailed;
    auto job = std::make_shared<WriteJob>();
    {
        std::lock_guard<std::mutex> lock(pendingMutex);
        auto &pending = pendingWrites();
        if (pending.contains(device))
            return WriteOutcome::TimedOut; // the last write still hangs there
        try {
            std::thread(writeBytes, job, device, bytes).detach();
        } catch (const std::system_error &) {
            return WriteOutcome::OpenFailed;
        }
        pending.insert(device, job);
    }

    // On the program's main thread the wait keeps the windows painted and the
    // timers running; input waits until the write is through or given up.
    QCoreApplication *app = QCoreApplication::instance();
    const bool pump = app && QThread::currentThread() == app->thread();
    QDeadlineTimer deadline(std::max(0, timeoutMs));
    std::unique_lock<std::mutex> lock(job->mutex);
    while (!job->done && !deadline.hasExpired()) {
        const qint64 slice = pump ? std::min<qint64>(10, deadline.remainingTime()) : deadline.remainingTime();
        job->doneChanged.wait_for(lock, std::chrono::milliseconds(std::max<qint64>(1, slice)));
        if (pump && !job->done) {
            lock.unlock();
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            lock.lock();
        }
    }
    if (!job->done) {
        job->abandoned = true;
        return WriteOutcome::TimedOut;
    }
    return job->outcome;
}

} // namespace zq::ports
