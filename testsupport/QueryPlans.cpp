/*
 * Records the SQL a connection sends and asks the engine how it would run a statement, so that
 * whole-table reads can be found. StatementRecorder hooks the connection's statement observer and
 * keeps each text with its parameters. What distinct() returns can be passed one at a time to
 * checkPlan, which explains the statement and compares the scan steps of the plan with the watched
 * tables and their aliases. The planner's choice rests on statistics, so analyze belongs after the
 * data is loaded and before plans are checked.
 */
#include "QueryPlans.h"

#include <QRegularExpression>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>

namespace zqtest {

StatementRecorder::StatementRecorder(zq::Db &db) : m_db(db)
{
    // The lambda holds this recorder's address, so the connection has to outlive the recorder and
    // the destructor has to unhook it. Otherwise the next statement would append to a list that is
    // gone.
    m_db.setStatementObserver([this](const QString &sql, const QVariantList &params) { m_all.append({sql, params}); });
}

StatementRecorder::~StatementRecorder()
{
    m_db.setStatementObserver({});
}

QList<SentStatement> StatementRecorder::distinct() const
{
    QList<SentStatement> out;
    // Only the text decides what is a duplicate. A statement sent with the values 1 and then 2
    // comes out once, with 1, at the place where it was first sent.
    QSet<QString> seen;
    for (const SentStatement &s : m_all) {
        if (seen.contains(s.sql))
            continue;
        seen.insert(s.sql);
        out.append(s);
    }
    return out;
}

namespace {

// Names under which each watched table appears in sql: itself and its aliases.
QHash<QString, QString> namesOf(const QString &sql, const QStringList &watched)
{
    // Words that can follow a table name in a statement without being its alias. The pattern below
    // captures them too, so they have to be filtered out.
    static const QSet<QString> keywords = {
        QStringLiteral("where"), QStringLiteral("on"), QStringLiteral("join"), QStringLiteral("left"),
        QStringLiteral("inner"), QStringLiteral("cross"), QStringLiteral("set"), QStringLiteral("group"),
        QStringLiteral("order"), QStringLiteral("limit"), QStringLiteral("union"), QStringLiteral("values"),
        QStringLiteral("select"), QStringLiteral("as"), QStringLiteral("using"), QStringLiteral("natural"),
        QStringLiteral("having"), QStringLiteral("for"), QStringLiteral("returning"), QStringLiteral("default"),
        QStringLiteral("right"), QStringLiteral("full"), QStringLiteral("outer"), QStringLiteral("except"),
        QStringLiteral("intersect"), QStringLiteral("window")};
    QHash<QString, QString> names; // lower-case name -> table
    for (const QString &t : watched) {
        names.insert(t.toLower(), t);
        // For C_Order, both "C_Order o" and "C_Order AS o" capture o, while "C_Order WHERE"
        // captures where and is dropped. The word boundaries keep C_OrderRoom from matching.
        const QRegularExpression re(QStringLiteral("\\b%1\\b(?:\\s+(?:AS\\s+)?([A-Za-z_][A-Za-z0-9_]*))?")
                                        .arg(QRegularExpression::escape(t)),
                                    QRegularExpression::CaseInsensitiveOption);
        auto it = re.globalMatch(sql);
        while (it.hasNext()) {
            const QString alias = it.next().captured(1).toLower();
            if (!alias.isEmpty() && !keywords.contains(alias))
                names.insert(alias, t);
        }
    }
    return names;
}

} // namespace

QString dollarParams(const QString &sql)
{
    QString out;
    int n = 0;
    // A null character means outside quotes. A doubled quote inside a text closes and reopens it
    // at once, so the state stays right: "a = ? AND b = '?'" becomes "a = $1 AND b = '?'".
    QChar quote;
    for (const QChar c : sql) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            out += c;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            out += c;
        } else if (c == QLatin1Char('?')) {
            out += QStringLiteral("$%1").arg(++n);
        } else {
            out += c;
        }
    }
    return out;
}

