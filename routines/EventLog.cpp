/*
 * Writes, lists and deletes rows of the S_Log table. Both writers stamp LDate from the passed
 * clock, but they fill different columns: WriteLogRow sets the table code and bill number,
 * WriteEventLog the module name and tag. browse and deleteMatching build their condition through
 * the same whereClause, so a given filter selects by the same rules in both.
 */
#include "EventLog.h"
#include "Clock.h"
#include "Dates.h"
#include "Db.h"
#include "Messages.h"

#include <QSqlQuery>
#include <QStringList>
#include <QVariantList>

namespace zq::core {

bool EventLog::WriteLogRow(Db &db, const Clock &clock, const QString &operatorName, const QString &tableCode,
                           const QString &billNo, const QString &kind, const QString &log, const QString &log1)
{
    return db.exec(QStringLiteral("INSERT INTO S_Log (R_ID, BNo, sType, Operator, LDate, Log, Log1) "
                                  "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                   {tableCode, billNo, kind, operatorName, dates::toDb(clock.now()), log, log1});
}

bool EventLog::WriteEventLog(Db &db, const Clock &clock, bool isLog, const QString &operatorName, int tag,
                             int kind, const QString &moduleName, const QString &argument,
                             const QString &messageId, const QString &log1)
{
    if (!isLog)
        return true;
    const QString format = Messages::getLanguageText(QStringLiteral("china"), messageId);
    // LDate from the station clock, as WriteLogRow does, so the browser sorts
    // and filters both kinds of row by the same time.
    return db.exec(QStringLiteral("INSERT INTO S_Log (Operator, FrmName, Log, Log1, Tag, sType, LDate) "
                                  "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                   {operatorName, moduleName, FormatText(format, argument), log1, tag, KindText(kind),
                    dates::toDb(clock.now())});
}

QString EventLog::KindText(int kind)
{
    if (kind < -1 || kind > 10)
        return {};
    // The kinds start at -1, hence the offset: kind -1 reads text "100", kind 3 reads "104".
    return Messages::getLanguageText(QStringLiteral("china"), QString::number(101 + kind));
}

QString EventLog::FormatText(const QString &format, const QString &argument)
{
    if (format.contains(QLatin1String("%1")))
        return format.arg(argument);
    QString text = format;
    // Only the first "%s" is filled; a later one stays in the text.
    const qsizetype at = text.indexOf(QLatin1String("%s"));
    if (at >= 0)
        text.replace(at, 2, argument);
    return text;
}

static QString likeValue(const QString &text)
{
    QString v = text;
    // The backslash must be doubled first; done later, it would also double the backslashes put
    // before % and _. The text 5%_a becomes %5\%\_a%.
    v.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    v.replace(QLatin1Char('%'), QLatin1String("\\%"));
    v.replace(QLatin1Char('_'), QLatin1String("\\_"));
    return QLatin1Char('%') + v + QLatin1Char('%');
}

QString EventLog::whereClause(const Db &db, const Filter &f, QVariantList *values)
{
    QStringList parts;
    if (f.from.isValid() && f.to.isValid()) {
        // The upper bound is the start of the day after f.to and is itself excluded. With both
        // dates on 3 May, rows from 3 May 00:00 up to but not including 4 May 00:00 match.
        parts << QStringLiteral("LDate >= ? AND LDate < ?");
        *values << dates::toDb(f.from.startOfDay()) << dates::toDb(f.to.addDays(1).startOfDay());
    }
    const QList<QPair<QString, QString>> texts = {{QStringLiteral("Operator"), f.operatorText},
                                                   {QStringLiteral("FrmName"), f.moduleText},
                                                   {QStringLiteral("sType"), f.kindText}};
    for (const auto &[column, text] : texts) {
        if (text.isEmpty())
            continue;
        // Condition and value are appended in step, since the placeholders are bound by position.
        parts << db.dialect().ilike(column, QStringLiteral("?"));
        *values << likeValue(text);
    }
    // An empty filter yields no WHERE at all: browse then lists the whole log, and deleteMatching
    // deletes all of it.
    if (parts.isEmpty())
        return {};
    return QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" AND "));
}

std::optional<QList<EventLog::Row>> EventLog::browse(Db &db, const Filter &f)
{
    QVariantList values;
    const QString where = whereClause(db, f, &values);
    QSqlQuery q;
    if (!db.exec(QStringLiteral("SELECT Aut_ID, LDate, Operator, FrmName, sType, Log FROM S_Log") + where
                     + QStringLiteral(" ORDER BY LDate, Aut_ID"),
                 values, &q))
        return std::nullopt;
    QList<Row> rows;
    while (q.next())
        rows.append({q.value(0).toInt(), dates::fromDb(q.value(1)), q.value(2).toString(), q.value(3).toString(),
                     q.value(4).toString(), q.value(5).toString()});
    return rows;
}

int EventLog::deleteMatching(Db &db, const Filter &f)
{
    QVariantList values;
    const QString where = whereClause(db, f, &values);
    QSqlQuery q;
    // A failed statement gives -1, which keeps it apart from 0, a filter that matched no row.
    if (!db.exec(QStringLiteral("DELETE FROM S_Log") + where, values, &q))
        return -1;
    return q.numRowsAffected();
}

bool EventLog::deleteRow(Db &db, int autId)
{
    return db.exec(QStringLiteral("DELETE FROM S_Log WHERE Aut_ID = ?"), {autId});
}

} // namespace zq::core
