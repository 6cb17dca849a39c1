// Caller ID from a voice modem: the modem's lines make the box's events, the
// set-up falls back to the second caller-ID command, and a port that goes away
// and comes back is opened again. The modem is played on a socat pty pair.
#include "ModemCallerId.h"
#include "ZqTest.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

using zq::CallerEvent;
using zq::ModemCallerId;
using zq::ModemLineParser;

namespace {

// The modem's end of a socat pty pair; the program opens port().
class FakeModem {
public:
    explicit FakeModem(const QString &dir) : m_dir(dir) {}
    // A test that returns early on a failed check still ends socat this way. After an explicit
    // stop() the second call finds no descriptor and no process, and does nothing.
    ~FakeModem() { stop(); }

    QString port() const { return m_dir + QStringLiteral("/ttyModem"); }

    // Can be called again after stop(): the links get the same names, so the box finds its modem
    // back under the same port().
    bool start()
    {
        m_socat.setProgram(QStringLiteral("socat"));
        m_socat.setArguments({QStringLiteral("pty,raw,echo=0,link=%1").arg(m_dir + QStringLiteral("/modemSide")),
                              QStringLiteral("pty,raw,echo=0,link=%1").arg(port())});
        m_socat.start();
        if (!m_socat.waitForStarted(3000))
            return false;
        // socat makes the links some time after it starts. Up to 100 waits of 20 ms, about 2
        // seconds, are allowed for both; if they never appear, the open below fails and start()
        // returns false.
        for (int i = 0; i < 100 && !(QFile::exists(port()) && QFile::exists(m_dir + QStringLiteral("/modemSide"))); ++i)
            QTest::qWait(20);
        // O_NOCTTY keeps the pty from becoming the controlling terminal of the test process.
        m_fd = ::open(QFile::encodeName(m_dir + QStringLiteral("/modemSide")).constData(), O_RDWR | O_NOCTTY);
        return m_fd >= 0;
    }

    void stop()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        if (m_socat.state() != QProcess::NotRunning) {
            // Ending socat takes the pty pair away, which is how the box comes to see an unplugged
            // modem.
            m_socat.terminate();
            m_socat.waitForFinished(3000);
        }
    }

    // The next command the program sent ("ATZ"), or empty after timeoutMs.
    QByteArray command(int timeoutMs = 4000)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < timeoutMs) {
            // Only a carriage return ends a command. Bytes behind it stay in m_in for the next
            // call, so two commands arriving in one read are returned one by one.
            const int cr = m_in.indexOf('\r');
            if (cr >= 0) {
                const QByteArray c = m_in.left(cr).trimmed();
                m_in.remove(0, cr + 1);
                if (!c.isEmpty())
                    return c;
                // An empty command is skipped and the buffer searched again before more is read:
                // "\r\nATZ\r" gives ATZ.
                continue;
            }
            // The wait is kept to 20 ms because the box lives in this same thread; a long poll
            // would hold up the event loop.
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 20) > 0) {
                char buf[256];
                const ssize_t n = ::read(m_fd, buf, sizeof buf);
                if (n > 0)
                    m_in.append(buf, int(n));
            }
            // Lets the box run whatever it does through the event loop; without it a command could
            // wait here until the timeout.
            QCoreApplication::processEvents();
        }
        return {};
    }

    // On a short write QVERIFY marks the test as failed but returns only from send(), not from the
    // calling test.
    void send(const QByteArray &text) { QVERIFY(::write(m_fd, text.constData(), size_t(text.size())) == text.size()); }

private:
    QString m_dir;
    QProcess m_socat;
    int m_fd = -1;
    QByteArray m_in;
};

bool waitFor(QSignalSpy &spy, int count, int timeoutMs = 5000)
{
    QElapsedTimer t;
    t.start();
    while (spy.count() < count && t.elapsed() < timeoutMs)
        QTest::qWait(20);
    // Counted once more after the loop, so a signal from the last wait still counts. More signals
    // than asked for also pass, which is why callers then check events by index.
    return spy.count() >= count;
}

CallerEvent eventAt(const QSignalSpy &spy, int i)
{
    // The index must be below spy.count(), so wait for the event first.
    return spy.at(i).at(0).value<CallerEvent>();
}

} // namespace

