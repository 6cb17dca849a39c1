/*
 * Asks an HTTP service for a card server's address or registers a station with it, blocking the
 * caller's thread. Each export rejects missing arguments, reads the settings afresh and sends its
 * requests through webQuery, which checks the host, resolves it, connects, sends the text from
 * requestText and collects the answer. keptBody then cuts the page out of the raw answer, and for
 * a lookup extractAddress takes the address from that. Failures travel as the text "Error" or as
 * an empty string, and exceptions stop at the exports.
 */
#include "Addrbeacon.h"

#include "IniFile.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QTcpSocket>
#include <QUrl>

#include <dlfcn.h>
#include <netdb.h>
#include <sys/socket.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace addrbeacon {

namespace {

// Has two roles: webQuery returns it on failure, and a page may carry the same word as its answer.
// A kept body starts with the tag, so it can't be mistaken for the failure value.
const std::string Error = "Error";
// An answer is an address in a small page; anything bigger is not this service.
constexpr qsizetype MaxAnswer = 64 * 1024;
constexpr qint64 BlockSize = 1024;

struct Settings {
    std::string primary = "primary.addrbeacon.invalid";
    std::string fallback = "fallback.addrbeacon.invalid";
    quint16 port = 80;
    int connectMs = 5000;
    int receiveMs = 10000;
};

// dladdr finds the file that holds the code of tavogetIP, so the folder is the library's and not
// that of the program that loaded it.
QString libraryDir()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&tavogetIP), &info) && info.dli_fname)
        return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
    return QDir::currentPath();
}

QString appDir()
{
    const QString env = qEnvironmentVariable("ZQ_APPDIR");
    return env.isEmpty() ? libraryDir() : env;
}

// Text that isn't a whole number above zero gives def: " 8080 " yields 8080, while "0", "-5" and
// "5000ms" yield the default.
int positiveInt(const QString &text, int def)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok && v > 0 ? v : def;
}

Settings readSettings()
{
    Settings s;
    const zq::IniFile ini(appDir() + QStringLiteral("/addrbeacon.ini"));
    const QString sec = QStringLiteral("Addrbeacon");
    const QString primary = ini.value(sec, QStringLiteral("PrimaryHost")).trimmed();
    const QString fallback = ini.value(sec, QStringLiteral("FallbackHost")).trimmed();
    if (!primary.isEmpty())
        s.primary = primary.toStdString();
    if (!fallback.isEmpty())
        s.fallback = fallback.toStdString();
    // The range check comes before the cast, since quint16 would wrap: 70000 would become 4464.
    // Such a value leaves port 80 in place.
    const int port = positiveInt(ini.value(sec, QStringLiteral("Port")), s.port);
    if (port <= 65535)
        s.port = quint16(port);
    s.connectMs = positiveInt(ini.value(sec, QStringLiteral("ConnectTimeoutMs")), s.connectMs);
    s.receiveMs = positiveInt(ini.value(sec, QStringLiteral("ReceiveTimeoutMs")), s.receiveMs);
    return s;
}

bool missing(const char *text)
{
    return !text || !*text;
}

// A host goes into the request line and the Host header as it is.
bool validHost(const std::string &host)
{
    if (host.empty())
        return false;
    // unsigned char matters: as a negative char, a UTF-8 byte from 0x80 up would count as <= 0x20
    // and be refused. Blanks and line breaks are refused because they would end the request line
    // or the header early.
    for (unsigned char c : host) {
        if (c <= 0x20 || c == 0x7F || c == '/' || c == '?' || c == '#' || c == '@')
            return false;
    }
    return true;
}

std::string encoded(const std::string &value)
{
    return QUrl::toPercentEncoding(QByteArray::fromStdString(value)).toStdString();
}

// Changes ASCII letters only and keeps the length, so a position found in the lowered copy is
// valid in the original. keptBody relies on that.
std::string lowered(std::string text)
{
    for (char &c : text) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return text;
}

// The first address of a host name, IPv4 first as the service always had it.
// The system resolver may hang far longer than we may block, so it runs on a
// thread of its own that is left to finish alone after a time-out.
std::optional<QHostAddress> resolve(const std::string &host, int timeoutMs)
{
    QHostAddress numeric;
    if (numeric.setAddress(QString::fromStdString(host)))
        return numeric;

    struct State {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        std::optional<QHostAddress> address;
    };
    // The thread owns a share of the state and its own copy of host, so both outlive this call
    // when the wait below gives up first.
    auto state = std::make_shared<State>();
    try {
        std::thread([state, host] {
            addrinfo hints{};
            hints.ai_family = AF_UNSPEC;
            hints.ai_socktype = SOCK_STREAM;
            addrinfo *list = nullptr;
            std::optional<QHostAddress> found;
            if (getaddrinfo(host.c_str(), nullptr, &hints, &list) == 0) {
                const addrinfo *pick = nullptr;
                // The first IPv6 entry is only remembered while the search goes on, and the first
                // IPv4 entry ends it. A list of v6, v4, v6 gives the v4 address.
                for (const addrinfo *ai = list; ai; ai = ai->ai_next) {
                    if (ai->ai_family == AF_INET) {
                        pick = ai;
                        break;
                    }
                    if (!pick && ai->ai_family == AF_INET6)
                        pick = ai;
                }
                if (pick)
                    found = QHostAddress(pick->ai_addr);
                freeaddrinfo(list);
            }
            const std::lock_guard lock(state->mutex);
            state->address = found;
            state->finished = true;
            state->done.notify_all();
        }).detach();
    } catch (...) {
        return std::nullopt;
    }
    std::unique_lock lock(state->mutex);
    // The predicate covers a thread that finished before the wait began, as its notification would
    // otherwise be lost, and wake-ups without cause.
    if (!state->done.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return state->finished; }))
        return std::nullopt;
    return state->address;
}

