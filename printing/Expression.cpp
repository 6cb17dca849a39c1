/*
 * Replaces bracketed expressions in a template's text with formatted values. expandText finds each
 * bracket pair and splits the expression from its mask at the first free colon. evaluateExpression
 * then gets the value from the ExpressionContext, and formatValue writes it as a date, a number or
 * plain text. Nothing is kept between calls except the compiled patterns, so all data comes from
 * the context.
 */
#include "Expression.h"

#include "Money.h"

#include <QDateTime>
#include <QRegularExpression>

#include <cmath>

namespace zq::printing {

namespace {

// Index of the colon that starts the mask, outside quotes and parentheses; -1 if none.
qsizetype maskColon(const QString &s)
{
    // Only the first free colon counts, so in Time:HH:mm the mask is HH:mm, and a colon inside a
    // quoted field name does not split.
    bool quoted = false;
    int depth = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')'))
            --depth;
        else if (c == QLatin1Char(':') && depth == 0)
            return i;
    }
    return -1;
}

// Index of the ']' that closes the '[' at open, honouring quotes and nesting.
qsizetype closingBracket(const QString &s, qsizetype open)
{
    // The scan begins on the opening bracket itself, which brings depth to 1, so the match is the
    // bracket that returns it to 0. An unclosed bracket or quote gives -1.
    bool quoted = false;
    int depth = 0;
    for (qsizetype i = open; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c == QLatin1Char('"'))
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == QLatin1Char('['))
            ++depth;
        else if (c == QLatin1Char(']') && --depth == 0)
            return i;
    }
    return -1;
}

bool isDateValue(const QVariant &v, QDateTime *dt)
{
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        *dt = v.toDateTime();
        return dt->isValid();
    case QMetaType::QDate:
        *dt = QDateTime(v.toDate(), QTime(0, 0));
        return dt->isValid();
    // A time alone needs some date to become a QDateTime; a mask with date parts would print this
    // one.
    case QMetaType::QTime:
        *dt = QDateTime(QDate(2000, 1, 1), v.toTime());
        return dt->isValid();
    case QMetaType::QString: {
        // The text must have the full date form before it is parsed, so that ordinary numbers and
        // words go on to number formatting.
        static const QRegularExpression re(
            QStringLiteral("^\\d{4}-\\d{2}-\\d{2}([ T]\\d{2}:\\d{2}(:\\d{2}(\\.\\d+)?)?)?$"));
        const QString s = v.toString().trimmed();
        if (!re.match(s).hasMatch())
            return false;
        QString iso = s;
        iso.replace(QLatin1Char(' '), QLatin1Char('T'));
        *dt = QDateTime::fromString(iso, Qt::ISODateWithMs);
        // If the time part cannot be read, as in 2024-05-01 25:00, the date is still used, at
        // midnight.
        if (!dt->isValid())
            *dt = QDateTime(QDate::fromString(s.left(10), Qt::ISODate), QTime(0, 0));
        return dt->isValid();
    }
    default:
        return false;
    }
}

// The value as an exact decimal when it is one.
// The number types a data set hands over, Money aside.
bool isNumberType(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

std::optional<Money> asMoney(const QVariant &v)
{
    if (v.metaType() == QMetaType::fromType<Money>())
        return v.value<Money>();
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        // Empty text is not zero: formatNumber finds no number in it and gives the text back.
        if (s.isEmpty())
            return std::nullopt;
        return Money::parseRounded(s);
    }
    if (isNumberType(v))
        return Money::tryFromDb(v);
    return std::nullopt;
}

bool asDouble(const QVariant &v, double *d)
{
    if (v.metaType() == QMetaType::fromType<Money>()) {
        *d = double(v.value<Money>().raw()) / Money::Scale;
        return true;
    }
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        *d = v.toString().trimmed().toDouble(&ok);
        return ok;
    }
    if (isNumberType(v)) {
        *d = v.toDouble();
        // NaN and infinity are refused, so they never reach the rounding in formatNumber.
        return std::isfinite(*d);
    }
    return false;
}

