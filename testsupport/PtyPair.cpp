/*
 * Joins two pseudo-terminals through socat, so that what is written to the port can be read back
 * by a test. The constructor starts socat, waits for both links and opens them, leaving m_ok false
 * and a text in m_error if a step fails. read and readAll then collect bytes from the reader end.
 */
#include "PtyPair.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace zqtest {

PtyPair::PtyPair()
{
    const QString port = m_dir.filePath(QStringLiteral("port"));
    const QString reader = m_dir.filePath(QStringLiteral("reader"));
    m_socat.setProgram(QStringLiteral("socat"));
    // Raw mode without echo passes bytes unchanged; link gives each terminal a known path.
    m_socat.setArguments({QStringLiteral("pty,raw,echo=0,link=") + port, QStringLiteral("pty,raw,echo=0,link=") + reader});
    m_socat.start();
    if (!m_socat.waitForStarted(5000)) {
        m_error = QStringLiteral("socat did not start: ") + m_socat.errorString();
        return;
    }
    QDeadlineTimer deadline(5000);
    // A started socat may not have made its links yet, so they are awaited for up to 5 seconds.
    while (!(QFileInfo::exists(port) && QFileInfo::exists(reader)) && !deadline.hasExpired())
        QThread::msleep(20);
    if (!QFileInfo::exists(port) || !QFileInfo::exists(reader)) {
        m_error = QStringLiteral("socat made no pseudo-terminals");
        return;
    }
    m_readFd = ::open(QFile::encodeName(reader).constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    // Holding the port open keeps the pair from hanging up when a writer closes its end.
    m_holdFd = ::open(QFile::encodeName(port).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_readFd < 0 || m_holdFd < 0) {
        m_error = QStringLiteral("cannot open the pseudo-terminals");
        return;
    }
    m_ok = true;
}

PtyPair::~PtyPair()
{
    if (m_readFd >= 0)
        ::close(m_readFd);
    if (m_holdFd >= 0)
        ::close(m_holdFd);
    if (m_socat.state() != QProcess::NotRunning) {
        m_socat.terminate();
        if (!m_socat.waitForFinished(2000)) {
            m_socat.kill();
            m_socat.waitForFinished(2000);
        }
    }
}

QString PtyPair::portPath() const
{
    return m_dir.filePath(QStringLiteral("port"));
}

// Returns early with what it has at the deadline, and may return more than bytes, since it takes
// chunks of up to 4096.
QByteArray PtyPair::read(int bytes, int timeoutMs)
{
    QByteArray out;
    if (m_readFd < 0)
        return out;
    QDeadlineTimer deadline(timeoutMs);
    while (out.size() < bytes && !deadline.hasExpired()) {
        pollfd p{m_readFd, POLLIN, 0};
        // Waits between 1 and 50 ms: with 120 ms left it waits 50, then checks the deadline again.
        const int ready = ::poll(&p, 1, int(std::max<qint64>(1, std::min<qint64>(50, deadline.remainingTime()))));
        if (ready <= 0)
            continue;
        char buf[4096];
        const ssize_t n = ::read(m_readFd, buf, sizeof buf);
        if (n > 0)
            out.append(buf, qsizetype(n));
        else if (n < 0 && errno != EAGAIN && errno != EINTR)
            break;
    }
    return out;
}

QByteArray PtyPair::readAll(int quietMs)
{
    QByteArray out;
    for (;;) {
        // The large size makes read run its full time in practice, so an empty result means
        // quietMs of silence.
        const QByteArray more = read(1 << 20, quietMs);
        if (more.isEmpty())
            return out;
        out += more;
    }
}

} // namespace zqtest
