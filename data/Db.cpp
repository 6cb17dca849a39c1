#include "Db.h"
#include "Dates.h"
#include "Money.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QFileInfo>
#include <QSysInfo>
#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>

#include <sqlite3.h>

#include <chrono>
#include <mutex>
#include <thread>

namespace zq {

namespace {
std::mutex s_notifierMutex;
Db::WaitNotifier s_waitNotifier;

void notifyWait(bool waiting)
{
    Db::WaitNotifier n;
    {
        std::lock_guard<std::mutex> lock(s_notifierMutex);
        n = s_waitNotifier;
    }
    if (n)
        n(waiting);
}
} // namespace

void Db::setWaitNotifier(WaitNotifier notifier)
{
    std::lock_guard<std::mutex> lock(s_notifierMutex);
    s_waitNotifier = std::move(notifier);
}

// SQLite's own busy handler sleeps up to 100 ms between tries, so a waiting
// writer keeps missing the short gaps between other writers and may time out
// behind them; this one looks again every few milliseconds.
struct Db::LockWait {
    QElapsedTimer waited;
    bool shown = false;

    static int onBusy(void *self, int count)
    {
        auto *w = static_cast<LockWait *>(self);
        if (count == 0)
            w->waited.start();
        const qint64 ms = w->waited.elapsed();
        if (ms >= Db::kLockWaitMs)
            return 0;
        if (ms >= 1000 && !w->shown) {
            w->shown = true;
            notifyWait(true);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(count < 20 ? 1 : count < 100 ? 2 : 5));
        return 1;
    }
};

void Db::installLockWait()
{
    const QVariant h = database().driver()->handle();
    sqlite3 *handle = nullptr;
    if (h.isValid() && qstrcmp(h.typeName(), "sqlite3*") == 0)
        handle = *static_cast<sqlite3 *const *>(h.constData());
    if (!handle) {
        execRaw(QStringLiteral("PRAGMA busy_timeout=%1").arg(kLockWaitMs));
        return;
    }
    m_lockWait = std::make_unique<LockWait>();
    sqlite3_busy_handler(handle, &LockWait::onBusy, m_lockWait.get());
}

void Db::endLockWait()
{
    if (m_lockWait && m_lockWait->shown) {
        m_lockWait->shown = false;
        notifyWait(false);
    }
}

static QAtomicInt s_connectionCounter;

ConnectionParams ConnectionParams::fromConnInfo(const QString &conninfo, const QString &database)
{
    ConnectionParams p;
    p.engine = Engine::PostgreSQL;
    p.database = database;
    for (const QString &part : conninfo.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const int eq = part.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString k = part.left(eq).trimmed().toLower();
        const QString v = part.mid(eq + 1).trimmed();
        if (k == QLatin1String("host"))
            p.host = v;
        else if (k == QLatin1String("port"))
            p.port = v.toInt();
        else if (k == QLatin1String("user"))
            p.user = v;
        else if (k == QLatin1String("password"))
            p.password = v;
    }
    return p;
}

ConnectionParams ConnectionParams::postgres(const QString &server, const QString &user,
                                            const QString &password, const QString &database)
{
    ConnectionParams p;
    p.engine = Engine::PostgreSQL;
    QString host = server.trimmed();
    // host:port (the host may also be a socket folder)
    const int colon = host.lastIndexOf(QLatin1Char(':'));
    if (colon > 0) {
        bool ok = false;
        const int port = host.mid(colon + 1).toInt(&ok);
        if (ok) {
            p.port = port;
            host = host.left(colon);
        }
    }
    p.host = host;
    p.user = user;
    p.password = password;
    p.database = database;
    return p;
}

Db::Db()
{
    m_name = QStringLiteral("zqdb_%1").arg(s_connectionCounter.fetchAndAddRelaxed(1));
}

Db::~Db()
{
    close();
}

QSqlDatabase Db::database() const
{
    return QSqlDatabase::database(m_name, false);
}

// "<program>@<host>" for pg_stat_activity, so the maintenance tool can list the
// connected computers. Only plain characters: it goes into the connection string.
static QString applicationName()
{
    QString program = QCoreApplication::applicationName();
    if (program.isEmpty())
        program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    QString s = program + QLatin1Char('@') + QSysInfo::machineHostName();
    for (QChar &c : s) {
        const bool plain = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
                           || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('@')
                           || c == QLatin1Char('.') || c == QLatin1Char('-') || c == QLatin1Char('_');
        if (!plain)
            c = QLatin1Char('_');
    }
    return s.left(63);
}

bool Db::open(const ConnectionParams &params)
{
    close();
    m_params = params;
    m_dialect = Dialect(params.engine);
    m_txDepth = 0;
    m_rollbackOnly = false;
    const bool sqlite = params.engine == Engine::SQLite;
    QSqlDatabase db = QSqlDatabase::addDatabase(sqlite ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL"), m_name);
    if (sqlite) {
        db.setDatabaseName(params.file);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kLockWaitMs));
    } else {
        db.setHostName(params.host);
        db.setPort(params.port);
        db.setUserName(params.user);
        db.setPassword(params.password);
        db.setDatabaseName(params.database);
        db.setConnectOptions(QStringLiteral("connect_timeout=%1;application_name=%2")
                                 .arg(qMax(1, params.connectTimeoutSecs))
                                 .arg(applicationName()));
    }
    if (!db.open()) {
        recordError(db.lastError());
        m_lastErrorConnection = true;
        return false;
    }
    if (sqlite) {
        // Several programs share the file: WAL lets readers go on while one writes.
        for (const char *pragma : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL",
                                   "PRAGMA foreign_keys=ON",
                                   // batched writes (UPDATE ... FROM VALUES, RETURNING) build
                                   // temporary tables: a file for each costs a millisecond
                                   "PRAGMA temp_store=MEMORY"}) {
            if (!execRaw(QString::fromLatin1(pragma)))
                return false;
        }
        installLockWait();
    } else {
        execRaw(QStringLiteral("SET client_min_messages TO WARNING"));
    }
    m_lastError.clear();
    return true;
}

