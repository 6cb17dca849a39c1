/*
 * Runs the library's exports against small TCP services on two loopback addresses and compares the
 * returned address and the exact request bytes. Each test gets a new program folder; startBoth
 * starts the services and writes an ini file that points the library at them. The services run on
 * their own threads, because an export blocks the test's thread until its answer is in. Answers
 * are queued before the call, and requests are read back after it. cleanup stops the services
 * before the folder goes away.
 */
#include "Addrbeacon.h"
#include "TestAppDir.h"
#include "ZqTest.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QMutex>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <atomic>
#include <memory>
#include <vector>

namespace {

// Spelled out here and not taken from the header, so a change to the library's text makes these
// tests fail.
const QByteArray NoServer = QByteArrayLiteral("无法连接服务器");

// There is no Content-Length, so the closing of the connection marks the end. The head holds no
// "body>", which leaves the first match to the body under test.
QByteArray page(const QByteArray &body)
{
    return "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\n\r\n<html><head><title>ip</title></head>"
        + body + "</html>";
}

// A stand-in for the lookup service: one listening address, one scripted answer
// per connection (then an empty page), every request recorded. Runs blocking
// calls on a thread of its own, since the library blocks the caller's thread.
class FakeService : public QThread {
public:
    // Tests fill this by position, as in {{}, true} for a silent service or {bytes, false, 97} for
    // pieces, so the order of the fields matters.
    struct Answer {
        QByteArray bytes;
        bool hang = false;   // accept, read, never answer
        int chunk = 0;       // > 0: send in pieces of this size
    };

    FakeService(const QHostAddress &address, quint16 port = 0) : m_address(address), m_port(port) {}
    ~FakeService() override { stopService(); }

    // Blocks until run has either stored the real port or set it to 0 because listening failed.
    // port() is meaningful only after this returns, unless a fixed port was given.
    bool startService()
    {
        start();
        m_ready.acquire();
        return m_port != 0;
    }
    // run looks at the flag between connections, so an idle service ends within about 20 ms. The
    // destructor must wait here, because the thread uses the members until it ends.
    void stopService()
    {
        m_stop = true;
        wait();
    }
    void add(const Answer &a)
    {
        QMutexLocker lock(&m_mutex);
        m_answers.append(a);
    }
    quint16 port() const { return m_port; }
    QList<QByteArray> requests() const
    {
        QMutexLocker lock(&m_mutex);
        return m_requests;
    }
    int connections() const { return m_connections; }

protected:
    void run() override
    {
        // The server is created in run, not in the constructor, because a Qt socket object belongs
        // to the thread that creates it.
        QTcpServer server;
        if (!server.listen(m_address, m_port)) {
            m_port = 0;
            m_ready.release();
            return;
        }
        m_port = server.serverPort();
        m_ready.release();
        // Keeps unanswered connections open until the thread ends. Destroying the socket would
        // close it, and the library would see an end of the answer where the test wants silence.
        std::vector<std::unique_ptr<QTcpSocket>> held;
        while (!m_stop) {
            if (!server.waitForNewConnection(20))
                continue;
            std::unique_ptr<QTcpSocket> s(server.nextPendingConnection());
            // Counted before anything is read, so a connection that sends no request shows up too.
            ++m_connections;
            QByteArray request;
            const QDeadlineTimer limit(3000);
            while (!request.contains("\r\n\r\n") && !limit.hasExpired()) {
                if (s->waitForReadyRead(50))
                    request += s->readAll();
                else if (s->state() != QAbstractSocket::ConnectedState)
                    break;
            }
            // Used when the queue is empty. It yields no address, so a lookup goes on to the
            // fallback host.
            Answer a{page("<body></body>")};
            {
                QMutexLocker lock(&m_mutex);
                // Recorded before the answer goes out, so a test can check the request as soon as
                // the library's call has returned.
                m_requests.append(request);
                if (!m_answers.isEmpty())
                    a = m_answers.takeFirst();
            }
            if (a.hang) {
                held.push_back(std::move(s));
                continue;
            }
            // Empty bytes give a step of 0, which does no harm because the loop below then doesn't
            // run.
            const int step = a.chunk > 0 ? a.chunk : int(a.bytes.size());
            for (int i = 0; i < a.bytes.size(); i += step) {
                s->write(a.bytes.mid(i, step));
                s->waitForBytesWritten(1000);
                // The pause lets the pieces arrive apart. The 1636-byte answer of the "small
                // pieces" row takes 17 pieces of 97 bytes, about 255 ms, well within the 3000 ms
                // receive limit.
                if (a.chunk > 0)
                    QThread::msleep(15);
            }
            s->disconnectFromHost();
            if (s->state() != QAbstractSocket::UnconnectedState)
                s->waitForDisconnected(1000);
        }
    }

private:
    QHostAddress m_address;
    // Written by the service thread and read by the test's thread, hence atomic, like the two
    // members below.
    std::atomic<quint16> m_port;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    QSemaphore m_ready;
    // Guards both lists; mutable so that the const requests() can lock it.
    mutable QMutex m_mutex;
    QList<Answer> m_answers;
    QList<QByteArray> m_requests;
};

// Builds the expected text independently of the library's requestText, so a change to the format
// there is noticed.
QByteArray request(const QByteArray &host, const QByteArray &page, const QByteArray &query)
{
    return "GET http://" + host + "/" + page + query + " HTTP/1.1\r\nHost: " + host + "\r\nConnection: Close\r\n\r\n";
}

} // namespace