class TestModemCallerId : public QObject {
    Q_OBJECT

private slots:
    void lines_data()
    {
        // "ids" is the full sequence of events expected; number, name and when are compared only
        // for an event with id 21.
        QTest::addColumn<QByteArrayList>("lines");
        QTest::addColumn<QList<int>>("ids");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("when");
        QTest::newRow("number and name between rings")
            << QByteArrayList{"RING", "", "DATE = 1218", "TIME = 1057", "NMBR = 13800138000", "NAME = ZHANG SAN", "RING"}
            << QList<int>{11, 21, 11} << "13800138000" << "ZHANG SAN" << "12-18 10:57";
        // The dash is dropped: 021-5550123 is reported as 0215550123.
        QTest::newRow("name first, no date")
            << QByteArrayList{"NAME=LI SI", "NMBR=021-5550123"} << QList<int>{21} << "0215550123" << "LI SI" << "";
        QTest::newRow("number alone ends at the next ring")
            << QByteArrayList{"DATE = 0101", "NMBR = 8675309", "RING"} << QList<int>{21, 11} << "8675309" << ""
            << "01-01";
        // P in place of a number leaves the number empty and puts a fixed text in the name. A time
        // without a date is given alone, as 23:59.
        QTest::newRow("private") << QByteArrayList{"TIME = 2359", "NMBR = P", "RING"} << QList<int>{21, 11} << ""
                                 << "私人号码" << "23:59";
        // The O in NAME is not taken for a caller's name; the text for an unknown number stands
        // there instead.
        QTest::newRow("unavailable, name withheld too")
            << QByteArrayList{"NMBR = O", "NAME = O"} << QList<int>{21} << "" << "号码不详" << "";
        QTest::newRow("modem answers are no events")
            << QByteArrayList{"OK", "ERROR", "ATZ", "CONNECT 9600"} << QList<int>{} << "" << "" << "";
    }
    void lines()
    {
        QFETCH(QByteArrayList, lines);
        QFETCH(QList<int>, ids);
        QFETCH(QString, number);
        QFETCH(QString, name);
        QFETCH(QString, when);
        ModemLineParser parser;
        QList<CallerEvent> events;
        for (const QByteArray &l : lines)
            events += parser.feed(l);
        // Collects a call the parser may still hold after the last line, since not every row ends
        // with a RING.
        events += parser.flush();
        QList<int> got;
        for (const CallerEvent &e : events) {
            got.append(e.id);
            QCOMPARE(int(e.handle), int(ModemLineParser::Handle));
            if (e.id == 21) {
                QCOMPARE(e.text[0], number);
                QCOMPARE(e.text[1], name);
                QCOMPARE(e.text[2], when);
            }
        }
        QCOMPARE(got, ids);
    }

    // Set-up with the fallback command, a call, the port lost and found again.
    void modemOnPty()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("socat")).isEmpty())
            QSKIP("socat is not installed");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        FakeModem modem(dir.path());
        QVERIFY(modem.start());

        ModemCallerId box(modem.port());
        QSignalSpy spy(&box, &ModemCallerId::phoneEvent);
        QVERIFY(box.open());
        // Opening the port is itself reported, as id 1, before the set-up dialogue is answered.
        QVERIFY(waitFor(spy, 1));
        QCOMPARE(eventAt(spy, 0).id, 1);

        QCOMPARE(modem.command(), QByteArray("ATZ"));
        modem.send("\r\nOK\r\n");
        QCOMPARE(modem.command(), QByteArray("AT+VCID=1"));
        // The refusal is what makes the box try AT#CID=1 next.
        modem.send("\r\nERROR\r\n");
        QCOMPARE(modem.command(), QByteArray("AT#CID=1"));
        modem.send("\r\nOK\r\n");

        modem.send("\r\nRING\r\n\r\nDATE = 1218\r\nTIME = 1057\r\nNMBR = 13800138000\r\n");
        // No name: the number is reported once the modem falls quiet.
        QVERIFY(waitFor(spy, 3));
        QCOMPARE(eventAt(spy, 1).id, 11);
        const CallerEvent call = eventAt(spy, 2);
        QCOMPARE(call.id, 21);
        QCOMPARE(call.text[0], QStringLiteral("13800138000"));
        QCOMPARE(call.text[2], QStringLiteral("12-18 10:57"));

        // The modem is unplugged: the box says so and waits for it.
        modem.stop();
        QVERIFY(waitFor(spy, 4));
        QCOMPARE(eventAt(spy, 3).id, 2);
        // Losing the port does not close the box; it stays open while it looks for the modem, and
        // only close() below ends that.
        QVERIFY(box.isOpen());

        QVERIFY(modem.start());
        // Allowed longer than the usual 5 seconds, as the box has to notice that the port is back.
        QVERIFY(waitFor(spy, 5, 8000));
        QCOMPARE(eventAt(spy, 4).id, 1);
        QCOMPARE(modem.command(), QByteArray("ATZ"));
        modem.send("OK\r\n");
        // Set-up starts from the beginning after a reconnect, with the first caller-ID command
        // again, although the fallback was used before.
        QCOMPARE(modem.command(), QByteArray("AT+VCID=1"));
        modem.send("OK\r\n");
        modem.send("RING\r\nNMBR = P\r\nRING\r\n");
        // Five events so far, plus ring, call and ring: indexes 5 to 7. The second RING ends the
        // call that has no name line.
        QVERIFY(waitFor(spy, 8));
        QCOMPARE(eventAt(spy, 5).id, 11);
        QCOMPARE(eventAt(spy, 6).id, 21);
        QCOMPARE(eventAt(spy, 6).text[0], QString());
        QCOMPARE(eventAt(spy, 6).text[1], QStringLiteral("私人号码"));
        QCOMPARE(eventAt(spy, 7).id, 11);
        box.close();
        QVERIFY(!box.isOpen());
    }

    void noPortNoBox()
    {
        // The braces matter: box(QString()) would declare a function instead of an object.
        ModemCallerId box(QString{});
        QVERIFY(!box.open());
        QVERIFY(!box.isOpen());
    }
};

ZQ_TEST_MAIN(TestModemCallerId)
#include "tst_modemcallerid.moc"