bool Db::optimize()
{
    if (engine() != Engine::SQLite || !isOpen())
        return true;
    // analysis_limit keeps ANALYZE of a year of bills to a few milliseconds.
    return execRaw(QStringLiteral("PRAGMA analysis_limit=1000")) && execRaw(QStringLiteral("PRAGMA optimize"));
}

void Db::close()
{
    // The kept statements belong to this connection: they go before it does.
    m_cache.clear();
    if (m_txDepth == 0) {
        const QString err = m_lastError;
        const bool conn = m_lastErrorConnection;
        optimize();
        setError(err, conn);
    }
    if (QSqlDatabase::contains(m_name)) {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            if (db.isOpen())
                db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    endLockWait();
    m_lockWait.reset();
    m_txDepth = 0;
    m_rollbackOnly = false;
}

bool Db::isOpen() const
{
    return QSqlDatabase::contains(m_name) && database().isOpen();
}

void Db::setError(const QString &message, bool connection)
{
    m_lastError = message;
    m_lastErrorConnection = connection;
}

void Db::recordError(const QSqlError &e)
{
    QString msg = e.databaseText().trimmed();
    if (msg.isEmpty())
        msg = e.text().trimmed();
    if (!e.driverText().isEmpty() && !msg.contains(e.driverText()))
        msg = e.driverText() + QStringLiteral(": ") + msg;
    m_lastError = msg;
    m_lastErrorConnection = e.type() == QSqlError::ConnectionError;
}

QSqlQuery Db::newQuery() const
{
    QSqlQuery q(database());
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    // On PostgreSQL a forward-only query streams its rows, and any other statement
    // on the connection meanwhile (the driver's own look-up behind record() too)
    // drops the rows not yet read. Results there are fetched whole instead.
    q.setForwardOnly(engine() == Engine::SQLite);
    return q;
}

QVariant Db::sqlValue(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return v;
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return dates::toDbText(v.toDateTime());
    case QMetaType::QDate:
        return dates::toDbText(v.toDate());
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    default:
        break;
    }
    if (v.canConvert<Money>() && v.typeId() == QMetaType::fromType<Money>().id())
        return v.value<Money>().toDb();
    return v;
}

// Enough for every statement of the routines a station runs; texts made on the
// fly beyond it only cost their preparation again.
static constexpr size_t kMaxCachedStatements = 400;

Db::Lease::Lease(Db &db, const QString &sql, bool keep) : m_db(db), m_sql(sql)
{
    if (!keep || !db.isOpen()) {
        m_own = db.newQuery();
        return;
    }
    auto it = db.m_cache.find(sql);
    if (it != db.m_cache.end()) {
        if (!it->second->busy) {
            m_cached = it->second;
            m_cached->busy = true;
            m_prepared = true;
        }
        // busy: a caller still reads its rows; this call runs on a query of its own
        m_own = db.newQuery();
        return;
    }
    if (db.m_cache.size() >= kMaxCachedStatements) {
        for (auto i = db.m_cache.begin(); i != db.m_cache.end();)
            i = i->second->busy ? std::next(i) : db.m_cache.erase(i);
    }
    m_cached = std::make_shared<Cached>();
    m_cached->query = db.newQuery();
    m_cached->busy = true;
    db.m_cache.emplace(sql, m_cached);
}

Db::Lease::~Lease()
{
    if (!m_cached)
        return;
    // Releases the rows (and on SQLite the read snapshot) but keeps the statement.
    m_cached->query.finish();
    m_cached->busy = false;
}

void Db::Lease::drop()
{
    if (!m_cached)
        return;
    auto it = m_db.m_cache.find(m_sql);
    if (it != m_db.m_cache.end() && it->second == m_cached)
        m_db.m_cache.erase(it);
    m_cached->busy = false;
    m_cached.reset();
}

