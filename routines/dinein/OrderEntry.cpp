/*
 * Builds the list of dishes and set meals being ordered, looks up dishes and prices, and writes
 * the finished list to a bill. The list is edited in memory through OrderList; its setters do not
 * test ranges, so checkAmount, priceFits and banquetFits have to be asked before a change. A set
 * meal is one head line carrying the price plus member lines carrying the dishes, tied together by
 * TNo. saveOrder marks the table ordered, counts limited dishes and inserts the lines in one
 * transaction, recalculates the bill after the commit, and releases the new lines in a second
 * transaction if asked.
 */
#include "OrderEntry.h"

#include "BillAmounts.h"
#include "BillRecalc.h"
#include "Clock.h"
#include "Dates.h"
#include "Db.h"
#include "LimitedSale.h"
#include "Options.h"
#include "RowBatch.h"
#include "TableStates.h"

#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>

namespace zq::dinein {

QString lineKindOrdered()
{
    return QStringLiteral("点单");
}

QString lineKindGift()
{
    return QStringLiteral("赠单");
}

// The first slot with that name wins, and the comparison is case-sensitive. An empty name would
// match an empty slot; names taken from units() cannot, since it leaves empty slots out.
std::optional<Money> Dish::priceOfUnit(const QString &unit) const
{
    if (unit == Unit1)
        return UPrice1;
    if (unit == Unit2)
        return UPrice2;
    if (unit == Unit3)
        return UPrice3;
    return std::nullopt;
}

QStringList Dish::units() const
{
    QStringList r;
    for (const QString &u : {Unit1, Unit2, Unit3})
        if (!u.isEmpty())
            r << u;
    return r;
}

namespace {

using Int128 = zq::detail::Int128;

// Whether a raw four-decimal value fits Money (and so the NUMERIC(19,4) columns).
bool fitsRaw(Int128 raw)
{
    // Takes a 128-bit value so that a product of two raw amounts can be held against the limit
    // before it is narrowed.
    return raw <= Money::MaxRaw && raw >= -Money::MaxRaw;
}

// Whether a x b (four decimals each) fits, rounding aside.
bool productFits(Money a, Money b)
{
    // Both raws carry the scale, so one scale is divided out: 12.5 x 2 is 125000 x 20000 / 10000 =
    // 250000, which is 25.0000.
    return fitsRaw(Int128(a.raw()) * b.raw() / Money::Scale);
}

// The line total SPrice x amount x disCount fits at that quantity.
bool lineFits(const OrderLine &l, Money amount)
{
    // The product without the discount is tested on its own, because a discount below 1 could
    // bring the total back into range after the step before it had already left it.
    const Int128 priceTimesAmount = Int128(l.SPrice.raw()) * amount.raw() / Money::Scale;
    if (!fitsRaw(priceTimesAmount))
        return false;
    return fitsRaw(priceTimesAmount * l.disCount.raw() / Money::Scale);
}

} // namespace

// Writes *amount only when the result is Ok; on any other result the caller's value stays as it
// was.
QuantityCheck parseQuantity(const QString &text, Money *amount)
{
    // Both digit groups may be empty, so ".5" and "5." pass. The length test below turns away a
    // lone sign, a lone point and empty text, which the pattern also matches.
    static const QRegularExpression decimal(QStringLiteral("^([+-]?)(\\d*)(?:\\.(\\d*))?$"));
    const QRegularExpressionMatch match = decimal.match(text.trimmed());
    if (!match.hasMatch() || match.captured(2).size() + match.captured(3).size() == 0)
        return QuantityCheck::NotANumber;
    const bool negative = match.captured(1) == QLatin1String("-");
    const std::optional<Money> v = Money::parse(text.trimmed());
    if (!v) {
        // A decimal number Money cannot read: a fifth decimal, or out of range.
        if (match.captured(3).size() > 4 || match.captured(2).size() < 15)
            return QuantityCheck::NotANumber;
        // Here the text has at most four decimals and at least 15 whole digits, so it is a number
        // out of range: twenty nines are TooLarge, and the same with a minus sign is NotPositive.
        return negative ? QuantityCheck::NotPositive : QuantityCheck::TooLarge;
    }
    if (v->sign() <= 0)
        return QuantityCheck::NotPositive;
    if (amount)
        *amount = *v;
    return QuantityCheck::Ok;
}

void OrderLine::recalcTotal()
{
    // disCount is a factor, not a percentage: 20 x 3 x 0.9 gives 54. The surcharge JPrice is kept
    // beside the total and is not added here.
    Total = core::bill::mul3(SPrice, Amount, disCount);
}

// ---------------------------------------------------------------- OrderList

OrderLine OrderList::newLine() const
{
    // Common start of dish, head and member lines, so all of them carry the same operator, time
    // and kind.
    OrderLine l;
    l.Operator = operatorName;
    if (isBillMan)
        l.TCEName = operatorName;
    // The time comes from the now callback where one is set, otherwise from the system clock.
    l.XDate = now ? now() : QDateTime::currentDateTime();
    l.TypeName = lineKindOrdered();
    return l;
}

// Appends a dish line and returns its index, which holds until a line before it is removed. The
// list price is kept in DYPrice, while the price charged goes to both YPrice and SPrice.
int OrderList::addDish(const Dish &dish, const QString &unit, Money listPrice, Money price)
{
    OrderLine l = newLine();
    l.B_ChuPinAut_ID = dish.Aut_ID;
    l.C_ID = dish.C_ID;
    l.C_Name = dish.C_Name;
    l.Unit = unit;
    l.DYPrice = listPrice;
    l.YPrice = l.SPrice = price;
    // Any difference from the list price sets the mark, upwards or downwards: list 30 and price 25
    // gives true.
    l.isTJ = price != listPrice;
    l.isPrice = dish.isPrice;
    l.isZJ = dish.isZJ;
    l.recalcTotal();
    lines.append(l);
    return int(lines.size()) - 1;
}

int OrderList::headCount() const
{
    int h = 0;
    for (const OrderLine &l : lines)
        h += l.isHead() ? 1 : 0;
    return h;
}

bool OrderList::addSetMeal(const SetMeal &meal, const QList<SetMealItem> &chosen)
{
    Money sum;
    for (const SetMealItem &i : chosen)
        sum += i.Amount;
    // The amounts are summed, not the rows counted: a CPAmount of 4 is met by 2, 1 and 1. The test
    // comes before the first append, so a refused meal leaves the list unchanged.
    if (sum != meal.CPAmount)
        return false;
    const int h = headCount();
    // Members are numbered on from the lines that are not heads: with one head and three other
    // lines present, the new members get 4, 5 and so on.
    int d = int(lines.size()) - h;
    OrderLine head = newLine();
    head.role = LineRole::SetHead;
    head.B_ChuPinAut_ID = meal.Aut_ID;
    head.C_ID = meal.T_ID;
    head.C_Name = meal.TName + QStringLiteral("[套餐]");
    // The meal's whole price sits on the head; the members' price fields stay as newLine() made
    // them. With an amount of 1 the total equals the price, so no recalculation is needed.
    head.DYPrice = head.YPrice = head.SPrice = head.Total = meal.TPrice;
    head.Amount = Money::fromInt(1);
    head.Unit = QStringLiteral("套");
    head.TNo = h + 1;
    lines.append(head);
    for (const SetMealItem &i : chosen) {
        OrderLine m = newLine();
        m.role = LineRole::SetMember;
        m.No = ++d;
        m.B_ChuPinAut_ID = i.B_ChuPinAut_ID;
        m.C_ID = i.C_ID;
        m.C_Name = i.C_Name;
        m.Unit = i.Unit;
        m.Amount = i.Amount;
        // Members point to their meal through this field, whereas the head carries the meal's id
        // in B_ChuPinAut_ID. lineRow() relies on that difference.
        m.B_TaoCanAut_ID = meal.Aut_ID;
        m.TNo = h + 1;
        lines.append(m);
    }
    return true;
}

// Compares every line, so a dish that is only a member of a set meal counts as present, and a head
// matches by the meal's T_ID.
bool OrderList::containsCode(const QString &code) const
{
    for (const OrderLine &l : lines)
        if (l.C_ID.compare(code, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// A set meal leaves as a whole: removing its head takes the members along, and a member cannot be
// removed alone, which would break the amount addSetMeal() checked.
OrderList::RemoveResult OrderList::remove(int index)
{
    if (index < 0 || index >= lines.size())
        return RemoveResult::NoLine;
    // A copy, not a reference: the loop below removes this very line while still comparing with
    // its TNo.
    const OrderLine l = lines.at(index);
    if (l.isMember())
        return RemoveResult::MemberRefused;
    if (l.isHead()) {
        // Runs backwards so that a removal does not shift the lines still to be visited.
        for (int i = int(lines.size()) - 1; i >= 0; --i)
            if (lines.at(i).TNo == l.TNo && (lines.at(i).isHead() || lines.at(i).isMember()))
                lines.removeAt(i);
    } else {
        lines.removeAt(index);
    }
    return RemoveResult::Removed;
}

void OrderList::setAmount(int index, Money amount)
{
    if (index < 0 || index >= lines.size())
        return;
    OrderLine &l = lines[index];
    // Read before the amount is overwritten, since the members are scaled by new over old. A zero
    // counts as 1, which keeps the division defined.
    const Money before = l.Amount.isZero() ? Money::fromInt(1) : l.Amount;
    l.Amount = amount;
    if (!l.isHead()) {
        // A gift line stays at 0; its surcharge follows the quantity.
        if (l.TypeName != lineKindGift())
            l.recalcTotal();
        return;
    }
    l.recalcTotal();
    // Members keep their proportion to the head: going from 1 to 3 turns a member's 2 into 6, and
    // from 3 to 2 turns that 6 into 4. A member whose division yields no value keeps its old
    // quantity.
    for (OrderLine &m : lines)
        if (m.isMember() && m.TNo == l.TNo)
            m.Amount = m.Amount.mul(amount).div(before).value_or(m.Amount);
}

// Follows the arithmetic of setAmount() without changing anything, members included. An index
// outside the list is Ok for a positive amount, as setAmount() ignores it.
QuantityCheck OrderList::checkAmount(int index, Money amount) const
{
    if (amount.sign() <= 0)
        return QuantityCheck::NotPositive;
    if (index < 0 || index >= lines.size())
        return QuantityCheck::Ok;
    const OrderLine &l = lines.at(index);
    if (!lineFits(l, amount))
        return QuantityCheck::TooLarge;
    if (l.isHead()) {
        const Money before = l.Amount.isZero() ? Money::fromInt(1) : l.Amount;
        for (const OrderLine &m : lines) {
            if (!m.isMember() || m.TNo != l.TNo)
                continue;
            // The product is tested before the division because the scaling multiplies first: it
            // can leave the range midway even if the final quantity would fit.
            if (!productFits(m.Amount, amount) || !m.Amount.mul(amount).div(before))
                return QuantityCheck::TooLarge;
        }
    }
    return QuantityCheck::Ok;
}

bool OrderList::priceFits(int index, Money price) const
{
    if (index < 0 || index >= lines.size())
        return true;
    // Works on a copy, so asking leaves the line and its total untouched.
    OrderLine l = lines.at(index);
    l.SPrice = price;
    return lineFits(l, l.Amount);
}

// Tests the quantities multiplyForBanquet() would produce and skips the same lines, those with a
// '[' in JGWay. The two conditions have to stay alike.
bool OrderList::banquetFits(int tables) const
{
    if (tables <= 1)
        return true;
    for (const OrderLine &l : lines) {
        if (l.JGWay.contains(QLatin1Char('[')))
            continue;
        // The multiplied quantity must itself be representable before the total is tested: 2
        // portions at 10 tables are tried as 20.
        const std::optional<Money> amount = l.Amount.checkedMul(tables);
        if (!amount || !lineFits(l, *amount))
            return false;
    }
    return true;
}

// Replaces both YPrice and SPrice, but leaves DYPrice and the isTJ mark alone, unlike setUnit(). A
// gift line takes the new price while its total stays as it is.
void OrderList::setPrice(int index, Money price)
{
    if (index < 0 || index >= lines.size())
        return;
    OrderLine &l = lines[index];
    l.SPrice = l.YPrice = price;
    if (l.TypeName != lineKindGift())
        l.recalcTotal();
}

void OrderList::applyWays(int index, const QString &kind, const QString &ways, Money surcharge)
{
    if (index < 0 || index >= lines.size())
        return;
    OrderLine &l = lines[index];
    l.TypeName = kind;
    l.JGWay = ways;
    // Replaces the earlier surcharge instead of adding to it, and uses the quantity at the time of
    // the call: 3 portions at 2 each give 6.
    l.JPrice = l.Amount.mul(surcharge);
    // A gift keeps its SPrice and only loses its total, so turning it back into an ordered line
    // restores the total from that price. Other kinds leave the total as it was.
    if (kind == lineKindGift())
        l.Total = Money();
    else if (kind == lineKindOrdered())
        l.recalcTotal();
}

// Members are left alone because their unit comes from the set meal's definition and their price
// is carried by the head.
void OrderList::setUnit(int index, const QString &unit, Money listPrice, Money price)
{
    if (index < 0 || index >= lines.size() || lines.at(index).isMember())
        return;
    OrderLine &l = lines[index];
    l.Unit = unit;
    l.DYPrice = listPrice;
    l.SPrice = l.YPrice = price;
    l.isTJ = price != listPrice;
    if (l.TypeName != lineKindGift())
        l.recalcTotal();
}

// Not repeatable: 2 portions at 5 tables become 10, and a second call makes them 50. Lines with a
// '[' are skipped because setBanquetTables() sets their quantity from the tables they name.
void OrderList::multiplyForBanquet(int tables)
{
    if (tables <= 1)
        return;
    // Heads and members are each multiplied on their own here. Using setAmount() would scale the
    // members with their head and then once more on their own turn.
    for (int i = 0; i < lines.size(); ++i)
        if (!lines.at(i).JGWay.contains(QLatin1Char('[')))
            setAmountPlain(i, lines.at(i).Amount * tables);
}

// Replaces the table marks in JGWay and keeps the free text: "less salt[A1]" with tables A2 and A3
// becomes "less salt[A2][A3]" and the quantity 2. An empty table list sets the quantity to 0.
void OrderList::setBanquetTables(int index, const QStringList &tableCodes)
{
    if (index < 0 || index >= lines.size())
        return;
    OrderLine &l = lines[index];
    QString outside;
    splitMarkedText(l.JGWay, &outside, nullptr);
    QString marks;
    for (const QString &c : tableCodes)
        marks += QLatin1Char('[') + c + QLatin1Char(']');
    QStringList codes;
    // The joined text is split again so that the count is what a later reader of JGWay finds. A
    // stray '[' in the free text pairs with the first mark: "x[" and "[A2]" give outside "x" and
    // one mark, and the stray bracket is dropped.
    splitMarkedText(outside + marks, &outside, &codes);
    l.JGWay = outside + marks;
    setAmountPlain(index, Money::fromInt(codes.size()));
}

// Sets one line only, without scaling a set meal's members. It does not test the index, so callers
// must pass a valid one.
void OrderList::setAmountPlain(int index, Money amount)
{
    OrderLine &l = lines[index];
    l.Amount = amount;
    if (l.TypeName != lineKindGift())
        l.recalcTotal();
}

// Each '[' pairs with the next ']', without nesting. An unclosed '[' and what follows stay
// outside: "ab[1]c[2" gives outside "abc[2" and the single mark "1". Either output may be null.
void OrderList::splitMarkedText(const QString &text, QString *outside, QStringList *marks)
{
    QString out;
    QStringList found;
    int i = 0;
    while (i < text.size()) {
        const int open = text.indexOf(QLatin1Char('['), i);
        if (open < 0) {
            out += text.mid(i);
            break;
        }
        const int close = text.indexOf(QLatin1Char(']'), open + 1);
        if (close < 0) {
            out += text.mid(i);
            break;
        }
        out += text.mid(i, open - i);
        found << text.mid(open + 1, close - open - 1);
        i = close + 1;
    }
    if (outside)
        *outside = out;
    if (marks)
        *marks = found;
}

// ---------------------------------------------------------- SetMealComposer

void SetMealComposer::start(const QList<SetMealItem> &rows)
{
    // Starts afresh with the rows marked isSel, which belong to the meal from the outset and which
    // remove() refuses to take out.
    chosen.clear();
    for (const SetMealItem &r : rows)
        if (r.isSel)
            chosen << r;
}

void SetMealComposer::add(const SetMealItem &row)
{
    SetMealItem e = row;
    // A row without a quantity counts as one portion; left at zero, it would add nothing to the
    // sum that addSetMeal() compares with CPAmount.
    if (e.Amount.isZero())
        e.Amount = Money::fromInt(1);
    chosen << e;
}

bool SetMealComposer::remove(int index)
{
    if (index < 0 || index >= chosen.size() || chosen.at(index).isSel)
        return false;
    chosen.removeAt(index);
    return true;
}

Money SetMealComposer::sum() const
{
    Money s;
    for (const SetMealItem &e : chosen)
        s += e.Amount;
    return s;
}

// Compares by RowId, not by dish, so a dish listed in two rows of the meal is still offered
// through the other row once one is taken.
QList<SetMealItem> SetMealComposer::offered(const QList<SetMealItem> &rows) const
{
    QList<SetMealItem> r;
    for (const SetMealItem &row : rows) {
        bool taken = false;
        for (const SetMealItem &e : chosen)
            taken = taken || e.RowId == row.RowId;
        if (!taken)
            r << row;
    }
    return r;
}

// --------------------------------------------------------------- OrderEntry

namespace {

// dishFrom() reads these columns by position, so a column added or moved here has to be moved
// there too.
const char *const kDishColumns =
    "Aut_ID, C_ID, C_Name, JianPin, B_ChuPinTypeAut_ID, Unit1, Unit2, Unit3, UPrice1, UPrice2, UPrice3, "
    "isPrice, isZJ, isTJ, isGQ, isXL, isStop, XlAmount, ysAmount";

Dish dishFrom(const QSqlQuery &q)
{
    Dish d;
    d.Aut_ID = q.value(0).toLongLong();
    d.C_ID = q.value(1).toString();
    d.C_Name = q.value(2).toString();
    d.JianPin = q.value(3).toString();
    d.B_ChuPinTypeAut_ID = q.value(4).toLongLong();
    d.Unit1 = q.value(5).toString();
    d.Unit2 = q.value(6).toString();
    d.Unit3 = q.value(7).toString();
    d.UPrice1 = Money::fromDb(q.value(8));
    d.UPrice2 = Money::fromDb(q.value(9));
    d.UPrice3 = Money::fromDb(q.value(10));
    d.isPrice = q.value(11).toInt() == 1;
    d.isZJ = q.value(12).toInt() == 1;
    d.isTJ = q.value(13).toInt() == 1;
    d.isGQ = q.value(14).toInt() == 1;
    d.isXL = q.value(15).toInt() == 1;
    d.isStop = q.value(16).toInt() == 1;
    d.XlAmount = Money::fromDb(q.value(17));
    d.ysAmount = Money::fromDb(q.value(18));
    return d;
}

// The condition becomes part of the SQL text and may carry its own ORDER BY; values belong in
// params.
QList<Dish> dishes(Db &db, const QString &where, const QVariantList &params, QString *error)
{
    return db.rows(QStringLiteral("SELECT %1 FROM B_ChuPin WHERE %2").arg(QLatin1String(kDishColumns), where), params,
                   dishFrom, error);
}

} // namespace

// Ignores case; if several dishes share the code, the one with the lowest Aut_ID is taken. A
// failed query also ends in nullopt, so error is needed to tell it from an unknown code.
std::optional<Dish> OrderEntry::findDish(Db &db, const QString &code, QString *error)
{
    const QList<Dish> r =
        dishes(db, QStringLiteral("lower(C_ID) = lower(?) ORDER BY Aut_ID"), {code}, error);
    if (r.isEmpty())
        return std::nullopt;
    return r.first();
}

std::optional<Dish> OrderEntry::findDishById(Db &db, qint64 autId, QString *error)
{
    const QList<Dish> r = dishes(db, QStringLiteral("Aut_ID = ?"), {autId}, error);
    if (r.isEmpty())
        return std::nullopt;
    return r.first();
}

// Dishes marked isGQ or at their limit stay in this list; availability() is what reports them.
QList<Dish> OrderEntry::orderableDishes(Db &db, QString *error)
{
    return dishes(db, QStringLiteral("COALESCE(isMertic, 0) = 0 AND COALESCE(isStop, 0) = 0 ORDER BY C_ID"), {},
                  error);
}

QList<Dish> OrderEntry::recommendedDishes(Db &db, QString *error)
{
    return dishes(db, QStringLiteral("isTJ = 1 ORDER BY C_ID"), {}, error);
}

QString OrderEntry::orderableCategoryFilter()
{
    // The parentheses keep the OR together when the text is joined to other conditions with AND.
    return QStringLiteral("(isMertic = 0 OR isMertic IS NULL)");
}

// Only reads and reserves nothing, so the answer can be outdated by the time of saving;
// saveOrder() counts limited dishes itself. An unknown code gives Ok, as neither count finds a
// row.
OrderEntry::Availability OrderEntry::availability(Db &db, const QString &code, QString *error)
{
    const auto soldOut =
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM B_ChuPin WHERE isGQ = 1 AND lower(C_ID) = lower(?)"), {code});
    if (!soldOut) {
        if (error)
            *error = db.lastError();
        return Availability::Failed;
    }
    if (soldOut->toInt() > 0)
        return Availability::SoldOut;
    // The limit is reached when the used amount equals it: with XlAmount 10, a ysAmount of 10 is
    // LimitReached and 9 is Ok.
    const auto used = db.scalar(QStringLiteral("SELECT COUNT(*) FROM B_ChuPin WHERE isXL = 1 AND lower(C_ID) = "
                                               "lower(?) AND XlAmount <= ysAmount"),
                                {code});
    if (!used) {
        if (error)
            *error = db.lastError();
        return Availability::Failed;
    }
    return used->toInt() > 0 ? Availability::LimitReached : Availability::Ok;
}

QList<DailySpecial> OrderEntry::specials(Db &db, const QDateTime &now, const QString &code, const QString &unit,
                                         bool *ok)
{
    // Dates compare as "yyyy-MM-dd" and times of day as "HH:mm:ss" on both
    // engines: BeginTime/EndTime are date-times on day zero, whose text (ISO on
    // PostgreSQL, as the driver sets it) carries the time from position 12.
    const Dialect &d = db.dialect();
    // The number becomes part of a column name: on a Wednesday the query tests Week3.
    const int weekday = now.date().dayOfWeek();   // 1 Monday .. 7 Sunday
    QString sql = QStringLiteral("SELECT Aut_ID, C_ID, C_Name, Unit, SPrice, TPrice, B_ChuPinAut_ID FROM B_MRTJ "
                                 "WHERE %1 <= ? "
                                 "AND %2 >= ? AND substr(CAST(BeginTime AS VARCHAR(30)), 12, 8) <= ? "
                                 "AND substr(CAST(EndTime AS VARCHAR(30)), 12, 8) >= ? AND isForever = 1 "
                                 "AND Week%3 = 1")
                      .arg(d.datePart(QStringLiteral("BeginDate")), d.datePart(QStringLiteral("EndDate")))
                      .arg(weekday);
    const QString today = dates::toDbText(now.date());
    const QString time = now.time().toString(QStringLiteral("HH:mm:ss"));
    QVariantList params{today, today, time, time};
    // A null code means all of the day's specials; any other code limits the result to that dish
    // in that unit.
    if (!code.isNull()) {
        sql += QStringLiteral(" AND C_ID = ? AND Unit = ?");
        params << code << unit;
    }
    sql += QStringLiteral(" ORDER BY Aut_ID");
    QList<DailySpecial> r;
    const bool done = db.eachRow(sql, params, [&r](const QSqlQuery &q) {
        DailySpecial s;
        s.Aut_ID = q.value(0).toLongLong();
        s.C_ID = q.value(1).toString();
        s.C_Name = q.value(2).toString();
        s.Unit = q.value(3).toString();
        s.SPrice = Money::fromDb(q.value(4));
        s.TPrice = Money::fromDb(q.value(5));
        s.B_ChuPinAut_ID = q.value(6).toLongLong();
        r << s;
    });
    // An empty list can mean no special or a failed query; only this flag separates the two.
    if (ok)
        *ok = done;
    return r;
}

Money OrderEntry::dailySpecialPrice(Db &db, const QDateTime &now, const QString &code, const QString &unit,
                                    Money listPrice, bool *ok)
{
    // A null code is replaced because specials() would otherwise list the whole day, and the dish
    // would get the price of an unrelated special.
    const QList<DailySpecial> r = specials(db, now, code.isNull() ? QStringLiteral("") : code, unit, ok);
    // If several specials apply, the lowest Aut_ID decides. The list price is also returned after
    // a failed query, so check ok before relying on it.
    return r.isEmpty() ? listPrice : r.first().TPrice;
}

QList<SetMeal> OrderEntry::setMeals(Db &db, QString *error)
{
    return db.rows(QStringLiteral("SELECT Aut_ID, T_ID, TName, TPrice, CPAmount FROM B_TaoCan WHERE isStop = 0 "
                                  "ORDER BY T_ID, Aut_ID"),
                   {},
                   [](const QSqlQuery &q) {
                       SetMeal m;
                       m.Aut_ID = q.value(0).toLongLong();
                       m.T_ID = q.value(1).toString();
                       m.TName = q.value(2).toString();
                       m.TPrice = Money::fromDb(q.value(3));
                       m.CPAmount = Money::fromDb(q.value(4));
                       return m;
                   },
                   error);
}

QList<SetMealItem> OrderEntry::setMealItems(Db &db, qint64 setMealId, const QString &zone, QString *error)
{
    QString sql = QStringLiteral("SELECT Aut_ID, B_ChuPinAut_ID, C_ID, C_Name, Unit, TName, Amount, isSel "
                                 "FROM B_TaoCanBOM WHERE B_TalCanAut_ID = ?");
    QVariantList params{setMealId};
    // Without a zone the rows of all zones are returned, including those that have none.
    if (!zone.isEmpty()) {
        sql += QStringLiteral(" AND TName = ?");
        params << zone;
    }
    sql += QStringLiteral(" ORDER BY Aut_ID");
    return db.rows(
        sql, params,
        [](const QSqlQuery &q) {
            SetMealItem i;
            i.RowId = q.value(0).toLongLong();
            i.B_ChuPinAut_ID = q.value(1).toLongLong();
            i.C_ID = q.value(2).toString();
            i.C_Name = q.value(3).toString();
            i.Unit = q.value(4).toString();
            i.TName = q.value(5).toString();
            i.Amount = Money::fromDb(q.value(6));
            i.isSel = q.value(7).toInt() == 1;
            return i;
        },
        error);
}

// Rows with an empty or NULL TName yield no zone; setMealItems() reaches them when called without
// one.
QStringList OrderEntry::setMealZones(Db &db, qint64 setMealId, QString *error)
{
    return db.rows(QStringLiteral("SELECT DISTINCT TName FROM B_TaoCanBOM WHERE B_TalCanAut_ID = ? AND TName <> '' "
                                  "ORDER BY TName"),
                   {setMealId}, [](const QSqlQuery &q) { return q.value(0).toString(); }, error);
}

// A missing bill, an unset guest number and a database error all come back as 0.
int OrderEntry::billGuests(Db &db, const QString &billNo)
{
    return db.scalar(QStringLiteral("SELECT MNum FROM XFMaster WHERE BNo = ?"), {billNo}).value_or(0).toInt();
}

// A failed query gives 0, which multiplyForBanquet() and banquetFits() treat like a single table.
int OrderEntry::banquetTableCount(Db &db, const QString &billNo)
{
    return db.scalar(QStringLiteral("SELECT COUNT(Aut_ID) FROM XFRoom WHERE BNo = ?"), {billNo})
        .value_or(0)
        .toInt();
}

namespace {

// Zero stands for no reference and is stored as NULL. The null keeps its integer type for the
// binding.
QVariant idOrNull(qint64 id)
{
    return id ? QVariant(id) : QVariant(QMetaType(QMetaType::LongLong));
}

QVariant intOrNull(int v)
{
    return v ? QVariant(v) : QVariant(QMetaType(QMetaType::Int));
}

} // namespace

namespace {

// The XFDetail columns an order line fills, in the order of lineRow().
const char *const kLineColumns =
    "No, B_ChuPinAut_ID, C_ID, C_Name, Unit, DYPrice, YPrice, SPrice, isTJ, isPrice, isZJ, Amount, disCount, "
    "Total, TypeName, JGWay, JPrice, XDate, Operator, tcEAut_ID, TCEName, isTaoCan, B_TaoCanAut_ID, TNo";

// The cast types of a batch of lines: its position in the list, then the columns above.
QStringList lineTypes(const Dialect &d)
{
    // One entry for the position and one for each of the 24 names in kLineColumns. That list, this
    // one and lineRow() must change together, or values land in the wrong columns.
    const QString n = batch::numericType();
    const QString i = batch::integerType();
    const QString t;   // text
    return {i, i, i, t, t, t, n, n, n, i, i, i, n, n, n, t, t, n, d.dateTimeType(), t, i, t, i, i, i};
}

QVariantList lineRow(int position, int no, const OrderLine &l, const QString &operatorName)
{
    // Fields that do not apply to a line's role are neutralised here: the three flags are kept for
    // plain dishes only, TNo for heads and members only, and B_TaoCanAut_ID for members only. A
    // number of 0 is stored as NULL.
    return {
        position,
        intOrNull(no),
        l.B_ChuPinAut_ID,
        l.C_ID,
        l.C_Name,
        l.Unit,
        l.DYPrice.toDb(),
        l.YPrice.toDb(),
        l.SPrice.toDb(),
        l.role == LineRole::Dish && l.isTJ ? 1 : 0,
        l.role == LineRole::Dish && l.isPrice ? 1 : 0,
        l.role == LineRole::Dish && l.isZJ ? 1 : 0,
        l.Amount.toDb(),
        l.disCount.toDb(),
        l.Total.toDb(),
        l.TypeName,
        l.JGWay,
        l.JPrice.toDb(),
        dates::toDb(l.XDate),
        l.Operator.isEmpty() ? operatorName : l.Operator,
        idOrNull(l.tcEAut_ID),
        l.TCEName,
        l.isHead() ? 1 : 0,
        l.isMember() ? idOrNull(l.B_TaoCanAut_ID) : idOrNull(0),
        l.role == LineRole::Dish ? intOrNull(0) : intOrNull(l.TNo),
    };
}

// Inserts a batch of lines (not released) and appends their Aut_ID in batch order.
bool insertLines(Db &db, qint64 billId, const batch::RowBatch &lines, QList<qint64> &ids)
{
    const QString cols = QString::fromLatin1(kLineColumns);
    // v.column1 is the position; the columns follow from v.column2 on.
    QString select;
    // 24 names have 23 commas, so the loop runs from column2 to column25.
    for (int c = 2; c <= int(cols.count(QLatin1Char(','))) + 2; ++c)
        select += QStringLiteral(", v.column%1").arg(c);
    for (const auto &chunk : lines.chunks()) {
        QList<qint64> made;
        // One statement numbers its rows in the order they are inserted, which is
        // the list's (ORDER BY): the ids in ascending order are the lines in order.
        if (!db.eachRow(QStringLiteral("INSERT INTO XFDetail (XFMasterAut_ID, %1, isPrint) SELECT ?%2, 0 FROM %3"
                                       " WHERE v.column1 IS NOT NULL ORDER BY v.column1 RETURNING Aut_ID")
                            .arg(cols, select, chunk.values),
                        QVariantList{billId} + chunk.params,
                        [&made](const QSqlQuery &q) { made << q.value(0).toLongLong(); }))
            return false;
        // With a row missing, the ids could no longer be matched to the lines by position, so a
        // short count is treated as an error.
        if (made.size() != chunk.count) {
            db.setError(QStringLiteral("%1 of %2 order lines stored").arg(made.size()).arg(chunk.count));
            return false;
        }
        // RETURNING promises no order of its own. Sorting each chunk before appending it keeps ids
        // parallel to the lines across chunks.
        std::sort(made.begin(), made.end());
        ids << made;
    }
    return true;
}

// The codes among codes that name a limited dish (isXL, as the limited sale reads it).
std::optional<QSet<QString>> limitedCodes(Db &db, const QStringList &codes)
{
    // A failure gives nullopt instead of an empty set, which would let limited dishes be stored
    // without being counted.
    QVariantList values;
    for (const QString &c : codes)
        values << c;
    QSet<QString> limited;
    for (const auto &list : batch::inLists(values)) {
        if (!db.eachRow(QStringLiteral("SELECT DISTINCT C_ID FROM B_ChuPin WHERE isXL = 1 AND C_ID IN %1").arg(list.marks),
                        list.params, [&limited](const QSqlQuery &q) { limited.insert(q.value(0).toString()); }))
            return std::nullopt;
    }
    return limited;
}

} // namespace

// Ends in one of three ways: refused because a limited dish ran short, failed with an error, or
// ok. An ok result can still carry recalcError or releaseError, as those steps run after the lines
// are committed.
SaveResult OrderEntry::saveOrder(Db &db, const Clock &clock, const core::Options &options,
                                 const QString &operatorName, const OrderBill &bill, const QList<OrderLine> &lines,
                                 bool release)
{
    SaveResult r;
    // Nothing to store counts as success, and the table state, the bill totals and the release are
    // left alone.
    if (lines.isEmpty()) {
        r.ok = true;
        return r;
    }
    // Batches stored before the failure have already added ids and numbers to the result; they are
    // cleared because those rows are not kept.
    auto fail = [&](const QString &error) {
        r.ok = false;
        r.error = error;
        r.message = QStringLiteral("保存数据出错！");
        r.lineIds.clear();
        r.numbers.clear();
        return r;
    };

    {
        Transaction tx(db);
        if (!tx.isActive())
            return fail(db.lastError());

        // The bill's table and the number of its lines stored already.
        const auto head = db.firstRow(QStringLiteral("SELECT R_ID, (SELECT COUNT(*) FROM XFDetail WHERE XFMasterAut_ID = ?)"
                                                     " FROM XFMaster WHERE Aut_ID = ?"),
                                      {bill.autId, bill.autId});
        if (!head)
            return fail(db.lastError());
        // A bill whose R_ID is NULL is treated like a missing one, since the next step needs a
        // table to mark.
        if (head->isEmpty() || head->value(0).isNull())
            return fail(QStringLiteral("bill %1 not found").arg(bill.autId));
        // Done inside the transaction, so the table's new state becomes permanent only together
        // with the lines.
        const auto state = core::TableStates::SetTableState(db, clock, head->value(0).toString(), core::OpSetState,
                                                            core::TableOrdered, bill.billNo);
        if (!state.ok())
            return fail(state.error);

        // Only lines of a limited dish go through the limited sale: for any other
        // dish it reads no row and changes nothing.
        QStringList codes;
        for (const OrderLine &l : lines)
            if (!codes.contains(l.C_ID))
                codes << l.C_ID;
        const auto limited = limitedCodes(db, codes);
        if (!limited)
            return fail(db.lastError());

        // The lines go in batches; a limited line is counted after the lines
        // before it are stored, as when each line was counted and stored in turn.
        batch::RowBatch pending(lineTypes(db.dialect()));
        // Starting a new batch after each insert prevents lines from being stored twice and lets
        // positions begin at 0 again.
        auto flush = [&]() {
            const bool done = insertLines(db, bill.autId, pending, r.lineIds);
            pending = batch::RowBatch(lineTypes(db.dialect()));
            return done;
        };
        // Numbers continue from the lines already stored. A head uses up a number without carrying
        // it: after 3 stored lines, a dish, a head and a member get 4, 0 and 6.
        int n = head->value(1).toInt();
        for (const OrderLine &l : lines) {
            ++n;
            const int no = l.isHead() ? 0 : n;
            if (limited->contains(l.C_ID)) {
                if (!flush()) {
                    db.setRollbackOnly();
                    return fail(db.lastError());
                }
                const auto limit = core::LimitedSale::CheckLimitedSale(db, l.C_ID, l.Amount);
                if (limit.outcome == core::LimitedSaleResult::Outcome::Failed)
                    return fail(limit.error);
                if (limit.outcome == core::LimitedSaleResult::Outcome::Refused) {
                    // One refused dish gives up the whole order, including the table state, the
                    // lines flushed so far and earlier limited counts.
                    tx.rollback();
                    // A fresh result, so that no ids or numbers of rolled-back lines reach the
                    // caller.
                    SaveResult refused;
                    refused.refused = true;
                    refused.refusedName = l.C_Name;
                    refused.remaining = limit.quantity;
                    refused.message = QStringLiteral("出品【%1】限量销售，剩下%2")
                                          .arg(l.C_Name, limit.quantity.toPlainString());
                    return refused;
                }
            }
            // The position is the line's place in the current batch and serves only to order the
            // insert; the number shown on the bill is passed separately.
            pending.add(lineRow(int(pending.size()), no, l, operatorName));
            r.numbers << no;
        }
        if (!flush()) {
            db.setRollbackOnly();
            return fail(db.lastError());
        }
        if (!tx.commit())
            return fail(db.lastError());
    }
    r.ok = true;

    // Runs after the commit, so a failed recalculation is reported in recalcError while the order
    // stays saved and ok stays true.
    core::BillRecalc recalc(db, clock, options, operatorName);
    const auto totals = recalc.RecalcBill(bill.billNo);
    if (!totals.ok)
        r.recalcError = totals.error;

    if (release) {
        // Released only once stored: a failed save above has returned already.
        Transaction tx(db);
        QVariantList ids;
        for (qint64 id : r.lineIds)
            ids << id;
        // Once a step fails, the remaining updates and the commit are skipped. The condition
        // isPrint = 0 keeps lines released in the meantime from being touched again.
        bool done = tx.isActive();
        for (const auto &list : batch::inLists(ids)) {
            done = done
                   && db.exec(QStringLiteral("UPDATE XFDetail SET isPrint = 1, PrintType = 0 WHERE isPrint = 0 AND Aut_ID IN %1")
                                  .arg(list.marks),
                              list.params);
        }
        done = done && tx.commit();
        // A failed release leaves ok true: the lines remain stored but unreleased, and
        // releaseError tells why.
        if (done)
            r.released = true;
        else
            r.releaseError = db.lastError();
    }
    return r;
}

} // namespace zq::dinein