// Lets Qt Test store this type in the data columns of answers_data and fetch it again.
Q_DECLARE_METATYPE(FakeService::Answer)

class TestAddrbeacon : public QObject {
    Q_OBJECT

    std::unique_ptr<zqtest::TestAppDir> m_app;
    std::unique_ptr<FakeService> m_primary;
    std::unique_ptr<FakeService> m_fallback;

    // May be called again in the middle of a test: the library reads the file at every call, so
    // the next call uses the new values.
    void settings(const QByteArray &primary, const QByteArray &fallback, quint16 port, int receiveMs = 3000)
    {
        m_app->writeFile(QStringLiteral("addrbeacon.ini"),
                         "[Addrbeacon]\nPrimaryHost=" + primary + "\nFallbackHost=" + fallback
                             + "\nPort=" + QByteArray::number(port) + "\nConnectTimeoutMs=2000\nReceiveTimeoutMs="
                             + QByteArray::number(receiveMs) + "\n");
    }
    // Primary service on 127.0.0.1, fallback on 127.0.0.2, one port.
    void startBoth()
    {
        m_primary = std::make_unique<FakeService>(QHostAddress(QStringLiteral("127.0.0.1")));
        QVERIFY(m_primary->startService());
        // The ini file has one Port for both hosts, so the primary must be running first and the
        // fallback takes over the port it was given.
        m_fallback = std::make_unique<FakeService>(QHostAddress(QStringLiteral("127.0.0.2")), m_primary->port());
        if (!m_fallback->startService())
            QSKIP("127.0.0.2 cannot listen on this machine");
        settings("127.0.0.1", "127.0.0.2", m_primary->port());
    }

private slots:
    void init() { m_app = std::make_unique<zqtest::TestAppDir>(); }
    void cleanup()
    {
        m_primary.reset();
        m_fallback.reset();
        m_app.reset();
    }

    void requestBytesAndAddress()
    {
        startBoth();
        m_primary->add({page("<body>\r\n10.0.0.8\r\n</body>")});
        QCOMPARE(QByteArray(tavogetIP("acme01", "user1", "pw1")), QByteArray("10.0.0.8"));
        QCOMPARE(m_primary->requests(),
                 QList<QByteArray>{request("127.0.0.1", "regip.asp?action=query",
                                           "&UserName=user1&UserPWD=pw1&Company=acme01")});
        QCOMPARE(m_fallback->connections(), 0);
    }

