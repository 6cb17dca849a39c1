// The PC/SC card reader against a private pcscd with the vpcd driver, a Mifare
// card played by the emulator below on vpcd's socket: statuses for no reader,
// no card and a wrong key, the data round trip, re-keying that keeps the
// access bits, and a card pulled in the middle of a write.
#include "PcscCardReader.h"
#include "ZqTest.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

using zq::PcscCardReader;
namespace card = zq::card;

namespace {

const char *VpcdDriver = "/usr/lib/pcsc/drivers/serial/libifdvpcd.so";

// A Mifare Classic 1K as a contactless PC/SC reader shows it, connected to
// vpcd's port: length-prefixed messages, one byte for power and ATR requests,
// longer ones the storage card commands of class FF. Only sector 8 is kept.
class MifareEmulator {
public:
    QByteArray uid = QByteArray::fromHex("5A510001");
    QByteArray keyA = QByteArray::fromHex("FFFFFFFFFFFF");
    QByteArray access = QByteArray::fromHex("FF078069");
    QByteArray keyB = QByteArray::fromHex("FFFFFFFFFFFF");
    QByteArray data = QByteArray(48, char(0xFF));
    std::atomic<int> beeps{0};
    // Leaves the reader after this many block writes (-1: stays).
    std::atomic<int> pullAfterWrites{-1};

    ~MifareEmulator() { pull(); }

    bool insert(quint16 port)
    {
        if (m_fd >= 0)
            return true;
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bool ok = false;
        for (int i = 0; i < 100 && !ok; ++i) {
            ok = ::connect(m_fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0;
            if (!ok) {
                ::close(m_fd);
                m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
                QTest::qWait(50);
            }
        }
        if (!ok)
            return false;
        m_stop = false;
        m_thread = std::thread([this] { serve(); });
        return settled(true);
    }

    // Until pcscd sees the card on the reader (or off it).
    static bool settled(bool present)
    {
        for (int i = 0; i < 100; ++i) {
            QByteArray data;
            const int st = PcscCardReader().read(QByteArray(6, '\0'), &data);
            if ((st != card::NoCard) == present)
                return true;
            QTest::qWait(50);
        }
        return false;
    }

    void pull()
    {
        const bool wasOn = m_fd >= 0;
        m_stop = true;
        if (m_fd >= 0)
            ::shutdown(m_fd, SHUT_RDWR);
        if (m_thread.joinable())
            m_thread.join();
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
        if (wasOn && QCoreApplication::instance())
            settled(false);
    }

    QByteArray sector() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return data;
    }

private:
    bool readFull(char *buf, size_t n)
    {
        size_t got = 0;
        while (got < n && !m_stop) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const ssize_t r = ::recv(m_fd, buf + got, n - got, 0);
            if (r <= 0)
                return false;
            got += size_t(r);
        }
        return got == n;
    }

    void reply(const QByteArray &payload)
    {
        QByteArray msg;
        msg.append(char(payload.size() >> 8)).append(char(payload.size() & 0xFF)).append(payload);
        ::send(m_fd, msg.constData(), size_t(msg.size()), MSG_NOSIGNAL);
    }

    void serve()
    {
        for (;;) {
            unsigned char head[2];
            if (!readFull(reinterpret_cast<char *>(head), 2))
                return;
            QByteArray body((head[0] << 8) | head[1], '\0');
            if (!readFull(body.data(), size_t(body.size())))
                return;
            if (body.size() == 1) {
                if (body.at(0) == 0x04)   // ATR of a Mifare 1K behind a PC/SC reader
                    reply(QByteArray::fromHex("3B8F8001804F0CA000000306030001000000006A"));
                continue;
            }
            bool leave = false;
            reply(answer(body, &leave));
            if (leave) {
                ::shutdown(m_fd, SHUT_RDWR);
                return;
            }
        }
    }

