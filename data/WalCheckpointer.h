#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

namespace zq {

class Db;

// For a long run of write transactions on the embedded engine: the write-ahead
// log is copied back into the database file on a connection and thread of its
// own while the caller goes on writing, instead of by the caller after each
// commit. finish() (or the destructor) waits for the last copy, so nothing is
// left for the next writer. Does nothing on the server engine, an in-memory
// database or one not in WAL mode.
class WalCheckpointer {
public:
    explicit WalCheckpointer(Db &db);
    ~WalCheckpointer();
    WalCheckpointer(const WalCheckpointer &) = delete;
    WalCheckpointer &operator=(const WalCheckpointer &) = delete;

    bool isActive() const { return m_active; }
    // Call after a commit: the log written so far is copied back soon.
    void request();
    // The last copy done and the caller's own checkpoints back as they were.
    void finish();

private:
    Db &m_db;
    bool m_active = false;
    int m_savedPages = 0;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    int m_requested = 0, m_done = 0;
    bool m_stop = false;
};

} // namespace zq
