/*
 * Copies a SQLite write-ahead log back into the database file from a worker thread with its own
 * connection. The constructor starts the worker only for a file database in WAL mode, then turns
 * off automatic checkpoints on the caller's connection. request() raises a counter under the mutex
 * and wakes the worker, while finish() asks for one last pass, joins the thread and restores the
 * saved page count.
 */
#include "WalCheckpointer.h"

#include "Db.h"

#include <future>

namespace zq {

namespace {

// PASSIVE copies what it can without waiting for readers or the writer.
const QString kCheckpoint = QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)");

} // namespace

WalCheckpointer::WalCheckpointer(Db &db) : m_db(db)
{
    const ConnectionParams params = db.params();
    if (db.engine() != Engine::SQLite || params.file.isEmpty() || params.file.startsWith(QLatin1Char(':'))
        || params.file.contains(QLatin1String("mode=memory")))
        return;
    const auto mode = db.scalar(QStringLiteral("PRAGMA journal_mode"));
    const auto pages = db.scalar(QStringLiteral("PRAGMA wal_autocheckpoint"));
    if (!mode || mode->toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0 || !pages)
        return;
    std::promise<bool> opened;
    std::future<bool> ready = opened.get_future();
    m_thread = std::thread([this, params, &opened] {
        Db own;
        const bool ok = own.open(params);
        opened.set_value(ok);
        if (!ok)
            return;
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_requested > m_done || m_stop; });
            // finish() raises m_requested together with m_stop, so one more pass runs before the
            // counters match and the loop ends.
            if (m_requested == m_done)
                break;
            // Requests made while the lock is released go past upTo and get another pass. Waiting
            // ones share a pass: with m_requested 5 and m_done 2, one checkpoint sets m_done to 5.
            const int upTo = m_requested;
            lock.unlock();
            own.execRaw(kCheckpoint);
            lock.lock();
            m_done = upTo;
        }
    });
    if (!ready.get()) {
        m_thread.join();
        return;
    }
    m_savedPages = pages->toInt();
    m_active = db.execRaw(QStringLiteral("PRAGMA wal_autocheckpoint=0"));
    if (!m_active)
        finish();
}

WalCheckpointer::~WalCheckpointer()
{
    finish();
}

void WalCheckpointer::request()
{
    if (!m_active)
        return;
    {
        std::lock_guard lock(m_mutex);
        ++m_requested;
    }
    m_wake.notify_one();
}

void WalCheckpointer::finish()
{
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard lock(m_mutex);
        // One more copy for whatever the last request left.
        ++m_requested;
        m_stop = true;
    }
    m_wake.notify_one();
    m_thread.join();
    if (m_active)
        m_db.execRaw(QStringLiteral("PRAGMA wal_autocheckpoint=%1").arg(m_savedPages));
    m_active = false;
}

} // namespace zq
