#pragma once
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <optional>

namespace zq {
class Db;
}

namespace zq::core {

// A condition made of bound terms, to follow " where " in a list's SQL. sql
// begins with a blank (" a >= ? and b like ?") or is empty when no control was
// filled. ok is false when a configured fragment was refused; error says which.
struct SqlCondition {
    bool ok = true;
    QString sql;
    QVariantList params;
    QString error;
    bool isEmpty() const { return sql.isEmpty(); }
};

// One RepQuery row: a filter control of a query id.
struct QueryFieldRow {
    QString id;
    QString field;
    int controlType = 0;     // 1 text, 2 number, 3 date, 4 lookup; others: label only
    QString lName;
    QString hint;            // fragment, then "【", then a remark
    QString fTableName, fKeyField, fListField;
    int iWidth = 100;
};

// Date edit of a find panel; it starts empty ("    -  -  ") and counts only once a date is set.
class QueryDateEdit : public QDateEdit {
    Q_OBJECT
public:
    explicit QueryDateEdit(QWidget *parent = nullptr);
    bool isEmpty() const { return date() == minimumDate(); }
    void clearDate() { setDate(minimumDate()); }
};

// Number edit of a find panel (a decimal value; 0 counts as not filled).
class QueryNumberEdit : public QDoubleSpinBox {
    Q_OBJECT
public:
    explicit QueryNumberEdit(QWidget *parent = nullptr);
};

// Lookup box of a find panel: shows one column of a table, its item data holds
// the key column's value. No choice (index -1) counts as not filled.
class QueryLookupBox : public QComboBox {
    Q_OBJECT
public:
    explicit QueryLookupBox(QWidget *parent = nullptr);
};

// Find panels built from RepQuery rows, and the condition their filled
// controls make. Fragments come from configuration rows, so each is accepted
// only as "column operator [opening quote]" with a column of the panel's
// tables and an operator of a fixed list; every value is bound.
class QueryPanel {
public:
    // How a control's value enters its term.
    enum class ValueKind {
        Prefix,   // text edit: with "like" a match on the beginning of the column
        Text,     // date edit, combo box: the value itself
        Number,   // number edit
        Key,      // lookup box: the chosen key
        Index     // radio group: selected index - 1
    };

    struct Fragment {
        QString qualifier;   // optional table name before the column
        QString column;
        QString op;          // =, <>, <, >, <=, >=, like
        bool quoted = false; // the fragment ended with an opening apostrophe
        bool isLike() const { return op == QLatin1String("like"); }
    };

    // The part of a hint before its first "【"; empty when there is none.
    static QString fragmentOfHint(const QString &hint);
    // Syntax check of a fragment; nullopt when it is not of the accepted form.
    static std::optional<Fragment> parseFragment(const QString &fragment);
    // One term for a control's value: " column op ?" (or the dialect's
    // case-insensitive like with ESCAPE '\'). Refused (ok false) when the
    // fragment is malformed or its column is not in one of tables.
    static SqlCondition term(Db &db, const QStringList &tables, const QString &hint, ValueKind kind,
                             const QVariant &value);

    // The RepQuery rows of a query id with isShow = 1, in the order the database returns them.
    static QList<QueryFieldRow> loadRows(Db &db, const QString &queryId, bool *ok = nullptr);
    // Replaces the panel's filter controls (every child widget but its tool and
    // push buttons) by a label and a control per row of the id. tables are the
    // tables whose columns the fragments may name; the panel keeps them.
    static bool build(Db &db, QWidget *panel, const QString &queryId, const QStringList &tables,
                      QString *error = nullptr);
    static void setTables(QWidget *panel, const QStringList &tables);
    static QStringList tablesOf(const QWidget *panel);
    // The condition of the panel's filled controls, visited in their order.
    // Combo boxes count when their hint is not empty, radio groups (a group box
    // of radio buttons) when an item other than the first is selected.
    static SqlCondition where(Db &db, QWidget *panel);
    // A control's hint: its "queryHint" property, else its tool tip.
    static QString hintOf(const QWidget *w);
    // The filter controls of a panel (what build() made or the form placed).
    static QList<QWidget *> filterControls(QWidget *panel);
    // Whether a filter control holds a value (text, date, number, choice).
    static bool isFilled(const QWidget *w);
    // Empties a filter control (Esc in the find dialog).
    static void clearControl(QWidget *w);
};

} // namespace zq::core