QString plainText(const QVariant &v)
{
    if (v.isNull() || !v.isValid())
        return QString();
    if (v.metaType() == QMetaType::fromType<Money>())
        return v.value<Money>().toPlainString();
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::Double:
    case QMetaType::Float:
        // Fifteen digits hide binary noise: 0.1 + 0.2 prints as 0.3.
        return QString::number(v.toDouble(), 'g', 15);
    default:
        return v.toString();
    }
}

QString formatNumber(const QVariant &v, const QString &mask)
{
    // Finds the first run of mask characters holding at least one 0 or #. In "No. 0.00 kg" the dot
    // after No is skipped, as a blank follows it, and the run is 0.00.
    static const QRegularExpression numRe(QStringLiteral("[0#,.]*[0#][0#,.]*"));
    const QRegularExpressionMatch m = numRe.match(mask);
    // A mask with no digit place is ignored altogether, its own text included.
    if (!m.hasMatch())
        return plainText(v);
    const QString prefix = mask.left(m.capturedStart());
    const QString suffix = mask.mid(m.capturedEnd());
    const QString pattern = m.captured();

    const qsizetype dot = pattern.indexOf(QLatin1Char('.'));
    const QString intPat = dot < 0 ? pattern : pattern.left(dot);
    const QString decPat = dot < 0 ? QString() : pattern.mid(dot + 1);
    const bool grouping = intPat.contains(QLatin1Char(','));
    // Zeros are places always filled, # places only when needed. For #,##0.0# minInt is 1, minDec
    // 1 and maxDec 2, so 1234.5 becomes 1234.50, loses one zero and prints as 1,234.5.
    const int minInt = int(intPat.count(QLatin1Char('0')));
    const int minDec = int(decPat.count(QLatin1Char('0')));
    const int maxDec = int(decPat.count(QLatin1Char('0')) + decPat.count(QLatin1Char('#')));

    QString digits;
    bool negative = false;
    // Up to four decimals the digits come from Money; longer masks, and values asMoney refuses, go
    // through double.
    const std::optional<Money> money = maxDec <= 4 ? asMoney(v) : std::nullopt;
    if (money) {
        negative = money->sign() < 0;
        digits = money->abs().toString(maxDec);
    } else {
        double d = 0;
        if (!asDouble(v, &d))
            return plainText(v);
        negative = d < 0;
        // Half away from zero, as for money.
        const double scale = std::pow(10.0, maxDec);
        const double rounded = std::floor(std::fabs(d) * scale + 0.5) / scale;
        digits = QString::number(rounded, 'f', maxDec);
    }
    const qsizetype p = digits.indexOf(QLatin1Char('.'));
    QString intPart = p < 0 ? digits : digits.left(p);
    QString decPart = p < 0 ? QString() : digits.mid(p + 1);
    while (decPart.size() > minDec && decPart.endsWith(QLatin1Char('0')))
        decPart.chop(1);
    // For example -0.004 under 0.00 prints 0.00.
    if (negative && intPart.count(QLatin1Char('0')) == intPart.size()
        && decPart.count(QLatin1Char('0')) == decPart.size())
        negative = false; // rounds to zero: no minus sign
    while (intPart.size() > 1 && intPart.startsWith(QLatin1Char('0')))
        intPart.remove(0, 1);
    // A mask such as #.00 prints 0.5 as .50.
    if (intPart == QLatin1String("0") && minInt == 0)
        intPart.clear();
    while (intPart.size() < minInt)
        intPart.prepend(QLatin1Char('0'));
    if (grouping) {
        // Going from right to left keeps the positions still to come valid: 1234567 becomes
        // 1234,567 and then 1,234,567. Zeros were filled in before, so they are grouped too.
        for (qsizetype i = intPart.size() - 3; i > 0; i -= 3)
            intPart.insert(i, QLatin1Char(','));
    }
    QString out = intPart;
    if (!decPart.isEmpty())
        out += QLatin1Char('.') + decPart;
    // With # alone a zero has lost all its digits by now, and one is put back.
    if (out.isEmpty())
        out = QStringLiteral("0");
    // The minus stands between the mask's leading text and the digits.
    return prefix + (negative ? QStringLiteral("-") : QString()) + out + suffix;
}

} // namespace

