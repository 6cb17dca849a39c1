/*
 * Turns a report definition, a period and the operator's filter entries into one SQL statement
 * with bound values, and runs it. filterCondition yields a Condition, composeReport merges it with
 * the fixed condition and the period, and runReport passes the outcome to the ReportRunner.
 * Entered values travel as named placeholders, while the column and table names of filters, lists
 * and date fields are pasted into the text and so must match a name pattern first. A failed
 * Condition carries its message along and ends the run before a statement is sent. The remaining
 * functions load filter rows and list entries and work out date ranges.
 */
#include "ReportConditions.h"

#include "Db.h"

#include <QLocale>
#include <cmath>
#include <QRegularExpression>
#include <QSqlQuery>

namespace zq::reports {

// Zero-padded from the year down to the second, so text order equals time order; midnight on March
// 1st gives 2024-03-01 00:00:00.
QString ReportPeriod::beginText() const
{
    return beginDate.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') + beginTime.toString(QStringLiteral("HH:mm:ss"));
}

// With the default end time the text ends in 23:59:59, and composeReport compares with <=, so rows
// of that last second still belong to the period.
QString ReportPeriod::endText() const
{
    return endDate.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') + endTime.toString(QStringLiteral("HH:mm:ss"));
}

namespace {

// Accepts one bare name without a dot, stricter than isColumnName, because the list query checks
// table and column separately.
bool isIdentifier(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(text).hasMatch();
}

// Wildcards typed by the operator are searched for literally.
QString escapeLike(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // The backslash is escaped as well, being the escape sign itself: 50%_a becomes 50\%\_a.
        // The pattern must be matched with backslash as its escape sign.
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

// A text of nothing but dashes and spaces counts as not entered, so it adds no term instead of
// failing as a bad date.
bool isBlankDate(const QString &text)
{
    QString t = text;
    t.remove(QLatin1Char('-'));
    return t.trimmed().isEmpty();
}

QString titleOf(const ReportFilter &f)
{
    return f.fieldTitle.trimmed().isEmpty() ? f.fieldName : f.fieldTitle.trimmed();
}

// The brackets keep an "or" inside one part: "a=1 or b=2" and "c=3" give (a=1 or b=2) and (c=3).
// An empty list gives an empty text, so composeReport tests for it before writing " where ".
QString joinParts(const QStringList &parts)
{
    QStringList wrapped;
    for (const QString &p : parts)
        wrapped << QLatin1Char('(') + p + QLatin1Char(')');
    return wrapped.join(QLatin1String(" and "));
}

} // namespace

// Allows at most one dot, so M.GathDate passes and a.b.c does not. The test trims its input, so
// callers must paste the trimmed name.
bool isColumnName(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)?$"));
    return re.match(text.trimmed()).hasMatch();
}

// Pairs filters and values by position. If values is shorter, the remaining fields count as blank
// and unticked. The first bad entry ends the loop and leaves sql empty.
Condition filterCondition(const QList<ReportFilter> &filters, const QList<FilterValue> &values,
                          const zq::Dialect &dialect)
{
    Condition c;
    QStringList terms;
    for (int i = 0; i < filters.size(); ++i) {
        const ReportFilter &f = filters.at(i);
        const FilterValue v = values.value(i);
        // The number is the field's position, not a count of terms: if field 0 is blank, the first
        // term uses :zqf1.
        const QString name = QStringLiteral(":zqf%1").arg(i);
        const QString field = f.fieldName.trimmed();
        // Called only once a field is about to add a term, so a bad column name on a box left
        // empty does not stop the report.
        const auto needColumn = [&]() {
            if (isColumnName(field))
                return true;
            c.ok = false;
            c.error = QStringLiteral("查询条件【%1】的字段名“%2”不是列名").arg(titleOf(f), f.fieldName);
            return false;
        };
        switch (FilterKind(f.dataType)) {
        case FilterKind::Text: {
            if (v.text.isEmpty())
                break;
            if (!needColumn())
                return c;
            // The cast lets a text box search number and date columns too.
            terms << dialect.ilike(QStringLiteral("CAST(%1 AS TEXT)").arg(field), name);
            // The outer percent signs are added after escaping so that they stay wildcards: the
            // entry 5% is bound as %5\%%.
            c.values.insert(name, QLatin1Char('%') + escapeLike(v.text) + QLatin1Char('%'));
            break;
        }
        case FilterKind::Number: {
            const QString t = v.text.trimmed();
            if (t.isEmpty())
                break;
            if (!needColumn())
                return c;
            // Whole numbers are tried first because a double loses digits above 2^53. 12 is bound
            // as an integer; 12.5 fails that step and becomes a double.
            bool ok = false;
            const qlonglong whole = t.toLongLong(&ok);
            QVariant value;
            if (ok) {
                value = whole;
            } else {
                const double d = QLocale::c().toDouble(t, &ok);
                // Texts such as inf and nan can convert successfully, so they are turned away
                // here; value stays invalid and leads to the error below.
                if (ok && std::isfinite(d))
                    value = d;
            }
            if (!value.isValid()) {
                c.ok = false;
                c.error = QStringLiteral("查询条件【%1】必须是数字：%2").arg(titleOf(f), t);
                return c;
            }
            terms << QStringLiteral("%1 = %2").arg(field, name);
            c.values.insert(name, value);
            break;
        }
        case FilterKind::Date: {
            const QString t = v.text.trimmed();
            if (isBlankDate(t))
                break;
            if (!needColumn())
                return c;
            // The padded form is tried first, then the short one. 2024-3-5 passes the second, and
            // the bound text is rebuilt from the parsed date as 2024-03-05.
            QDate d = QDate::fromString(t, QStringLiteral("yyyy-MM-dd"));
            if (!d.isValid())
                d = QDate::fromString(t, QStringLiteral("yyyy-M-d"));
            if (!d.isValid()) {
                c.ok = false;
                c.error = QStringLiteral("查询条件【%1】必须是日期（年-月-日）：%2").arg(titleOf(f), t);
                return c;
            }
            // The whole day: the column usually holds a time as well.
            terms << QStringLiteral("%1 = %2").arg(dialect.datePart(field), name);
            c.values.insert(name, d.toString(QStringLiteral("yyyy-MM-dd")));
            break;
        }
        case FilterKind::Lookup: {
            // A key with empty text counts as no choice, but a key of 0 reads as "0" and does add
            // its term.
            if (v.key.isNull() || !v.key.isValid() || v.key.toString().isEmpty())
                break;
            if (!needColumn())
                return c;
            terms << QStringLiteral("%1 = %2").arg(field, name);
            c.values.insert(name, v.key);
            break;
        }
        case FilterKind::List: {
            if (v.text.isEmpty())
                break;
            if (!needColumn())
                return c;
            // Unlike the text box, the whole value must match and there are no wildcards, so the
            // entry is bound without escaping.
            terms << QStringLiteral("lower(CAST(%1 AS TEXT)) = lower(%2)").arg(field, name);
            c.values.insert(name, v.text);
            break;
        }
        case FilterKind::Check: {
            if (!needColumn())
                return c;
            terms << QStringLiteral("%1 = %2").arg(field, name);
            c.values.insert(name, v.checked ? 1 : 0);
            break;
        }
        // A DataType outside 1 to 6 adds no term and raises no error.
        default:
            break;
        }
    }
    c.sql = terms.join(QLatin1String(" and "));
    return c;
}

// Does no database work: the caller must have read the procedure's statement beforehand. An empty
// SQL0 is tested before the filter, so it gives ok even when the filter failed.
ComposedReport composeReport(const zq::core::ReportDef &def, const ReportPeriod &period,
                             const Condition &filter, const QString &procedureText)
{
    ComposedReport out;
    if (def.SQL0.trimmed().isEmpty())
        return out;
    if (!filter.ok) {
        out.ok = false;
        out.error = filter.error;
        return out;
    }
    const QString sWhere = def.sWhere.trimmed();
    const QString sDate = def.sDate.trimmed();
    const QVariantMap periodValues{{beginDateName(), period.beginText()}, {endDateName(), period.endText()}};
    out.values = filter.values;

    if (!def.isProce) {
        QStringList parts;
        if (!sWhere.isEmpty())
            parts << sWhere;
        if (!sDate.isEmpty()) {
            if (!isColumnName(sDate)) {
                out.ok = false;
                out.error = QStringLiteral("报表的日期字段“%1”不是列名").arg(def.sDate);
                return out;
            }
            parts << QStringLiteral("%1 >= %2 and %1 <= %3").arg(sDate, beginDateName(), endDateName());
            // In a select report the period values go in only together with the term that names
            // them.
            out.values.insert(periodValues);
        }
        if (!filter.sql.isEmpty())
            parts << filter.sql;
        // SQL0 must allow a where clause to follow, so its fixed condition belongs in sWhere and
        // its ordering in sOrder.
        out.sql = def.SQL0;
        if (!parts.isEmpty())
            out.sql += QStringLiteral(" where ") + joinParts(parts);
        if (!def.sOrder.trimmed().isEmpty())
            out.sql += QStringLiteral("\n ") + def.sOrder.trimmed();
        return out;
    }

    const int slotCount = procedureText.count(conditionSlot());
    // Without a slot the fixed condition and the filter would be dropped unnoticed.
    if (slotCount != 1) {
        out.ok = false;
        out.error = QStringLiteral("报表过程 %1 的语句必须含有且只含有一个 %2").arg(def.SQL0.trimmed(), conditionSlot());
        return out;
    }
    QStringList parts;
    if (!sWhere.isEmpty())
        parts << sWhere;
    if (!filter.sql.isEmpty())
        parts << filter.sql;
    // The outer brackets hold the condition together beside a "not" or "or" in the stored
    // statement: a=1 and b=:zqf0 give ((a=1) and (b=:zqf0)).
    const QString cond = parts.isEmpty() ? QStringLiteral("1=1") : QLatin1Char('(') + joinParts(parts) + QLatin1Char(')');
    out.sql = QString(procedureText).replace(conditionSlot(), cond);
    out.values.insert(periodValues);
    return out;
}

ReportResult runReport(ReportRunner &runner, const zq::core::ReportDef &def, const ReportPeriod &period,
                       const Condition &filter)
{
    ReportResult r;
    if (def.SQL0.trimmed().isEmpty()) {
        r.ok = true;
        return r;
    }
    QString procText;
    // After a failed filter the stored statement is not read; composeReport returns the filter's
    // error before it looks at procText.
    if (def.isProce && filter.ok) {
        QString error;
        const auto text = runner.procedureText(def.SQL0, &error);
        if (!text) {
            r.error = error;
            return r;
        }
        procText = *text;
    }
    const ComposedReport composed = composeReport(def, period, filter, procText);
    if (!composed.ok) {
        r.error = composed.error;
        return r;
    }
    return runner.run(composed.sql, composed.values);
}

// The list is emptied first and filled only after the query has succeeded, so a failure leaves it
// empty.
bool lookupEntries(ReportRunner &runner, const ReportFilter &filter, QList<LookupEntry> *entries,
                   QString *error)
{
    entries->clear();
    const auto fail = [&](const QString &why) {
        if (error)
            *error = QStringLiteral("查询条件【%1】的列表：%2").arg(titleOf(filter), why);
        return false;
    };
    const QString table = filter.tabName.trimmed();
    const QString key = filter.keyField.trimmed();
    const QString list = filter.listField.trimmed();
    // The pattern test comes first, so only a plain name gets to the catalogue and into the
    // statement.
    if (!isIdentifier(table) || !runner.tableExists(table))
        return fail(QStringLiteral("表“%1”不存在").arg(table));
    // The key goes in front, which fixes the row layout read below: key at 0, text at 1. Without a
    // key field the single column serves as both.
    QStringList columns{list};
    if (!key.isEmpty())
        columns.prepend(key);
    for (const QString &col : columns) {
        if (!isIdentifier(col) || !runner.columnExists(table, col))
            return fail(QStringLiteral("表“%1”没有列“%2”").arg(table, col));
    }
    // distinct applies to the pair, so one text under two keys gives two entries.
    QString sql = key.isEmpty() ? QStringLiteral("select distinct %1 from %2").arg(list, table)
                                : QStringLiteral("select distinct %1, %2 from %3").arg(key, list, table);
    if (!filter.where.trimmed().isEmpty())
        sql += QStringLiteral(" where (") + filter.where.trimmed() + QLatin1Char(')');
    const ReportResult r = runner.run(sql);
    if (!r.ok)
        return fail(r.error);
    for (const QVariantList &row : r.rows) {
        LookupEntry e;
        e.key = row.value(0);
        e.text = row.value(key.isEmpty() ? 0 : 1).toString();
        entries->append(e);
    }
    return true;
}

ReportPeriod defaultPeriod(const QDate &today)
{
    ReportPeriod p;
    p.beginDate = QDate(today.year(), today.month(), 1);
    // A month forward and a day back finds the last day whatever the month's length: 2024-02-01,
    // 2024-03-01, 2024-02-29.
    p.endDate = p.beginDate.addMonths(1).addDays(-1);
    return p;
}

ReportPeriod periodForMenuTag(int tag, const QDate &today, const ReportPeriod &current)
{
    ReportPeriod p = current;
    // dayOfWeek runs from 1 for Monday to 7 for Sunday, and the remainder turns Sunday into 0.
    // Wednesday 2024-05-15 goes back 3 days to 2024-05-12; a Sunday stays put.
    const QDate sunday = today.addDays(-(today.dayOfWeek() % 7));
    const QDate monthStart(today.year(), today.month(), 1);
    switch (tag) {
    case 0:
        p.beginDate = p.endDate = today;
        break;
    case 1:
        p.beginDate = sunday;
        p.endDate = sunday.addDays(6);
        break;
    case 2:
        p.beginDate = monthStart;
        p.endDate = monthStart.addMonths(1).addDays(-1);
        break;
    case 3:
        p.beginDate = QDate(today.year(), 1, 1);
        p.endDate = QDate(today.year(), 12, 31);
        break;
    case 4:
        p.beginDate = sunday.addDays(-7);
        p.endDate = p.beginDate.addDays(6);
        break;
    case 5:
        // addMonths crosses the year: from 2024-01-10 the range is 2023-12-01 to 2023-12-31.
        p.beginDate = monthStart.addMonths(-1);
        p.endDate = monthStart.addDays(-1);
        break;
    case 6:
        p.beginDate = QDate(today.year() - 1, 1, 1);
        p.endDate = QDate(today.year() - 1, 12, 31);
        break;
    default:
        break;
    }
    return p;
}

// Columns are read by position, so the select list and the indexes must change together. Aut_ID
// settles equal iOrder values, which keeps the order stable for filterCondition's pairing by
// position.
bool loadReportFilters(zq::Db &db, const QString &rid, QList<ReportFilter> *filters, QString *error)
{
    filters->clear();
    const bool ok = db.eachRow(
        QStringLiteral("SELECT Aut_ID, RID, iOrder, FieldName, FieldTitle, DataType, iWidth, FTabName, FKeyField, "
                       "FListField, FWhere FROM S_RepFilter WHERE RID = ? ORDER BY iOrder, Aut_ID"),
        {rid}, [&](const QSqlQuery &q) {
            ReportFilter f;
            f.autId = q.value(0).toLongLong();
            f.rid = q.value(1).toString();
            f.order = q.value(2).toInt();
            f.fieldName = q.value(3).toString();
            f.fieldTitle = q.value(4).toString();
            f.dataType = q.value(5).toInt();
            // Only NULL takes the default width; a stored 0 stays 0.
            f.width = q.value(6).isNull() ? 120 : q.value(6).toInt();
            f.tabName = q.value(7).toString();
            f.keyField = q.value(8).toString();
            f.listField = q.value(9).toString();
            f.where = q.value(10).toString();
            filters->append(f);
        });
    if (!ok && error)
        *error = db.lastError();
    return ok;
}

} // namespace zq::reports
