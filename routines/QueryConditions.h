#pragma once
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

// The conditions of find panels. A filter control carries a hint from a
// configuration row: a fragment, then "【", then a remark. Fragments come from
// configuration, so each is accepted only as "column operator [opening quote]"
// with a column of the panel's tables and an operator of a fixed list; every
// value is bound.
class QueryConditions {
public:
    // How a control's value enters its term.
    enum class ValueKind {
        Prefix,   // text edit: with "like" a match on the beginning of the column
        Text,     // date edit, combo box: the value itself
        Number,   // number edit: a whole number binds as an integer, else as Money; never a double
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

    // A filled control: its hint and its value.
    struct Filled {
        QString hint;
        ValueKind kind = ValueKind::Text;
        QVariant value;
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
    // The terms of the filled controls joined with "and", in their order; the
    // first refused term refuses the whole condition.
    static SqlCondition allOf(Db &db, const QStringList &tables, const QList<Filled> &filled);
};

} // namespace zq::core
