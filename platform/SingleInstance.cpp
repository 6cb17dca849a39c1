/*
 * Lets one copy of a program per user hold a lock file and listen on a local socket, while a later
 * copy sends a single line to that socket. tryAcquire takes the lock before it starts the server,
 * so only the holder of the lock ever listens. The line sent by notifyRunning ends up in
 * onNewConnection, which answers it with activationRequested.
 */
#include "SingleInstance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

#include <unistd.h>

namespace zq {

namespace {
const QByteArray activateMessage = QByteArrayLiteral("activate\n");

// Both the lock file and the socket take their name from here, so two copies started by the same
// user agree on it; user 1000 gets "<program>-1000".
QString baseName(const QString &programName)
{
    return QStringLiteral("%1-%2").arg(programName).arg(::getuid());
}
} // namespace

SingleInstance::SingleInstance(const QString &programName, QObject *parent)
    : QObject(parent), m_name(programName)
{
}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
    if (m_lock)
        m_lock->unlock();
}

QString SingleInstance::lockFilePath(const QString &programName)
{
    return QDir::tempPath() + QLatin1Char('/') + baseName(programName) + QStringLiteral(".lock");
}

QString SingleInstance::serverName(const QString &programName)
{
    return baseName(programName);
}

bool SingleInstance::isAcquired() const
{
    return m_lock && m_lock->isLocked();
}

bool SingleInstance::tryAcquire()
{
    if (isAcquired())
        return true;
    // Kept in a local until it is locked, so a failed try leaves m_lock empty and isAcquired
    // false.
    auto lock = std::make_unique<QLockFile>(lockFilePath(m_name));
    // A running holder is never stale however long it runs; a dead one always is.
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0))
        return false;
    m_lock = std::move(lock);

    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
    const QString name = serverName(m_name);
    if (!m_server->listen(name)) {
        // We hold the lock, so a socket left behind belongs to a copy that died.
        QLocalServer::removeServer(name);
        m_server->listen(name);
    }
    return true;
}

void SingleInstance::onNewConnection()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        auto check = [this, socket] {
            if (socket->canReadLine() && socket->readLine() == activateMessage) {
                socket->disconnectFromServer();
                emit activationRequested();
            }
        };
        connect(socket, &QLocalSocket::readyRead, this, check);
        // The line may have come in before readyRead was connected, so look once by hand; a
        // half-received line stays buffered until the next readyRead.
        check();
    }
}

bool SingleInstance::notifyRunning(const QString &programName, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(serverName(programName));
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(activateMessage);
    const bool written = socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    return written;
}

} // namespace zq

#include "moc_SingleInstance.cpp"
