#pragma once
#include "Money.h"
#include "QueryConditions.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace zq {
class Db;
}

namespace zq::core {

// Date edit of a find panel; it starts empty ("    -  -  ") and counts only once a date is set.
class QueryDateEdit : public QDateEdit {
    Q_OBJECT
public:
    explicit QueryDateEdit(QWidget *parent = nullptr);
    bool isEmpty() const { return date() == minimumDate(); }
    void clearDate() { setDate(minimumDate()); }
};

// Number edit of a find panel: decimal text with at most four decimals, kept as
// typed and read exactly (never through a floating-point value). Empty or 0
// counts as not filled.
class QueryNumberEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit QueryNumberEdit(QWidget *parent = nullptr);
    // The value typed; nullopt while the text is empty or incomplete ("-", ".").
    std::optional<zq::Money> value() const;
    void setValue(const zq::Money &v);
    void setValue(qint64 units) { setValue(zq::Money::fromInt(units)); }
    bool isFilled() const;
};

// Lookup box of a find panel: shows one column of a table, its item data holds
// the key column's value. No choice (index -1) counts as not filled.
class QueryLookupBox : public QComboBox {
    Q_OBJECT
public:
    explicit QueryLookupBox(QWidget *parent = nullptr);
};

// Find panels built from RepQuery rows (QueryDefinitions), and the condition
// their filled controls make (QueryConditions: fragments checked, values bound).
class QueryPanel {
public:
    using ValueKind = QueryConditions::ValueKind;

    // One term for a control's value (QueryConditions::term).
    static SqlCondition term(Db &db, const QStringList &tables, const QString &hint, ValueKind kind,
                             const QVariant &value);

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
