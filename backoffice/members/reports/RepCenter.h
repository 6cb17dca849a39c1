#pragma once
#include "FixedReports.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <optional>

namespace zq {
class Db;
}

namespace zq::reports {

// One RepCenter row: a category (two-character ID) or a report.
struct RepCenterRow {
    qint64 autId = 0;
    QString id, rName, sql, tableName;
    bool isDate = false;
    QString dateField, groupBy, orderBy, minXiType, minXiKey;
    bool isFrm = false;
    bool isCategory() const { return id.size() == 2; }
};

// One RepQuery row of a report's filter bar.
struct RepQueryRow {
    qint64 autId = 0;
    QString id;
    double sOrder = 0;
    QString lName;
    int controlType = 0;   // 1 text, 2 number, 3 date, 4 lookup list, 5 check box
    QString hint, fTableName, fKeyField, fListField;
};

// A node of the report tree: a category carries autId 0.
struct RepTreeNode {
    QString caption;
    qint64 autId = 0;
    QString id;
    QList<RepTreeNode> children;
};
struct RepTree {
    QList<RepTreeNode> roots;
    QString firstReportId;   // the first report row met; empty when none
};

// An entry of a lookup list.
struct LookupEntry {
    QVariant key;
    QString shown;
};

// A report's statement for the runner: the period as :BeginDate and :EndDate.
struct CentreStatement {
    bool ok = true;
    QString error;
    QString sql;
    QVariantMap values;
};

// A filled control of the filter bar.
struct FilterInput {
    int controlType = 0;
    QString hint;
    QString text;      // text and date boxes; the shown text of a lookup list
    QVariant key;      // lookup list: the chosen key
    bool checked = false;
};

// The filter of the rows read: terms of "column operator value", all to hold.
struct RowFilter {
    struct Term {
        int column = -1;
        QString op;
        QString value;     // the typed text, taken literally
        bool contains = false;
    };
    bool ok = true;
    QString error;
    QString description;   // FilterDescription
    QList<Term> terms;
    bool isEmpty() const { return terms.isEmpty(); }
    // The row holds every term; value(column) gives a cell.
    bool accepts(const std::function<QVariant(int column)> &value) const;
};

// The report centre's definitions (RepCenter, RepQuery) and what its windows
// compute from them. Values are bound; names from the definitions are checked.
class RepCenterService {
public:
    // The rows whose ID begins with prefix (every row for an empty one), by ID.
    static QList<RepCenterRow> rowsOfCategory(Db &db, const QString &prefix, QString *error = nullptr);
    static std::optional<RepCenterRow> byAutId(Db &db, qint64 autId, QString *error = nullptr);
    static std::optional<RepCenterRow> byId(Db &db, const QString &id, QString *error = nullptr);
    // The tree of rows: categories at top level, each report under the last
    // category read before it (at top level when none came yet).
    static RepTree buildTree(const QList<RepCenterRow> &rows);
    // The fixed analysis number of a report code ("0206" gives 206); 0 when none.
    static int fixedNumber(const QString &id);

    static QList<RepQueryRow> filterRows(Db &db, const QString &id, QString *error = nullptr);
    // The rows of a lookup list; table and columns are checked against the catalogue.
    static QList<LookupEntry> lookupEntries(Db &db, const RepQueryRow &row, QString *error = nullptr);

    // The statement of a query report for the period (none: the period is not applied).
    static CentreStatement statement(const RepCenterRow &report, const std::optional<Period> &period);
    // The filter of the filter bar's controls in their order over the result's columns.
    static RowFilter buildFilter(const QList<FilterInput> &inputs, const QStringList &resultColumns);

    // The definitions editor: a row is written when it is posted.
    static QList<RepCenterRow> allRows(Db &db, QString *error = nullptr);
    // Inserts (autId 0, which is then set) or updates the row.
    static bool saveReport(Db &db, RepCenterRow &row, QString *error = nullptr);
    static bool deleteReport(Db &db, qint64 autId, QString *error = nullptr);
    static bool saveFilterRow(Db &db, RepQueryRow &row, QString *error = nullptr);
    static bool deleteFilterRow(Db &db, qint64 autId, QString *error = nullptr);

    // Whether text is a column name, qualified or not.
    static bool isColumnName(const QString &text);
};

} // namespace zq::reports
