#pragma once
#include <QString>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace bench {

// A TCP relay on 127.0.0.1 that holds every chunk it passes on for a set time in
// each direction, as a network between a station and its database server would.
// Each chunk waits from the moment it was read, so chunks sent back to back are
// not delayed one after another. It also counts what a client sends: chunks, and
// round trips (a client chunk after the server has answered; a request split over
// several writes still counts once).
class DelayProxy {
public:
    // Where the relay connects to: a Unix socket file, or a host and port.
    struct Upstream {
        QString unixPath;
        QString host;
        int port = 0;
        static Upstream unixSocket(const QString &path) { return {path, QString(), 0}; }
        static Upstream tcp(const QString &host, int port) { return {QString(), host, port}; }
        // A PostgreSQL server as libpq names it: a host beginning with '/' is the
        // folder of its socket ".s.PGSQL.<port>".
        static Upstream postgres(const QString &host, int port);
        QString describe() const;
    };

    DelayProxy(const Upstream &upstream, std::chrono::nanoseconds oneWay);
    ~DelayProxy();
    DelayProxy(const DelayProxy &) = delete;
    DelayProxy &operator=(const DelayProxy &) = delete;

    // Listens on a free port of 127.0.0.1 and relays in threads of its own.
    bool start(QString *error);
    // Closes every connection and joins the threads.
    void stop();
    int port() const { return m_port; }
    const Upstream &upstream() const { return m_upstream; }
    std::chrono::nanoseconds oneWay() const { return m_oneWay; }

    qint64 roundTrips() const { return m_roundTrips.load(std::memory_order_acquire); }
    qint64 clientChunks() const { return m_clientChunks.load(std::memory_order_acquire); }
    qint64 serverChunks() const { return m_serverChunks.load(std::memory_order_acquire); }
    // How long past their time the chunks went out, in all (the relay's own error).
    qint64 lateNs() const { return m_lateNs.load(std::memory_order_acquire); }
    qint64 connections() const { return m_connections.load(std::memory_order_acquire); }

private:
    void acceptLoop();
    void relay(int client, int server);
    int connectUpstream(QString *error) const;

    Upstream m_upstream;
    std::chrono::nanoseconds m_oneWay;
    int m_listen = -1;
    int m_wake = -1; // eventfd: readable once stop() was called
    int m_port = 0;
    std::thread m_acceptor;
    std::mutex m_mutex;
    std::vector<std::thread> m_relays;
    std::atomic<qint64> m_roundTrips{0};
    std::atomic<qint64> m_clientChunks{0};
    std::atomic<qint64> m_serverChunks{0};
    std::atomic<qint64> m_lateNs{0};
    std::atomic<qint64> m_connections{0};
};

} // namespace bench
