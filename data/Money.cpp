/*
 * Converts between Money's exact count of ten-thousandths and text or database values, with
 * decimal digits rounded at most once on the way in. Reading takes two steps: scan splits the text
 * into digit runs, and toMoney turns these into the raw count. parse and parseRounded differ in
 * what they refuse between the two; tryFromDb sends text, bytes and doubles through parseRounded,
 * and fromDb turns its nullopt into 0. Writing goes through toString, which toDb and toPlainString
 * call with four decimals so that nothing is lost.
 */
#include "Money.h"

#include <QByteArray>
#include <QLocale>
#include <QLoggingCategory>

namespace zq {

namespace {

Q_LOGGING_CATEGORY(lcMoney, "zq.money")

using detail::Int128;

// A decimal number split into its parts: [sign] intDigits [. fracDigits] [e exp].
struct DecimalText
{
    bool negative = false;
    QStringView intDigits;
    QStringView fracDigits;
    bool hasExponent = false;
    qint64 exponent = 0;
};

// ASCII digits only: QChar::isDigit also accepts other scripts, whose code points would break the
// char casts and the '0' subtraction in toMoney.
bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The returned views point into text, so they must not outlive the caller's string. "5." and ".5"
// pass, a lone "." does not.
std::optional<DecimalText> scan(QStringView text)
{
    text = text.trimmed();
    DecimalText d;
    qsizetype i = 0;
    const qsizetype n = text.size();
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        d.negative = text[i] == u'-';
        ++i;
    }
    qsizetype start = i;
    while (i < n && isDigit(text[i]))
        ++i;
    d.intDigits = text.sliced(start, i - start);
    if (i < n && text[i] == u'.') {
        ++i;
        start = i;
        while (i < n && isDigit(text[i]))
            ++i;
        d.fracDigits = text.sliced(start, i - start);
    }
    if (d.intDigits.isEmpty() && d.fracDigits.isEmpty())
        return std::nullopt;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        bool expNegative = false;
        if (i < n && (text[i] == u'+' || text[i] == u'-')) {
            expNegative = text[i] == u'-';
            ++i;
        }
        if (i == n || !isDigit(text[i]))
            return std::nullopt;
        qint64 e = 0;
        for (; i < n && isDigit(text[i]); ++i) {
            // Far beyond any representable value; the clamp only keeps e finite.
            if (e < 100000000)
                e = e * 10 + (text[i].unicode() - u'0');
        }
        d.hasExponent = true;
        d.exponent = expNegative ? -e : e;
    }
    // The whole text must be used up, so "12abc" and "1,234" are refused rather than read as 12
    // and 1.
    if (i != n)
        return std::nullopt;
    return d;
}

// The value of d in ten-thousandths, its decimal digits rounded once, half to even.
std::optional<Money> toMoney(const DecimalText &d)
{
    QByteArray digits;
    digits.reserve(d.intDigits.size() + d.fracDigits.size());
    for (QChar c : d.intDigits)
        digits.append(char(c.unicode()));
    for (QChar c : d.fracDigits)
        digits.append(char(c.unicode()));
    // Leading zeros go first because the length limits below count significant digits. A zero ends
    // here whatever its exponent or sign, so "0e999" is 0 and not out of range.
    qsizetype lead = 0;
    while (lead < digits.size() && digits[lead] == '0')
        ++lead;
    digits.remove(0, lead);
    if (digits.isEmpty())
        return Money();

    // value = digits × 10^(exponent - fracDigits); we want value × 10^4.
    const qint64 shift = d.exponent - qint64(d.fracDigits.size()) + 4;
    const qint64 len = digits.size();
    Int128 magnitude = 0;
    if (shift >= 0) {
        if (len + shift > 19) // at least 10^19, beyond int64
            return std::nullopt;
        for (char c : digits)
            magnitude = magnitude * 10 + (c - '0');
        for (qint64 k = 0; k < shift; ++k)
            magnitude *= 10;
    } else {
        // "12.34567" has shift -1 and keep 6: 123456 is kept, the 7 rounds it up to 123457, which
        // is 12.3457. With keep 0, as in "0.00006", the first digit alone decides and gives
        // 0.0001.
        const qint64 keep = len + shift; // digits before the rounding place
        if (keep < 0)
            return Money(); // below 0.1 of the last place: rounds to zero
        if (keep > 19)
            return std::nullopt;
        for (qint64 k = 0; k < keep; ++k)
            magnitude = magnitude * 10 + (digits[k] - '0');
        const char first = digits[keep];
        bool restNonZero = false;
        for (qint64 k = keep + 1; k < len && !restNonZero; ++k)
            restNonZero = digits[k] != '0';
        // An exact half goes to the even neighbour: "0.00025" stays 0.0002, "0.00035" becomes
        // 0.0004, but "0.000250001" is above the half and gives 0.0003.
        if (first > '5' || (first == '5' && (restNonZero || (magnitude & 1))))
            ++magnitude;
    }
    // Nineteen digits can still exceed int64, and rounding up can carry past the bound, so the
    // check comes last, on the 128-bit value.
    if (magnitude > Money::MaxRaw)
        return std::nullopt;
    const qint64 raw = qint64(magnitude);
    return Money::fromRaw(d.negative ? -raw : raw);
}

} // namespace