bool Db::run(Lease &lease, const QString &sql, const QVariantList &params)
{
    if (m_observer)
        m_observer(sql, params);
    QSqlQuery &q = lease.query();
    if (!lease.fromCache()) {
        ++m_counters.prepares;
        if (!q.prepare(sql)) {
            recordError(q.lastError());
            lease.drop();
            return false;
        }
        lease.markPrepared();
    }
    for (int i = 0; i < params.size(); ++i)
        q.bindValue(i, sqlValue(params.at(i)));
    ++m_counters.statements;
    const bool ok = q.exec();
    endLockWait();
    if (!ok) {
        recordError(q.lastError());
        // A failed statement may have lost its connection or its server-side
        // preparation: prepare it afresh next time.
        lease.drop();
        return false;
    }
    return true;
}

void Db::clearCache()
{
    for (auto i = m_cache.begin(); i != m_cache.end();)
        i = i->second->busy ? std::next(i) : m_cache.erase(i);
}

bool Db::exec(const QString &sql, const QVariantList &params, QSqlQuery *out)
{
    // A result handed out stays with its caller as long as it likes: a query of its own.
    Lease lease(*this, sql, out == nullptr);
    if (!run(lease, sql, params))
        return false;
    if (out)
        *out = std::move(lease.query());
    return true;
}

std::optional<QVariant> Db::scalar(const QString &sql, const QVariantList &params)
{
    Lease lease(*this, sql);
    if (!run(lease, sql, params))
        return std::nullopt;
    QSqlQuery &q = lease.query();
    if (q.next())
        return q.value(0);
    return QVariant();
}

std::optional<QSqlRecord> Db::firstRow(const QString &sql, const QVariantList &params)
{
    Lease lease(*this, sql);
    if (!run(lease, sql, params))
        return std::nullopt;
    QSqlQuery &q = lease.query();
    return q.next() ? q.record() : QSqlRecord();
}

bool Db::execRaw(const QString &sql)
{
    // A changed table may change what a kept statement returns (PostgreSQL then
    // refuses it): prepare afresh after any schema change.
    static const QStringList ddl = {QStringLiteral("CREATE"), QStringLiteral("ALTER"), QStringLiteral("DROP")};
    const QString head = sql.trimmed().section(QLatin1Char(' '), 0, 0).toUpper();
    if (ddl.contains(head))
        clearCache();
    QSqlQuery q = newQuery();
    ++m_counters.statements;
    const bool ok = q.exec(sql);
    endLockWait();
    if (!ok) {
        recordError(q.lastError());
        return false;
    }
    return true;
}

bool Db::tableExists(const QString &table)
{
    if (engine() == Engine::SQLite) {
        auto v = scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type IN ('table','view') AND lower(name) = lower(?)"), {table});
        return v && v->toInt() > 0;
    }
    auto v = scalar(QStringLiteral("SELECT count(*) FROM information_schema.tables WHERE table_schema = current_schema() AND table_name = lower(?)"), {table});
    return v && v->toInt() > 0;
}

QStringList Db::columns(const QString &table)
{
    QStringList out;
    if (!tableExists(table))
        return out;
    const QSqlRecord rec = database().record(engine() == Engine::SQLite ? table : table.toLower());
    for (int i = 0; i < rec.count(); ++i)
        out << rec.fieldName(i);
    return out;
}

bool Db::columnExists(const QString &table, const QString &column)
{
    const QStringList cols = columns(table);
    for (const QString &c : cols)
        if (c.compare(column, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool Db::beginTransaction()
{
    if (m_txDepth > 0) {
        ++m_txDepth;
        return true;
    }
    // A deferred SQLite transaction fails with "database is locked" when two
    // programs read and then write at once; take the write lock up front.
    const QString sql = engine() == Engine::SQLite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN");
    if (!execRaw(sql))
        return false;
    m_txDepth = 1;
    m_rollbackOnly = false;
    return true;
}

bool Db::commitTransaction()
{
    if (m_txDepth <= 0)
        return false;
    if (m_txDepth > 1) {
        --m_txDepth;
        return !m_rollbackOnly;
    }
    if (m_rollbackOnly) {
        rollbackTransaction();
        setError(QStringLiteral("transaction rolled back: an inner step failed"));
        return false;
    }
    if (!execRaw(QStringLiteral("COMMIT"))) {
        const QString err = m_lastError;
        execRaw(QStringLiteral("ROLLBACK"));
        m_txDepth = 0;
        setError(err);
        return false;
    }
    m_txDepth = 0;
    return true;
}

void Db::rollbackTransaction()
{
    if (m_txDepth <= 0)
        return;
    if (m_txDepth > 1) {
        --m_txDepth;
        m_rollbackOnly = true;
        return;
    }
    const QString err = m_lastError;
    execRaw(QStringLiteral("ROLLBACK"));
    m_lastError = err;
    m_txDepth = 0;
    m_rollbackOnly = false;
}

Transaction::Transaction(Db &db) : m_db(db)
{
    m_active = m_db.beginTransaction();
}

Transaction::~Transaction()
{
    if (m_active && !m_done)
        m_db.rollbackTransaction();
}

bool Transaction::commit()
{
    if (!m_active || m_done)
        return false;
    m_done = true;
    return m_db.commitTransaction();
}

void Transaction::rollback()
{
    if (!m_active || m_done)
        return;
    m_done = true;
    m_db.rollbackTransaction();
}

} // namespace zq
