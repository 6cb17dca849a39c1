/*
 * Relays TCP clients to one upstream server and holds the bytes of each direction for a fixed
 * time, with one accept thread and one thread per connection. start() sets up the wake eventfd,
 * the listening socket and the accept thread; acceptLoop() pairs each client with a fresh upstream
 * connection and hands both sockets to relay(). There a read appends a chunk with its due time to
 * one of two queues, and Direction::flush() sends it once that time has come. stop() ends all
 * these threads through the wake descriptor.
 */
#include "DelayProxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <string>

namespace bench {

namespace {

using SteadyClock = std::chrono::steady_clock;

// Bytes read but not yet written on, per direction, before the relay stops
// reading from that side.
constexpr size_t kMaxQueued = size_t(8) << 20;
// A thread woken by its timer on a busy machine runs 50-150 µs late; this close
// to a chunk's time the relay polls without sleeping instead.
constexpr std::chrono::microseconds kBusyWait{100};

QString systemError(const char *what)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}

void setNonBlocking(int fd)
{
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

void setNoDelay(int fd)
{
    // Without it small replies would wait for Nagle's algorithm, not for us.
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

struct Chunk {
    // Time of the read plus the one-way delay. The delay is the same for every chunk, so due times
    // in a queue never decrease and looking at the front is enough.
    SteadyClock::time_point due;
    std::string bytes;
    size_t sent = 0;
};

// One way of a connection: what was read from `from` waits here until due.
struct Direction {
    int from = -1;
    int to = -1;
    std::deque<Chunk> queue;
    // Total size of the chunks in queue. A half-sent chunk still counts in full and is subtracted
    // when its last byte has gone.
    size_t queued = 0;
    bool eof = false;       // `from` will send nothing more
    bool shut = false;      // and that was passed on to `to`
    bool wantWrite = false; // `to` could not take the due bytes

    // Writes every due chunk `to` accepts, adding to *late how long past its
    // time each one went; false when the peer is gone.
    bool flush(SteadyClock::time_point now, std::atomic<qint64> *late)
    {
        wantWrite = false;
        while (!queue.empty() && queue.front().due <= now) {
            Chunk &c = queue.front();
            if (c.sent == 0)
                late->fetch_add(std::chrono::duration_cast<std::chrono::nanoseconds>(now - c.due).count(),
                                std::memory_order_acq_rel);
            // MSG_NOSIGNAL turns a write to a closed peer into an EPIPE error; without it SIGPIPE
            // would by default end the whole process.
            const ssize_t n = ::send(to, c.bytes.data() + c.sent, c.bytes.size() - c.sent, MSG_NOSIGNAL);
            if (n < 0) {
                if (errno == EAGAIN || errno == EWOULDBLOCK) {
                    wantWrite = true;
                    return true;
                }
                if (errno == EINTR)
                    continue;
                return false;
            }
            c.sent += size_t(n);
            if (c.sent == c.bytes.size()) {
                queued -= c.bytes.size();
                queue.pop_front();
            }
        }
        // The end of input has no due time of its own: it is passed on as soon as the queue has
        // drained. Only the writing half is shut, so the other direction can still carry a reply.
        if (queue.empty() && eof && !shut) {
            ::shutdown(to, SHUT_WR);
            shut = true;
        }
        return true;
    }
};

} // namespace

// An empty host means the socket folder /var/run/postgresql. Host /tmp with port 5432 gives
// /tmp/.s.PGSQL.5432, while a name such as localhost goes over TCP.
DelayProxy::Upstream DelayProxy::Upstream::postgres(const QString &host, int port)
{
    if (host.isEmpty() || host.startsWith(QLatin1Char('/')))
        return unixSocket(QStringLiteral("%1/.s.PGSQL.%2")
                              .arg(host.isEmpty() ? QStringLiteral("/var/run/postgresql") : host)
                              .arg(port));
    return tcp(host, port);
}

QString DelayProxy::Upstream::describe() const
{
    return unixPath.isEmpty() ? QStringLiteral("%1:%2").arg(host).arg(port) : unixPath;
}

DelayProxy::DelayProxy(const Upstream &upstream, std::chrono::nanoseconds oneWay)
    : m_upstream(upstream), m_oneWay(oneWay)
{
}

DelayProxy::~DelayProxy()
{
    stop();
}

bool DelayProxy::start(QString *error)
{
    // The message is taken before stop(), whose own system calls may overwrite errno. stop() copes
    // with a half-finished start because it skips descriptors that are still -1 and a thread that
    // was never started.
    auto fail = [&](const char *what) {
        if (error)
            *error = systemError(what);
        stop();
        return false;
    };
    m_wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (m_wake < 0)
        return fail("eventfd");
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listen < 0)
        return fail("socket");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0; // a free one
    socklen_t len = sizeof addr;
    if (::bind(m_listen, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0)
        return fail("bind");
    if (::listen(m_listen, 64) != 0)
        return fail("listen");
    if (::getsockname(m_listen, reinterpret_cast<sockaddr *>(&addr), &len) != 0)
        return fail("getsockname");
    m_port = ntohs(addr.sin_port);
    m_acceptor = std::thread([this] { acceptLoop(); });
    return true;
}

void DelayProxy::stop()
{
    // The relay code never reads the eventfd, so this one write leaves it readable and wakes the
    // acceptor and all relays alike.
    if (m_wake >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(m_wake, &one, sizeof one);
    }
    // The acceptor goes first: once it has ended, no further relay can be added behind the swap
    // below.
    if (m_acceptor.joinable())
        m_acceptor.join();
    std::vector<std::thread> relays;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        relays.swap(m_relays);
    }
    for (std::thread &t : relays)
        t.join();
    // The descriptors are closed after the joins because the threads poll them until they end;
    // setting them to -1 lets a second stop() pass through without effect.
    if (m_listen >= 0)
        ::close(m_listen);
    if (m_wake >= 0)
        ::close(m_wake);
    m_listen = m_wake = -1;
}

int DelayProxy::connectUpstream(QString *error) const
{
    if (!m_upstream.unixPath.isEmpty()) {
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const QByteArray path = m_upstream.unixPath.toLocal8Bit();
        if (size_t(path.size()) >= sizeof addr.sun_path) {
            *error = QStringLiteral("socket path too long: %1").arg(m_upstream.unixPath);
            return -1;
        }
        std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0) {
            *error = systemError("connect");
            if (fd >= 0)
                ::close(fd);
            return -1;
        }
        return fd;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    const int rc = getaddrinfo(m_upstream.host.toLocal8Bit().constData(),
                               QByteArray::number(m_upstream.port).constData(), &hints, &found);
    if (rc != 0) {
        *error = QStringLiteral("%1: %2").arg(m_upstream.host, QString::fromLocal8Bit(gai_strerror(rc)));
        return -1;
    }
    int fd = -1;
    // Tries the resolved addresses in order until one connects; if none does, fd ends as -1 and
    // the accept loop closes the client.
    for (addrinfo *a = found; a && fd < 0; a = a->ai_next) {
        fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd >= 0 && ::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
            *error = systemError("connect");
            ::close(fd);
            fd = -1;
        }
    }
    freeaddrinfo(found);
    if (fd >= 0)
        setNoDelay(fd);
    return fd;
}

