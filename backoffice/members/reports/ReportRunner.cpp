/*
 * Runs one query text on a connection of its own that is set up read-only, and returns the outcome
 * as plain columns, types and rows. run() first sends the text through scanStatement(), which
 * gives a reason for refusal or the list of named placeholders; it then matches these with the
 * given values, executes and copies the rows out. The catalogue and procedure lookups go through
 * run() as well, so they too need a successful open() first. A second open() ends the earlier
 * connection.
 */
#include "ReportRunner.h"

#include "Db.h"

#include <QAtomicInt>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

namespace zq::reports {

int ReportResult::columnIndex(const QString &field) const
{
    for (int i = 0; i < columns.size(); ++i)
        if (columns.at(i).compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

namespace {

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Walks a statement outside its quotes and comments. Collects the named
// placeholders; stops with a reason at anything the runner does not accept.
struct Scan {
    QString error;
    QStringList placeholders;   // ":name", each once, in order of appearance
    QString firstWord;
};

// The branches move i past a whole comment, string, placeholder or word at a time, so a semicolon
// or colon inside quotes is not taken for syntax. For "select ':a' where x = :b" only :b is
// collected.
Scan scanStatement(const QString &sql)
{
    Scan s;
    const int n = sql.size();
    int i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        const QChar next = i + 1 < n ? sql.at(i + 1) : QChar();
        if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            while (i < n && sql.at(i) != QLatin1Char('\n'))
                ++i;
            continue;
        }
        if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            const int end = sql.indexOf(QLatin1String("*/"), i + 2);
            if (end < 0) {
                s.error = QStringLiteral("注释没有结束");
                return s;
            }
            i = end + 2;
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // E'…' strings of PostgreSQL take backslash escapes.
            const bool escapes = c == QLatin1Char('\'') && i > 0
                && (sql.at(i - 1) == QLatin1Char('E') || sql.at(i - 1) == QLatin1Char('e'))
                && (i < 2 || !isWordChar(sql.at(i - 2)));
            // The look-back above keeps words that merely end in E apart: in LIKE'a\' the E
            // follows a K, so the backslash is ordinary and the next quote closes the string.
            int j = i + 1;
            bool closed = false;
            while (j < n) {
                const QChar d = sql.at(j);
                if (escapes && d == QLatin1Char('\\')) {
                    j += 2;
                    continue;
                }
                if (d == c) {
                    if (j + 1 < n && sql.at(j + 1) == c) {
                        j += 2;
                        continue;
                    }
                    closed = true;
                    break;
                }
                ++j;
            }
            if (!closed) {
                s.error = QStringLiteral("引号没有结束");
                return s;
            }
            i = j + 1;
            continue;
        }
        if (c == QLatin1Char(';')) {
            s.error = QStringLiteral("报表语句只能是一条查询语句（不能含有分号）");
            return s;
        }
        // Dollar quotes of PostgreSQL would hide what follows from this scan.
        if (c == QLatin1Char('$')) {
            s.error = QStringLiteral("报表语句不能含有符号 $");
            return s;
        }
        if (c == QLatin1Char(':')) {
            // Skipping both colons keeps x::date from yielding a placeholder named :date.
            if (next == QLatin1Char(':')) {   // a PostgreSQL cast
                i += 2;
                continue;
            }
            if (next.isLetter() || next == QLatin1Char('_')) {
                int j = i + 1;
                while (j < n && isWordChar(sql.at(j)))
                    ++j;
                const QString name = sql.mid(i, j - i);
                if (!s.placeholders.contains(name, Qt::CaseInsensitive))
                    s.placeholders << name;
                i = j;
                continue;
            }
        }
        if (s.firstWord.isEmpty() && c.isLetter()) {
            int j = i;
            while (j < n && isWordChar(sql.at(j)))
                ++j;
            s.firstWord = sql.mid(i, j - i);
            i = j;
            continue;
        }
        if (s.firstWord.isEmpty() && !c.isSpace()) {
            s.error = QStringLiteral("报表语句必须是查询语句（select）");
            return s;
        }
        if (isWordChar(c)) {
            while (i < n && isWordChar(sql.at(i)))
                ++i;
            continue;
        }
        ++i;
    }
    if (s.error.isEmpty()) {
        // WITH is admitted for common table expressions. PostgreSQL allows data-changing parts
        // inside one, so the first word does not prove a pure read; the read-only settings of
        // open() and run() apply to those.
        const QString w = s.firstWord.toLower();
        if (w.isEmpty())
            s.error = QStringLiteral("报表语句为空");
        else if (w != QLatin1String("select") && w != QLatin1String("with"))
            s.error = QStringLiteral("报表语句必须是查询语句（select）");
    }
    return s;
}

// Qt registers connections by name, and adding an existing name replaces the older one, so each
// runner takes its own number (zq_reports_0, then zq_reports_1).
QAtomicInt g_counter;

} // namespace

