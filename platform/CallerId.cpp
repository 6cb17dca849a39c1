/*
 * Turns tab-separated lines from a local socket into CallerEvents. open() starts a thread holding
 * a BoxWorker, whose read() passes lines to parseLine(); good events cross by a queued connection
 * to deliver() on the owner's thread. close() ends that thread, and the worker, its server and its
 * sockets go with it. makeCallerId() picks this box or the modem by the machine settings.
 */
#include "CallerId.h"

#include "AppPaths.h"
#include "IniFile.h"
#include "ModemCallerId.h"
#include "Ports.h"
#include "Registry.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QSemaphore>
#include <QThread>

namespace zq {

namespace {

// A line longer than this is no event; its socket is dropped.
constexpr int kMaxLine = 512;

// Serves the socket on the box's thread and hands every event on, in order.
class BoxWorker : public QObject {
    Q_OBJECT
public:
    explicit BoxWorker(const QString &name) : m_name(name) {}

    bool listen()
    {
        m_server = new QLocalServer(this);
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        // On Unix a crashed process leaves its socket file behind, and listen() would then fail
        // because the name is taken.
        QLocalServer::removeServer(m_name);
        if (!m_server->listen(m_name))
            return false;
        connect(m_server, &QLocalServer::newConnection, this, &BoxWorker::accept);
        return true;
    }

signals:
    void event(const zq::CallerEvent &event);

private:
    void accept()
    {
        while (QLocalSocket *s = m_server->nextPendingConnection()) {
            connect(s, &QLocalSocket::readyRead, this, [this, s] { read(s); });
            connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            // Data may have arrived before readyRead was connected; without this call a line
            // already buffered would wait for the next one.
            read(s);
        }
    }

    void read(QLocalSocket *s)
    {
        while (s->canReadLine()) {
            // One byte above the limit, so that a line of exactly 512 bytes still comes with its
            // newline.
            const QByteArray line = s->readLine(kMaxLine + 1);
            CallerEvent e;
            if (SimulatedCallerId::parseLine(line, &e))
                emit event(e);
        }
        // Only an unfinished line is left here; dropping the socket keeps a sender without
        // newlines from filling memory.
        if (s->bytesAvailable() > kMaxLine)
            s->abort();
    }

    QString m_name;
    QLocalServer *m_server = nullptr;
};

// An empty field fails too, and *out is then left unchanged.
bool number(const QByteArray &field, qint64 *out)
{
    bool ok = false;
    const qint64 v = field.trimmed().toLongLong(&ok);
    if (ok)
        *out = v;
    return ok;
}

} // namespace

void CallerId::deliver(const CallerEvent &event)
{
    // Stored before the signal, so a receiver calling lastHandle() gets the box of the event it is
    // handling.
    m_lastHandle = event.handle;
    emit phoneEvent(event);
}

SimulatedCallerId::SimulatedCallerId(const QString &appDir, QObject *parent) : CallerId(parent), m_appDir(appDir)
{
    qRegisterMetaType<zq::CallerEvent>();
}

SimulatedCallerId::~SimulatedCallerId()
{
    close();
}

QString SimulatedCallerId::socketName() const
{
    const QString dir = m_appDir.isEmpty() ? appDir() : m_appDir;
    return IniFile(dir + QStringLiteral("/devices.ini")).value(QStringLiteral("CallerId"), QStringLiteral("Socket")).trimmed();
}

// *event is written only when the whole line is accepted; handle and id are required, the other
// four fields optional.
bool SimulatedCallerId::parseLine(const QByteArray &raw, CallerEvent *event)
{
    QByteArray line = raw;
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    if (line.isEmpty() || line.size() > kMaxLine)
        return false;
    const QList<QByteArray> f = line.split('\t');
    if (f.size() < 2 || f.size() > 6)
        return false;
    CallerEvent e;
    qint64 v = 0;
    // Checked before the cast, where 65536 would otherwise wrap to handle 0.
    if (!number(f.at(0), &v) || v < 0 || v > 0xFFFF)
        return false;
    e.handle = quint16(v);
    if (!number(f.at(1), &v) || v < INT_MIN || v > INT_MAX)
        return false;
    e.id = int(v);
    for (int i = 0; i < 4 && i + 2 < f.size(); ++i) {
        const QByteArray &field = f.at(i + 2);
        if (e.id == 21 && i < 3) {
            e.text[size_t(i)] = QString::fromUtf8(field);
            continue;
        }
        // A number is tried first: for event 22 the key 5 gives 5, while # gives its character
        // code 35. A blank field leaves 0.
        if (number(field, &v))
            e.p[size_t(i)] = v;
        else if (e.id == 22 && i == 0 && field.size() == 1)
            e.p[0] = uchar(field.at(0));   // the key as typed
        else if (!field.isEmpty())
            return false;
    }
    *event = e;
    return true;
}

bool SimulatedCallerId::open()
{
    if (m_thread)
        return true;
    const QString name = socketName();
    if (name.isEmpty())
        return false;
    auto *thread = new QThread;
    // No parent, because moveToThread() refuses an object that has one.
    auto *worker = new BoxWorker(name);
    worker->moveToThread(thread);
    // Queued: the events cross to this object's thread one by one, in order.
    connect(worker, &BoxWorker::event, this, &SimulatedCallerId::deliver, Qt::QueuedConnection);
    connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    thread->start();
    bool listening = false;
    // Waits until listen() has run on the started thread, so the reference to the local stays
    // valid and the result is known below.
    QMetaObject::invokeMethod(worker, [worker, &listening] { listening = worker->listen(); },
                              Qt::BlockingQueuedConnection);
    if (!listening) {
        // A QThread must have finished before it is deleted. m_thread is still null, so open() can
        // be tried again.
        thread->quit();
        thread->wait();
        delete thread;
        return false;
    }
    m_thread = thread;
    return true;
}

// After wait() the worker produces nothing more, but events already queued to this object can
// still be delivered.
void SimulatedCallerId::close()
{
    if (!m_thread)
        return;
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
}

std::unique_ptr<CallerId> makeCallerId(const QString &appDir, QObject *parent)
{
    if (Registry::read(QStringLiteral("CallerId")).trimmed().compare(QLatin1String("modem"), Qt::CaseInsensitive) == 0) {
        const QString dir = appDir.isEmpty() ? zq::appDir() : appDir;
        const QString port = Registry::read(QStringLiteral("CallerIdPort")).trimmed();
        bool ok = false;
        // Text that is no number, 0 and negative values all end as 115200.
        const int baud = Registry::read(QStringLiteral("CallerIdBaud")).trimmed().toInt(&ok);
        return std::make_unique<ModemCallerId>(ports::deviceFor(dir, port.isEmpty() ? QStringLiteral("COM1") : port),
                                               ok && baud > 0 ? baud : 115200, parent);
    }
    return std::make_unique<SimulatedCallerId>(appDir, parent);
}

} // namespace zq

#include "CallerId.moc"
#include "moc_CallerId.cpp"