void DelayProxy::acceptLoop()
{
    for (;;) {
        pollfd fds[2] = {{m_listen, POLLIN, 0}, {m_wake, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[1].revents)
            return;
        if (!(fds[0].revents & POLLIN))
            continue;
        const int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        QString error;
        const int server = connectUpstream(&error);
        if (server < 0) {
            // The client sees its connection closed, as with a server that is down.
            ::close(client);
            continue;
        }
        setNoDelay(client);
        m_connections.fetch_add(1, std::memory_order_acq_rel);
        std::lock_guard<std::mutex> lock(m_mutex);
        m_relays.emplace_back([this, client, server] { relay(client, server); });
    }
}

void DelayProxy::relay(int client, int server)
{
    // The default timer slack (50 µs) would blur a delay of half a millisecond.
    prctl(PR_SET_TIMERSLACK, 1000UL, 0, 0, 0);
    // One thread serves both directions, so a send or receive that blocked would hold up the other
    // direction too.
    setNonBlocking(client);
    setNonBlocking(server);
    Direction up, down;
    up.from = down.to = client;
    up.to = down.from = server;
    bool serverAnswered = true; // the next client chunk begins a round trip
    std::string buffer(size_t(64) << 10, '\0');

    // Reads what `d.from` has; false when the connection is broken.
    auto readInto = [&](Direction &d) {
        const ssize_t n = ::recv(d.from, buffer.data(), buffer.size(), 0);
        if (n < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        if (n == 0) {
            d.eof = true;
            return true;
        }
        const auto now = SteadyClock::now();
        d.queue.push_back({now + m_oneWay, std::string(buffer.data(), size_t(n)), 0});
        d.queued += size_t(n);
        // Counting happens on reading, before the delay. A request read in two pieces, one reply
        // and a request read in one piece give three client chunks, one server chunk and two round
        // trips.
        if (&d == &up) {
            m_clientChunks.fetch_add(1, std::memory_order_acq_rel);
            if (serverAnswered) {
                m_roundTrips.fetch_add(1, std::memory_order_acq_rel);
                serverAnswered = false;
            }
        } else {
            m_serverChunks.fetch_add(1, std::memory_order_acq_rel);
            serverAnswered = true;
        }
        return true;
    };

    for (;;) {
        auto now = SteadyClock::now();
        if (!up.flush(now, &m_lateNs) || !down.flush(now, &m_lateNs))
            break;
        if (up.shut && down.shut)
            break;

        // Wait for input, for room to write, or for the next chunk to fall due.
        pollfd fds[3] = {{client, 0, 0}, {server, 0, 0}, {m_wake, POLLIN, 0}};
        // Not reading lets the socket buffers fill, which slows the sender in turn. The test comes
        // before a read of up to 64 KiB, so the queue can pass 8 MiB by less than that.
        if (!up.eof && up.queued < kMaxQueued)
            fds[0].events |= POLLIN;
        if (down.wantWrite)
            fds[0].events |= POLLOUT;
        if (!down.eof && down.queued < kMaxQueued)
            fds[1].events |= POLLIN;
        if (up.wantWrite)
            fds[1].events |= POLLOUT;
        for (pollfd &p : fds)
            if (!p.events)
                p.fd = -1; // nothing wanted: do not wake on its hang-up either
        timespec timeout{};
        timespec *wait = nullptr;
        std::chrono::nanoseconds soonest = std::chrono::nanoseconds::max();
        // A direction waiting for room is left out: its front chunk is already due and would give
        // a zero timeout, spinning until POLLOUT.
        for (const Direction *d : {&up, &down})
            if (!d->queue.empty() && !d->wantWrite)
                soonest = std::min(soonest, std::chrono::nanoseconds(d->queue.front().due - now));
        // A chunk due in 500 µs gives a sleep of 400 µs; the rounds after that use a zero timeout
        // until it is due. With no chunk to time, wait stays null and ppoll sleeps until a
        // descriptor is ready.
        if (soonest != std::chrono::nanoseconds::max()) {
            soonest = soonest <= kBusyWait ? std::chrono::nanoseconds(0) : soonest - kBusyWait;
            timeout.tv_sec = time_t(soonest.count() / 1000000000);
            timeout.tv_nsec = long(soonest.count() % 1000000000);
            wait = &timeout;
        }
        if (::ppoll(fds, 3, wait, nullptr) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        // On stop() the relay leaves at once and drops what is still queued.
        if (fds[2].revents)
            break;
        // A hang-up may come with bytes still unread, so it is handled as readable and recv()
        // tells data, end and error apart. The check of events keeps a full or ended direction
        // from being read when the descriptor woke for writing.
        const short readable = POLLIN | POLLHUP | POLLERR;
        if ((fds[0].revents & readable) && (fds[0].events & POLLIN) && !readInto(up))
            break;
        if ((fds[1].revents & readable) && (fds[1].events & POLLIN) && !readInto(down))
            break;
        // A broken peer we only write to shows at the next send.
    }
    ::close(client);
    ::close(server);
}

} // namespace bench