QString checkReportStatement(const QString &sql)
{
    return scanStatement(sql).error;
}

ReportRunner::ReportRunner()
    : m_name(QStringLiteral("zq_reports_%1").arg(g_counter.fetchAndAddRelaxed(1)))
{
}

ReportRunner::~ReportRunner()
{
    close();
}

bool ReportRunner::open(const zq::ConnectionParams &params)
{
    close();
    m_dialect = zq::Dialect(params.engine);
    const bool sqlite = params.engine == zq::Engine::SQLite;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(sqlite ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL"), m_name);
        if (sqlite) {
            db.setDatabaseName(params.file);
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
        } else {
            db.setHostName(params.host);
            db.setPort(params.port);
            db.setUserName(params.user);
            db.setPassword(params.password);
            db.setDatabaseName(params.database);
            // libpq reads 0 as waiting without limit, so 0 or less becomes 1 second.
            db.setConnectOptions(QStringLiteral("connect_timeout=%1").arg(qMax(1, params.connectTimeoutSecs)));
        }
        if (!db.open()) {
            m_lastError = db.lastError().text();
            // Qt wants no handle left when a connection is removed, so the local one is emptied
            // first; in the setup failure below the query has to go as well. Removing the name
            // makes isOpen() false afterwards.
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_name);
            return false;
        }
        QSqlQuery q(db);
        // On PostgreSQL the session default covers transactions that do not state their own mode.
        // On SQLite query_only comes on top of the read-only open.
        const QStringList setup = sqlite
            ? QStringList{QStringLiteral("PRAGMA query_only = ON")}
            : QStringList{QStringLiteral("SET client_min_messages TO WARNING"),
                          QStringLiteral("SET default_transaction_read_only = on")};
        for (const QString &s : setup) {
            if (!q.exec(s)) {
                m_lastError = q.lastError().text();
                q = QSqlQuery();
                db.close();
                db = QSqlDatabase();
                QSqlDatabase::removeDatabase(m_name);
                return false;
            }
        }
    }
    m_lastError.clear();
    return true;
}

bool ReportRunner::isOpen() const
{
    // The name is tested first because it is not registered before open() or after a failed one;
    // false stops database() from opening the connection by itself.
    return QSqlDatabase::contains(m_name) && QSqlDatabase::database(m_name, false).isOpen();
}

