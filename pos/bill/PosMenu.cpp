/*
 * Reads what the till's menu and bill need from the database and turns rows into plain structs.
 * Most queries pass through readRows, which joins an SQL text and its bound values with a function
 * that makes one value per row; the dish queries also share one column list and one row mapper.
 * Other rules, such as specials, cooking ways and limited sale, are asked of the dine-in and core
 * classes. A failed read gives nullopt and fills *error when the caller passed one; look-ups of a
 * single dish or set meal also give nullopt when nothing matches, so there only the error text
 * separates the two cases.
 */
#include "PosMenu.h"

#include "Db.h"
#include "Gbk.h"
#include "LimitedSale.h"
#include "MemberCards.h"

#include <QSqlQuery>

namespace zq::pos {

using zq::dinein::OrderEntry;
using zq::dinein::OrderRemarks;
using zq::dinein::SetMeal;

QString PosDish::unit(int k) const
{
    switch (k) {
    case 1: return Unit1;
    case 2: return Unit2;
    case 3: return Unit3;
    default: return QString();
    }
}

// A k outside 1..3 gives a default Money and no error, so the price alone does not show that the
// unit is missing.
Money PosDish::unitPrice(int k) const
{
    switch (k) {
    case 1: return UPrice1;
    case 2: return UPrice2;
    case 3: return UPrice3;
    default: return Money();
    }
}

// Lengths are counted in GBK bytes. Seven two-byte characters make 14 bytes, so six go on the
// first line and one on the second. With a one-byte letter in front, five characters reach byte 11
// and the sixth would end at 13, so the head is the letter and five characters. The rest is not
// split again, however long it is.
QString splitCaption(const QString &name)
{
    constexpr int kLineBytes = 12;
    if (gbk::byteLength(name) <= kLineBytes)
        return name;
    const QString head = gbk::headOfBytes(name, kLineBytes);
    // head.size() counts QString units, not bytes, so mid() goes on exactly where the head
    // stopped.
    return head + QLatin1Char('\n') + name.mid(head.size());
}

namespace {

// The order is a contract with dishFrom, which reads by position: a new column goes at the end, or
// every index after it must move.
const char *const kDishColumns =
    "Aut_ID, C_ID, C_Name, CodeBar, JianPin, B_ChuPinTypeAut_ID, Unit1, Unit2, Unit3, UPrice1, UPrice2, UPrice3, "
    "Rate2, Rate3, isPrice, isZJ, isKCPrint, isGQ, isTillbay, isStop, isMertic";

// Expects a row selected with kDishColumns. A NULL id becomes 0 and a NULL text an empty string.
PosDish dishFrom(const QSqlQuery &q)
{
    PosDish d;
    d.Aut_ID = q.value(0).toLongLong();
    d.C_ID = q.value(1).toString();
    d.C_Name = q.value(2).toString();
    d.CodeBar = q.value(3).toString();
    d.JianPin = q.value(4).toString();
    d.B_ChuPinTypeAut_ID = q.value(5).toLongLong();
    d.Unit1 = q.value(6).toString();
    d.Unit2 = q.value(7).toString();
    d.Unit3 = q.value(8).toString();
    d.UPrice1 = Money::fromDb(q.value(9));
    d.UPrice2 = Money::fromDb(q.value(10));
    d.UPrice3 = Money::fromDb(q.value(11));
    d.Rate2 = Money::fromDb(q.value(12));
    d.Rate3 = Money::fromDb(q.value(13));
    // Only the value 1 sets a flag, so NULL counts as not set, here and for the flags below.
    d.isPrice = q.value(14).toInt() == 1;
    d.isZJ = q.value(15).toInt() == 1;
    d.isKCPrint = q.value(16).toInt() == 1;
    d.isGQ = q.value(17).toInt() == 1;
    d.isTillbay = q.value(18).toInt() == 1;
    d.isStop = q.value(19).toInt() == 1;
    d.isMertic = q.value(20).toInt() == 1;
    return d;
}

// Rows of a query, or nullopt with *error on a database failure (Db::rows
// cannot tell an empty result from a failed one).
template <typename Make>
auto readRows(Db &db, const QString &sql, const QVariantList &params, Make &&make, QString *error)
    -> std::optional<QList<std::decay_t<std::invoke_result_t<Make &, const QSqlQuery &>>>>
{
    // The element type follows from what make returns, so the same helper serves structs and a
    // bare Money.
    QList<std::decay_t<std::invoke_result_t<Make &, const QSqlQuery &>>> out;
    // Rows gathered before a failure are dropped with out, so a caller never gets part of a list.
    if (!db.eachRow(sql, params, [&](const QSqlQuery &q) { out.append(make(q)); })) {
        if (error)
            *error = db.lastError();
        return std::nullopt;
    }
    return out;
}

// where is pasted into the SQL and may carry an ORDER BY as well, so it must be fixed text; values
// from outside belong in params, one for each question mark, in the same order.
std::optional<QList<PosDish>> dishes(Db &db, const QString &where, const QVariantList &params, QString *error)
{
    return readRows(db, QStringLiteral("SELECT %1 FROM B_ChuPin WHERE %2").arg(QLatin1String(kDishColumns), where),
                    params, dishFrom, error);
}

// Takes the first row in the query's order. A failed read and an empty one both end as nullopt,
// but only the failed one has had its *error written by readRows.
std::optional<PosDish> firstDish(std::optional<QList<PosDish>> r)
{
    if (!r || r->isEmpty())
        return std::nullopt;
    return r->first();
}

} // namespace

std::optional<QList<PosCategory>> PosMenu::categories(QString *error)
{
    // NULL <> 1 is not true in SQL, so the IS NULL branch is what keeps categories whose isMertic
    // was never filled.
    return readRows(m_db,
                    QStringLiteral("SELECT Aut_ID, ID, TName FROM B_ChuPinType WHERE (isMertic <> 1 OR isMertic IS "
                                   "NULL) AND length(ID) = 2 ORDER BY ID, Aut_ID"),
                    {},
                    [](const QSqlQuery &q) {
                        return PosCategory{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString()};
                    },
                    error);
}

// Prefix "01" takes categories "01" and "0102" but not "02". Even with an empty prefix a dish must
// point at an existing category row, since the IN still has to find it; a dish without one appears
// in codeList but not here.
std::optional<QList<PosDish>> PosMenu::dishesUnder(const QString &prefix, bool onlyTillbay, QString *error)
{
    // The prefix is compared as a plain head of the code, so characters of
    // LIKE patterns in it match only themselves.
    QString where = QStringLiteral("COALESCE(isMertic, 0) = 0 AND COALESCE(isStop, 0) = 0 AND B_ChuPinTypeAut_ID IN "
                                   "(SELECT Aut_ID FROM B_ChuPinType WHERE substr(ID, 1, ?) = ?)");
    if (onlyTillbay)
        where += QStringLiteral(" AND isTillbay = 1");
    where += QStringLiteral(" ORDER BY C_ID, Aut_ID");
    // A null QString binds as NULL and would match nothing: every dish is the empty head.
    const QString head = prefix.isNull() ? QStringLiteral("") : prefix;
    // The length fills the first marker and the text the second. Both must come from the same
    // string, or the comparison can never match.
    return dishes(m_db, where, {int(head.size()), head}, error);
}

std::optional<QList<SetMeal>> PosMenu::setMeals(QString *error)
{
    // A non-empty err is the only sign of failure here. Using a local string makes the test work
    // when the caller passes no error pointer, and keeps old text in *error from being taken for a
    // new failure.
    QString err;
    QList<SetMeal> r = OrderEntry::setMeals(m_db, &err);
    if (!err.isEmpty()) {
        if (error)
            *error = err;
        return std::nullopt;
    }
    return r;
}

std::optional<QList<PosSpecial>> PosMenu::dailySpecials(const QDateTime &now, QString *error)
{
    bool ok = true;
    // The list alone cannot show a failure, so ok is tested before the rows are used.
    const QList<zq::dinein::DailySpecial> rows = OrderEntry::specials(m_db, now, QString(), QString(), &ok);
    if (!ok) {
        if (error)
            *error = m_db.lastError();
        return std::nullopt;
    }
    QList<PosSpecial> out;
    for (const auto &s : rows)
        out << PosSpecial{s.Aut_ID, s.B_ChuPinAut_ID, s.C_ID, s.C_Name, s.Unit, s.SPrice, s.TPrice};
    return out;
}

// Stopped dishes stay in this list, unlike in dishesUnder, so a caller that sells from it has to
// look at isStop itself.
std::optional<QList<PosDish>> PosMenu::codeList(QString *error)
{
    return dishes(m_db, QStringLiteral("COALESCE(isMertic, 0) <> 1 ORDER BY C_ID, Aut_ID"), {}, error);
}

// Works on a list already in memory and keeps its order, so it can run on each keystroke without a
// query. The text is not trimmed: a leading blank has to match too.
QList<PosDish> PosMenu::filterCodeList(const QList<PosDish> &list, const QString &text)
{
    if (text.isEmpty())
        return list;
    QList<PosDish> out;
    for (const PosDish &d : list) {
        if (d.C_ID.startsWith(text, Qt::CaseInsensitive) || d.JianPin.startsWith(text, Qt::CaseInsensitive))
            out << d;
    }
    return out;
}

// The dish's own ways win; the general list is read only when it has none. For dish 0 both inner
// checks are skipped, so ownWaysOnly has no effect and the general list is shown.
std::optional<PosCookingWays> PosMenu::cookingWays(qint64 dishAutId, bool ownWaysOnly, QString *error)
{
    PosCookingWays r;
    if (dishAutId != 0) {
        const auto own = OrderRemarks::dishWays(m_db, dishAutId, error);
        if (!own)
            return std::nullopt;
        if (!own->isEmpty()) {
            r.ways = *own;
            return r;
        }
        if (ownWaysOnly) {
            // visible tells this case from a shown panel whose general list happens to be empty.
            r.visible = false;
            return r;
        }
    }
    const auto all = OrderRemarks::allWays(m_db, error);
    if (!all)
        return std::nullopt;
    r.ways = *all;
    return r;
}

std::optional<QList<PosDiscountPlan>> PosMenu::discountPlans(QString *error)
{
    // A plan with a NULL discount is left out as well, because NULL <> 1 is not true.
    return readRows(m_db,
                    QStringLiteral("SELECT Aut_ID, disName, discount FROM disFA WHERE discount <> 1 ORDER BY Aut_ID"),
                    {},
                    [](const QSqlQuery &q) {
                        return PosDiscountPlan{q.value(0).toLongLong(), q.value(1).toString(),
                                               Money::fromDb(q.value(2))};
                    },
                    error);
}

std::optional<QList<PosCardClient>> PosMenu::cardClients(const QString &cardText, QString *error)
{
    // An empty card text is a normal answer with no clients, not a failure, and no query is run.
    if (cardText.isEmpty())
        return QList<PosCardClient>();
    // The condition and its values both come from MemberCards, so the markers and the bound values
    // have to be changed together there.
    return readRows(m_db,
                    QStringLiteral("SELECT Aut_ID, C_ID, C_Name, B_EmployeeAut_ID, disFAAut_ID, YMoney FROM B_Client "
                                   "WHERE %1 ORDER BY Aut_ID")
                        .arg(dinein::MemberCards::paymentCardCondition()),
                    dinein::MemberCards::paymentCardValues(cardText),
                    [](const QSqlQuery &q) {
                        PosCardClient c;
                        c.Aut_ID = q.value(0).toLongLong();
                        c.C_ID = q.value(1).toString();
                        c.C_Name = q.value(2).toString();
                        c.B_EmployeeAut_ID = q.value(3).toLongLong();
                        // A NULL plan stays unset instead of turning into 0, while a NULL employee
                        // id does read as 0.
                        if (!q.value(4).isNull())
                            c.disFAAut_ID = q.value(4).toLongLong();
                        c.YMoney = Money::fromDb(q.value(5));
                        return c;
                    },
                    error);
}

std::optional<PosDish> PosMenu::dishByCode(const QString &code, QString *error)
{
    // If two codes differ only in case, such as "a12" and "A12", the row with the lowest Aut_ID is
    // taken.
    return firstDish(dishes(m_db, QStringLiteral("lower(C_ID) = lower(?) ORDER BY Aut_ID"), {code}, error));
}

std::optional<PosDish> PosMenu::dishById(qint64 autId, QString *error)
{
    return firstDish(dishes(m_db, QStringLiteral("Aut_ID = ?"), {autId}, error));
}

std::optional<Money> PosMenu::specialPrice(const QString &code, const QString &unit, Money listPrice,
                                           const QDateTime &now, QString *error)
{
    bool ok = true;
    // The price returned on a failure must not be used, so ok decides first; otherwise a failed
    // read could pass for a real price.
    const Money price = OrderEntry::dailySpecialPrice(m_db, now, code, unit, listPrice, &ok);
    if (!ok) {
        if (error)
            *error = m_db.lastError();
        return std::nullopt;
    }
    return price;
}

std::optional<SetMeal> PosMenu::setMeal(const QString &T_ID, QString *error)
{
    // Among several rows with the same T_ID the lowest Aut_ID wins. The test isStop = 0 does not
    // match a NULL, so such a row is not found.
    const auto r = readRows(m_db,
                            QStringLiteral("SELECT Aut_ID, T_ID, TName, TPrice, CPAmount FROM B_TaoCan WHERE T_ID = ? "
                                           "AND isStop = 0 ORDER BY Aut_ID"),
                            {T_ID},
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
    if (!r || r->isEmpty())
        return std::nullopt;
    return r->first();
}

// A plan without rows gives an empty hash, which is a success. insert() replaces, so if a dish
// comes twice the row read later stays.
std::optional<QHash<qint64, Money>> PosMenu::planFactors(qint64 plan, QString *error)
{
    QHash<qint64, Money> out;
    if (!m_db.eachRow(QStringLiteral("SELECT Expr1, disCount FROM vwm_DisFA WHERE disFAAut_ID = ?"), {plan},
                      [&out](const QSqlQuery &q) { out.insert(q.value(0).toLongLong(), Money::fromDb(q.value(1))); })) {
        if (error)
            *error = m_db.lastError();
        return std::nullopt;
    }
    return out;
}

std::optional<std::optional<Money>> PosMenu::planDiscount(qint64 plan, QString *error)
{
    const auto r = readRows(m_db, QStringLiteral("SELECT discount FROM disFA WHERE Aut_ID = ?"), {plan},
                            [](const QSqlQuery &q) { return Money::fromDb(q.value(0)); }, error);
    if (!r)
        return std::nullopt;
    // The inner type is spelled out because std::nullopt here would empty the outer optional and
    // report a database failure.
    if (r->size() != 1)
        return std::optional<Money>();
    return std::optional<Money>(r->first());
}

std::optional<QList<PosPayWay>> PosMenu::payWays(QString *error)
{
    return readRows(m_db, QStringLiteral("SELECT Aut_ID, P_ID, PName, Rate FROM B_PayWay ORDER BY Aut_ID"), {},
                    [](const QSqlQuery &q) {
                        return PosPayWay{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(),
                                         Money::fromDb(q.value(3))};
                    },
                    error);
}

// left is filled only for a refusal. After a failure it keeps its default, so a caller should look
// at error before telling anyone how much remains.
PosLimitCheck PosMenu::limitedSale(const QString &code, Money quantity)
{
    const core::LimitedSaleResult r = core::LimitedSale::CheckLimitedSale(m_db, code, quantity, true);
    PosLimitCheck c;
    switch (r.outcome) {
    case core::LimitedSaleResult::Outcome::Accepted:
        c.ok = true;
        break;
    case core::LimitedSaleResult::Outcome::Refused:
        c.ok = false;
        c.left = r.quantity;
        break;
    case core::LimitedSaleResult::Outcome::Failed:
        c.ok = false;
        // When the check brings no text of its own, the connection's last error is used in its
        // place.
        c.error = r.error.isEmpty() ? m_db.lastError() : r.error;
        break;
    }
    return c;
}

} // namespace zq::pos
