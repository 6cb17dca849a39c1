// The benchmarks' delay relay: what it passes on arrives whole, each chunk late by
// the set delay (not by the delays of the chunks before it), and its count of
// round trips is what the client waited for.
#include "DelayProxy.h"
#include "ZqTest.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>

using namespace std::chrono_literals;
using bench::DelayProxy;

namespace {

// Sends back whatever it gets, on every connection, until the peer stops sending.
class EchoServer {
public:
    // A Unix socket in dir, or (dir empty) TCP on 127.0.0.1.
    explicit EchoServer(const QString &dir)
    {
        if (!dir.isEmpty()) {
            m_path = dir + QStringLiteral("/echo.sock");
            sockaddr_un addr{};
            addr.sun_family = AF_UNIX;
            std::strncpy(addr.sun_path, m_path.toLocal8Bit().constData(), sizeof addr.sun_path - 1);
            m_fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            m_ok = ::bind(m_fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
        } else {
            sockaddr_in addr{};
            addr.sin_family = AF_INET;
            addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            socklen_t len = sizeof addr;
            m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
            m_ok = ::bind(m_fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0
                && ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&addr), &len) == 0;
            m_port = ntohs(addr.sin_port);
        }
        m_ok = m_ok && ::listen(m_fd, 8) == 0;
        if (m_ok)
            m_thread = std::thread([this] { serve(); });
    }
    ~EchoServer()
    {
        m_stop = true;
        ::shutdown(m_fd, SHUT_RDWR);
        if (m_thread.joinable())
            m_thread.join();
        for (std::thread &t : m_echoes)
            t.join();
        ::close(m_fd);
    }
    bool ok() const { return m_ok; }
    DelayProxy::Upstream upstream() const
    {
        return m_path.isEmpty() ? DelayProxy::Upstream::tcp(QStringLiteral("127.0.0.1"), m_port)
                                : DelayProxy::Upstream::unixSocket(m_path);
    }

private:
    void serve()
    {
        while (!m_stop) {
            const int c = ::accept(m_fd, nullptr, nullptr);
            if (c < 0)
                return;
            m_echoes.emplace_back([c] {
                char buf[65536];
                for (;;) {
                    const ssize_t n = ::recv(c, buf, sizeof buf, 0);
                    if (n <= 0)
                        break;
                    for (ssize_t sent = 0; sent < n;) {
                        const ssize_t w = ::send(c, buf + sent, size_t(n - sent), MSG_NOSIGNAL);
                        if (w <= 0)
                            break;
                        sent += w;
                    }
                }
                ::close(c);
            });
        }
    }

    QString m_path;
    int m_port = 0;
    int m_fd = -1;
    bool m_ok = false;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::vector<std::thread> m_echoes;
};

int connectTo(int port)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(quint16(port));
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    timeval tv{5, 0}; // a relay that loses bytes fails the test instead of hanging it
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    return fd;
}

bool sendAll(int fd, const QByteArray &data)
{
    for (qsizetype sent = 0; sent < data.size();) {
        const ssize_t n = ::send(fd, data.constData() + sent, size_t(data.size() - sent), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += n;
    }
    return true;
}

// Reads exactly size bytes (fewer when the peer closes or goes silent).
QByteArray readExactly(int fd, qsizetype size)
{
    QByteArray out;
    char buf[65536];
    while (out.size() < size) {
        const ssize_t n = ::recv(fd, buf, size_t(qMin<qsizetype>(sizeof buf, size - out.size())), 0);
        if (n <= 0)
            break;
        out.append(buf, n);
    }
    return out;
}

double elapsedMs(const QElapsedTimer &t)
{
    return t.nsecsElapsed() / 1e6;
}

} // namespace

