/*
 * Keeps one till sale in memory, from the first dish or member to the saved payment. Methods that
 * can begin a sale go through startBill, and edits to a line end in lineChanged, which reprices
 * the line, recomputes the head's totals and tells the listener. Payment runs in order:
 * enterPayment applies discounts and lays out the payment rows, applyPaidAmount or
 * takeStoredValueCard fills a row, confirmPayment checks the balance, and saleSaved keeps the last
 * figures and empties the model. Refusals come back as a BillResult with the text for the cashier.
 */
#include "BillModel.h"

#include "Clock.h"
#include "Rounding.h"

#include <QMap>

namespace zq::pos {

namespace {

// These texts are data, not just captions: gift() and setUnit() compare TypeName with kGift to
// know a gifted line.
const QString kOrdered = QStringLiteral("点单");
const QString kGift = QStringLiteral("赠单");
const QString kGiftMark = QStringLiteral("[赠单]");
const QString kSetMark = QStringLiteral("[套餐]");
// isCardWay compares a payment way's name with this text, so a way under any other name takes
// typed amounts.
const QString kCardWay = QStringLiteral("储值卡");
constexpr int kJGWayChars = 255;   // XFDetail.JGWay

// Typed quantities and prices beyond this are mistakes, and would overflow
// the line's products.
const Money kTypedLimit = Money::fromInt(1000000000);

BillResult badQuantity()
{
    return BillResult::refused(QStringLiteral("输入的数量无效，请重新输入！"), QStringLiteral("1700"));
}

BillResult badAmount()
{
    return BillResult::refused(QStringLiteral("输入的金额无效，请重新输入！"), QStringLiteral("1701"));
}

BillResult readFailed(const QString &error)
{
    return BillResult::refused(QStringLiteral("读取数据出错：") + error, QStringLiteral("1702"));
}

// A typed amount: nullopt when it is not a plain decimal of at most four
// places, is negative or beyond any bill.
std::optional<Money> typedAmount(const QString &text)
{
    const std::optional<Money> v = Money::parse(text.trimmed());
    // Zero passes here. A caller that cannot take zero has to test for it, as setQuantity does.
    if (!v || v->sign() < 0 || *v > kTypedLimit)
        return std::nullopt;
    return v;
}

// Whole items between semicolons are compared, so a caption that is only part of another does not
// count: in "AB;C" the way "A" is not found.
bool noteHasWay(const QString &note, const QString &way)
{
    const QStringList items = note.split(QLatin1Char(';'));
    return items.contains(way);
}

} // namespace

BillSettings BillSettings::fromOptions(const core::Options &o, const QString &stationNumber,
                                       const QString &operatorName)
{
    // The values are copied, so a later change to the options does not reach a model built with
    // these settings.
    BillSettings s;
    s.stationNumber = stationNumber;
    s.operatorName = operatorName;
    s.isBillMan = o.isBillMan;
    s.isCFPrint = o.isCFPrint;
    s.JYDiscount = o.JYDiscount;
    s.disFAAut_ID = o.disFAAut_ID;
    s.TCWay = o.TCWay;
    s.XFAut_ID = o.XFAut_ID;
    s.MoLinMode = o.MoLinMode;
    return s;
}

BillModel::BillModel(BillMenu &menu, const Clock &clock, BillSettings settings, NextNumber nextBillNumber)
    : m_menu(menu), m_clock(clock), m_settings(std::move(settings)), m_nextNumber(std::move(nextBillNumber))
{
}

// Stays silent while m_saving is set. The line can be -1, as after the last line was removed.
void BillModel::notify(BillChange c, int line)
{
    if (!m_saving && onChange)
        onChange(c, line);
}

void BillModel::setCurrent(int index)
{
    // An index out of range is ignored and the old selection stays.
    if (index >= 0 && index < m_bill.lines.size())
        m_current = index;
}

// The pointer leads into m_bill.lines and holds only until that list changes.
const PosBillLine *BillModel::currentLine() const
{
    if (m_current < 0 || m_current >= m_bill.lines.size())
        return nullptr;
    return &m_bill.lines[m_current];
}

// Null means either that nothing is selected or that the selected line is already stored. The
// editing methods that use it then answer nothing() and leave the bill as it is.
PosBillLine *BillModel::editableCurrent()
{
    if (m_current < 0 || m_current >= m_bill.lines.size())
        return nullptr;
    PosBillLine &l = m_bill.lines[m_current];
    return l.stored() ? nullptr : &l;
}

void BillModel::repriceLine(PosBillLine &l) const
{
    // YTotal takes the list price and the full amount, while Total charges SPrice only for what is
    // left after the three deductions. With DYPrice 12, SPrice 10, Amount 5 and SongAmount 1,
    // YTotal is 60 and Total is 40, each plus AddPrice. JPrice is in neither; recalcBillTotal adds
    // it.
    l.YTotal = l.DYPrice.mul(l.Amount) + l.AddPrice;
    l.Total = l.SPrice.mul(l.Amount - l.SongAmount - l.TuiAmount - l.FeiAmount) + l.AddPrice;
}

void BillModel::lineChanged(int index)
{
    if (index >= 0 && index < m_bill.lines.size())
        repriceLine(m_bill.lines[index]);
    // Totals first: listeners of a posted line show the new receivable.
    recalcBillTotal();
    notify(BillChange::LinePosted, index);
}

std::optional<PosDish> BillModel::dishOf(const PosBillLine &l) const
{
    // Heads and members are turned away because a set meal's Aut_ID could be mistaken for a dish's
    // in the lookup.
    if (l.role != PosLineRole::Dish)
        return std::nullopt;
    const auto it = m_dishes.constFind(l.B_ChuPinAut_ID);
    if (it != m_dishes.constEnd())
        return *it;
    QString error;
    // Only a dish that was found is cached. An unknown dish and a failed read both give nullopt,
    // and the next call asks the menu again.
    const std::optional<PosDish> d = m_menu.dishById(l.B_ChuPinAut_ID, &error);
    if (d)
        m_dishes.insert(d->Aut_ID, *d);
    return d;
}

// Set heads carry No 0 and stand outside the numbering, so they are not counted.
int BillModel::countOrderedLines() const
{
    int n = 0;
    for (const PosBillLine &l : m_bill.lines)
        n += l.isHead() ? 0 : 1;
    return n;
}

// ------------------------------------------------------------------ head

BillResult BillModel::startBill()
{
    // An open bill is left alone, so any method that may come first can call this without drawing
    // a second number.
    if (m_bill.hasHead)
        return BillResult::done();
    QString error;
    const QString number = m_nextNumber ? m_nextNumber(&error) : QString();
    // The error text decides, not an empty number: without a number source the bill opens with an
    // empty BNo. The bill is replaced only further down, so a refusal here changes nothing.
    if (!error.isEmpty())
        return BillResult::refused(QStringLiteral("取单号失败：") + error, QStringLiteral("1703"));
    PosBill fresh;
    fresh.hasHead = true;
    PosBillHead &h = fresh.head;
    h.BNo = number;
    h.X_Date = m_clock.now();
    h.R_ID = h.R_Name = QStringLiteral("No.") + m_settings.stationNumber;
    h.disFAAut_ID = m_settings.disFAAut_ID;
    // The discount is a factor, so 1 means the full price.
    h.disCount = Money::fromInt(1);
    h.TCWay = m_settings.TCWay;
    h.B_XFAut_ID = m_settings.XFAut_ID;
    m_bill = fresh;
    m_current = -1;
    return BillResult::done();
}

// The dish cache, the payment ways already read and the figures of the last sale are kept, because
// they outlive a single bill.
void BillModel::clear()
{
    m_bill = PosBill();
    m_current = -1;
    m_wayDish = 0;
    m_payOpen = false;
    m_paidText.clear();
    m_plateText.clear();
    m_paidSelected = m_plateSelected = false;
    m_paidOffered = false;
    m_focus = PayBox::Paid;
    m_payRow = 0;
    m_keepPayments = false;
    notify(BillChange::Cleared);
}

void BillModel::restore(const PosBill &bill)
{
    clear();
    m_bill = bill;
    // Dropping the cache makes dishOf read the dishes of the restored bill afresh.
    m_dishes.clear();
    m_current = int(m_bill.lines.size()) - 1;
    // This has to follow clear(), which resets the flag. It lets the next preparePayment(true)
    // keep the saved payment rows instead of laying out new ones.
    m_keepPayments = !m_bill.payments.isEmpty();
    notify(BillChange::LinePosted, m_current);
    recalcBillTotal();
}

BillResult BillModel::setMember(qint64 autId, const QString &code, const QString &name, std::optional<qint64> plan)
{
    // The first member stays: while hasMember() is true, a further call changes nothing.
    if (hasMember())
        return BillResult::nothing();
    BillResult r = startBill();
    if (!r.ok)
        return r;
    PosBillHead &h = m_bill.head;
    h.CAut_ID = autId;
    h.C_Name = name;
    h.V_ID = code;
    // A member without a plan gets 0, which replaces the station's default plan set by startBill.
    // applyLineDiscounts then reads no factors.
    h.disFAAut_ID = plan.value_or(0);
    if (plan) {
        QString error;
        const auto discount = m_menu.planDiscount(*plan, &error);
        if (!discount)
            return readFailed(error);
        // There are two layers: an empty outer value is a failed read, while an empty inner one
        // leaves the head's factor as it was.
        if (*discount)
            h.disCount = **discount;
    }
    r = applyLineDiscounts();
    recalcBillTotal();
    return r;
}

BillResult BillModel::takeDineIn()
{
    BillResult r = startBill();
    if (!r.ok)
        return r;
    // A remark that already contains the word is kept. Otherwise the whole remark is replaced, so
    // changing over from takeaway leaves no trace of it.
    if (!m_bill.head.Remark.contains(QStringLiteral("堂食")))
        m_bill.head.Remark = QStringLiteral("堂食");
    return r;
}

BillResult BillModel::takeTakeaway()
{
    BillResult r = startBill();
    if (!r.ok)
        return r;
    if (!m_bill.head.Remark.contains(QStringLiteral("外卖")))
        m_bill.head.Remark = QStringLiteral("外卖");
    return r;
}

// ------------------------------------------------------------------ lines

BillResult BillModel::addDish(const QString &code)
{
    if (code.trimmed().isEmpty())
        return BillResult::nothing();
    QString error;
    const std::optional<PosDish> dish = m_menu.dishByCode(code, &error);
    // No dish and no error text means the code is unknown; with an error text the read itself
    // failed.
    if (!dish) {
        if (!error.isEmpty())
            return readFailed(error);
        return BillResult::refused(QStringLiteral("没有这个出品：") + code, QStringLiteral("1704"));
    }
    // The price is read before startBill, so a failed read neither opens a bill nor uses up a
    // number.
    const std::optional<Money> price = m_menu.specialPrice(dish->C_ID, dish->Unit1, dish->UPrice1, m_clock.now(),
                                                           &error);
    if (!price)
        return readFailed(error);
    BillResult r = startBill();
    if (!r.ok)
        return r;
    m_dishes.insert(dish->Aut_ID, *dish);
    m_wayDish = dish->Aut_ID;

    PosBillLine l;
    l.role = PosLineRole::Dish;
    // Counted before the line is appended: with two ordered lines on the bill this one becomes 3.
    l.No = countOrderedLines() + 1;
    l.B_ChuPinAut_ID = dish->Aut_ID;
    l.C_ID = dish->C_ID;
    l.C_Name = dish->C_Name;
    l.C_BarCode = dish->CodeBar;
    l.Unit = dish->Unit1;
    l.DYPrice = dish->UPrice1;
    l.YPrice = l.SPrice = *price;
    // A price that differs from the list price marks the line, and applyLineDiscounts then keeps
    // plan factors off it.
    l.isTJ = *price != dish->UPrice1;
    l.isPrice = dish->isPrice;
    l.isKCPrint = dish->isKCPrint;
    l.isZJ = dish->isZJ;
    l.TypeName = kOrdered;
    l.isPrint = m_settings.isCFPrint;
    l.XDate = m_clock.now();
    l.Operator = m_settings.operatorName;
    if (m_settings.isBillMan)
        l.TCEName = m_settings.operatorName;
    m_bill.lines.append(l);
    m_current = int(m_bill.lines.size()) - 1;
    lineChanged(m_current);
    return r;
}

BillResult BillModel::addSetMeal(const QString &T_ID, const QList<zq::dinein::SetMealItem> &chosen)
{
    QString error;
    const std::optional<zq::dinein::SetMeal> meal = m_menu.setMeal(T_ID, &error);
    if (!meal) {
        if (!error.isEmpty())
            return readFailed(error);
        return BillResult::refused(QStringLiteral("没有这个套餐：") + T_ID, QStringLiteral("1705"));
    }
    BillResult r = startBill();
    if (!r.ok)
        return r;
    // The set number follows the highest one in use: after a head was deleted
    // a count of heads would give a number that is still taken.
    int tno = 0;
    // With sets 1 and 3 left on the bill the next one is 4, while counting heads would give 3
    // again.
    for (const PosBillLine &l : m_bill.lines)
        tno = std::max(tno, l.TNo);
    ++tno;
    int n = countOrderedLines();
    const QDateTime now = m_clock.now();

    PosBillLine head;
    head.role = PosLineRole::SetHead;
    // The head has no place in the numbering; its members carry it on from the lines before.
    head.No = 0;
    head.B_ChuPinAut_ID = meal->Aut_ID;
    head.C_ID = meal->T_ID;
    head.C_Name = meal->TName;
    head.Unit = QStringLiteral("套");
    // The head carries the price of the whole set. No price is set on the members below.
    head.DYPrice = head.YPrice = head.SPrice = meal->TPrice;
    head.TypeName = kOrdered;
    head.TNo = tno;
    head.XDate = now;
    head.Operator = m_settings.operatorName;
    if (m_settings.isBillMan)
        head.TCEName = m_settings.operatorName;
    repriceLine(head);
    m_bill.lines.append(head);
    const int headIndex = int(m_bill.lines.size()) - 1;

    for (const zq::dinein::SetMealItem &item : chosen) {
        PosBillLine m;
        m.role = PosLineRole::SetMember;
        m.No = ++n;
        m.B_ChuPinAut_ID = item.B_ChuPinAut_ID;
        m.C_ID = item.C_ID;
        m.C_Name = item.C_Name + kSetMark;
        m.Unit = item.Unit;
        m.Amount = item.Amount;
        m.TypeName = kOrdered;
        m.isPrint = m_settings.isCFPrint;
        m.B_TaoCanAut_ID = meal->Aut_ID;
        m.TNo = tno;
        m.XDate = now;
        m.Operator = m_settings.operatorName;
        if (m_settings.isBillMan)
            m.TCEName = m_settings.operatorName;
        // lineChanged at the end reprices only the head, so each member is priced here.
        repriceLine(m);
        m_bill.lines.append(m);
    }
    // The head is selected rather than the last member, because plusOne, minusOne and setQuantity
    // do nothing on a member.
    m_current = headIndex;
    lineChanged(headIndex);
    return r;
}

BillResult BillModel::setAmount(int index, Money amount)
{
    // The index is not checked here. The callers pass m_current after editableCurrent has found a
    // line there.
    PosBillLine &l = m_bill.lines[index];
    // The old amount is kept for the ratio, since l.Amount is overwritten below. A JPrice of 6 for
    // 2 portions becomes 6 * 3 / 2 = 9 for 3.
    const Money old = l.Amount;
    // The surcharge per portion carried over: JPrice * new / old, exact before
    // the one rounding of the quotient.
    if (old.isZero())
        l.JPrice = l.JPrice.mul(amount);
    else
        l.JPrice = l.JPrice.mul(amount).div(old).value_or(l.JPrice);
    l.Amount = amount;
    repriceLine(l);
    // Members follow their head in proportion: when the head goes from 1 to 2, a member with
    // amount 3 goes to 6. TNo limits this to the head's own set, stored members keep their amount,
    // and an old amount of zero gives no ratio to scale by.
    if (l.isHead() && !old.isZero()) {
        for (int i = 0; i < m_bill.lines.size(); ++i) {
            PosBillLine &m = m_bill.lines[i];
            if (m.isMember() && !m.stored() && m.TNo == l.TNo) {
                m.Amount = m.Amount.mul(amount).div(old).value_or(m.Amount);
                repriceLine(m);
            }
        }
    }
    lineChanged(index);
    return BillResult::done();
}

BillResult BillModel::plusOne()
{
    PosBillLine *l = editableCurrent();
    // The amount of a member changes only through its head.
    if (!l || l->isMember())
        return BillResult::nothing();
    return setAmount(m_current, l->Amount + Money::fromInt(1));
}

BillResult BillModel::minusOne()
{
    PosBillLine *l = editableCurrent();
    // Counting down stops at 1, and a line is taken off with remove(). An amount of 1.5 can still
    // go to 0.5.
    if (!l || l->isMember() || l->Amount <= Money::fromInt(1))
        return BillResult::nothing();
    return setAmount(m_current, l->Amount - Money::fromInt(1));
}

BillResult BillModel::setQuantity(const QString &text)
{
    PosBillLine *l = editableCurrent();
    if (!l || l->isMember() || text.trimmed().isEmpty())
        return BillResult::nothing();
    const std::optional<Money> v = typedAmount(text);
    if (!v)
        return badQuantity();
    // A typed zero changes nothing, which also keeps setAmount from having a zero as the old
    // amount next time.
    if (v->isZero())
        return BillResult::nothing();
    return setAmount(m_current, *v);
}

void BillModel::renumber()
{
    // Stored lines keep their numbers, and the new ones are numbered after the count of them: with
    // two stored lines the new ones become 3, 4 and so on.
    int s = 0;
    for (const PosBillLine &l : m_bill.lines)
        s += (l.stored() && !l.isHead()) ? 1 : 0;
    for (PosBillLine &l : m_bill.lines) {
        if (!l.stored() && !l.isHead())
            l.No = ++s;
    }
}

BillResult BillModel::remove(bool *headCleared)
{
    if (headCleared)
        *headCleared = false;
    // With no lines left, removing once more drops the opened bill itself. headCleared tells the
    // caller that this happened and not a line deletion.
    if (m_bill.lines.isEmpty()) {
        if (!m_bill.hasHead)
            return BillResult::nothing();
        clear();
        if (headCleared)
            *headCleared = true;
        return BillResult::done();
    }
    PosBillLine *l = editableCurrent();
    if (!l)
        return BillResult::nothing();
    if (l->isMember())
        return BillResult::refused(QStringLiteral("套餐出品不可以删除，要删除必须删除整个套餐!"));
    if (l->isHead()) {
        // Only the members of this head: another head of the same set meal
        // keeps its own.
        const int tno = l->TNo;
        const int at = m_current;
        // From here on l no longer points to the head, so its TNo had to be read before.
        m_bill.lines.removeAt(at);
        // Going backwards keeps the indexes still to be visited valid while members are taken out.
        for (int i = int(m_bill.lines.size()) - 1; i >= 0; --i) {
            const PosBillLine &m = m_bill.lines[i];
            if (m.isMember() && !m.stored() && m.TNo == tno)
                m_bill.lines.removeAt(i);
        }
    } else {
        m_bill.lines.removeAt(m_current);
    }
    // Numbers and selection are settled before the listener is told, so it sees the final state.
    // The last line becomes current, or -1 when none is left.
    renumber();
    m_current = int(m_bill.lines.size()) - 1;
    notify(BillChange::LineDeleted, m_current);
    recalcBillTotal();
    return BillResult::done();
}

BillResult BillModel::gift(const QString &reason)
{
    PosBillLine *l = editableCurrent();
    if (!l || reason.trimmed().isEmpty())
        return BillResult::nothing();
    // The mark is added once; gifting the line again only replaces the reason.
    if (l->TypeName != kGift)
        l->C_Name += kGiftMark;
    l->TypeName = kGift;
    // YPrice has to go to zero too, because applyLineDiscounts rebuilds SPrice from it. DYPrice
    // stays, so YTotal still shows the list value.
    l->YPrice = l->SPrice = Money();
    l->Remark1 = reason;
    lineChanged(m_current);
    return BillResult::done();
}

QList<UnitButton> BillModel::unitButtons() const
{
    // Three entries come back in every case. They keep their default values when the current line
    // is no dish or its dish cannot be read.
    QList<UnitButton> r(3);
    const PosBillLine *l = currentLine();
    if (!l || l->role != PosLineRole::Dish)
        return r;
    const std::optional<PosDish> d = dishOf(*l);
    if (!d)
        return r;
    // Units count from 1 and the array from 0, hence k - 1. The first unit is the base with rate
    // 1.
    const Money rates[3] = {Money::fromInt(1), d->Rate2, d->Rate3};
    for (int k = 1; k <= 3; ++k)
        r[k - 1] = UnitButton{d->unit(k), d->unitPrice(k), rates[k - 1], true};
    return r;
}

bool BillModel::priceEnabled() const
{
    const PosBillLine *l = currentLine();
    return l && l->isPrice;
}

BillResult BillModel::setUnit(int k)
{
    PosBillLine *l = editableCurrent();
    if (!l || l->role != PosLineRole::Dish)
        return BillResult::nothing();
    const std::optional<PosDish> d = dishOf(*l);
    // A dish may have fewer than three units, and one without a name cannot be chosen.
    if (!d || d->unit(k).isEmpty())
        return BillResult::nothing();
    QString error;
    const QString unit = d->unit(k);
    const Money list = d->unitPrice(k);
    const std::optional<Money> price = m_menu.specialPrice(d->C_ID, unit, list, m_clock.now(), &error);
    if (!price)
        return readFailed(error);
    l = editableCurrent();
    l->Unit = unit;
    l->DYPrice = list;
    // Judged against the list price of the new unit, so a change of unit can put a line under the
    // plan factors or take it out.
    l->isTJ = *price != list;
    // A gifted line stays free in any unit.
    l->YPrice = l->SPrice = l->TypeName == kGift ? Money() : *price;
    lineChanged(m_current);
    return BillResult::done();
}

BillResult BillModel::setPrice(const QString &text)
{
    // The test is isPrice and not editableCurrent, so a stored line that carries the flag can be
    // repriced too.
    if (m_current < 0 || m_current >= m_bill.lines.size() || !m_bill.lines[m_current].isPrice)
        return BillResult::nothing();
    if (text.trimmed().isEmpty())
        return BillResult::nothing();
    const std::optional<Money> v = typedAmount(text);
    if (!v)
        return badAmount();
    PosBillLine &l = m_bill.lines[m_current];
    // Both prices are set and the line is marked, so a plan leaves it alone: a typed 8 stays 8
    // under a factor of 0.9. Zero is accepted.
    l.SPrice = l.YPrice = *v;
    l.isTJ = true;
    lineChanged(m_current);
    return BillResult::done();
}

BillResult BillModel::addCookingWay(const QString &caption, Money surcharge)
{
    PosBillLine *l = editableCurrent();
    if (!l || caption.isEmpty() || noteHasWay(l->JGWay, caption))
        return BillResult::nothing();
    const QString note = l->JGWay.isEmpty() ? caption : l->JGWay + QLatin1Char(';') + caption;
    // A way that does not fit is refused whole, before JPrice is touched, so the note and the
    // surcharge stay in step.
    if (note.size() > kJGWayChars)
        return BillResult::nothing();
    l->JGWay = note;
    l->JPrice += surcharge;
    lineChanged(m_current);
    return BillResult::done();
}

BillResult BillModel::setCookingWays(const QString &text, Money total)
{
    PosBillLine *l = editableCurrent();
    if (!l)
        return BillResult::nothing();
    // This replaces the note and the surcharge instead of adding to them, and a note that is too
    // long is cut.
    l->JGWay = text.left(kJGWayChars);
    l->JPrice = total;
    lineChanged(m_current);
    return BillResult::done();
}

// ------------------------------------------------------------------ pricing

BillResult BillModel::applyLineDiscounts()
{
    if (m_bill.lines.isEmpty())
        return BillResult::done();
    // The factors come from the plan now in force alone: lines of a plan taken
    // back (or of a dish the plan does not name) go back to 1.
    QHash<qint64, Money> factors;
    const qint64 plan = m_bill.head.disFAAut_ID;
    // With JYDiscount the discount is taken from the bill's total in recalcBillTotal, so no
    // factors per dish are read and the lines stay at 1.
    if (plan != 0 && !m_settings.JYDiscount) {
        QString error;
        const auto read = m_menu.planFactors(plan, &error);
        // A failed read returns before the first line is touched, so the prices stay as they were.
        if (!read)
            return readFailed(error);
        factors = *read;
    }
    for (PosBillLine &l : m_bill.lines) {
        if (l.role != PosLineRole::Dish) {
            // Set meals are priced whole; their Aut_ID is no dish's.
            l.disCount = Money::fromInt(1);
            l.SPrice = l.YPrice;
        } else if (l.isTJ || l.isZJ) {
            // Lines with a special or typed price, and those with isZJ, keep their price whatever
            // the plan says.
            l.disCount = Money::fromInt(1);
            l.SPrice = l.YPrice;
        } else {
            l.disCount = factors.value(l.B_ChuPinAut_ID, Money::fromInt(1));
            // The start is YPrice each time, so applying the plan again does not add up: 20 at 0.9
            // gives 18 on every call.
            l.SPrice = l.YPrice.mul(l.disCount);
        }
        repriceLine(l);
    }
    return BillResult::done();
}

void BillModel::recalcBillTotal()
{
    if (!m_bill.hasHead)
        return;
    PosBillHead &h = m_bill.head;
    Money yTotal, sum;
    for (const PosBillLine &l : m_bill.lines) {
        yTotal += l.YTotal;
        // JPrice is added once and not multiplied by the amount, because setAmount has already
        // scaled it to the whole line.
        sum += l.Total + l.JPrice;
    }
    h.YTotal = yTotal;
    // The discount sits either in the lines or on the total, not in both. Without JYDiscount the
    // head's factor is put back to 1; with it, a sum of 95 at 0.9 gives 85.5 before FormatAmount.
    if (!m_settings.JYDiscount) {
        h.disCount = Money::fromInt(1);
        h.Total = core::FormatAmount(m_settings.MoLinMode, sum);
    } else {
        h.Total = core::FormatAmount(m_settings.MoLinMode, sum.mul(h.disCount));
    }
    // Until the cashier types over it, the paid box offers what is owed now.
    if (m_payOpen && m_paidOffered)
        offerOwed();
    notify(BillChange::Totals);
}

Money BillModel::receivable() const
{
    return m_bill.hasHead ? m_bill.head.Total : Money();
}

// ------------------------------------------------------------------ payment

BillResult BillModel::preparePayment(bool locked)
{
    m_paidText.clear();
    m_plateText.clear();
    m_paidSelected = m_plateSelected = false;
    m_paidOffered = false;
    m_focus = PayBox::Paid;
    // The ways are read once for the life of the model. After a failed read the flag stays false
    // and the next call tries again.
    if (!m_waysRead) {
        QString error;
        const auto ways = m_menu.payWays(&error);
        if (!ways)
            return readFailed(error);
        m_ways = *ways;
        m_waysRead = true;
    }
    m_payRow = 0;
    m_payOpen = locked;
    // This holds for one opening only: the flag is used up here, and later calls lay out fresh
    // rows.
    if (m_keepPayments && locked) {
        // A restored bill is paid with the rows it was saved with.
        m_keepPayments = false;
        notify(BillChange::Totals);
        return BillResult::done();
    }
    m_keepPayments = false;
    // Payment rows live in memory until the sale is saved; a way not taken is
    // stored without amounts.
    m_bill.payments.clear();
    // The new rows are not marked as taken, so paid() starts from zero.
    for (const PosPayWay &w : std::as_const(m_ways)) {
        PosPayRow r;
        r.payWayAutId = w.Aut_ID;
        r.P_ID = w.P_ID;
        r.PName = w.PName;
        r.Rate = w.Rate;
        m_bill.payments << r;
    }
    m_payRow = 0;
    m_payOpen = locked;
    notify(BillChange::Totals);
    return BillResult::done();
}

BillResult BillModel::enterPayment(bool shiftHere, bool mayTakePayment)
{
    if (!shiftHere)
        return BillResult::refused(QStringLiteral("此机不是你当班或者还没有当班，不可以收银！"));
    if (!mayTakePayment)
        return BillResult::refused(QStringLiteral("你没有操作此功能的权限！"));
    if (m_bill.lines.isEmpty())
        return BillResult::nothing();
    // Each limited dish is tested with its whole quantity on the bill.
    QList<QString> codes;
    // A QHash has no fixed order. The codes list keeps the order of the bill, so the first dish
    // that runs short is the one reported.
    QHash<QString, Money> quantity;
    QHash<QString, QString> names;
    for (const PosBillLine &l : std::as_const(m_bill.lines)) {
        if (l.isHead() || l.stored())
            continue;
        if (!quantity.contains(l.C_ID)) {
            codes << l.C_ID;
            names.insert(l.C_ID, l.C_Name);
        }
        // Lines with the same code add up, set members included: amounts of 2 and 3 are checked as
        // 5.
        quantity[l.C_ID] += l.Amount;
    }
    for (const QString &code : std::as_const(codes)) {
        const PosLimitCheck c = m_menu.limitedSale(code, quantity.value(code));
        if (!c.error.isEmpty())
            return readFailed(c.error);
        if (!c.ok)
            return BillResult::refused(QStringLiteral("出品【%1】限量销售，剩下%2")
                                           .arg(names.value(code), c.left.toPlainString()));
    }
    // The order matters: the line discounts feed the total, and offerOwed needs both the total and
    // the payment rows in place.
    BillResult r = applyLineDiscounts();
    if (!r.ok)
        return r;
    recalcBillTotal();
    r = preparePayment(true);
    if (!r.ok) {
        // preparePayment can fail before it sets this flag, so an older value would otherwise
        // remain.
        m_payOpen = false;
        return r;
    }
    offerOwed();
    m_focus = PayBox::Paid;
    return r;
}

void BillModel::offerOwed()
{
    // What is still owed: a restored bill may carry payments already.
    const Money owed = receivable() - paid();
    // With 50 due and 20 already paid the box offers 30. When nothing is owed it stays empty.
    m_paidText = owed.sign() > 0 ? owed.toPlainString() : QString();
    // Marked as selected, so the first key typed replaces the offer instead of adding to it.
    m_paidSelected = true;
    m_paidOffered = true;
}

void BillModel::leavePayment()
{
    preparePayment(false);
    // Set here as well, because preparePayment returns early when the ways cannot be read. Payment
    // is closed either way.
    m_payOpen = false;
}

void BillModel::setPaidText(const QString &t, bool allSelected)
{
    // Setting the same text again does not count as typing: the offer stands and recalcBillTotal
    // may still renew it.
    if (t != m_paidText)
        m_paidOffered = false;
    m_paidText = t;
    m_paidSelected = allSelected;
}

void BillModel::setPlateText(const QString &t, bool allSelected)
{
    m_plateText = t;
    m_plateSelected = allSelected;
}

void BillModel::payKey(const QString &key)
{
    // References let the same steps serve whichever box has the focus.
    QString &text = m_focus == PayBox::Plate ? m_plateText : m_paidText;
    bool &selected = m_focus == PayBox::Plate ? m_plateSelected : m_paidSelected;
    // A selected text is replaced by the key: with 30 offered, pressing 5 leaves "5" and not
    // "305".
    if (selected) {
        text.clear();
        selected = false;
    }
    text += key;
    if (m_focus == PayBox::Paid)
        m_paidOffered = false;
}

void BillModel::payQuickAmount(const QString &amount)
{
    // A quick amount goes to the paid box and replaces its text, wherever the focus is.
    m_paidText = amount;
    m_paidSelected = false;
    m_paidOffered = false;
}

BillResult BillModel::payBackspace()
{
    if (m_focus == PayBox::Plate) {
        m_plateText.chop(1);
        m_plateSelected = false;
        // Once the plate box is empty, the next backspace works on the paid box.
        if (m_plateText.isEmpty())
            m_focus = PayBox::Paid;
        return BillResult::done();
    }
    m_paidText.chop(1);
    m_paidSelected = false;
    m_paidOffered = false;
    // An empty paid box restarts the payment: the member, the chosen plan and the rows already
    // taken are given up. A backspace in a box that was empty before does the same.
    if (m_paidText.isEmpty())
        return resetPayment();
    return BillResult::done();
}

BillResult BillModel::resetPayment()
{
    if (m_bill.hasHead) {
        PosBillHead &h = m_bill.head;
        h.C_Name.clear();
        h.V_ID.clear();
        h.CAut_ID = 0;
        h.tcB_EmployeeAut_ID = 0;
        // The station's own plan comes back here, not 0, as on a new bill.
        h.disFAAut_ID = m_settings.disFAAut_ID;
        h.disCount = Money::fromInt(1);
        // The chosen plan is taken back with its note and name.
        h.disMemo.clear();
        h.GathRemark.clear();
    }
    BillResult r = applyLineDiscounts();
    recalcBillTotal();
    const BillResult p = preparePayment(true);
    // Both steps are carried out even when the discounts fail, and that first failure is the one
    // reported.
    return r.ok ? p : r;
}

void BillModel::setPayRow(int row)
{
    if (row >= 0 && row < m_bill.payments.size())
        m_payRow = row;
}

bool BillModel::isCardWay(const PosPayRow &row)
{
    return row.PName == kCardWay;
}

BillResult BillModel::applyPaidAmount()
{
    // With an empty box or on the card row nothing is posted, yet the answer is still done. The
    // card row gets its amount from takeStoredValueCard.
    if (m_payRow >= 0 && m_payRow < m_bill.payments.size() && !m_paidText.trimmed().isEmpty()
        && !isCardWay(m_bill.payments[m_payRow])) {
        const std::optional<Money> v = typedAmount(m_paidText);
        if (!v)
            return badAmount();
        PosPayRow &row = m_bill.payments[m_payRow];
        // A second entry on the same row replaces the first amount; it is not added.
        row.YTotal = *v;
        // The rate turns the amount typed into the amount that counts towards the bill: 10 at a
        // rate of 0.5 counts as 5.
        row.PTotal = v->mul(row.Rate);
        row.taken = true;
        m_paidText.clear();
        m_paidSelected = false;
        m_paidOffered = false;
        m_focus = PayBox::Plate;
    }
    notify(BillChange::Totals);
    return BillResult::done();
}

BillResult BillModel::takeStoredValueCard(const PosCardClient &client)
{
    if (!m_bill.hasHead || m_payRow < 0 || m_payRow >= m_bill.payments.size())
        return BillResult::nothing();
    PosBillHead &h = m_bill.head;
    h.C_Name = client.C_Name;
    h.V_ID = client.C_ID;
    h.tcB_EmployeeAut_ID = client.B_EmployeeAut_ID;
    // A card without a plan leaves the plan in force as it is.
    if (client.disFAAut_ID)
        h.disFAAut_ID = *client.disFAAut_ID;
    BillResult r = applyLineDiscounts();
    if (!r.ok)
        return r;
    // The card's plan can change the total, so what is owed must be worked out after this.
    recalcBillTotal();

    // The card pays at most what the other ways leave open, so no card money
    // comes back as change.
    Money others;
    for (int i = 0; i < m_bill.payments.size(); ++i) {
        // The current row is left out because its amount is about to be overwritten.
        if (i != m_payRow && m_bill.payments[i].taken)
            others += m_bill.payments[i].PTotal;
    }
    const Money owed = receivable() - others;
    const QString shortText = QStringLiteral("储值卡余额不足，需另加其他收款方式结算！");
    // The balance is tested first, so an empty card is refused even when nothing is owed.
    if (client.YMoney.sign() <= 0)
        return BillResult::refused(shortText);
    if (owed.sign() <= 0)
        return BillResult::nothing();
    // With 100 due, 30 paid by other ways and 50 on the card, 70 is owed and the card pays its 50.
    const bool isShort = client.YMoney < owed;
    r = applyCardAmount(isShort ? client.YMoney : owed, client.C_ID);
    // The result stays ok and carries the message along: the card's part is taken, and another way
    // has to cover the rest.
    if (isShort)
        r.message = shortText;
    return r;
}

BillResult BillModel::applyCardAmount(Money amount, const QString &code)
{
    if (m_payRow < 0 || m_payRow >= m_bill.payments.size() || amount.sign() <= 0)
        return BillResult::nothing();
    PosPayRow &row = m_bill.payments[m_payRow];
    row.YTotal = amount;
    row.PTotal = amount.mul(row.Rate);
    // The card's code is kept with the payment row that it paid.
    row.Remark = code;
    row.taken = true;
    m_paidText.clear();
    m_paidSelected = false;
    m_paidOffered = false;
    m_focus = PayBox::Plate;
    notify(BillChange::Totals);
    return BillResult::done();
}

BillResult BillModel::chooseDiscountPlan(const PosDiscountPlan &plan, const QString &note)
{
    // The note is required; without one the plan is not changed.
    if (!m_bill.hasHead || note.trimmed().isEmpty())
        return BillResult::nothing();
    PosBillHead &h = m_bill.head;
    h.disFAAut_ID = plan.Aut_ID;
    // The plan's overall factor is used only with JYDiscount. Otherwise the plan works through the
    // factors of the lines.
    h.disCount = m_settings.JYDiscount ? plan.discount : Money::fromInt(1);
    h.disMemo = note;
    h.GathRemark = plan.disName;
    const BillResult r = applyLineDiscounts();
    recalcBillTotal();
    return r;
}

Money BillModel::paid() const
{
    Money sum;
    for (const PosPayRow &r : m_bill.payments) {
        if (r.taken)
            sum += r.PTotal;
    }
    return sum;
}

Money BillModel::change() const
{
    const Money p = paid();
    const Money due = receivable();
    // Never negative: a payment that falls short gives zero change.
    return p > due ? p - due : Money();
}

BillResult BillModel::confirmPayment()
{
    if (m_bill.lines.isEmpty())
        return BillResult::nothing();
    // An amount still standing in the box is posted first, so the cashier can confirm without a
    // separate step.
    if (!m_paidText.trimmed().isEmpty()) {
        const BillResult r = applyPaidAmount();
        if (!r.ok)
            return r;
    }
    // With 45 due and 50 paid the change is 5, and 50 - 5 matches the total. When the payment
    // falls short the change is zero, and writeOff() must equal the gap exactly.
    if (receivable() != paid() - change() + writeOff())
        return BillResult::refused(QStringLiteral("收款金额不对，请检查！"));
    return BillResult::done();
}

void BillModel::saleSaved(const QString &billNo)
{
    m_lastBillNo = billNo;
    // These figures come from the bill itself, so they have to be taken before clear() empties it.
    m_lastReceivable = receivable();
    m_lastPaid = paid();
    m_lastChange = change();
    clear();
}

} // namespace zq::pos
