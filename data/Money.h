#pragma once
#include <QMetaType>
#include <QString>
#include <QStringView>
#include <QVariant>
#include <QtGlobal>
#include <compare>
#include <limits>
#include <optional>

namespace zq {

// How an amount is brought to fewer decimal places.
enum class Rounding {
    HalfEven, // a half goes to the even neighbour (arithmetic results)
    HalfUp,   // a half goes away from zero (四舍五入; -0.5 becomes -1)
    Down,     // toward zero (抹零; -0.59 becomes -0.5 at one place)
};

namespace detail {
__extension__ typedef __int128 Int128;
// Logs an overflow; deliberately not constexpr, so an overflow in a constant
// expression is a compile error instead of a saturated value.
void reportMoneyOverflow(const char *operation);

// n / d rounded to an integer by mode; d != 0. The one rounding division that
// Money and the routines computing in ten-thousandths share.
constexpr Int128 divRounded(Int128 n, Int128 d, Rounding mode)
{
    const bool negative = (n < 0) != (d < 0);
    const Int128 an = n < 0 ? -n : n;
    const Int128 ad = d < 0 ? -d : d;
    Int128 q = an / ad;
    const Int128 twiceRest = (an % ad) * 2;
    switch (mode) {
    case Rounding::HalfEven:
        if (twiceRest > ad || (twiceRest == ad && (q & 1)))
            ++q;
        break;
    case Rounding::HalfUp:
        if (twiceRest >= ad)
            ++q;
        break;
    case Rounding::Down:
        break;
    }
    return negative ? -q : q;
}
} // namespace detail

// An exact amount: a 64-bit count of ten-thousandths (four decimal places).
//
// Overflow: the range is symmetric, ±922337203685477.5807. Operators and mul()
// never wrap; a result beyond the range saturates at the nearest bound and logs a
// warning. Callers that must detect it use checkedAdd/checkedSub/checkedMul or
// div(), which return nullopt instead. Bill amounts are far inside the range, so
// a saturated value always means a fault upstream.
class Money
{
public:
    static constexpr qint64 Scale = 10000;
    static constexpr qint64 MaxRaw = std::numeric_limits<qint64>::max();

    constexpr Money() = default;

    // INT64_MIN is outside the symmetric range and is clamped to -MaxRaw.
    static constexpr Money fromRaw(qint64 tenThousandths)
    {
        return Money(tenThousandths < -MaxRaw ? -MaxRaw : tenThousandths);
    }
    static constexpr Money fromInt(qint64 units)
    {
        return saturated(detail::Int128(units) * Scale, "fromInt");
    }
    static constexpr Money max() { return Money(MaxRaw); }
    static constexpr Money min() { return Money(-MaxRaw); }

    constexpr qint64 raw() const { return m_raw; }

    // Exact decimal text: optional sign, digits, optional '.' with at most four
    // decimals, blanks around. Anything else (exponent, a fifth decimal, garbage,
    // out of range) gives nullopt.
    static std::optional<Money> parse(QStringView text);
    // Also accepts more decimals and exponents ("12.345600000000001",
    // "1.2345678e-05", as SQLite hands REAL values back) and rounds the decimal
    // digits once to four places, half to even. nullopt for garbage or out of range.
    static std::optional<Money> parseRounded(QStringView text);

    // A value read from the database: text (what QSql::HighPrecision returns) is
    // read with parseRounded, empty text and NULL are 0, integers are whole units.
    // A double (legacy paths, drivers without HighPrecision) is taken through its
    // shortest round-trip decimal text and rounded to four places half to even,
    // which recovers every value that was stored with four decimals.
    // fromDb gives 0 for unreadable values and logs them; tryFromDb gives nullopt.
    static Money fromDb(const QVariant &v);
    static std::optional<Money> tryFromDb(const QVariant &v);
    // Text with exactly four decimals ("12.3400", "-0.5000"): stored exactly in
    // NUMERIC(19,4) by both engines.
    QVariant toDb() const;