void ReportRunner::close()
{
    if (QSqlDatabase::contains(m_name)) {
        {
            // The inner block ends this handle before removeDatabase(), which warns about
            // connections still in use.
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            if (db.isOpen())
                db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
}

ReportResult ReportRunner::run(const QString &sql, const QVariantMap &values)
{
    ReportResult r;
    const Scan scan = scanStatement(sql);
    if (!scan.error.isEmpty()) {
        r.error = scan.error;
        return r;
    }
    if (!isOpen()) {
        r.error = QStringLiteral("报表连接没有打开");
        return r;
    }
    // Only the names the statement uses are bound; each must have a value.
    QVariantMap bind;
    // Keys in values carry the colon, as the scanned names do. Each value is stored under the
    // statement's spelling because binding goes by that: a value given as ":T" reaches ":t".
    // Values the statement does not name are ignored.
    for (const QString &name : scan.placeholders) {
        bool found = false;
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            if (it.key().compare(name, Qt::CaseInsensitive) == 0) {
                bind.insert(name, zq::Db::sqlValue(it.value()));
                found = true;
                break;
            }
        }
        if (!found) {
            r.error = QStringLiteral("报表语句的参数 %1 没有值").arg(name);
            return r;
        }
    }

    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    const bool pg = engine() == zq::Engine::PostgreSQL;
    if (pg) {
        QSqlQuery begin(db);
        if (!begin.exec(QStringLiteral("BEGIN READ ONLY"))) {
            r.error = begin.lastError().text();
            return r;
        }
    }
    {
        QSqlQuery q(db);
        // Rows are copied into r.rows in one pass, so the driver need not keep them for moving
        // back.
        q.setForwardOnly(true);
        // Asks for numerics as double instead of text; ReportResultModel::data() aligns doubles to
        // the right.
        q.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
        if (!q.prepare(sql)) {
            r.error = q.lastError().text();
        } else {
            for (auto it = bind.cbegin(); it != bind.cend(); ++it)
                q.bindValue(it.key(), it.value());
            if (!q.exec()) {
                r.error = q.lastError().text();
            } else {
                // Columns are taken before the first row, so a query without rows still returns
                // its headers.
                const QSqlRecord rec = q.record();
                for (int c = 0; c < rec.count(); ++c) {
                    r.columns << rec.fieldName(c);
                    r.types << rec.field(c).metaType();
                }
                while (q.next()) {
                    QVariantList row;
                    row.reserve(rec.count());
                    for (int c = 0; c < rec.count(); ++c)
                        row << q.value(c);
                    r.rows << row;
                }
                // next() also returns false when fetching breaks off, so the last error decides
                // whether the rows are complete.
                if (q.lastError().isValid())
                    r.error = q.lastError().text();
                else
                    r.ok = true;
            }
        }
    }
    if (pg) {
        // Whatever happened, nothing of this run stays.
        QSqlQuery end(db);
        // After a failed statement PostgreSQL refuses further commands until the transaction ends,
        // so this also makes the connection usable for the next run.
        end.exec(QStringLiteral("ROLLBACK"));
    }
    // Rows fetched before a failure are dropped, so a result is either whole or empty with an
    // error text that is not blank.
    if (!r.ok) {
        r.columns.clear();
        r.types.clear();
        r.rows.clear();
        if (r.error.trimmed().isEmpty())
            r.error = QStringLiteral("报表语句执行失败");
    }
    m_lastError = r.error;
    return r;
}

// False also covers a failed run, so it does not prove that the table is missing. Views count too.
// PostgreSQL folds unquoted names to lower case, hence lower(:t); a name created in quotes with
// capitals is not found.
bool ReportRunner::tableExists(const QString &table)
{
    const QString sql = engine() == zq::Engine::SQLite
        ? QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type IN ('table','view') AND lower(name) = lower(:t)")
        : QStringLiteral("SELECT count(*) FROM information_schema.tables WHERE table_schema = current_schema() AND table_name = lower(:t)");
    const ReportResult r = run(sql, {{QStringLiteral(":t"), table}});
    return r.ok && !r.rows.isEmpty() && r.rows.first().value(0).toInt() > 0;
}

bool ReportRunner::columnExists(const QString &table, const QString &column)
{
    if (!tableExists(table))
        return false;
    const QString sql = engine() == zq::Engine::SQLite
        ? QStringLiteral("SELECT count(*) FROM pragma_table_info(:t) WHERE lower(name) = lower(:c)")
        : QStringLiteral("SELECT count(*) FROM information_schema.columns WHERE table_schema = current_schema() "
                         "AND table_name = lower(:t) AND column_name = lower(:c)");
    const ReportResult r = run(sql, {{QStringLiteral(":t"), table}, {QStringLiteral(":c"), column}});
    return r.ok && !r.rows.isEmpty() && r.rows.first().value(0).toInt() > 0;
}

// Fetches the stored text without running it. The name is matched trimmed and in any case. A null
// stored text comes back as an empty string, whereas nullopt means a failed lookup or no such row.
std::optional<QString> ReportRunner::procedureText(const QString &name, QString *error)
{
    const ReportResult r = run(QStringLiteral("SELECT ProText FROM R_ProSQL WHERE lower(ProName) = lower(:n)"),
                               {{QStringLiteral(":n"), name.trimmed()}});
    if (!r.ok) {
        if (error)
            *error = r.error;
        return std::nullopt;
    }
    if (r.rows.isEmpty()) {
        if (error)
            *error = QStringLiteral("报表过程 %1 不存在").arg(name);
        return std::nullopt;
    }
    return r.rows.first().value(0).toString();
}

} // namespace zq::reports
