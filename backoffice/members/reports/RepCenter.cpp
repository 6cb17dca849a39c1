/*
 * Loads report definitions from the tables RepCenter and RepQuery, turns them into what a report
 * window works with, and writes edited definitions back. Rows read in ID order become a tree; a
 * chosen row becomes an SQL statement with its period bound, and the filter bar's controls become
 * terms tested against result rows after they are read, so typed filter text never enters the SQL.
 * Calls share no state beyond the database handed in. A database failure shows in the return value
 * and, where the caller passed an error pointer, in its text.
 */
#include "RepCenter.h"

#include "Dates.h"
#include "Db.h"
#include "QueryConditions.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSqlQuery>

namespace zq::reports {

namespace {

// The order is a contract with readRow, which reads by position: a column added or moved here must
// be added or moved there too.
const char *const kRepCenterColumns =
    "Aut_ID, ID, RName, SQL, TableName, isDate, DateField, GroupBy, orderBy, MinXiType, MinXiKey, isFrm";

// Codes and names are trimmed because they are later compared or put into SQL; the SQL pieces and
// the caption stay exactly as stored.
RepCenterRow readRow(const QSqlQuery &q)
{
    RepCenterRow r;
    r.autId = q.value(0).toLongLong();
    r.id = q.value(1).toString().trimmed();
    r.rName = q.value(2).toString();
    r.sql = q.value(3).toString();
    r.tableName = q.value(4).toString().trimmed();
    r.isDate = q.value(5).toInt() != 0;
    r.dateField = q.value(6).toString().trimmed();
    r.groupBy = q.value(7).toString();
    r.orderBy = q.value(8).toString();
    r.minXiType = q.value(9).toString();
    r.minXiKey = q.value(10).toString().trimmed();
    r.isFrm = q.value(11).toInt() != 0;
    return r;
}

// The where text goes into the statement unbound, so callers pass a fixed condition with one
// placeholder and hand over the value separately. An empty result has two meanings: error is
// written only when the database fails, and is left untouched when no row or several rows match.
std::optional<RepCenterRow> oneRow(Db &db, const QString &where, const QVariant &value, QString *error)
{
    QList<RepCenterRow> found;
    const bool ok = db.eachRow(QStringLiteral("SELECT %1 FROM RepCenter WHERE %2 ORDER BY ID, Aut_ID")
                                   .arg(QLatin1String(kRepCenterColumns), where),
                               {value}, [&](const QSqlQuery &q) { found << readRow(q); });
    if (!ok) {
        if (error)
            *error = db.lastError();
        return std::nullopt;
    }
    // Only a single match opens a report.
    if (found.size() != 1)
        return std::nullopt;
    return found.first();
}

// Cells compare as numbers when both read as numbers, else as texts ignoring case.
int compareCell(const QVariant &cell, const QString &value)
{
    QString cellText;
    if (cell.metaType().id() == QMetaType::QDateTime || cell.metaType().id() == QMetaType::QDate)
        cellText = dates::toDbText(dates::fromDb(cell));
    else
        cellText = cell.toString();
    // Numbers must not be compared as texts: "10" against "9" gives 1 here, while as texts "10"
    // would sort first. If just one side reads as a number, both are compared as texts.
    const auto a = Money::parseRounded(cellText.trimmed());
    const auto b = Money::parseRounded(value.trimmed());
    if (a && b)
        return *a < *b ? -1 : (*a == *b ? 0 : 1);
    // The result may be any negative or positive number, not just -1 or 1, so callers test its
    // sign.
    return cellText.compare(value, Qt::CaseInsensitive);
}

} // namespace

// Prefix "02" gives the category row "02" itself as well as "0201" and "0202". The order by ID
// matters to buildTree, as it puts a category directly before its reports.
QList<RepCenterRow> RepCenterService::rowsOfCategory(Db &db, const QString &prefix, QString *error)
{
    QList<RepCenterRow> out;
    QString sql = QStringLiteral("SELECT %1 FROM RepCenter").arg(QLatin1String(kRepCenterColumns));
    QVariantList params;
    if (!prefix.isEmpty()) {
        // A prefix compare, not LIKE: the code is taken as it is.
        sql += QStringLiteral(" WHERE substr(ID, 1, %1) = ?").arg(prefix.size());
        params << prefix;
    }
    sql += QStringLiteral(" ORDER BY ID, Aut_ID");
    if (!db.eachRow(sql, params, [&](const QSqlQuery &q) { out << readRow(q); })) {
        if (error)
            *error = db.lastError();
        // Rows may already have been collected when the read fails; dropping them keeps a partial
        // list from passing for a complete one.
        out.clear();
    }
    return out;
}

std::optional<RepCenterRow> RepCenterService::byAutId(Db &db, qint64 autId, QString *error)
{
    return oneRow(db, QStringLiteral("Aut_ID = ?"), autId, error);
}

std::optional<RepCenterRow> RepCenterService::byId(Db &db, const QString &id, QString *error)
{
    return oneRow(db, QStringLiteral("ID = ?"), id, error);
}

// Works in one pass and relies on the order of the rows. For "02", "0201", "0202", "03", "0301" it
// gives two roots, the first with two children and the second with one, and firstReportId "0201".
// The ID's prefix is not compared: position alone decides the parent.
RepTree RepCenterService::buildTree(const QList<RepCenterRow> &rows)
{
    RepTree tree;
    // An index and not a pointer, because appending to roots can move its nodes in memory.
    int lastCategory = -1;
    for (const RepCenterRow &r : rows) {
        if (r.isCategory()) {
            RepTreeNode n;
            n.caption = r.rName;
            n.id = r.id;
            tree.roots << n;
            lastCategory = int(tree.roots.size()) - 1;
            continue;
        }
        RepTreeNode n;
        n.caption = r.rName;
        n.autId = r.autId;
        n.id = r.id;
        if (lastCategory >= 0)
            tree.roots[lastCategory].children << n;
        else
            tree.roots << n;
        if (tree.firstReportId.isEmpty())
            tree.firstReportId = r.id;
    }
    return tree;
}

// Read in base 10, so a leading zero does not mean octal. Text that is not wholly a number, or is
// out of int's range, gives 0.
int RepCenterService::fixedNumber(const QString &id)
{
    bool ok = false;
    const int n = id.trimmed().toInt(&ok);
    return ok ? n : 0;
}

QList<RepQueryRow> RepCenterService::filterRows(Db &db, const QString &id, QString *error)
{
    QList<RepQueryRow> out;
    const bool ok = db.eachRow(
        QStringLiteral("SELECT Aut_ID, ID, SOrder, LName, ControlType, Hint, fTableName, fKeyField, fListField "
                       "FROM RepQuery WHERE ID = ? ORDER BY SOrder, Aut_ID"),
        {id}, [&](const QSqlQuery &q) {
            RepQueryRow r;
            r.autId = q.value(0).toLongLong();
            r.id = q.value(1).toString();
            // A fractional order lets a filter stand between two others, such as 1.5 between 1 and
            // 2; equal values fall back to Aut_ID.
            r.sOrder = q.value(2).toDouble();
            r.lName = q.value(3).toString();
            r.controlType = q.value(4).toInt();
            r.hint = q.value(5).toString();
            r.fTableName = q.value(6).toString().trimmed();
            r.fKeyField = q.value(7).toString().trimmed();
            r.fListField = q.value(8).toString().trimmed();
            out << r;
        });
    if (!ok) {
        if (error)
            *error = db.lastError();
        out.clear();
    }
    return out;
}

// Table and column names cannot be bound as values, so they are checked before being put into the
// statement: first their form, then their existence. The table name may not be qualified, though
// isColumnName alone would allow a dot.
QList<LookupEntry> RepCenterService::lookupEntries(Db &db, const RepQueryRow &row, QString *error)
{
    QList<LookupEntry> out;
    // The names come from the definitions: only real tables and columns reach the statement.
    if (!isColumnName(row.fTableName) || row.fTableName.contains(QLatin1Char('.')) || !db.tableExists(row.fTableName)
        || !isColumnName(row.fKeyField) || !db.columnExists(row.fTableName, row.fKeyField)
        || !isColumnName(row.fListField) || !db.columnExists(row.fTableName, row.fListField)) {
        if (error)
            *error = QStringLiteral("查找表或字段不存在：%1 (%2, %3)").arg(row.fTableName, row.fKeyField, row.fListField);
        return out;
    }
    const QString sql = QStringLiteral("SELECT %1, %2 FROM %3 ORDER BY %2").arg(row.fKeyField, row.fListField, row.fTableName);
    if (!db.eachRow(sql, {}, [&](const QSqlQuery &q) { out << LookupEntry{q.value(0), q.value(1).toString()}; })) {
        if (error)
            *error = db.lastError();
        out.clear();
    }
    return out;
}

QList<RepCenterRow> RepCenterService::allRows(Db &db, QString *error)
{
    return rowsOfCategory(db, QString(), error);
}

namespace {

// Call it straight after the statement it reports on, since it takes the database's last error.
bool done(Db &db, bool ok, QString *error)
{
    if (!ok && error)
        *error = db.lastError();
    return ok;
}

} // namespace

// One value list serves both statements, so its order must match the column lists of the INSERT
// and the UPDATE alike. The ID is stored trimmed, while the caller's row keeps its own text.
bool RepCenterService::saveReport(Db &db, RepCenterRow &row, QString *error)
{
    const QVariantList values{row.id.trimmed(), row.rName, row.sql, row.tableName, row.isDate ? 1 : 0, row.dateField,
                              row.groupBy, row.orderBy, row.minXiType, row.minXiKey, row.isFrm ? 1 : 0};
    if (row.autId == 0) {
        QSqlQuery q;
        const bool ok = db.exec(QStringLiteral("INSERT INTO RepCenter (ID, RName, SQL, TableName, isDate, DateField, GroupBy,"
                                               " orderBy, MinXiType, MinXiKey, isFrm) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"
                                               " RETURNING Aut_ID"),
                                values, &q);
        // The new key goes back into the caller's row, so saving the same row again updates it.
        // After a failed insert autId stays 0 and the next save inserts.
        if (ok && q.next())
            row.autId = q.value(0).toLongLong();
        return done(db, ok && row.autId != 0, error);
    }
    QVariantList p = values;
    // Aut_ID comes last because the UPDATE's final placeholder is in its WHERE.
    p << row.autId;
    return done(db,
                db.exec(QStringLiteral("UPDATE RepCenter SET ID = ?, RName = ?, SQL = ?, TableName = ?, isDate = ?, DateField = ?,"
                                       " GroupBy = ?, orderBy = ?, MinXiType = ?, MinXiKey = ?, isFrm = ? WHERE Aut_ID = ?"),
                        p),
                error);
}

// Deletes by Aut_ID, so of two rows sharing an ID just the chosen one goes; byId, which refuses
// duplicates, can then find the other.
bool RepCenterService::deleteReport(Db &db, qint64 autId, QString *error)
{
    return done(db, db.exec(QStringLiteral("DELETE FROM RepCenter WHERE Aut_ID = ?"), {autId}), error);
}

bool RepCenterService::saveFilterRow(Db &db, RepQueryRow &row, QString *error)
{
    const QVariantList values{row.id, row.sOrder, row.lName, row.controlType, row.hint, row.fTableName, row.fKeyField,
                              row.fListField};
    if (row.autId == 0) {
        QSqlQuery q;
        const bool ok = db.exec(QStringLiteral("INSERT INTO RepQuery (ID, SOrder, LName, ControlType, Hint, fTableName,"
                                               " fKeyField, fListField) VALUES (?, ?, ?, ?, ?, ?, ?, ?) RETURNING Aut_ID"),
                                values, &q);
        if (ok && q.next())
            row.autId = q.value(0).toLongLong();
        return done(db, ok && row.autId != 0, error);
    }
    QVariantList p = values;
    p << row.autId;
    return done(db,
                db.exec(QStringLiteral("UPDATE RepQuery SET ID = ?, SOrder = ?, LName = ?, ControlType = ?, Hint = ?,"
                                       " fTableName = ?, fKeyField = ?, fListField = ? WHERE Aut_ID = ?"),
                        p),
                error);
}

bool RepCenterService::deleteFilterRow(Db &db, qint64 autId, QString *error)
{
    return done(db, db.exec(QStringLiteral("DELETE FROM RepQuery WHERE Aut_ID = ?"), {autId}), error);
}

// Accepts "Name" or "T.Name": ASCII letters, digits and underscores, no leading digit in either
// part, and one dot at most.
bool RepCenterService::isColumnName(const QString &text)
{
    static const QRegularExpression name(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*(\\.[A-Za-z_][A-Za-z0-9_]*)?$"));
    return name.match(text).hasMatch();
}

// The caller decides about the period by passing one or not; isDate is not looked at here. With a
// period, a "where" is appended to the report's SQL, so that text must still be able to take one.
// Grouping and order are added as stored and must bring their own keywords.
CentreStatement RepCenterService::statement(const RepCenterRow &report, const std::optional<Period> &period)
{
    CentreStatement s;
    if (!period) {
        s.sql = report.sql + QLatin1Char(' ') + report.groupBy + QLatin1Char(' ') + report.orderBy;
        return s;
    }
    // The field name becomes part of the SQL text, so anything but a plain or qualified name is
    // refused.
    if (!isColumnName(report.dateField)) {
        s.ok = false;
        s.error = QStringLiteral("日期字段不是字段名：%1").arg(report.dateField);
        return s;
    }
    // All four texts are filled in by one arg call, so a "%1" inside the stored SQL is not
    // replaced in turn.
    s.sql = QStringLiteral("%1 where %2 >= :BeginDate and %2 <= :EndDate %3 %4")
                .arg(report.sql, report.dateField, report.groupBy, report.orderBy);
    // The runner looks placeholders up with their colon; the bare names too.
    for (const QString &prefix : {QString(), QStringLiteral(":")}) {
        s.values.insert(prefix + QStringLiteral("BeginDate"), dates::toDb(period->from));
        s.values.insert(prefix + QStringLiteral("EndDate"), dates::toDb(period->to));
    }
    return s;
}

// Controls left empty add no term, and the first hint that cannot be used ends the work with ok
// false and no terms. Callers must test ok first, because a filter without terms accepts every
// row.
RowFilter RepCenterService::buildFilter(const QList<FilterInput> &inputs, const QStringList &resultColumns)
{
    using zq::core::QueryConditions;
    RowFilter f;
    f.description = QStringLiteral(" ");
    for (const FilterInput &in : inputs) {
        // The description takes the hint from its first bracket on: a hint ending in "【Name】" with
        // "abc" typed adds "【Name】【abc】 ".
        const int mark = in.hint.indexOf(QStringLiteral("【"));
        const QString described = mark >= 0 ? in.hint.mid(mark) : QString();
        QString value;
        QString shown;
        switch (in.controlType) {
        case 1:   // text box
            if (in.text.isEmpty())
                continue;
            value = in.text;
            shown = in.text;
            break;
        case 3:   // date box
            if (in.text.trimmed().isEmpty())
                continue;
            value = in.text.trimmed();
            shown = value;
            break;
        case 4:   // lookup list
            if (in.text.isEmpty())
                continue;
            // The chosen key is compared with the cells, while the description shows the text the
            // user saw.
            value = in.key.toString();
            shown = in.text;
            break;
        case 5:   // check box: always
            // An unchecked box still filters, for "0". Nothing is set as shown text, so its
            // brackets in the description stay empty.
            value = in.checked ? QStringLiteral("1") : QStringLiteral("0");
            break;
        default:  // number boxes add nothing
            continue;
        }
        const QString fragment = QueryConditions::fragmentOfHint(in.hint).trimmed();
        // A hint from which no fragment can be taken is parsed whole.
        const auto parsed = QueryConditions::parseFragment(fragment.isEmpty() ? in.hint.trimmed() : fragment);
        if (!parsed) {
            f.ok = false;
            f.error = QStringLiteral("过滤条件不正确：%1").arg(in.hint);
            f.terms.clear();
            return f;
        }
        int column = -1;
        // Terms keep the column's position, so the filter fits only results with the same column
        // order. Names match ignoring case, and the first of equal names wins.
        for (int i = 0; i < resultColumns.size(); ++i) {
            if (resultColumns.at(i).compare(parsed->column, Qt::CaseInsensitive) == 0) {
                column = i;
                break;
            }
        }
        if (column < 0) {
            f.ok = false;
            f.error = QStringLiteral("过滤字段不在结果中：%1").arg(parsed->column);
            f.terms.clear();
            return f;
        }
        RowFilter::Term t;
        t.column = column;
        t.op = parsed->op;
        t.value = value;
        // "like" matches the typed text anywhere, taken literally.
        t.contains = parsed->isLike();
        f.terms << t;
        f.description += described + QStringLiteral("【") + shown + QStringLiteral("】 ");
    }
    return f;
}

// Stops at the first term that fails, so value is not called for the terms after it.
bool RowFilter::accepts(const std::function<QVariant(int column)> &value) const
{
    for (const Term &t : terms) {
        const QVariant cell = value(t.column);
        if (t.contains) {
            if (!cell.toString().contains(t.value, Qt::CaseInsensitive))
                return false;
            continue;
        }
        const int c = compareCell(cell, t.value);
        // Stays false for an operator not listed below, so such a term rejects the row.
        bool holds = false;
        if (t.op == QLatin1String("="))
            holds = c == 0;
        else if (t.op == QLatin1String("<>"))
            holds = c != 0;
        else if (t.op == QLatin1String("<"))
            holds = c < 0;
        else if (t.op == QLatin1String(">"))
            holds = c > 0;
        else if (t.op == QLatin1String("<="))
            holds = c <= 0;
        else if (t.op == QLatin1String(">="))
            holds = c >= 0;
        if (!holds)
            return false;
    }
    return true;
}

} // namespace zq::reports
