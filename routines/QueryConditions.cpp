/*
 * Turns the filled controls of a find panel into one SQL condition with bound values. allOf calls
 * term for each control; term cuts the fragment from the hint, parses it, looks the column up in
 * the panel's tables and writes one placeholder with one parameter. Column names cannot be bound,
 * so they enter the SQL only after the pattern and the column check have accepted them.
 * Placeholders and params must stay in the same order.
 */
#include "QueryConditions.h"

#include "DataRoutines.h"
#include "Db.h"
#include "Money.h"

#include <QRegularExpression>

namespace zq::core {

QString QueryConditions::fragmentOfHint(const QString &hint)
{
    const int mark = hint.indexOf(QChar(0x3010));   // 【
    return mark < 0 ? QString() : hint.left(mark);
}

std::optional<QueryConditions::Fragment> QueryConditions::parseFragment(const QString &fragment)
{
    // A symbol may touch the column, but like needs a blank before it, or it would be read as part
    // of the name. "b.Price>=" gives b, Price and >=.
    static const QRegularExpression re(QStringLiteral(
        "^\\s*(?:([A-Za-z_][A-Za-z0-9_]*)\\.)?([A-Za-z_][A-Za-z0-9_]*)"
        "(?:\\s*(<>|!=|<=|>=|=|<|>)|\\s+([Ll][Ii][Kk][Ee]))"
        "\\s*(')?\\s*$"));
    const QRegularExpressionMatch m = re.match(fragment);
    if (!m.hasMatch())
        return std::nullopt;
    Fragment f;
    f.qualifier = m.captured(1);
    f.column = m.captured(2);
    // Group 4 is filled only for like, in whatever case; it is stored in lower case because isLike
    // compares exactly.
    f.op = m.captured(4).isEmpty() ? m.captured(3) : QStringLiteral("like");
    if (f.op == QLatin1String("!="))
        f.op = QStringLiteral("<>");
    f.quoted = !m.captured(5).isEmpty();
    return f;
}

SqlCondition QueryConditions::term(Db &db, const QStringList &tables, const QString &hint, ValueKind kind,
                                   const QVariant &value)
{
    SqlCondition c;
    const QString fragment = fragmentOfHint(hint);
    const std::optional<Fragment> f = parseFragment(fragment);
    auto refuse = [&](const QString &why) {
        c.ok = false;
        c.error = QStringLiteral("查询条件无效：%1（%2）").arg(fragment.isEmpty() ? hint : fragment, why);
        return c;
    };
    if (!f)
        return refuse(QStringLiteral("格式"));

    bool known = false;
    for (const QString &t : tables) {
        // A qualifier must name one of the panel's tables and limits the search to it; without
        // one, the first table that has the column is enough.
        if (!f->qualifier.isEmpty() && f->qualifier.compare(t, Qt::CaseInsensitive) != 0)
            continue;
        if (DataRoutines::columnOk(db, t, f->column)) {
            known = true;
            break;
        }
    }
    if (!known)
        return refuse(QStringLiteral("字段"));

    // A number is read exactly from its text: a whole number as an integer, any
    // other as Money; text that is neither refuses the term.
    std::optional<qint64> whole;
    std::optional<Money> amount;
    if (kind == ValueKind::Number) {
        // "12" is taken as an integer, while "12.50" fails that test and goes to Money::parse.
        const QString text = value.toString().trimmed();
        bool isInt = false;
        const qint64 n = text.toLongLong(&isInt);
        if (isInt)
            whole = n;
        else if (!(amount = Money::parse(text)))
            return refuse(QStringLiteral("数值"));
    }

    const QString column = f->qualifier.isEmpty() ? f->column : f->qualifier + QLatin1Char('.') + f->column;
    if (f->isLike()) {
        QString text = kind != ValueKind::Number ? value.toString()
                       : whole                   ? QString::number(*whole)
                                                 : amount->toString(4);
        // Escaping has to come before the wildcard is added. A typed "50%" then finds values
        // beginning with those three characters, and only the appended % acts as a wildcard. Kinds
        // other than Prefix get none and match the whole value.
        QString pattern = DataRoutines::escapeLike(text);
        if (kind == ValueKind::Prefix)
            pattern += QLatin1Char('%');
        c.sql = QLatin1Char(' ') + db.dialect().ilike(column, QStringLiteral("?"));
        c.params << pattern;
        return c;
    }
    c.sql = QStringLiteral(" %1 %2 ?").arg(column, f->op);
    switch (kind) {
    case ValueKind::Number:
        if (whole) {
            c.params << QVariant::fromValue(*whole);
        } else {
            // Money travels as decimal text; the cast keeps an integer column
            // comparable with a fraction on PostgreSQL.
            c.sql = QStringLiteral(" %1 %2 CAST(? AS NUMERIC(19,4))").arg(column, f->op);
            c.params << QVariant::fromValue(*amount);
        }
        break;
    case ValueKind::Index:
        c.params << value.toInt();
        break;
    default:
        c.params << value;
        break;
    }
    return c;
}

SqlCondition QueryConditions::allOf(Db &db, const QStringList &tables, const QList<Filled> &filled)
{
    SqlCondition all;
    QStringList terms;
    for (const Filled &f : filled) {
        const SqlCondition t = term(db, tables, f.hint, f.kind, f.value);
        if (!t.ok)
            return t;
        // Drops the blank that each term begins with; a single one is put back in front of the
        // joined condition.
        terms << t.sql.mid(1);
        all.params << t.params;
    }
    // Without filled controls sql stays empty, so the caller must then leave out " where " too.
    if (!terms.isEmpty())
        all.sql = QLatin1Char(' ') + terms.join(QStringLiteral(" and "));
    return all;
}

} // namespace zq::core
