/*
 * Copies, checks and tidies SQLite database files through the C library, each operation on
 * connections of its own that Handle closes when its block ends. query and run carry the
 * statements, and failures come back as false with a text in *error. backup leaves a half-written
 * copy in place when it fails, so its caller has to remove it with removeWithCompanions. settle
 * makes its last test on the files on disk, after its own connection is gone.
 */
#include "SqliteFile.h"

#include <QFile>

#include <sqlite3.h>

namespace zq::vault::sqlitefile {

namespace {

// One raw connection, closed on leaving.
class Handle {
public:
    Handle(const QString &file, int flags)
    {
        // SQLite can hand back a connection even when opening fails; it carries the error text and
        // must still be closed, so the cleanup tests m_db and not m_rc.
        m_rc = sqlite3_open_v2(QFile::encodeName(file).constData(), &m_db, flags, nullptr);
        if (m_db)
            sqlite3_busy_timeout(m_db, 5000);
    }
    ~Handle()
    {
        if (m_db)
            sqlite3_close_v2(m_db);
    }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
    bool ok() const { return m_rc == SQLITE_OK; }
    sqlite3 *get() const { return m_db; }
    QString error() const { return m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory"); }

private:
    sqlite3 *m_db = nullptr;
    int m_rc = SQLITE_ERROR;
};

bool fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return false;
}

// Runs sql and hands every row's first column to each; false on an error.
template <typename Each>
bool query(sqlite3 *db, const char *sql, Each &&each, QString *error, const QString &bind = QString())
{
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK)
        return fail(error, QString::fromUtf8(sqlite3_errmsg(db)));
    // A null bind means that the statement has no parameter. SQLITE_TRANSIENT makes SQLite copy
    // the bytes, since b ends with this block while the statement runs later.
    if (!bind.isNull()) {
        const QByteArray b = bind.toUtf8();
        sqlite3_bind_text(st, 1, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    }
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const unsigned char *t = sqlite3_column_text(st, 0);
        each(t ? QString::fromUtf8(reinterpret_cast<const char *>(t)) : QString(), sqlite3_column_int64(st, 0));
    }
    // Finalised before the result is judged, so the error path releases the statement too.
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        return fail(error, QString::fromUtf8(sqlite3_errmsg(db)));
    return true;
}

bool run(sqlite3 *db, const char *sql, QString *error)
{
    char *msg = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &msg) != SQLITE_OK) {
        const QString text = msg ? QString::fromUtf8(msg) : QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_free(msg);
        return fail(error, text);
    }
    return true;
}

} // namespace

bool backup(const QString &from, const QString &to, const Progress &progress, QString *error)
{
    // Without the create flag a missing source is an error rather than a new empty database.
    Handle src(from, SQLITE_OPEN_READWRITE);
    if (!src.ok())
        return fail(error, QStringLiteral("%1: %2").arg(from, src.error()));
    {
        Handle dst(to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        if (!dst.ok())
            return fail(error, QStringLiteral("%1: %2").arg(to, dst.error()));
        sqlite3_backup *b = sqlite3_backup_init(dst.get(), "main", src.get(), "main");
        if (!b)
            return fail(error, dst.error());
        int rc;
        // Steps of 2048 pages (8 MB): short holds of the read lock, progress to show.
        while ((rc = sqlite3_backup_step(b, 2048)) == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            // Busy and locked are waited out without a limit, 50 ms at a time. For 10000 pages the
            // calls report 2048, 4096, 6144 and 8192; the fifth returns SQLITE_DONE and is
            // reported after the loop.
            if (rc != SQLITE_OK)
                sqlite3_sleep(50);
            if (progress) {
                const int total = sqlite3_backup_pagecount(b);
                progress(total - sqlite3_backup_remaining(b), total);
            }
        }
        if (rc == SQLITE_DONE && progress)
            progress(sqlite3_backup_pagecount(b), sqlite3_backup_pagecount(b));
        // Finishing releases the hold on the copy, so it precedes the journal change, which is
        // needed because the copied pages brought the source's journal mode with them.
        sqlite3_backup_finish(b);
        if (rc != SQLITE_DONE)
            return fail(error, QStringLiteral("%1: %2").arg(to, QString::fromUtf8(sqlite3_errstr(rc))));
        // The copy is one file: no write-ahead log of its own.
        if (!run(dst.get(), "PRAGMA journal_mode=DELETE", error))
            return false;
    }
    return true;
}

bool check(const QString &file, const QStringList &required, QString *error)
{
    if (!QFile::exists(file))
        return fail(error, QStringLiteral("%1: not found").arg(file));
    Handle h(file, SQLITE_OPEN_READWRITE);
    if (!h.ok())
        return fail(error, h.error());
    QStringList problems;
    QString err;
    // An intact database answers with the single row "ok"; other rows are problems, of which the
    // first five are reported.
    if (!query(h.get(), "PRAGMA integrity_check", [&](const QString &t, qint64) {
            if (t != QLatin1String("ok") && problems.size() < 5)
                problems << t;
        }, &err))
        return fail(error, err);
    if (!problems.isEmpty())
        return fail(error, problems.join(QLatin1Char('\n')));
    for (const QString &t : required) {
        bool found = false;
        if (!query(h.get(), "SELECT name FROM sqlite_master WHERE type = 'table' AND lower(name) = lower(?)",
                   [&](const QString &, qint64) { found = true; }, &err, t))
            return fail(error, err);
        if (!found)
            return fail(error, QStringLiteral("%1: no table %2").arg(file, t));
    }
    return true;
}

bool settle(const QString &file, QString *error)
{
    {
        Handle h(file, SQLITE_OPEN_READWRITE);
        if (!h.ok())
            return fail(error, h.error());
        if (!run(h.get(), "PRAGMA wal_checkpoint(TRUNCATE)", error) || !run(h.get(), "PRAGMA journal_mode=DELETE", error))
            return false;
    }
    QFile::remove(file + QStringLiteral("-shm"));
    // A checkpoint held up by another connection says so in a result row that run does not read,
    // so a log file still present is the test that counts.
    if (QFile::exists(file + QStringLiteral("-wal")))
        return fail(error, QStringLiteral("%1: the write-ahead log is still in use").arg(file));
    return true;
}

void removeWithCompanions(const QString &file)
{
    // A leftover log or journal could be applied to a new file of the same name. Files that do not
    // exist are passed over.
    for (const char *suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(file + QLatin1String(suffix));
}

} // namespace zq::vault::sqlitefile
