/*
 * Cuts SQL scripts into statements with a one-pass character scanner and runs them in one
 * transaction. The scanner gathers text in cur and flushes it at a semicolon, a GO line or a
 * keyword that starts a line; comments and quoted text are copied whole, so nothing inside them
 * can cut. The engine overload of split drops statements marked for the other engine, and run
 * expands what is left for the dialect and stops at the first failure.
 */
#include "ScriptRunner.h"

#include <QFile>
#include <QRegularExpression>

namespace zq {

// The keyword must be followed by white space, so a line starting with CREATED or UPDATE_LOG does
// not count, nor does a keyword that ends the script.
static bool startsStatementKeyword(QStringView rest)
{
    static const char *const words[] = {"UPDATE", "INSERT", "DELETE", "CREATE", "ALTER", "DROP"};
    for (const char *w : words) {
        const QLatin1String kw(w);
        if (rest.size() > kw.size() && rest.left(kw.size()).compare(kw, Qt::CaseInsensitive) == 0) {
            const QChar next = rest.at(kw.size());
            if (next.isSpace())
                return true;
        }
    }
    return false;
}

QList<ScriptRunner::Statement> ScriptRunner::split(const QString &script)
{
    QList<Statement> out;
    QString cur;
    int curLine = 0;
    int line = 1;
    int depth = 0;
    bool hasCode = false;   // cur holds something besides blanks and comments

    // Text holding only comments is dropped. Comments ahead of code stay in cur and become part of
    // that statement, which is how an engine marker reaches the filter in the other split.
    auto flush = [&]() {
        const QString t = cur.trimmed();
        if (hasCode && !t.isEmpty())
            out.append(Statement{t, curLine});
        cur.clear();
        hasCode = false;
        depth = 0;
    };

    const int n = script.size();
    int i = 0;
    bool atLineStart = true;
    while (i < n) {
        const QChar c = script.at(i);
        if (atLineStart) {
            // Skip indentation to look at the first word of the line.
            int j = i;
            while (j < n && (script.at(j) == QLatin1Char(' ') || script.at(j) == QLatin1Char('\t')))
                ++j;
            int e = script.indexOf(QLatin1Char('\n'), j);
            if (e < 0)
                e = n;
            const QString word = script.mid(j, e - j).trimmed();
            // GO cuts at any nesting depth, and flush resets the depth. Lines inside quoted text
            // or block comments do not get here, because those are consumed in one step below.
            if (word.compare(QLatin1String("GO"), Qt::CaseInsensitive) == 0) {
                flush();
                i = e;   // the newline itself is handled below
                atLineStart = false;
                continue;
            }
            // Without hasCode a leading marker comment would be cut off from its statement. At
            // depth 0 a continuation line must not begin with one of the keywords: "SELECT 1"
            // followed by a line "UPDATE t SET a = 1" becomes two statements.
            if (hasCode && depth == 0 && startsStatementKeyword(QStringView(script).mid(j)))
                flush();
            atLineStart = false;
        }
        if (c == QLatin1Char('\n')) {
            cur += c;
            ++line;
            ++i;
            atLineStart = true;
            continue;
        }
        // The comment is kept, but hasCode stays as it was, and a semicolon or quote in it has no
        // effect.
        if (c == QLatin1Char('-') && i + 1 < n && script.at(i + 1) == QLatin1Char('-')) {
            int e = script.indexOf(QLatin1Char('\n'), i);
            if (e < 0)
                e = n;
            cur += script.mid(i, e - i);
            i = e;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && script.at(i + 1) == QLatin1Char('*')) {
            int e = script.indexOf(QLatin1String("*/"), i + 2);
            e = e < 0 ? n : e + 2;
            const QString chunk = script.mid(i, e - i);
            // The newline branch does not see this chunk, so its line breaks are counted here to
            // keep later line numbers right.
            line += chunk.count(QLatin1Char('\n'));
            cur += chunk;
            i = e;
            continue;
        }
        if (!c.isSpace() && !hasCode) {
            hasCode = true;
            curLine = line;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // Quoted text or identifier; a doubled quote stays inside.
            int j = i + 1;
            while (j < n) {
                if (script.at(j) == c) {
                    // For 'it''s' the scan steps over the inner pair and stops at the last quote,
                    // giving one chunk of seven characters.
                    if (j + 1 < n && script.at(j + 1) == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // An unterminated quote leaves j at n, and the rest of the script becomes part of the
            // statement.
            j = qMin(j + 1, n);
            const QString chunk = script.mid(i, j - i);
            line += chunk.count(QLatin1Char('\n'));
            cur += chunk;
            i = j;
            continue;
        }
        // Clamping at 0 keeps a stray closing parenthesis from making the depth negative, which
        // would turn off the keyword cut until the next flush.
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')'))
            depth = qMax(0, depth - 1);
        if (c == QLatin1Char(';')) {
            flush();
            ++i;
            continue;
        }
        cur += c;
        ++i;
    }
    flush();
    return out;
}

QList<ScriptRunner::Statement> ScriptRunner::split(const QString &script, Engine engine)
{
    // Multiline matching finds a marker at the start of any line of the statement, and the first
    // one decides. Unmarked statements go to both engines.
    static const QRegularExpression marker(QStringLiteral("^\\s*--\\s*@(sqlite|pg)\\b"),
                                           QRegularExpression::CaseInsensitiveOption
                                               | QRegularExpression::MultilineOption);
    QList<Statement> out;
    for (const Statement &s : split(script)) {
        const auto m = marker.match(s.sql);
        if (m.hasMatch()) {
            const bool forPg = m.captured(1).compare(QLatin1String("pg"), Qt::CaseInsensitive) == 0;
            if (forPg != (engine == Engine::PostgreSQL))
                continue;
        }
        out.append(s);
    }
    return out;
}

ScriptRunner::Result ScriptRunner::run(Db &db, const QString &script)
{
    Result r;
    const QList<Statement> stmts = split(script, db.engine());
    Transaction tx(db);
    if (!tx.isActive()) {
        r.ok = false;
        r.error = db.lastError();
        return r;
    }
    for (const Statement &s : stmts) {
        if (!db.execRaw(db.dialect().expandDdl(s.sql))) {
            r.ok = false;
            // failedSql and the line refer to the script's own text, before token expansion.
            // statementsRun still counts the statements ahead of the failure, although they are
            // rolled back.
            r.failedLine = s.line;
            r.failedSql = s.sql;
            r.error = db.lastError();
            return r;   // the guard rolls everything back
        }
        ++r.statementsRun;
    }
    if (!tx.commit()) {
        r.ok = false;
        r.error = db.lastError();
    }
    return r;
}

ScriptRunner::Result ScriptRunner::runFile(Db &db, const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        Result r;
        r.ok = false;
        r.error = f.errorString();
        return r;
    }
    QByteArray data = f.readAll();
    if (data.startsWith("\xEF\xBB\xBF"))
        data.remove(0, 3);
    return run(db, QString::fromUtf8(data));
}

} // namespace zq
