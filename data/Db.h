#pragma once
#include "Dialect.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>
#include <unordered_map>
#include <optional>
#include <type_traits>
#include <utility>

namespace zq {

class Money;

struct ConnectionParams {
    Engine engine = Engine::SQLite;
    QString file;        // SQLite: the database file
    QString host;        // PostgreSQL: host name, address or socket folder
    int port = 5432;
    QString user;
    QString password;
    QString database;    // PostgreSQL database name
    int connectTimeoutSecs = 60;

    // "host[:port]" as the machine settings keep DBServer.
    static ConnectionParams postgres(const QString &server, const QString &user,
                                     const QString &password, const QString &database);
    // A PostgreSQL server from a key=value text ("host=/tmp/sock port=5432 user=x"):
    // host, port, user and password; other keys are passed over.
    static ConnectionParams fromConnInfo(const QString &conninfo, const QString &database = QString());
};

// One database connection, used only on the thread that opened it. Every query it
// hands out reads NUMERIC exactly (QSql::HighPrecision).
class Db {
public:
    Db();
    ~Db();
    Db(const Db &) = delete;
    Db &operator=(const Db &) = delete;

    bool open(const ConnectionParams &params);
    void close();
    bool isOpen() const;
    const ConnectionParams &params() const { return m_params; }
    Engine engine() const { return m_params.engine; }
    const Dialect &dialect() const { return m_dialect; }
    QSqlDatabase database() const;

    // Last error of this connection (open, exec, transaction).
    QString lastError() const { return m_lastError; }
    // True when the last error was a lost or refused connection rather than bad SQL.
    bool lastErrorWasConnection() const { return m_lastErrorConnection; }

    QSqlQuery newQuery() const;
    // Prepares and executes sql with positional '?' values. On failure returns
    // false and keeps the error in lastError(). Without out the statement is kept
    // prepared for the next call with the same text (as by scalar, firstRow,
    // eachRow and rows); a query handed out in out is the caller's own.
    bool exec(const QString &sql, const QVariantList &params = {}, QSqlQuery *out = nullptr);
    // First column of the first row; nullopt on error, a null QVariant when no row.
    std::optional<QVariant> scalar(const QString &sql, const QVariantList &params = {});
    // The first row, kept apart from its statement, which is released at once
    // (the next statement may then run); nullopt on error, an empty record when
    // there is no row.
    std::optional<QSqlRecord> firstRow(const QString &sql, const QVariantList &params = {});
    // Runs a query like exec() and hands each row to read, in order. False on a
    // database error (see lastError()).
    template <typename Read>
    bool eachRow(const QString &sql, const QVariantList &params, Read &&read)
    {
        Lease lease(*this, sql);
        if (!run(lease, sql, params))
            return false;
        QSqlQuery &q = lease.query();
        while (q.next())
            read(std::as_const(q));
        return true;
    }
    // The rows of a query, each made by make from the query standing on it. Empty
    // on a database error, which is also put in *error when one is given.
    template <typename Make>
    auto rows(const QString &sql, const QVariantList &params, Make &&make, QString *error = nullptr)
        -> QList<std::decay_t<std::invoke_result_t<Make &, const QSqlQuery &>>>
    {
        QList<std::decay_t<std::invoke_result_t<Make &, const QSqlQuery &>>> out;
        if (!eachRow(sql, params, [&](const QSqlQuery &q) { out.append(make(q)); }) && error)
            *error = lastError();
        return out;
    }
    // Runs sql as it stands, without preparing (DDL, script statements).
    bool execRaw(const QString &sql);

    // What this connection sent since it was opened: statements executed and
    // statements prepared (each prepare and its later release is a round trip of
    // its own on PostgreSQL). The benchmarks print them beside their times.
    struct Counters {
        qint64 statements = 0;
        qint64 prepares = 0;
    };
    Counters counters() const { return m_counters; }
    // Called with every prepared statement before it runs (tests that check the
    // plans of a routine's statements); an empty function removes it.
    using StatementObserver = std::function<void(const QString &sql, const QVariantList &params)>;
    void setStatementObserver(StatementObserver observer) { m_observer = std::move(observer); }

    // Catalogue look-ups, for identifiers that come from settings or users.
    bool tableExists(const QString &table);
    bool columnExists(const QString &table, const QString &column);
    QStringList columns(const QString &table);

    // Transactions; use zq::Transaction rather than these.
    int transactionDepth() const { return m_txDepth; }
    bool beginTransaction();
    bool commitTransaction();
    void rollbackTransaction();
    bool rollbackOnly() const { return m_rollbackOnly; }
    void setRollbackOnly() { m_rollbackOnly = true; }

    // SQLite: how long a statement waits for another program's lock before it
    // fails. Writers queue behind each other; none may fail while others write.
    static constexpr int kLockWaitMs = 30000;
    // Called with true when a statement has waited a second for another
    // program's lock, and with false once it went through or gave up (on the
    // thread of the connection). The programs show the wait cursor.
    using WaitNotifier = std::function<void(bool waiting)>;
    static void setWaitNotifier(WaitNotifier notifier);

    // Converts a value for binding: dates as text, flags as 0/1, Money as exact text.
    static QVariant sqlValue(const QVariant &v);
    void setError(const QString &message, bool connection = false);

    // Keeps the planner's statistics current the way the engine expects: on
    // SQLite a bounded PRAGMA optimize (run on close and after large changes); on
    // PostgreSQL the server's autovacuum does it, so nothing.
    bool optimize();

    // Statements kept prepared on this connection (dropped when it is closed).
    int cachedStatements() const { return int(m_cache.size()); }

private:
    // A prepared statement kept for reuse; busy while a caller reads its rows, so
    // that a nested call of the same text prepares one of its own.
    struct Cached {
        QSqlQuery query;
        bool busy = false;
    };
    // The statement one call runs on: the cached one when free, else its own.
    class Lease {
    public:
        // keep: the statement may come from and go back to the cache; without it
        // the call runs on a query of its own (one its caller takes away).
        Lease(Db &db, const QString &sql, bool keep = true);
        ~Lease();
        Lease(const Lease &) = delete;
        Lease &operator=(const Lease &) = delete;
        QSqlQuery &query() { return m_cached ? m_cached->query : m_own; }
        bool fromCache() const { return m_cached && m_prepared; }
        void markPrepared() { m_prepared = true; }
        void drop();

    private:
        Db &m_db;
        QString m_sql;
        std::shared_ptr<Cached> m_cached;
        QSqlQuery m_own;
        bool m_prepared = false;
    };
    bool run(Lease &lease, const QString &sql, const QVariantList &params);
    void clearCache();
    void recordError(const class QSqlError &e);

    std::unordered_map<QString, std::shared_ptr<Cached>> m_cache;

    struct LockWait;
    std::unique_ptr<LockWait> m_lockWait;
    void installLockWait();
    void endLockWait();

    QString m_name;
    ConnectionParams m_params;
    Dialect m_dialect{Engine::SQLite};
    QString m_lastError;
    bool m_lastErrorConnection = false;
    int m_txDepth = 0;
    bool m_rollbackOnly = false;
    Counters m_counters;
    StatementObserver m_observer;
};

// RAII write transaction: rolls back unless committed. A guard opened inside
// another joins it; when the inner one is left without commit, the whole outer
// transaction is rolled back at its end.
class Transaction {
public:
    explicit Transaction(Db &db);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    bool isActive() const { return m_active; }
    bool commit();
    void rollback();

private:
    Db &m_db;
    bool m_active = false;
    bool m_done = false;
};

} // namespace zq