class TestDelayProxy : public QObject {
    Q_OBJECT

private slots:
    void requestAndAnswer_data()
    {
        QTest::addColumn<bool>("unixUpstream");
        QTest::newRow("unix socket upstream") << true;
        QTest::newRow("tcp upstream") << false;
    }
    // Each exchange waits the delay both ways, and is one round trip.
    void requestAndAnswer()
    {
        QFETCH(bool, unixUpstream);
        QTemporaryDir dir;
        EchoServer echo(unixUpstream ? dir.path() : QString());
        QVERIFY(echo.ok());
        DelayProxy proxy(echo.upstream(), 15ms);
        QString error;
        QVERIFY2(proxy.start(&error), qPrintable(error));
        const int fd = connectTo(proxy.port());
        QVERIFY(fd >= 0);
        for (int i = 0; i < 5; ++i) {
            const QByteArray ask = QByteArray("ask ") + QByteArray::number(i);
            QElapsedTimer t;
            t.start();
            QVERIFY(sendAll(fd, ask));
            QCOMPARE(readExactly(fd, ask.size()), ask);
            const double ms = elapsedMs(t);
            QVERIFY2(ms >= 30.0, qPrintable(QString::number(ms)));
            QVERIFY2(ms < 30.0 + 60.0, qPrintable(QString::number(ms)));
        }
        QCOMPARE(proxy.roundTrips(), 5);
        QCOMPARE(proxy.clientChunks(), 5);
        QCOMPARE(proxy.connections(), 1);
        ::close(fd);
    }

    // Chunks sent back to back each wait the delay from their own arrival: the
    // last answer comes one round trip after the last chunk, not eight. Sent
    // before any answer came back, they are one round trip.
    void backToBackChunksAreDelayedOnce()
    {
        QTemporaryDir dir;
        EchoServer echo(dir.path());
        QVERIFY(echo.ok());
        DelayProxy proxy(echo.upstream(), 40ms);
        QString error;
        QVERIFY2(proxy.start(&error), qPrintable(error));
        const int fd = connectTo(proxy.port());
        QVERIFY(fd >= 0);
        QByteArray all;
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < 8; ++i) {
            const QByteArray part = QByteArray("part") + QByteArray::number(i);
            all += part;
            QVERIFY(sendAll(fd, part));
            std::this_thread::sleep_for(1ms);
        }
        QCOMPARE(readExactly(fd, all.size()), all);
        const double ms = elapsedMs(t);
        QVERIFY2(ms >= 80.0, qPrintable(QString::number(ms)));
        QVERIFY2(ms < 250.0, qPrintable(QString::number(ms))); // one delay per chunk in turn: 8 x 80 ms
        QCOMPARE(proxy.roundTrips(), 1);
        QVERIFY(proxy.clientChunks() >= 1);
        ::close(fd);
    }

    // Megabytes sent before a byte is read back, so the relay meets a peer that
    // takes only part of a write; then the end of the stream passed on:
    // everything arrives, in order.
    void largeStreamsArriveWholeAndEnd()
    {
        EchoServer echo{QString()};
        QVERIFY(echo.ok());
        DelayProxy proxy(echo.upstream(), 1ms);
        QString error;
        QVERIFY2(proxy.start(&error), qPrintable(error));
        const int fd = connectTo(proxy.port());
        QVERIFY(fd >= 0);
        QByteArray data(6 << 20, Qt::Uninitialized);
        QRandomGenerator gen(15);
        gen.fillRange(reinterpret_cast<quint32 *>(data.data()), data.size() / 4);
        QVERIFY(sendAll(fd, data));
        ::shutdown(fd, SHUT_WR);
        const QByteArray back = readExactly(fd, data.size());
        QCOMPARE(back.size(), data.size());
        QVERIFY(back == data);
        char c;
        QCOMPARE(::recv(fd, &c, 1, 0), ssize_t(0)); // the server's end came through
        ::close(fd);
    }

    // No server behind the relay: the client's connection is closed, not left hanging.
    void missingUpstreamClosesTheClient()
    {
        QTemporaryDir dir;
        DelayProxy proxy(DelayProxy::Upstream::unixSocket(dir.filePath(QStringLiteral("none.sock"))), 1ms);
        QString error;
        QVERIFY2(proxy.start(&error), qPrintable(error));
        const int fd = connectTo(proxy.port());
        QVERIFY(fd >= 0);
        char c;
        QCOMPARE(::recv(fd, &c, 1, 0), ssize_t(0));
        QCOMPARE(proxy.connections(), 0);
        ::close(fd);
    }
};

ZQ_TEST_MAIN(TestDelayProxy)
#include "tst_delayproxy.moc"
