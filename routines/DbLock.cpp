/*
 * Locks a file beside the database with flock(), which ties a lock to an open descriptor rather
 * than to the process. The process-wide hold lives in a mutex-guarded table that holdShared fills
 * and releaseShared empties. Shared opens a descriptor of its own, so it counts as a separate
 * holder even within this process. Exclusive first looks in that table, because a second
 * descriptor would conflict with the process's own shared hold.
 */
#include "DbLock.h"

#include <QFileInfo>
#include <QHash>
#include <QMutex>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace zq::core {

namespace {

struct Held {
    QMutex mutex;
    QHash<QString, int> fds;   // lock path -> descriptor holding it shared
};
Held &held()
{
    static Held h;
    return h;
}

int openLockFile(const QString &path)
{
    // O_CLOEXEC keeps a started program from inheriting the descriptor, which would keep the lock
    // alive after this process closes it.
    return ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0660);
}

QString key(const QString &databaseFile)
{
    // Absolute, so that a relative and a full spelling of one path find the same entry.
    return QFileInfo(DbLock::pathFor(databaseFile)).absoluteFilePath();
}

} // namespace

QString DbLock::pathFor(const QString &databaseFile)
{
    return databaseFile + QStringLiteral(".lock");
}

bool DbLock::holdShared(const QString &databaseFile)
{
    Held &h = held();
    QMutexLocker lock(&h.mutex);
    const QString path = key(databaseFile);
    if (h.fds.contains(path))
        return true;
    const int fd = openLockFile(path);
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    h.fds.insert(path, fd);
    return true;
}

void DbLock::releaseShared(const QString &databaseFile)
{
    Held &h = held();
    QMutexLocker lock(&h.mutex);
    const int fd = h.fds.take(key(databaseFile));
    if (fd >= 0)
        ::close(fd);
}

bool DbLock::holdsShared(const QString &databaseFile)
{
    Held &h = held();
    QMutexLocker lock(&h.mutex);
    return h.fds.contains(key(databaseFile));
}

DbLock::Shared::Shared(const QString &databaseFile)
{
    m_fd = openLockFile(pathFor(databaseFile));
    if (m_fd >= 0 && ::flock(m_fd, LOCK_SH | LOCK_NB) != 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

DbLock::Shared::~Shared()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

DbLock::Exclusive::Exclusive(const QString &databaseFile)
{
    Held &h = held();
    QMutexLocker lock(&h.mutex);
    const QString path = key(databaseFile);
    if (h.fds.contains(path)) {
        m_fd = h.fds.value(path);
        m_own = true;
        m_ok = ::flock(m_fd, LOCK_EX | LOCK_NB) == 0;
        // A refused conversion may have dropped the shared hold: take it again.
        if (!m_ok)
            ::flock(m_fd, LOCK_SH | LOCK_NB);
        return;
    }
    m_fd = openLockFile(path);
    m_ok = m_fd >= 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) == 0;
}

DbLock::Exclusive::~Exclusive()
{
    if (m_fd < 0)
        return;
    // A converted descriptor still belongs to the table: it goes back to shared and stays open,
    // and releaseShared closes it.
    if (m_own) {
        if (m_ok)
            ::flock(m_fd, LOCK_SH | LOCK_NB);
        return;
    }
    ::close(m_fd);
}

} // namespace zq::core