    QByteArray answer(const QByteArray &apdu, bool *leave)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const QByteArray ok = QByteArray::fromHex("9000");
        if (apdu.size() < 5 || quint8(apdu.at(0)) != 0xFF)
            return QByteArray::fromHex("6E00");
        const quint8 ins = quint8(apdu.at(1));
        const quint8 block = quint8(apdu.at(3));
        switch (ins) {
        case 0xCA:
            return uid + ok;
        case 0x82:
            m_loaded = apdu.mid(5, 6);
            return ok;
        case 0x86: {
            const quint8 b = quint8(apdu.at(7));
            const quint8 type = quint8(apdu.at(8));
            m_auth = b / 4 == 8 && m_loaded == (type == 0x60 ? keyA : keyB);
            return m_auth ? ok : QByteArray::fromHex("6300");
        }
        case 0xB0:
            if (!m_auth || block / 4 != 8)
                return QByteArray::fromHex("6982");
            if (block == 35)   // key A never reads back
                return QByteArray(6, '\0') + access + keyB + ok;
            return data.mid((block - 32) * 16, 16) + ok;
        case 0xD6: {
            if (!m_auth || block / 4 != 8 || apdu.size() != 21)
                return QByteArray::fromHex("6982");
            const QByteArray bytes = apdu.mid(5, 16);
            if (block == 35) {
                keyA = bytes.left(6);
                access = bytes.mid(6, 4);
                keyB = bytes.mid(10, 6);
            } else {
                data.replace((block - 32) * 16, 16, bytes);
            }
            if (pullAfterWrites > 0 && --pullAfterWrites == 0)
                *leave = true;
            return ok;
        }
        case 0x00:
            ++beeps;
            return ok;
        default:
            return QByteArray::fromHex("6D00");
        }
    }

    int m_fd = -1;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    mutable std::mutex m_mutex;
    QByteArray m_loaded;
    bool m_auth = false;
};

quint16 freePortPair()
{
    // vpcd listens on the port and the one after it.
    for (int i = 0; i < 20; ++i) {
        QTcpServer a;
        if (!a.listen(QHostAddress::LocalHost))
            continue;
        const quint16 p = a.serverPort();
        QTcpServer b;
        if (p < 65535 && b.listen(QHostAddress::LocalHost, p + 1))
            return p;
    }
    return 0;
}

} // namespace

class TestPcscCardReader : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QProcess m_pcscd;
    quint16 m_port = 0;
    MifareEmulator m_card;
    const QByteArray m_key = QByteArray::fromHex("003132333435");

