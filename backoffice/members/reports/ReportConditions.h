#pragma once
#include "Dialect.h"
#include "MenuModel.h"
#include "ReportRunner.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QTime>
#include <QVariant>
#include <QVariantMap>

namespace zq {
class Db;
class Clock;
}

namespace zq::reports {

// Kind of a filter field (S_RepFilter.DataType).
enum class FilterKind {
    Text = 1,    // text box: the column contains the text, ignoring case
    Number = 2,  // number box: the column equals the number
    Date = 3,    // date box: the column's day is the date
    Lookup = 4,  // lookup list: the column equals the chosen key
    List = 5,    // drop-down list, typing allowed: the column equals the text, ignoring case
    Check = 6,   // check box: the column is 1 when ticked, 0 when not (always added)
};

// One row of S_RepFilter.
struct ReportFilter {
    qint64 autId = 0;
    QString rid;          // RID of the report
    int order = 0;        // iOrder
    QString fieldName;    // FieldName: a column name, qualified or not
    QString fieldTitle;   // FieldTitle: label text
    int dataType = 1;     // DataType (FilterKind)
    int width = 120;      // iWidth
    QString tabName;      // FTabName: table of the list values (kinds 4 and 5)
    QString keyField;     // FKeyField
    QString listField;    // FListField
    QString where;        // FWhere: condition on the list table, empty = all rows
};

// What the operator entered in one filter field. Text, number, date and list
// boxes use text (a date as "yyyy-MM-dd"; empty = not entered), the lookup list
// its chosen key (null = none), the check box checked.
struct FilterValue {
    QString text;
    QVariant key;
    bool checked = false;
};

// A condition with named placeholders and the values to bind to them. ok false
// with error (Chinese, for the user) when an entered value or a definition does
// not fit; nothing may run then.
struct Condition {
    bool ok = true;
    QString error;
    QString sql;          // empty: no condition
    QVariantMap values;   // ":name" -> value
};

// The period of a run; both ends are inclusive.
struct ReportPeriod {
    QDate beginDate, endDate;
    QTime beginTime{0, 0, 0};
    QTime endTime{23, 59, 59};
    QString beginText() const;   // "yyyy-MM-dd HH:mm:ss"
    QString endText() const;
};

// The statement a run executes, with its values.
struct ComposedReport {
    bool ok = true;
    QString error;
    QString sql;
    QVariantMap values;
};

// Names of the bound period values: a procedure's stored statement uses them.
inline QString beginDateName() { return QStringLiteral(":BeginDate"); }
inline QString endDateName() { return QStringLiteral(":EndDate"); }
// The one place of a procedure's stored statement that takes the condition.
inline QString conditionSlot() { return QStringLiteral("{{COND}}"); }

// True when text is a column name, qualified by a table or alias or not
// ("GathDate", "M.GathDate").
bool isColumnName(const QString &text);

// The condition of the filter bar: one term per field in the order given (the
// bar's order), joined by " and ". Empty text, number, date and list boxes and a
// lookup without a choice add nothing; a check box always adds its term. Every
// value is bound (placeholders ":zqf0", ":zqf1", …). A number that does not read
// as a number, a date that does not read as a date or a field name that is not a
// column name gives ok false and the field's title in the error.
Condition filterCondition(const QList<ReportFilter> &filters, const QList<FilterValue> &values,
                          const zq::Dialect &dialect);

// The statement of a report run. Select reports: SQL0, " where " and the fixed
// condition, the period (when sDate is set) and the filter, each in parentheses
// and joined by " and " in that order; then a line break and sOrder (a whole
// clause such as "order by GathDate"). Procedure reports: procedureText (the
// stored statement of SQL0 in R_ProSQL) with its one "{{COND}}" replaced by the
// fixed condition and the filter in parentheses, or "1=1"; the period is bound as
// :BeginDate and :EndDate whether or not sDate is set. An empty SQL0 gives ok
// with an empty sql (nothing runs, the grid is emptied).
ComposedReport composeReport(const zq::core::ReportDef &def, const ReportPeriod &period,
                             const Condition &filter, const QString &procedureText = QString());

// Default period of a report window: the first to the last day of the month of today.
ReportPeriod defaultPeriod(const QDate &today);

// The period menu ("今天" 0 … "上一年" 6); weeks run Sunday to Saturday. Times
// stay as in current. An unknown tag leaves current as it is.
ReportPeriod periodForMenuTag(int tag, const QDate &today, const ReportPeriod &current);

// The statement of def for the period and filter, composed (the procedure's
// stored statement read on runner) and run read-only. An empty SQL0 gives ok
// and no rows.
ReportResult runReport(ReportRunner &runner, const zq::core::ReportDef &def, const ReportPeriod &period,
                       const Condition &filter);

// One entry of a lookup or drop-down list.
struct LookupEntry {
    QVariant key;
    QString text;
};
// The entries of a kind 4 or 5 filter: "select distinct" of FKeyField and
// FListField from FTabName, FWhere as its condition, on the runner. Table and
// columns must be in the catalogue; false with *error otherwise.
bool lookupEntries(ReportRunner &runner, const ReportFilter &filter, QList<LookupEntry> *entries,
                   QString *error = nullptr);

// The filter rows of a report, in iOrder order; false on a database error (*error).
bool loadReportFilters(zq::Db &db, const QString &rid, QList<ReportFilter> *filters, QString *error = nullptr);

} // namespace zq::reports