    // Fixed decimals (clamped to 0..4) for display; rounds half away from zero.
    // A value that rounds to zero prints without a minus sign.
    QString toString(int decimals = 2) const;
    // Shortest exact text: "12.5", "12", "-0.0001".
    QString toPlainString() const;

    constexpr bool isZero() const { return m_raw == 0; }
    constexpr int sign() const { return m_raw > 0 ? 1 : (m_raw < 0 ? -1 : 0); }
    constexpr Money abs() const { return Money(m_raw < 0 ? -m_raw : m_raw); }

    constexpr Money operator-() const { return Money(-m_raw); }
    constexpr Money operator+() const { return *this; }
    friend constexpr Money operator+(Money a, Money b)
    {
        return saturated(detail::Int128(a.m_raw) + b.m_raw, "+");
    }
    friend constexpr Money operator-(Money a, Money b)
    {
        return saturated(detail::Int128(a.m_raw) - b.m_raw, "-");
    }
    constexpr Money &operator+=(Money o) { return *this = *this + o; }
    constexpr Money &operator-=(Money o) { return *this = *this - o; }
    friend constexpr Money operator*(Money a, qint64 k)
    {
        return saturated(detail::Int128(a.m_raw) * k, "*");
    }
    friend constexpr Money operator*(qint64 k, Money a) { return a * k; }

    friend constexpr auto operator<=>(const Money &, const Money &) = default;
    friend constexpr bool operator==(const Money &, const Money &) = default;

    constexpr std::optional<Money> checkedAdd(Money o) const
    {
        return fitted(detail::Int128(m_raw) + o.m_raw);
    }
    constexpr std::optional<Money> checkedSub(Money o) const
    {
        return fitted(detail::Int128(m_raw) - o.m_raw);
    }
    constexpr std::optional<Money> checkedMul(qint64 k) const
    {
        return fitted(detail::Int128(m_raw) * k);
    }

    // Product of two four-decimal values (price × quantity, amount × discount
    // rate): exact, then rounded once to four decimals, half to even. Saturates.
    constexpr Money mul(Money factor) const
    {
        return saturated(detail::divRounded(detail::Int128(m_raw) * factor.m_raw, Scale,
                                    Rounding::HalfEven),
                         "mul");
    }
    // Quotient rounded once to four decimals, half to even; nullopt when the
    // divisor is zero or the quotient is out of range.
    constexpr std::optional<Money> div(Money divisor) const
    {
        if (divisor.m_raw == 0)
            return std::nullopt;
        return fitted(detail::divRounded(detail::Int128(m_raw) * Scale, divisor.m_raw,
                                 Rounding::HalfEven));
    }

    // The value rounded to 0..4 decimals (clamped), still a four-decimal Money.
    constexpr Money roundedTo(int decimals, Rounding mode) const
    {
        decimals = decimals < 0 ? 0 : (decimals > 4 ? 4 : decimals);
        qint64 step = 1;
        for (int i = decimals; i < 4; ++i)
            step *= 10;
        return saturated(detail::divRounded(m_raw, step, mode) * step, "roundedTo");
    }

private:
    constexpr explicit Money(qint64 raw) : m_raw(raw) {}

    static constexpr std::optional<Money> fitted(detail::Int128 v)
    {
        if (v > MaxRaw || v < -MaxRaw)
            return std::nullopt;
        return Money(qint64(v));
    }
    static constexpr Money saturated(detail::Int128 v, const char *operation)
    {
        if (v > MaxRaw) {
            detail::reportMoneyOverflow(operation);
            return Money(MaxRaw);
        }
        if (v < -MaxRaw) {
            detail::reportMoneyOverflow(operation);
            return Money(-MaxRaw);
        }
        return Money(qint64(v));
    }

    qint64 m_raw = 0;
};

} // namespace zq

Q_DECLARE_METATYPE(zq::Money)