bool splitFieldRef(const QString &expr, QString *dataSet, QString *field)
{
    // Only the quoted form allows blanks and dots in the field name, and its data set name may
    // hold dots: a.b."c" splits into a.b and c. The bare form takes exactly one dot.
    static const QRegularExpression quoted(QStringLiteral("^\\s*(.+?)\\s*\\.\\s*\"([^\"]*)\"\\s*$"));
    static const QRegularExpression bare(QStringLiteral("^\\s*([^\".\\s]+)\\.([^\".\\s]+)\\s*$"));
    QRegularExpressionMatch m = quoted.match(expr);
    if (!m.hasMatch())
        m = bare.match(expr);
    // Both outputs are left untouched when nothing matches.
    if (!m.hasMatch())
        return false;
    *dataSet = m.captured(1);
    *field = m.captured(2);
    return true;
}

QVariant evaluateExpression(const QString &exprIn, const ExpressionContext &ctx, bool *ok)
{
    const QString expr = exprIn.trimmed();
    auto done = [ok](bool good, const QVariant &v) {
        if (ok)
            *ok = good;
        return v;
    };
    // The page words are tested before the variables, so a variable of the same name is never
    // reached.
    if (expr.compare(QLatin1String("PAGE#"), Qt::CaseInsensitive) == 0)
        return done(true, ctx.pageNumberText());
    if (expr.compare(QLatin1String("TOTALPAGES"), Qt::CaseInsensitive) == 0)
        return done(true, ctx.totalPagesText());

    static const QRegularExpression aggRe(QStringLiteral("^(SUM|COUNT)\\s*\\((.*)\\)$"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch am = aggRe.match(expr);
    if (am.hasMatch()) {
        const QString fn = am.captured(1).toUpper();
        const QString arg = am.captured(2).trimmed();
        QString ds, field;
        // Without a field the whole argument names the data set, quoted or not, as in COUNT(RMDS),
        // and field stays empty.
        if (!splitFieldRef(arg, &ds, &field)) {
            ds = arg;
            if (ds.startsWith(QLatin1Char('"')) && ds.endsWith(QLatin1Char('"')) && ds.size() >= 2)
                ds = ds.mid(1, ds.size() - 2);
        }
        QVariant v;
        const bool good = ctx.aggregate(fn, ds, field, &v);
        return done(good, v);
    }

    QVariant v;
    // Variables come before fields, so one whose name contains a dot hides a field reference
    // written the same way.
    if (ctx.variable(expr, &v))
        return done(true, v);
    QString ds, field;
    if (splitFieldRef(expr, &ds, &field) && ctx.field(ds, field, &v))
        return done(true, v);
    return done(false, QVariant());
}

QString formatValue(const QVariant &value, const QString &mask)
{
    if (mask.isEmpty())
        return plainText(value);
    // A null prints nothing at all, not even the mask's leading or trailing text.
    if (value.isNull() || !value.isValid())
        return QString();
    QDateTime dt;
    // Dates are tried first, since date text such as 2024-05-01 should follow a date mask.
    if (isDateValue(value, &dt))
        return dt.toString(mask);
    return formatNumber(value, mask);
}

QString expandText(const QString &text, const ExpressionContext &ctx, QStringList *unresolved)
{
    if (!text.contains(QLatin1Char('[')))
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('[')) {
            out += c;
            ++i;
            continue;
        }
        // A doubled bracket stands for one printed bracket, and what follows is ordinary text:
        // [[a] prints as [a].
        if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('[')) {
            out += c;
            i += 2;
            continue;
        }
        const qsizetype close = closingBracket(text, i);
        // With no closing bracket the rest is copied as it stands, including any later brackets.
        if (close < 0) {
            out += text.mid(i);
            break;
        }
        const QString inner = text.mid(i + 1, close - i - 1);
        const qsizetype colon = maskColon(inner);
        const QString expr = colon < 0 ? inner : inner.left(colon);
        const QString mask = colon < 0 ? QString() : inner.mid(colon + 1);
        bool ok = false;
        const QVariant v = evaluateExpression(expr, ctx, &ok);
        // The failed expression is noted without its mask and the expansion goes on, so one pass
        // collects them all.
        if (!ok && unresolved)
            unresolved->append(expr.trimmed());
        out += formatValue(v, mask);
        // Scanning resumes after the bracket in the template, so brackets inside an inserted value
        // are printed and not expanded.
        i = close + 1;
    }
    return out;
}

} // namespace zq::printing