// One request to one host: the kept part of the answer, or "Error".
std::string webQuery(const Settings &s, const std::string &host, const char *page, const std::string &company,
                     const std::string &user, const std::string &password)
{
    if (!validHost(host))
        return Error;
    const std::optional<QHostAddress> address = resolve(host, s.connectMs);
    if (!address)
        return Error;

    QTcpSocket socket;
    socket.connectToHost(*address, s.port);
    if (!socket.waitForConnected(s.connectMs))
        return Error;

    const std::string request = requestText(host, page, company, user, password);
    // One deadline covers sending and receiving, and it starts only once connected. With the
    // default limits a host can take about 5 + 5 + 10 seconds, and a lookup that asks both hosts
    // twice that.
    const QDeadlineTimer deadline(s.receiveMs);
    socket.write(request.data(), qint64(request.size()));
    while (socket.bytesToWrite() > 0) {
        if (deadline.hasExpired() || !socket.waitForBytesWritten(int(deadline.remainingTime())))
            return Error;
    }

    // Until the server closes, an error, the time limit or the size limit.
    QByteArray answer;
    char block[BlockSize];
    while (answer.size() < MaxAnswer) {
        if (socket.bytesAvailable() == 0) {
            // Running out of time here is not a failure by itself: what has arrived so far is
            // still searched for a body.
            if (socket.state() != QAbstractSocket::ConnectedState || deadline.hasExpired())
                break;
            // The deadline may pass between the check above and this call, so the wait is kept at
            // 1 ms or more.
            if (!socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime()))))
                break;
        }
        const qint64 n = socket.read(block, BlockSize);
        if (n < 0)
            break;
        answer.append(block, n);
    }
    // Picks up bytes that were buffered when the last wait failed, such as those that came with
    // the close.
    if (answer.size() < MaxAnswer)
        answer.append(socket.read(MaxAnswer - answer.size()));
    socket.abort();

    const std::string kept = keptBody(answer.toStdString());
    return kept.empty() ? Error : kept;
}

// The address a host gives, empty when it gives none.
std::string lookup(const Settings &s, const std::string &host, const std::string &company,
                   const std::string &user, const std::string &password)
{
    const std::string kept = webQuery(s, host, QueryPage, company, user, password);
    if (kept == Error)
        return {};
    const std::string address = extractAddress(kept);
    return address == Error ? std::string() : address;
}

} // namespace

std::string requestText(const std::string &host, const std::string &page, const std::string &company,
                        const std::string &user, const std::string &password)
{
    // page already holds "?action=...", so each further value is joined with "&". "Connection:
    // Close" asks the server to close after answering, which is how webQuery learns that the
    // answer is complete.
    return "GET http://" + host + "/" + page + "&UserName=" + encoded(user) + "&UserPWD=" + encoded(password)
        + "&Company=" + encoded(company) + " HTTP/1.1\r\nHost: " + host + "\r\nConnection: Close\r\n\r\n";
}

std::string keptBody(const std::string &answer)
{
    const std::string lower = lowered(answer);
    const size_t begin = lower.find("<body>");
    if (begin == std::string::npos)
        return {};
    const size_t end = lower.find("</body>", begin);
    if (end == std::string::npos)
        return answer.substr(begin);
    // The 7 is the length of "</body>": with begin 0 and end 7, as in "<body>x</body>", 14
    // characters are kept.
    return answer.substr(begin, end + 7 - begin);
}

std::string extractAddress(const std::string &kept)
{
    const size_t open = kept.find("body>");
    const size_t close = kept.find("</body>");
    // In "<BODY>x</body>" the first "body>" lies inside the closing tag, so open + 5 is past close
    // and the result is empty.
    if (open == std::string::npos || close == std::string::npos || open + 5 > close)
        return {};
    size_t from = open + 5;
    size_t to = close;
    auto blank = [](unsigned char c) { return c <= 0x20 || c == 0x7F; };
    while (from < to && blank(kept[from]))
        ++from;
    while (to > from && blank(kept[to - 1]))
        --to;
    return kept.substr(from, to - from);
}

} // namespace addrbeacon

using namespace addrbeacon;

extern "C" {

void QuitExe(const char *company, const char *user, const char *password)
{
    if (missing(company) || missing(user) || missing(password))
        return;
    try {
        const Settings s = readSettings();
        webQuery(s, s.primary, RegisterPage, company, user, password);
        // Runs whatever the primary host answered.
        webQuery(s, s.fallback, RegisterPage, company, user, password);
    } catch (...) {
    }
}

const char *tavogetIP(const char *company, const char *user, const char *password)
{
    thread_local std::string result;
    // Set before the checks, so an early return also hands out this text and not the result of an
    // earlier call.
    result = NoServer;
    // Must come before the calls below, which turn these pointers into std::string; a null pointer
    // is not allowed there.
    if (missing(company) || missing(user) || missing(password))
        return result.c_str();
    try {
        const Settings s = readSettings();
        std::string address = lookup(s, s.primary, company, user, password);
        if (address.empty())
            address = lookup(s, s.fallback, company, user, password);
        if (!address.empty())
            result = address;
    } catch (...) {
        result = NoServer;
    }
    return result.c_str();
}

void tavorefreshIP(const char *company, const char *user, const char *password)
{
    if (missing(company) || missing(user) || missing(password))
        return;
    try {
        const Settings s = readSettings();
        webQuery(s, s.primary, RegisterPage, company, user, password);
    } catch (...) {
    }
}

} // extern "C"