    void answers_data()
    {
        QTest::addColumn<FakeService::Answer>("primary");
        QTest::addColumn<FakeService::Answer>("fallback");
        QTest::addColumn<QByteArray>("result");
        QTest::addColumn<bool>("fallbackAsked");
        const FakeService::Answer fb{page("<body>\n10.0.0.9\n</body>")};
        QTest::newRow("line breaks around address")
            << FakeService::Answer{page("<body>\n10.0.0.8\n</body>")} << fb << QByteArray("10.0.0.8") << false;
        QTest::newRow("blanks and tabs trimmed")
            << FakeService::Answer{page("<body> \t 10.0.0.8 \r\n</body>")} << fb << QByteArray("10.0.0.8") << false;
        QTest::newRow("address right after the tag")
            << FakeService::Answer{page("<body>10.0.0.8</body>")} << fb << QByteArray("10.0.0.8") << false;
        QTest::newRow("Error asks the fallback")
            << FakeService::Answer{page("<body>\r\nError\r\n</body>")} << fb << QByteArray("10.0.0.9") << true;
        // keptBody accepts the tags in any case but extractAddress looks for lower case, so this
        // body is kept and still gives no address.
        QTest::newRow("upper-case tags ask the fallback")
            << FakeService::Answer{page("<BODY>\n10.0.0.8\n</BODY>")} << fb << QByteArray("10.0.0.9") << true;
        QTest::newRow("empty body asks the fallback")
            << FakeService::Answer{page("<body>\r\n</body>")} << fb << QByteArray("10.0.0.9") << true;
        // Without a body tag keptBody returns nothing, which webQuery reports as "Error".
        QTest::newRow("no body asks the fallback")
            << FakeService::Answer{"HTTP/1.1 404 Not Found\r\n\r\n"} << fb << QByteArray("10.0.0.9") << true;
        QTest::newRow("both Error")
            << FakeService::Answer{page("<body>\nError\n</body>")} << FakeService::Answer{page("<body>\nError\n</body>")}
            << NoServer << true;
        QTest::newRow("fallback without body")
            << FakeService::Answer{page("<body>\nError\n</body>")} << FakeService::Answer{"HTTP/1.1 500 Oops\r\n\r\n"}
            << NoServer << true;
        // The body lies across several receive blocks, tags split between them.
        QTest::newRow("answer in small pieces")
            << FakeService::Answer{page(QByteArray(1500, ' ') + "<body>\r\n192.168.10.20\r\n</body>"), false, 97}
            << fb << QByteArray("192.168.10.20") << false;
        // 99 characters of headers and head plus a comment of 1017 put the body tag at offset
        // 1116, past the first read block of 1024.
        QTest::newRow("body beyond the first 1024 bytes")
            << FakeService::Answer{page("<!--" + QByteArray(1010, '-') + "--><body>\n10.1.2.3\n</body>")} << fb
            << QByteArray("10.1.2.3") << false;
    }
    void answers()
    {
        QFETCH(FakeService::Answer, primary);
        QFETCH(FakeService::Answer, fallback);
        QFETCH(QByteArray, result);
        QFETCH(bool, fallbackAsked);
        startBoth();
        m_primary->add(primary);
        m_fallback->add(fallback);
        QCOMPARE(QByteArray(tavogetIP("c", "u", "p")), result);
        // One request per host also shows that a host is not asked again after a bad answer.
        QCOMPARE(m_primary->requests().size(), 1);
        QCOMPARE(m_fallback->requests().size(), fallbackAsked ? 1 : 0);
        if (fallbackAsked)
            QCOMPARE(m_fallback->requests().at(0),
                     request("127.0.0.2", "regip.asp?action=query", "&UserName=u&UserPWD=p&Company=c"));
    }

    // Values are percent-encoded: "&" or "=" in a value cannot add or change a key.
    void valuesAreEncoded()
    {
        startBoth();
        m_primary->add({page("<body>\n10.0.0.8\n</body>")});
        // The CR LF in the password must come out as %0D%0A, or "X: y" would become a header line.
        // The company is the first argument but the last value in the query, with each Chinese
        // character as three encoded bytes.
        QCOMPARE(QByteArray(tavogetIP("酒店 1", "a=b", "p&Company=evil\r\nX: y")), QByteArray("10.0.0.8"));
        QCOMPARE(m_primary->requests().at(0),
                 request("127.0.0.1", "regip.asp?action=query",
                         "&UserName=a%3Db&UserPWD=p%26Company%3Devil%0D%0AX%3A%20y&Company=%E9%85%92%E5%BA%97%201"));
    }