namespace detail {
void reportMoneyOverflow(const char *operation)
{
    qCWarning(lcMoney, "Money overflow in %s: result saturated", operation);
}
} // namespace detail

std::optional<Money> Money::parse(QStringView text)
{
    const std::optional<DecimalText> d = scan(text);
    // Counts decimals as written, so "1.00000" is refused too. What passes has a shift of at least
    // 0, and toMoney never rounds it.
    if (!d || d->hasExponent || d->fracDigits.size() > 4)
        return std::nullopt;
    return toMoney(*d);
}

std::optional<Money> Money::parseRounded(QStringView text)
{
    const std::optional<DecimalText> d = scan(text);
    if (!d)
        return std::nullopt;
    return toMoney(*d);
}

std::optional<Money> Money::tryFromDb(const QVariant &v)
{
    if (v.isNull())
        return Money();
    switch (v.typeId()) {
    case QMetaType::QString: {
        const QString s = v.toString();
        if (s.trimmed().isEmpty())
            return Money();
        return parseRounded(s);
    }
    case QMetaType::QByteArray: {
        const QString s = QString::fromLatin1(v.toByteArray());
        if (s.trimmed().isEmpty())
            return Money();
        return parseRounded(s);
    }
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    {
        // Widened before multiplying, since whole units times Scale can overflow 64 bits.
        const Int128 raw = Int128(v.toLongLong()) * Scale;
        if (raw > MaxRaw || raw < -MaxRaw)
            return std::nullopt;
        return fromRaw(qint64(raw));
    }
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const quint64 units = v.toULongLong();
        // Compared while unsigned: a value above the int64 range would turn negative in the cast
        // below.
        if (units > quint64(MaxRaw / Scale))
            return std::nullopt;
        return fromInt(qint64(units));
    }
    case QMetaType::Double:
    case QMetaType::Float:
        // Shortest round-trip text: 12.34 reads "12.34", never "12.339999...".
        return parseRounded(QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest));
    default:
        if (v.typeId() == qMetaTypeId<Money>())
            return v.value<Money>();
        return std::nullopt;
    }
}

Money Money::fromDb(const QVariant &v)
{
    if (const std::optional<Money> m = tryFromDb(v))
        return *m;
    qCWarning(lcMoney) << "Unreadable amount from the database, taken as 0:" << v;
    return Money();
}

QVariant Money::toDb() const
{
    return QVariant(toString(4));
}

QString Money::toString(int decimals) const
{
    decimals = qBound(0, decimals, 4);
    // Rounding comes before the split so that a carry reaches the units: 9.995 at two decimals
    // prints "10.00".
    const qint64 r = roundedTo(decimals, Rounding::HalfUp).raw();
    const quint64 a = quint64(r < 0 ? -r : r);
    QString s;
    if (r < 0)
        s += u'-';
    s += QString::number(a / Scale);
    if (decimals > 0) {
        quint64 frac = a % Scale;
        for (int i = decimals; i < 4; ++i)
            frac /= 10;
        s += u'.';
        // Padding restores zeros lost in the number: 12.05 at two decimals leaves frac 5, printed
        // as "05".
        s += QString::number(frac).rightJustified(decimals, u'0');
    }
    return s;
}

QString Money::toPlainString() const
{
    QString s = toString(4);
    if (s.contains(u'.')) {
        // The point stops the stripping, so "100.0000" becomes "100." and then "100", keeping the
        // zeros of the units.
        while (s.endsWith(u'0'))
            s.chop(1);
        if (s.endsWith(u'.'))
            s.chop(1);
    }
    return s;
}

} // namespace zq