private slots:
    void initTestCase()
    {
        const QString pcscd = QStandardPaths::findExecutable(QStringLiteral("pcscd"), {"/usr/sbin", "/sbin", "/usr/bin"});
        if (pcscd.isEmpty() || !QFile::exists(QString::fromLatin1(VpcdDriver)))
            QSKIP("pcscd or the vpcd driver (vsmartcard-vpcd) is not installed");
        // pcscd keeps its socket in /run/pcscd; a mount namespace of its own
        // puts a private folder there, so the machine's pcscd is left alone.
        const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
        if (::geteuid() != 0 || unshare.isEmpty())
            QSKIP("a private pcscd needs root and unshare (mount namespace)");
        QVERIFY(m_dir.isValid());
        m_port = freePortPair();
        QVERIFY(m_port != 0);
        const QString conf = m_dir.filePath(QStringLiteral("conf"));
        const QString run = m_dir.filePath(QStringLiteral("run"));
        QVERIFY(QDir().mkpath(conf) && QDir().mkpath(run));
        QFile f(conf + QStringLiteral("/vpcd"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("FRIENDLYNAME \"Virtual PCD\"\nDEVICENAME /dev/null:0x%1\nLIBPATH %2\nCHANNELID 0x%1\n")
                    .arg(m_port, 4, 16, QLatin1Char('0'))
                    .arg(QString::fromLatin1(VpcdDriver))
                    .toLatin1());
        f.close();
        m_pcscd.setProgram(unshare);
        m_pcscd.setArguments({QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"),
                              QStringLiteral("mkdir -p /run/pcscd && mount --bind \"$1\" /run/pcscd && exec \"$2\" -f -c \"$3\""),
                              QStringLiteral("sh"), run, pcscd, conf});
        m_pcscd.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_pcscd.start();
        QVERIFY(m_pcscd.waitForStarted(3000));
        const QString socket = run + QStringLiteral("/pcscd.comm");
        for (int i = 0; i < 100 && !QFile::exists(socket); ++i)
            QTest::qWait(50);
        if (!QFile::exists(socket))
            QSKIP("the private pcscd did not start (mount namespaces not allowed here?)");
        // The client library takes the socket from here at its first call.
        qputenv("PCSCLITE_CSOCK_NAME", socket.toLocal8Bit());
        for (int i = 0; i < 100 && PcscCardReader::readers().isEmpty(); ++i)
            QTest::qWait(50);
        QVERIFY(!PcscCardReader::readers().isEmpty());
    }

    void cleanupTestCase()
    {
        m_card.pull();
        if (m_pcscd.state() != QProcess::NotRunning) {
            m_pcscd.terminate();
            if (!m_pcscd.waitForFinished(5000))
                m_pcscd.kill();
        }
    }

    void init()
    {
        m_card.keyA = m_key;
        m_card.access = QByteArray::fromHex("FF078069");
        m_card.keyB = QByteArray::fromHex("FFFFFFFFFFFF");
        m_card.data = QByteArray(48, char(0xFF));
        m_card.pullAfterWrites = -1;
    }

    void statuses_data()
    {
        QTest::addColumn<QString>("readerName");
        QTest::addColumn<bool>("cardOn");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<int>("probe");
        QTest::addColumn<int>("read");
        const QByteArray right = QByteArray::fromHex("003132333435");
        QTest::newRow("no such reader") << "no such reader" << true << right << int(card::NoDriver)
                                        << int(card::NoDriver);
        QTest::newRow("no card") << "" << false << right << int(card::Ok) << int(card::NoCard);
        QTest::newRow("wrong key") << "virtual" << true << QByteArray::fromHex("FFFFFFFFFFFF") << int(card::Ok)
                                   << int(card::AuthError);
        QTest::newRow("key too short") << "" << true << QByteArray::fromHex("0031") << int(card::Ok)
                                       << int(card::LoadKeyError);
        QTest::newRow("right key") << "" << true << right << int(card::Ok) << int(card::Ok);
    }
    void statuses()
    {
        QFETCH(QString, readerName);
        QFETCH(bool, cardOn);
        QFETCH(QByteArray, key);
        QFETCH(int, probe);
        QFETCH(int, read);
        if (cardOn)
            QVERIFY(m_card.insert(m_port));
        else
            m_card.pull();
        PcscCardReader reader(readerName);
        QCOMPARE(reader.probe(), probe);
        QByteArray data, serial;
        QCOMPARE(reader.read(key, &data, &serial), read);
        if (read == card::Ok) {
            QCOMPARE(data, QByteArray(48, char(0xFF)));
            QCOMPARE(serial, m_card.uid);
        }
    }

    void writeReadAndRekey()
    {
        QVERIFY(m_card.insert(m_port));
        PcscCardReader reader;
        QByteArray text(48, char(0xFF));
        text.replace(0, 4, QByteArray::fromHex("03414243"));
        text[47] = 0x7E;
        QCOMPARE(reader.write(m_key, text), int(card::Ok));
        QByteArray back;
        QCOMPARE(reader.read(m_key, &back), int(card::Ok));
        QCOMPARE(back, text);
        QCOMPARE(reader.write(m_key, text.left(47)), int(card::SendShort));

        const QByteArray next = QByteArray::fromHex("003938373635");
        QCOMPARE(reader.changeKey(QByteArray::fromHex("FFFFFFFFFFFF"), next), int(card::AuthError));
        QCOMPARE(reader.changeKey(m_key, next), int(card::Ok));
        QCOMPARE(m_card.keyA, next);
        // Access bits and key B stay, or the sector would lock itself.
        QCOMPARE(m_card.access, QByteArray::fromHex("FF078069"));
        QCOMPARE(m_card.keyB, QByteArray::fromHex("FFFFFFFFFFFF"));
        QCOMPARE(reader.read(m_key, &back), int(card::AuthError));
        QCOMPARE(reader.read(next, &back), int(card::Ok));
        QCOMPARE(back, text);

        const int before = m_card.beeps;
        reader.beep(50);
        QCOMPARE(int(m_card.beeps), before + 1);
    }

    // The card leaves after its first block is written: the write fails and
    // the card holds the new first block only.
    void cardPulledDuringWrite()
    {
        QVERIFY(m_card.insert(m_port));
        m_card.pullAfterWrites = 1;
        PcscCardReader reader;
        QByteArray text(48, char(0x11));
        const int st = reader.write(m_key, text);
        QVERIFY2(st == card::WriteError || st == card::NoCard, qPrintable(QString::number(st)));
        QCOMPARE(m_card.sector().left(16), text.left(16));
        QCOMPARE(m_card.sector().mid(16), QByteArray(32, char(0xFF)));
        m_card.pull();
        QByteArray data;
        QCOMPARE(reader.read(m_key, &data), int(card::NoCard));
    }
};

ZQ_TEST_MAIN(TestPcscCardReader)
#include "tst_pcsccardreader.moc"
