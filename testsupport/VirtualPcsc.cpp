/*
 * Runs a real pcscd with a virtual reader and plays a Mifare card in it, so that PcscCardReader
 * can be exercised without hardware. VirtualPcsc::start writes the reader configuration, launches
 * the daemon and gives the client library its socket; this has to come before a card is inserted.
 * MifareEmulator then connects to vpcd's port, and its thread answers length-prefixed messages,
 * passing card commands to answer(). Inserting and pulling wait until the reader reports the
 * change or the tries run out.
 */
#include "VirtualPcsc.h"

#include "PcscCardReader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using zq::PcscCardReader;
namespace card = zq::card;

namespace zqtest {

namespace {

const char *VpcdDriver = "/usr/lib/pcsc/drivers/serial/libifdvpcd.so";

quint16 freePortPair()
{
    // vpcd listens on the port and the one after it.
    for (int i = 0; i < 20; ++i) {
        // The system picks a free port for the first socket and the second tries the next number,
        // for example 40000 and 40001. Both close on return so that vpcd can bind them; nothing
        // reserves them until then. After 20 failed tries the result is 0.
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

bool MifareEmulator::insert(quint16 port)
{
    if (m_fd >= 0)
        return true;
    m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = false;
    // The daemon may not be listening yet, so this tries up to 100 times, 50 ms apart. A socket
    // whose connect failed cannot be relied on for another attempt, hence the new one each time.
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
    // An earlier pull() leaves the flag set; it must be cleared before the thread starts, or
    // serve() would return at once.
    m_stop = false;
    m_thread = std::thread([this] { serve(); });
    return settled(true);
}

bool MifareEmulator::settled(bool present)
{
    for (int i = 0; i < 100; ++i) {
        QByteArray data;
        // Any status other than NoCard counts as a card being present, even a refused login, so
        // the key given here need not fit.
        const int st = PcscCardReader().read(QByteArray(6, '\0'), &data);
        if ((st != card::NoCard) == present)
            return true;
        QTest::qWait(50);
    }
    return false;
}

void MifareEmulator::pull()
{
    const bool wasOn = m_fd >= 0;
    // The order matters: the flag and the shutdown make the thread leave its read, join waits for
    // it, and only then is the descriptor closed. Closed earlier, its number could be reused while
    // the thread still reads from it.
    m_stop = true;
    if (m_fd >= 0)
        ::shutdown(m_fd, SHUT_RDWR);
    if (m_thread.joinable())
        m_thread.join();
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    // The wait needs an application object, so it is skipped when none exists, as during late
    // destruction.
    if (wasOn && QCoreApplication::instance())
        settled(false);
}

bool MifareEmulator::readFull(char *buf, size_t n)
{
    size_t got = 0;
    while (got < n && !m_stop) {
        pollfd p{m_fd, POLLIN, 0};
        // The short timeout lets the loop notice m_stop while the line is quiet; running out of
        // time is no error.
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const ssize_t r = ::recv(m_fd, buf + got, n - got, 0);
        if (r <= 0)
            return false;
        got += size_t(r);
    }
    return got == n;
}

void MifareEmulator::reply(const QByteArray &payload)
{
    QByteArray msg;
    // The length goes first in two bytes, high byte first: 18 bytes of payload are preceded by 00
    // 12.
    msg.append(char(payload.size() >> 8)).append(char(payload.size() & 0xFF)).append(payload);
    ::send(m_fd, msg.constData(), size_t(msg.size()), MSG_NOSIGNAL);
}

void MifareEmulator::serve()
{
    for (;;) {
        unsigned char head[2];
        if (!readFull(reinterpret_cast<char *>(head), 2))
            return;
        QByteArray body((head[0] << 8) | head[1], '\0');
        if (!readFull(body.data(), size_t(body.size())))
            return;
        // One-byte messages control the card's power or ask for its ATR. Only the ATR request
        // expects an answer; replying to the others would put the exchange out of step.
        if (body.size() == 1) {
            if (body.at(0) == 0x04)   // ATR of a Mifare 1K behind a PC/SC reader
                reply(QByteArray::fromHex("3B8F8001804F0CA000000306030001000000006A"));
            continue;
        }
        bool leave = false;
        reply(answer(body, &leave));
        // The answer to the last write has already been sent, so the writer sees success and loses
        // the card at its next command. The descriptor stays open for pull() to close.
        if (leave) {
            ::shutdown(m_fd, SHUT_RDWR);
            return;
        }
    }
}

QByteArray MifareEmulator::answer(const QByteArray &apdu, bool *leave)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const QByteArray ok = QByteArray::fromHex("9000");
    // A command starts with class, instruction, two parameters and a length. Only the reader class
    // FF is known here; the other replies ending the switch cases are ISO 7816 status words, with
    // 9000 for success.
    if (apdu.size() < 5 || quint8(apdu.at(0)) != 0xFF)
        return QByteArray::fromHex("6E00");
    const quint8 ins = quint8(apdu.at(1));
    const quint8 block = quint8(apdu.at(3));
    switch (ins) {
    case 0xCA:
        return uid + ok;
    case 0x82:
        // Loading a key checks nothing; it is compared when a block is authenticated.
        m_loaded = apdu.mid(5, 6);
        return ok;
    case 0x86: {
        const quint8 b = quint8(apdu.at(7));
        const quint8 type = quint8(apdu.at(8));
        // Only sector 8 exists, blocks 32 to 35: 33 / 4 is 8, 36 / 4 is 9 and is refused. A failed
        // attempt also ends an earlier successful one.
        m_auth = b / 4 == 8 && m_loaded == (type == 0x60 ? keyA : keyB);
        return m_auth ? ok : QByteArray::fromHex("6300");
    }
    case 0xB0:
        if (!m_auth || block / 4 != 8)
            return QByteArray::fromHex("6982");
        if (block == 35)   // key A never reads back
            return QByteArray(6, '\0') + access + keyB + ok;
        // The data blocks lie one after another, so block 34 starts at byte 32.
        return data.mid((block - 32) * 16, 16) + ok;
    case 0xD6: {
        // A write is exactly 21 bytes, 5 of header and 16 of block data.
        if (!m_auth || block / 4 != 8 || apdu.size() != 21)
            return QByteArray::fromHex("6982");
        const QByteArray bytes = apdu.mid(5, 16);
        // The sector trailer holds key A, the access bytes and key B, 6 + 4 + 6 bytes. The current
        // login stays valid; new keys count from the next authentication.
        if (block == 35) {
            keyA = bytes.left(6);
            access = bytes.mid(6, 4);
            keyB = bytes.mid(10, 6);
        } else {
            data.replace((block - 32) * 16, 16, bytes);
        }
        // Only successful writes count down. With 2 the card leaves after the second write; with 0
        // it stays.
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


VirtualPcsc::~VirtualPcsc()
{
    // The card goes first, while the daemon still runs, because pull() asks the reader whether it
    // is gone.
    m_card.pull();
    if (m_pcscd.state() != QProcess::NotRunning) {
        m_pcscd.terminate();
        if (!m_pcscd.waitForFinished(5000))
            m_pcscd.kill();
    }
}

bool VirtualPcsc::start()
{
    // On false, m_skip says that the machine cannot run the test, and m_error that the setup
    // itself failed.
    const QString pcscd = QStandardPaths::findExecutable(QStringLiteral("pcscd"), {"/usr/sbin", "/sbin", "/usr/bin"});
    if (pcscd.isEmpty() || !QFile::exists(QString::fromLatin1(VpcdDriver))) {
        m_skip = QStringLiteral("pcscd or the vpcd driver (vsmartcard-vpcd) is not installed");
        return false;
    }
    const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
    if (::geteuid() != 0) {
        m_skip = QStringLiteral("pcscd for the test needs root");
        return false;
    }
    m_port = freePortPair();
    if (!m_dir.isValid() || m_port == 0) {
        m_error = QStringLiteral("no temporary folder or no free port pair");
        return false;
    }
    const QString conf = m_dir.filePath(QStringLiteral("conf"));
    const QString run = m_dir.filePath(QStringLiteral("run"));
    QFile f(conf + QStringLiteral("/vpcd"));
    if (!QDir().mkpath(conf) || !QDir().mkpath(run) || !f.open(QIODevice::WriteOnly)) {
        m_error = QStringLiteral("cannot write pcscd's reader configuration");
        return false;
    }
    // The port is written as four hex digits, so 40000 becomes 0x9c40, and the same number serves
    // as device and channel.
    f.write(QStringLiteral("FRIENDLYNAME \"Virtual PCD\"\nDEVICENAME /dev/null:0x%1\nLIBPATH %2\nCHANNELID 0x%1\n")
                .arg(m_port, 4, 16, QLatin1Char('0'))
                .arg(QString::fromLatin1(VpcdDriver))
                .toLatin1());
    f.close();
    m_pcscd.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QString socket = run + QStringLiteral("/pcscd.comm");
    if (!unshare.isEmpty()) {
        m_pcscd.setProgram(unshare);
        // In a private mount namespace the temporary folder is laid over /run/pcscd, so the
        // daemon's socket appears in that folder outside too. The second "sh" fills $0, which
        // makes run, pcscd and conf $1 to $3. With exec the daemon takes over the shell's process,
        // so terminate() reaches it directly.
        m_pcscd.setArguments({QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"),
                              QStringLiteral("mkdir -p /run/pcscd && mount --bind \"$1\" /run/pcscd && exec \"$2\" -f -c \"$3\""),
                              QStringLiteral("sh"), run, pcscd, conf});
        m_pcscd.start();
        for (int i = 0; i < 100 && !QFile::exists(socket) && m_pcscd.state() != QProcess::NotRunning; ++i)
            QTest::qWait(50);
    }
    if (!QFile::exists(socket)) {
        // No mount namespaces here (a container): pcscd in its usual place,
        // one test at a time, never beside a pcscd of the machine's.
        m_pcscd.kill();
        // The same QProcess is started again below, which works only once the first process has
        // ended.
        m_pcscd.waitForFinished(3000);
        socket = QStringLiteral("/run/pcscd/pcscd.comm");
        // Waits up to about a minute for another test's daemon to finish and remove its socket.
        for (int i = 0; i < 1200 && QFile::exists(socket); ++i)
            QTest::qWait(50);
        if (QFile::exists(socket)) {
            m_skip = QStringLiteral("another pcscd runs on this machine and mount namespaces are not allowed");
            return false;
        }
        m_pcscd.setProgram(pcscd);
        m_pcscd.setArguments({QStringLiteral("-f"), QStringLiteral("-c"), conf});
        m_pcscd.start();
        for (int i = 0; i < 100 && !QFile::exists(socket) && m_pcscd.state() != QProcess::NotRunning; ++i)
            QTest::qWait(50);
        if (!QFile::exists(socket)) {
            m_error = QStringLiteral("pcscd did not start");
            return false;
        }
    }
    // The client library takes the socket from here at its first call.
    qputenv("PCSCLITE_CSOCK_NAME", socket.toLocal8Bit());
    // The socket can exist before the reader is registered, so the list is polled for about five
    // seconds.
    for (int i = 0; i < 100 && PcscCardReader::readers().isEmpty(); ++i)
        QTest::qWait(50);
    if (PcscCardReader::readers().isEmpty()) {
        m_error = QStringLiteral("pcscd lists no reader");
        return false;
    }
    return true;
}

} // namespace zqtest