QString literal(zq::Db &db, const QVariant &v)
{
    const QVariant value = zq::Db::sqlValue(v);
    // The field takes its type from the converted value and not from v, because the driver chooses
    // the quoting by that type.
    QSqlField f(QStringLiteral("v"), value.metaType());
    f.setValue(value);
    return db.database().driver()->formatValue(f);
}


PlanCheck checkPlan(zq::Db &db, const QString &sql, const QVariantList &params, const QStringList &watched,
                    bool generic)
{
    PlanCheck out;
    const QHash<QString, QString> names = namesOf(sql, watched);
    QStringList lines;
    if (db.engine() == zq::Engine::SQLite) {
        QSqlQuery q = db.newQuery();
        if (!db.exec(QStringLiteral("EXPLAIN QUERY PLAN ") + sql, params, &q)) {
            out.error = db.lastError();
            return out;
        }
        // Column 3 of SQLite's answer is the readable step; the columns before it only number the
        // steps.
        while (q.next())
            lines << q.value(3).toString();
        // "SCAN name", "SCAN name USING INDEX ...": a whole table or index read.
        static const QRegularExpression scan(QStringLiteral("^SCAN ([A-Za-z_][A-Za-z0-9_]*)"));
        // SQLite names a step by the alias when there is one, so "SCAN o" is turned back into its
        // table through names. Steps that look rows up begin with SEARCH and do not match.
        for (const QString &l : std::as_const(lines)) {
            const auto m = scan.match(l);
            if (m.hasMatch() && names.contains(m.captured(1).toLower()))
                out.scanned << names.value(m.captured(1).toLower());
        }
    } else {
        // The server reads plan_cache_mode when the prepared statement is executed, so the setting
        // has to stay in force until the EXPLAIN below has run.
        if (!db.execRaw(QStringLiteral("SET plan_cache_mode = %1")
                            .arg(generic ? QStringLiteral("force_generic_plan") : QStringLiteral("force_custom_plan")))
            || !db.execRaw(QStringLiteral("PREPARE zq_plan_check AS ") + dollarParams(sql))) {
            out.error = db.lastError();
            return out;
        }
        // EXECUTE gets its arguments as part of the command text, so they are written as literals.
        // Without arguments the parentheses must go as well, since an empty pair is a syntax
        // error.
        QStringList values;
        for (const QVariant &v : params)
            values << literal(db, v);
        QSqlQuery q = db.newQuery();
        const QString explain = values.isEmpty()
                                    ? QStringLiteral("EXPLAIN EXECUTE zq_plan_check")
                                    : QStringLiteral("EXPLAIN EXECUTE zq_plan_check(%1)").arg(values.join(QLatin1Char(',')));
        const bool ok = q.exec(explain);
        if (!ok)
            out.error = q.lastError().text();
        while (ok && q.next())
            lines << q.value(0).toString();
        q.finish();
        // The prepared name is fixed and lives as long as the session. If it stayed, the PREPARE
        // of the next check on this connection would fail.
        db.execRaw(QStringLiteral("DEALLOCATE zq_plan_check"));
        db.execRaw(QStringLiteral("RESET plan_cache_mode"));
        // Not tied to the line start, because plan steps are indented and may read "Parallel Seq
        // Scan". PostgreSQL prints the table before its alias, so the capture is the table's name.
        static const QRegularExpression scan(QStringLiteral("Seq Scan on ([A-Za-z_][A-Za-z0-9_]*)"),
                                             QRegularExpression::CaseInsensitiveOption);
        for (const QString &l : std::as_const(lines)) {
            auto it = scan.globalMatch(l);
            while (it.hasNext()) {
                const QString t = it.next().captured(1).toLower();
                if (names.contains(t))
                    out.scanned << names.value(t);
            }
        }
    }
    // Several steps may read one table, which is still listed once. An empty list means no scan
    // was found only if error is empty too.
    out.scanned.removeDuplicates();
    out.plan = lines.join(QLatin1Char('\n'));
    return out;
}

bool analyze(zq::Db &db)
{
    return db.execRaw(QStringLiteral("ANALYZE"));
}

} // namespace zqtest