    void missingArgumentSendsNothing_data()
    {
        QTest::addColumn<int>("which");
        QTest::addColumn<bool>("null");
        for (int i = 0; i < 3; ++i) {
            QTest::addRow("argument %d null", i + 1) << i << true;
            QTest::addRow("argument %d empty", i + 1) << i << false;
        }
    }
    void missingArgumentSendsNothing()
    {
        QFETCH(int, which);
        QFETCH(bool, null);
        startBoth();
        const char *args[3] = {"c", "u", "p"};
        args[which] = null ? nullptr : "";
        QCOMPARE(QByteArray(tavogetIP(args[0], args[1], args[2])), NoServer);
        tavorefreshIP(args[0], args[1], args[2]);
        QuitExe(args[0], args[1], args[2]);
        // The services count a connection on their own threads, so an unwanted one gets time to
        // show up before the check.
        QTest::qWait(100);
        QCOMPARE(m_primary->connections() + m_fallback->connections(), 0);
    }

    void registration()
    {
        startBoth();
        const QByteArray query = "&UserName=u&UserPWD=p&Company=c";
        tavorefreshIP("c", "u", "p");
        QCOMPARE(m_primary->requests(), QList<QByteArray>{request("127.0.0.1", "regip.asp?action=regupdate", query)});
        QCOMPARE(m_fallback->connections(), 0);

        QuitExe("c", "u", "p");
        // The list keeps growing within a test: the first entry is from tavorefreshIP, the second
        // from QuitExe.
        QCOMPARE(m_primary->requests().size(), 2);
        QCOMPARE(m_primary->requests().at(1), request("127.0.0.1", "regip.asp?action=regupdate", query));
        QCOMPARE(m_fallback->requests(), QList<QByteArray>{request("127.0.0.2", "regip.asp?action=regupdate", query)});
    }

    // A service that accepts and never answers costs at most the receive limit per host.
    void silentServiceTimesOut()
    {
        startBoth();
        // Replaces the file from startBoth to cut the receive limit from 3000 to 300 ms.
        settings("127.0.0.1", "127.0.0.2", m_primary->port(), 300);
        m_primary->add({{}, true});
        m_fallback->add({{}, true});
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(QByteArray(tavogetIP("c", "u", "p")), NoServer);
        // Two silent hosts cost about 2 x 300 ms. The bound lies under 3000 ms, so a single wait
        // at the usual limit would already fail.
        QVERIFY2(clock.elapsed() < 2500, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(m_primary->requests().size(), 1);
        QCOMPARE(m_fallback->requests().size(), 1);

        // A registration to a silent host returns as well.
        m_primary->add({{}, true});
        clock.restart();
        tavorefreshIP("c", "u", "p");
        QVERIFY(clock.elapsed() < 1500);
    }

    void noService()
    {
        // A port that nobody listens on.
        quint16 port = 0;
        {
            // The system picks a free port, and leaving the block closes it again, so connecting
            // there is refused.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress(QStringLiteral("127.0.0.1"))));
            port = probe.serverPort();
        }
        settings("127.0.0.1", "127.0.0.2", port);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(QByteArray(tavogetIP("c", "u", "p")), NoServer);
        tavorefreshIP("c", "u", "p");
        QuitExe("c", "u", "p");
        // The three calls make five attempts (2 + 1 + 2). Staying under 2000 ms in total shows
        // that a refusal returns at once and doesn't use up the connect limit.
        QVERIFY(clock.elapsed() < 2000);
    }

    // Host names go through the resolver; one that does not resolve counts as a failure.
    void hostNames()
    {
        startBoth();
        settings("unknown-host.invalid", "localhost", m_primary->port());
        m_primary->add({page("<body>\n10.0.0.7\n</body>")});
        QCOMPARE(QByteArray(tavogetIP("c", "u", "p")), QByteArray("10.0.0.7"));
        QCOMPARE(m_primary->requests(),
                 QList<QByteArray>{request("localhost", "regip.asp?action=query", "&UserName=u&UserPWD=p&Company=c")});
    }

    void defaultsNeverLeaveTheMachine()
    {
        // Without settings the built-in hosts (reserved .invalid names) are asked and fail.
        QCOMPARE(QByteArray(tavogetIP("c", "u", "p")), NoServer);
    }
};

ZQ_TEST_MAIN(TestAddrbeacon)
#include "tst_addrbeacon.moc"
