/*
 * Stores, edits and posts stock bills, each a BillMaster header with its BillDetail lines. A bill
 * is built in memory or loaded, its lines are filled from goods rows and recalculated in Money,
 * and save writes header and lines together and then loads the bill back. Auditing and reversing
 * are left to database procedures, after checks on the stored flags and the operator's rights. The
 * flags guard against two users working on one bill: a bill that was locked or changed meanwhile
 * is refused. The StockBills methods that use the database clear m_error on entry, so error() has
 * to be read before the next call.
 */
#include "StockBills.h"

#include "BillNumbers.h"
#include "Clock.h"
#include "Dates.h"
#include "Db.h"
#include "Procedures.h"

#include <QSqlQuery>

namespace zq::stock {

namespace {

const QString kRequiredSuffix = QStringLiteral("内容不可以为空！");

// An empty id becomes a null that still carries the integer type, so the bound parameter is typed
// even without a value.
QVariant idValue(const std::optional<qint64> &v)
{
    return v ? QVariant(*v) : QVariant(QMetaType(QMetaType::LongLong));
}

// Null, invalid and non-numeric values all come back as "no id", so a caller can't tell a bad
// value from an empty one. A stored 0 stays an id of 0.
std::optional<qint64> idFrom(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    bool ok = false;
    const qint64 id = v.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return id;
}

// A missing rate or discount is written as null, not as 0. optMoneyFrom reads it back as empty,
// which keeps "no such unit" apart from a rate of zero.
QVariant moneyValue(const std::optional<Money> &m)
{
    return m ? m->toDb() : QVariant(QMetaType(QMetaType::QString));
}

// Null or unreadable amounts count as zero here. Use optMoneyFrom where empty has a meaning of its
// own.
Money moneyFrom(const QVariant &v)
{
    return Money::tryFromDb(v).value_or(Money());
}

// Blank text counts as empty too, for a driver that hands numbers over as strings.
std::optional<Money> optMoneyFrom(const QVariant &v)
{
    if (v.isNull() || (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty()))
        return std::nullopt;
    return Money::tryFromDb(v);
}

// The order here is the order of lineValues, since the values are bound by position. A column
// added or moved has to be changed in both places, and the count of 34 placeholders in save has to
// follow.
const QString kLineColumns = QStringLiteral(
    "BillType, BNo, B_GoodsAut_ID, G_ID, G_Name, disCount, Unit_1, Rate_1, UPrice_1, Amount_1, Total_1, "
    "Unit_2, Rate_2, UPrice_2, Amount_2, Total_2, Unit_3, Rate_3, UPrice_3, Amount_3, Total_3, Amount, YTotal, Total, "
    "Remark, BUserMemo1, BUserMemo2, BUserMemo3, Cal1, Cal2, Cal3, SDate, PH, OAmount");

QVariantList lineValues(const StockBill &bill, const StockBillLine &l)
{
    return {bill.billType,
            bill.bno,
            l.goodsId ? QVariant(l.goodsId) : QVariant(QMetaType(QMetaType::LongLong)),
            l.gId,
            l.gName,
            moneyValue(l.disCount),
            l.unit1,
            l.rate1.toDb(),
            l.uPrice1.toDb(),
            l.amount1.toDb(),
            l.total1.toDb(),
            l.unit2,
            moneyValue(l.rate2),
            l.uPrice2.toDb(),
            l.amount2.toDb(),
            l.total2.toDb(),
            l.unit3,
            moneyValue(l.rate3),
            l.uPrice3.toDb(),
            l.amount3.toDb(),
            l.total3.toDb(),
            l.amount.toDb(),
            l.yTotal.toDb(),
            l.total.toDb(),
            l.remark,
            l.userMemo1,
            l.userMemo2,
            l.userMemo3,
            l.cal1.toDb(),
            l.cal2.toDb(),
            l.cal3.toDb(),
            dates::toDb(l.sDate),
            l.ph,
            l.oAmount.toDb()};
}

// Reads by column name, so the column order of SELECT * doesn't matter. Unlike lineValues it also
// takes Aut_ID, which the insert leaves to the database.
StockBillLine lineFrom(const QSqlRecord &r)
{
    StockBillLine l;
    l.autId = r.value(QStringLiteral("Aut_ID")).toLongLong();
    l.goodsId = idFrom(r.value(QStringLiteral("B_GoodsAut_ID"))).value_or(0);
    l.gId = r.value(QStringLiteral("G_ID")).toString();
    l.gName = r.value(QStringLiteral("G_Name")).toString();
    l.disCount = optMoneyFrom(r.value(QStringLiteral("disCount")));
    l.unit1 = r.value(QStringLiteral("Unit_1")).toString();
    l.unit2 = r.value(QStringLiteral("Unit_2")).toString();
    l.unit3 = r.value(QStringLiteral("Unit_3")).toString();
    // The first unit is the base unit, so an empty rate reads as 1. Rates 2 and 3 stay empty
    // instead, because an empty rate says that the goods has no such unit.
    l.rate1 = optMoneyFrom(r.value(QStringLiteral("Rate_1"))).value_or(Money::fromInt(1));
    l.rate2 = optMoneyFrom(r.value(QStringLiteral("Rate_2")));
    l.rate3 = optMoneyFrom(r.value(QStringLiteral("Rate_3")));
    l.uPrice1 = moneyFrom(r.value(QStringLiteral("UPrice_1")));
    l.uPrice2 = moneyFrom(r.value(QStringLiteral("UPrice_2")));
    l.uPrice3 = moneyFrom(r.value(QStringLiteral("UPrice_3")));
    l.amount1 = moneyFrom(r.value(QStringLiteral("Amount_1")));
    l.amount2 = moneyFrom(r.value(QStringLiteral("Amount_2")));
    l.amount3 = moneyFrom(r.value(QStringLiteral("Amount_3")));
    l.total1 = moneyFrom(r.value(QStringLiteral("Total_1")));
    l.total2 = moneyFrom(r.value(QStringLiteral("Total_2")));
    l.total3 = moneyFrom(r.value(QStringLiteral("Total_3")));
    l.amount = moneyFrom(r.value(QStringLiteral("Amount")));
    l.yTotal = moneyFrom(r.value(QStringLiteral("YTotal")));
    l.total = moneyFrom(r.value(QStringLiteral("Total")));
    l.remark = r.value(QStringLiteral("Remark")).toString();
    l.userMemo1 = r.value(QStringLiteral("BUserMemo1")).toString();
    l.userMemo2 = r.value(QStringLiteral("BUserMemo2")).toString();
    l.userMemo3 = r.value(QStringLiteral("BUserMemo3")).toString();
    l.cal1 = moneyFrom(r.value(QStringLiteral("Cal1")));
    l.cal2 = moneyFrom(r.value(QStringLiteral("Cal2")));
    l.cal3 = moneyFrom(r.value(QStringLiteral("Cal3")));
    l.sDate = dates::fromDb(r.value(QStringLiteral("SDate")));
    l.ph = r.value(QStringLiteral("PH")).toString();
    l.oAmount = moneyFrom(r.value(QStringLiteral("OAmount")));
    return l;
}

// Reads by position: the indexes 0 to 9 follow the column list of kGoodsSelect and have to change
// with it.
StockGoods goodsFrom(const QSqlQuery &q)
{
    StockGoods g;
    g.autId = q.value(0).toLongLong();
    g.cId = q.value(1).toString();
    g.cName = q.value(2).toString();
    g.codeBar = q.value(3).toString();
    g.unit1 = q.value(4).toString();
    g.unit2 = q.value(5).toString();
    g.unit3 = q.value(6).toString();
    g.rate2 = moneyFrom(q.value(7));
    g.rate3 = moneyFrom(q.value(8));
    g.price = moneyFrom(q.value(9));
    return g;
}

// Ends inside its WHERE clause, so callers add further tests with AND. The brackets around the OR
// keep such a test from binding to isMertic alone.
const QString kGoodsSelect = QStringLiteral("SELECT Aut_ID, C_ID, C_Name, CodeBar, Unit1, Unit2, Unit3, Rate2, Rate3, Price "
                                            "FROM B_ChuPin WHERE isStop = 0 AND (isStore = 1 OR isMertic = 1)");

// Code boxes look up only the code columns the kinds name.
bool isCodeColumn(const QString &table, const QString &column)
{
    for (const StockBillKind &d : StockBillKinds::all())
        for (const StockHeaderField &f : d.fields)
            if (!f.codeColumn.isEmpty() && f.table.compare(table, Qt::CaseInsensitive) == 0
                && f.codeColumn.compare(column, Qt::CaseInsensitive) == 0)
                return true;
    return false;
}

// The result's ok stays false. Set reload when the caller's copy of the bill no longer matches the
// stored one.
StockResult refused(const char *id, const QString &text = QString(), bool reload = false)
{
    StockResult r;
    r.messageId = QString::fromLatin1(id);
    r.text = text;
    r.reload = reload;
    return r;
}

StockResult done(const char *id)
{
    StockResult r;
    r.ok = true;
    r.messageId = QString::fromLatin1(id);
    return r;
}

// Works on any record holding the three columns, so load, storedFlags, remove and post read the
// flags alike. A null flag counts as not set.
StockBillFlags flagsFrom(const QSqlRecord &r)
{
    StockBillFlags f;
    f.isShenHe = r.value(QStringLiteral("isShenHe")).toInt() != 0;
    f.isRed = r.value(QStringLiteral("isRed")).toInt() != 0;
    f.isPrint = r.value(QStringLiteral("isPrint")).toInt() != 0;
    return f;
}

} // namespace

// ---- StockBill ----

QVariant StockBill::value(const QString &column) const
{
    const QString c = column.toLower();
    if (c == QLatin1String("b_vendoraut_id"))
        return idValue(vendorId);
    if (c == QLatin1String("b_depmentaut_id"))
        return idValue(depmentId);
    if (c == QLatin1String("b_depmentchupinaut_id"))
        return idValue(kitchenId);
    if (c == QLatin1String("b_storeaut_id"))
        return idValue(storeId);
    if (c == QLatin1String("b_storeaut_id_o"))
        return idValue(storeIdO);
    if (c == QLatin1String("b_employeeaut_id"))
        return idValue(employeeId);
    if (c == QLatin1String("b_depmentaut_id_0"))
        return idValue(depmentId0);
    if (c == QLatin1String("ddate"))
        return dDate.isValid() ? QVariant(dDate) : QVariant(QMetaType(QMetaType::QDateTime));
    return {};
}

// Finds the member for the column and then assigns once at the end. Null or non-numeric input
// clears the field and still returns true; only an unknown column returns false. The column names
// have to match those in value().
bool StockBill::setValue(const QString &column, const QVariant &v)
{
    const QString c = column.toLower();
    std::optional<qint64> *slot = nullptr;
    if (c == QLatin1String("b_vendoraut_id"))
        slot = &vendorId;
    else if (c == QLatin1String("b_depmentaut_id"))
        slot = &depmentId;
    else if (c == QLatin1String("b_depmentchupinaut_id"))
        slot = &kitchenId;
    else if (c == QLatin1String("b_storeaut_id"))
        slot = &storeId;
    else if (c == QLatin1String("b_storeaut_id_o"))
        slot = &storeIdO;
    else if (c == QLatin1String("b_employeeaut_id"))
        slot = &employeeId;
    else if (c == QLatin1String("b_depmentaut_id_0"))
        slot = &depmentId0;
    else if (c == QLatin1String("ddate")) {
        dDate = v.isNull() ? QDateTime() : dates::fromDb(v);
        return true;
    } else
        return false;
    *slot = idFrom(v);
    return true;
}

// ---- StockBills ----

StockBills::StockBills(Db &db, const Clock &clock) : m_db(db), m_clock(clock) {}

// The bill number keeps its default, the unsaved marker, so isNew() holds until save draws a real
// one. An unknown kind leaves ioType at 0.
StockBill StockBills::newBill(int kind, const QString &operatorName) const
{
    StockBill b;
    b.billType = kind;
    if (const StockBillKind *d = StockBillKinds::byKind(kind))
        b.ioType = d->ioType;
    b.bDate = QDateTime(m_clock.today(), QTime(0, 0));
    b.operatorName = operatorName;
    b.storeId = 1;
    return b;
}

// firstRow has two ways of giving nothing: no record at all means a database error, an empty
// record means no such bill. Both end in nullopt, and only the first leaves a text in m_error.
std::optional<StockBill> StockBills::load(const QString &bno)
{
    m_error.clear();
    const auto head = m_db.firstRow(QStringLiteral("SELECT * FROM BillMaster WHERE BNo = ?"), {bno});
    if (!head) {
        m_error = m_db.lastError();
        return std::nullopt;
    }
    if (head->isEmpty())
        return std::nullopt;
    StockBill b;
    const QSqlRecord &r = *head;
    b.autId = r.value(QStringLiteral("Aut_ID")).toLongLong();
    b.bno = r.value(QStringLiteral("BNo")).toString();
    b.billNo = r.value(QStringLiteral("BillNo")).toString();
    b.bDate = dates::fromDb(r.value(QStringLiteral("BDate")));
    b.operatorName = r.value(QStringLiteral("Operator")).toString();
    b.sheMan = r.value(QStringLiteral("SheMan")).toString();
    b.redMan = r.value(QStringLiteral("RedMan")).toString();
    b.mRemark = r.value(QStringLiteral("MRemark")).toString();
    b.billType = r.value(QStringLiteral("BillType")).toInt();
    b.ioType = r.value(QStringLiteral("IOType")).toInt();
    b.flags = flagsFrom(r);
    // The party and date columns go through setValue, so the mapping from column to member is kept
    // in one place. It ignores case, so the spelling here need not match the lower-case names
    // there.
    for (const char *c : {"B_VendorAut_ID", "B_DepmentAut_ID", "B_DepMentChuPinAut_ID", "B_StoreAut_ID",
                          "B_StoreAut_ID_O", "B_EmployeeAut_ID", "B_DepmentAut_ID_0", "DDate"})
        b.setValue(QLatin1String(c), r.value(QLatin1String(c)));
    QList<StockBillLine> lines;
    // The rows are collected apart and put into the bill only when reading succeeded. Without the
    // ORDER BY the database could return the lines in a different order at each load.
    if (!m_db.eachRow(QStringLiteral("SELECT * FROM BillDetail WHERE BNo = ? ORDER BY Aut_ID"), {bno},
                      [&](const QSqlQuery &q) { lines.append(lineFrom(q.record())); })) {
        m_error = m_db.lastError();
        return std::nullopt;
    }
    b.lines = lines;
    return b;
}

std::optional<StockBillFlags> StockBills::storedFlags(const QString &bno)
{
    m_error.clear();
    const auto r = m_db.firstRow(QStringLiteral("SELECT isShenHe, isRed, isPrint FROM BillMaster WHERE BNo = ?"), {bno});
    if (!r) {
        m_error = m_db.lastError();
        return std::nullopt;
    }
    if (r->isEmpty())
        return std::nullopt;
    return flagsFrom(*r);
}

void StockBills::RecalcLine(StockBillLine &l, LineField changed, int kind)
{
    // Discount and YTotal are handled before the stock-take branch, so they act alike for all
    // kinds. With YTotal 200 and discount 0.9 the total becomes 180; with no discount it is 200.
    // Quantities and unit totals stay as they are.
    switch (changed) {
    case LineField::DisCount:
    case LineField::YTotal:
        l.total = l.yTotal.mul(l.disCount.value_or(Money::fromInt(1)));
        return;
    default:
        break;
    }
    // A unit the goods doesn't have gets rate 0, so whatever stands in its fields adds nothing to
    // the base quantity.
    const Money r2 = l.rate2.value_or(Money());
    const Money r3 = l.rate3.value_or(Money());
    if (kind == 8) {
        // Stock-take: the totals hold the counted quantities, the prices the book
        // ones, each in the unit it was counted or booked in. The difference is
        // one quantity in the base unit: a count in a larger unit against a book
        // in the base unit must not show as a gain in one unit and a loss in another.
        if (changed != LineField::Total1 && changed != LineField::Total2 && changed != LineField::Total3)
            return;
        // Example with rate2 = 12, a book of 30 base units and a count of 5 base units plus 2 of
        // the second unit: (5 - 30) + (2 - 0) * 12 = -1. Below, total becomes 5 + 24 = 29 and
        // yTotal 30, so amount equals total minus yTotal.
        l.amount = (l.total1 - l.uPrice1) + (l.total2 - l.uPrice2).mul(r2) + (l.total3 - l.uPrice3).mul(r3);
        // The whole difference is carried in the base unit. The other two amounts are cleared so
        // that it isn't counted again in a larger unit.
        l.amount1 = l.amount;
        l.amount2 = Money();
        l.amount3 = Money();
        l.total = l.total1 + l.total2.mul(r2) + l.total3.mul(r3);
        l.yTotal = l.uPrice1 + l.uPrice2.mul(r2) + l.uPrice3.mul(r3);
        return;
    }
    switch (changed) {
    case LineField::Amount1:
    case LineField::Amount2:
    case LineField::Amount3:
    case LineField::UPrice1:
    case LineField::UPrice2:
    case LineField::UPrice3:
        break;
    default:
        return;
    }
    // Example: 3 base units at 1.5 and 2 of the second unit at 18, with rate2 = 12. The unit
    // totals are 4.5 and 36, the amount is 3 + 2 * 12 = 27 base units, and yTotal is 40.5.
    // Quantities are converted by the rates, but money isn't, because each price is already for
    // its own unit.
    l.total1 = l.amount1.mul(l.uPrice1);
    l.total2 = l.amount2.mul(l.uPrice2);
    l.total3 = l.amount3.mul(l.uPrice3);
    l.amount = l.amount1 + l.amount2.mul(r2) + l.amount3.mul(r3);
    l.yTotal = l.total1 + l.total2 + l.total3;
    l.total = l.yTotal;
}

// Stops at the first empty field in descriptor order, so the user gets one message at a time. A
// bill of unknown kind has no required fields here; save is what refuses it. save doesn't call
// this check, so callers have to do so beforehand.
std::optional<QString> StockBills::CheckRequiredHeader(const StockBill &bill)
{
    const StockBillKind *d = StockBillKinds::byKind(bill.billType);
    if (!d)
        return std::nullopt;
    for (const StockHeaderField &f : d->fields) {
        if (!f.required)
            continue;
        const QVariant v = bill.value(f.column);
        if (!v.isValid() || v.isNull())
            return f.hint + kRequiredSuffix;
    }
    return std::nullopt;
}

QList<StockGoods> StockBills::goodsForBills()
{
    m_error.clear();
    return m_db.rows(kGoodsSelect + QStringLiteral(" ORDER BY C_ID"), {}, goodsFrom, &m_error);
}

// Uses the same filter as the goods list, so a stopped goods isn't found even by its id. nullopt
// can also mean a database error; error() tells the two apart.
std::optional<StockGoods> StockBills::goodsById(qint64 autId)
{
    m_error.clear();
    const auto list = m_db.rows(kGoodsSelect + QStringLiteral(" AND Aut_ID = ?"), {autId}, goodsFrom, &m_error);
    if (list.isEmpty())
        return std::nullopt;
    return list.first();
}

// One text may hit several goods, for example as the code of one and the barcode of another, so
// the result is a list in code order.
QList<StockGoods> StockBills::goodsByCodeOrBar(const QString &text)
{
    m_error.clear();
    // Goods without a barcode hold an empty one: an empty text matches nothing.
    if (text.trimmed().isEmpty())
        return {};
    return m_db.rows(kGoodsSelect + QStringLiteral(" AND (C_ID = ? OR CodeBar = ?) ORDER BY C_ID"), {text, text},
                     goodsFrom, &m_error);
}

// Prices of the larger units are derived from the base price: at price 1.5 and rate2 = 12 the
// second unit costs 18. Remarks, memos and discount are not touched.
void StockBills::fillLine(StockBillLine &l, const StockGoods &g, Money q1, Money q2, Money q3, int kind)
{
    l.goodsId = g.autId;
    l.gId = g.cId;
    l.gName = g.cName;
    l.unit1 = g.unit1;
    l.rate1 = Money::fromInt(1);
    l.uPrice1 = g.price;
    l.amount1 = q1;
    if (!g.unit2.isEmpty()) {
        l.unit2 = g.unit2;
        l.rate2 = g.rate2;
        l.uPrice2 = g.price.mul(g.rate2);
        l.amount2 = q2;
    } else {
        l.unit2.clear();
        l.rate2.reset();
    }
    if (!g.unit3.isEmpty()) {
        l.unit3 = g.unit3;
        l.rate3 = g.rate3;
        l.uPrice3 = g.price.mul(g.rate3);
        l.amount3 = q3;
    } else {
        l.unit3.clear();
        l.rate3.reset();
    }
    // Any amount or price field would do here, since each one leads to the same full calculation.
    // For kind 8 the call changes nothing.
    RecalcLine(l, LineField::Amount1, kind);
}

bool StockBills::AddGoodsLine(StockBill &bill, const StockGoods &goods, Money q1, Money q2, Money q3,
                              bool allowDuplicates, int replaceIndex)
{
    // The line being replaced is left out of the search, so a line can be filled again with its
    // own goods. With duplicates allowed the search is skipped.
    if (!allowDuplicates)
        for (int i = 0; i < bill.lines.size(); ++i)
            if (bill.lines.at(i).goodsId == goods.autId && i != replaceIndex)
                return true;
    // An index outside the list, such as the default -1, falls through to appending.
    if (replaceIndex >= 0 && replaceIndex < bill.lines.size()) {
        fillLine(bill.lines[replaceIndex], goods, q1, q2, q3, bill.billType);
        return false;
    }
    StockBillLine l;
    fillLine(l, goods, q1, q2, q3, bill.billType);
    bill.lines.append(l);
    return false;
}

void StockBills::fillStockTakeLine(StockBillLine &l, const StockGoods &g, const Money book[3], Money q1, Money q2,
                                   Money q3)
{
    l.goodsId = g.autId;
    l.gId = g.cId;
    l.gName = g.cName;
    l.unit1 = g.unit1;
    l.rate1 = Money::fromInt(1);
    l.uPrice1 = book[0];
    l.amount1 = q1;
    // Units two and three are cleared first and filled only if the goods has them. Otherwise a
    // replaced line could keep a unit, rate or book quantity of its former goods.
    l.unit2.clear();
    l.rate2.reset();
    l.uPrice2 = Money();
    l.amount2 = Money();
    l.unit3.clear();
    l.rate3.reset();
    l.uPrice3 = Money();
    l.amount3 = Money();
    if (!g.unit2.isEmpty()) {
        l.unit2 = g.unit2;
        l.rate2 = g.rate2;
        l.uPrice2 = book[1];
        l.amount2 = q2;
    }
    if (!g.unit3.isEmpty()) {
        l.unit3 = g.unit3;
        l.rate3 = g.rate3;
        l.uPrice3 = book[2];
        l.amount3 = q3;
    }
}

StockResult StockBills::addGoodsLine(StockBill &bill, const StockGoods &goods, Money q1, Money q2, Money q3,
                                     bool allowDuplicates, int replaceIndex)
{
    m_error.clear();
    // Kinds other than 8 need no book quantities, so they go through the static method without
    // touching the database. Its true means refused, the reverse of the ok flag returned here.
    if (bill.billType != 8) {
        if (AddGoodsLine(bill, goods, q1, q2, q3, allowDuplicates, replaceIndex))
            return refused("");
        return done("");
    }
    // One goods counted twice would move its difference twice.
    for (int i = 0; i < bill.lines.size(); ++i)
        if (bill.lines.at(i).goodsId == goods.autId && i != replaceIndex)
            return refused("1141");
    // The book quantities are read before the bill is touched, so a database error leaves its
    // lines as they were.
    Money book[3];
    if (!storeSum(goods.autId, bill.storeId.value_or(0), &book[0], &book[1], &book[2]))
        return refused("1030", m_error);
    if (replaceIndex >= 0 && replaceIndex < bill.lines.size()) {
        fillStockTakeLine(bill.lines[replaceIndex], goods, book, q1, q2, q3);
        return done("");
    }
    StockBillLine l;
    fillStockTakeLine(l, goods, book, q1, q2, q3);
    bill.lines.append(l);
    return done("");
}

// Only the book quantities are replaced; what was counted in Total_k stays. Bills of other kinds
// return true unchanged, since their UPrice_k fields hold prices.
bool StockBills::rereadBookQuantities(StockBill &bill)
{
    m_error.clear();
    if (bill.billType != 8)
        return true;
    for (StockBillLine &l : bill.lines) {
        if (!l.hasGoods())
            continue;
        Money book[3];
        if (!storeSum(l.goodsId, bill.storeId.value_or(0), &book[0], &book[1], &book[2]))
            return false;
        // A line nobody counted yet stays uncounted: recounting it against the
        // new book would turn "not counted" into "counted 0".
        const bool counted = !l.total1.isZero() || !l.total2.isZero() || !l.total3.isZero() || !l.total.isZero()
            || !l.yTotal.isZero() || !l.amount.isZero();
        l.uPrice1 = book[0];
        // A unit without a rate gets no book quantity, whatever the procedure returned for it.
        l.uPrice2 = l.rate2 ? book[1] : Money();
        l.uPrice3 = l.rate3 ? book[2] : Money();
        // Total1 stands for any of the three count fields, as one call recalculates the whole
        // line. Example: 29 counted against a book of 30 gave -1; when the new store's book says
        // 25, the same count gives 4.
        if (counted)
            RecalcLine(l, LineField::Total1, 8);
    }
    return true;
}

QList<PartyRow> StockBills::parties(const QString &table, const QString &nameColumn, const QString &codeColumn)
{
    m_error.clear();
    // Table and column names can't be bound as parameters and go into the SQL as text. Only names
    // known to the descriptors may therefore get past this point.
    if (!StockBillKinds::knownLookup(table, nameColumn)
        || (!codeColumn.isEmpty() && !StockBillKinds::knownLookup(table, codeColumn))) {
        m_error = QStringLiteral("unknown lookup %1.%2").arg(table, nameColumn);
        return {};
    }
    const QString code = codeColumn.isEmpty() ? QStringLiteral("''") : codeColumn;
    // Without a code column the list is ordered by name (PostgreSQL refuses ORDER BY a constant).
    const QString order = codeColumn.isEmpty() ? nameColumn : codeColumn;
    // Aut_ID as the second sort key keeps rows with equal codes or names in a fixed order. The
    // lambda reads id, code and name by position, so the select list must keep that order.
    return m_db.rows(QStringLiteral("SELECT Aut_ID, %1, %2 FROM %3 ORDER BY %4, Aut_ID").arg(code, nameColumn, table, order),
                     {},
                     [](const QSqlQuery &q) {
                         return PartyRow{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString()};
                     },
                     &m_error);
}

// If several rows share a code, the lowest Aut_ID wins. A code that isn't found gives nullopt with
// an empty error().
std::optional<qint64> StockBills::lookupByCode(const QString &table, const QString &codeColumn, const QString &code)
{
    m_error.clear();
    if (!isCodeColumn(table, codeColumn)) {
        m_error = QStringLiteral("unknown lookup %1.%2").arg(table, codeColumn);
        return std::nullopt;
    }
    const auto v = m_db.scalar(QStringLiteral("SELECT Aut_ID FROM %1 WHERE %2 = ? ORDER BY Aut_ID LIMIT 1").arg(table, codeColumn),
                               {code});
    if (!v) {
        m_error = m_db.lastError();
        return std::nullopt;
    }
    return idFrom(*v);
}

// An unknown column gives an empty text without setting an error, unlike lookupByCode, so a field
// without a code column can be asked too.
QString StockBills::codeOf(const QString &table, const QString &codeColumn, qint64 autId)
{
    m_error.clear();
    if (codeColumn.isEmpty() || !StockBillKinds::knownLookup(table, codeColumn))
        return {};
    const auto v = m_db.scalar(QStringLiteral("SELECT %2 FROM %1 WHERE Aut_ID = ?").arg(table, codeColumn), {autId});
    if (!v) {
        m_error = m_db.lastError();
        return {};
    }
    return v->toString();
}

// Meant to run after kitchenId is set. False covers "nothing to change" as well as a database
// error; for the latter error() is not empty.
bool StockBills::applyKitchenChoice(StockBill &bill)
{
    m_error.clear();
    if (!bill.kitchenId || (bill.billType != 0 && bill.billType != 10 && bill.billType != 11))
        return false;
    const auto r = m_db.firstRow(QStringLiteral("SELECT B_DepartMentAut_ID, B_StoreAut_ID FROM B_DepartMentChuPin "
                                                "WHERE Aut_ID = ?"),
                                 {*bill.kitchenId});
    if (!r) {
        m_error = m_db.lastError();
        return false;
    }
    if (r->isEmpty())
        return false;
    if (bill.billType == 0) {
        const auto dep = idFrom(r->value(0));
        const bool changed = dep != bill.depmentId;
        // The department follows the kitchen even if one was already chosen, and it is cleared
        // when the kitchen has none. The stores of kinds 10 and 11 are only filled in when empty.
        bill.depmentId = dep;
        return changed;
    }
    // Kind 10 presets the receiving store, kind 11 the return store, when empty.
    std::optional<qint64> &slot = bill.billType == 10 ? bill.storeIdO : bill.storeId;
    const auto store = idFrom(r->value(1));
    if (slot || !store)
        return false;
    slot = store;
    return true;
}

StockResult StockBills::save(StockBill &bill, int rightsMask, const QString &operatorId)
{
    m_error.clear();
    if (!(rightsMask & RightSave))
        return refused("1064");
    const StockBillKind *kind = StockBillKinds::byKind(bill.billType);
    if (!kind)
        return refused("1030", QStringLiteral("unknown stock bill kind %1").arg(bill.billType));

    // The order of these columns is shared by masterValues and by the INSERT below, which only
    // puts BNo in front. All three have to change together.
    const QString masterSet = QStringLiteral(
        "BillNo = ?, BDate = ?, Operator = ?, MRemark = ?, B_VendorAut_ID = ?, B_DepmentAut_ID = ?, "
        "B_DepMentChuPinAut_ID = ?, B_StoreAut_ID = ?, B_StoreAut_ID_O = ?, DDate = ?, B_EmployeeAut_ID = ?, "
        "B_DepmentAut_ID_0 = ?, BillType = ?, IOType = ?");
    auto masterValues = [&] {
        return QVariantList{bill.billNo,        dates::toDb(bill.bDate),  bill.operatorName,   bill.mRemark,
                            idValue(bill.vendorId), idValue(bill.depmentId), idValue(bill.kitchenId),
                            idValue(bill.storeId),  idValue(bill.storeIdO),  dates::toDb(bill.dDate),
                            idValue(bill.employeeId), idValue(bill.depmentId0), bill.billType, bill.ioType};
    };
    const QString lineInsert = QStringLiteral("INSERT INTO BillDetail (%1) VALUES (%2)")
                                   .arg(kLineColumns, QStringList(34, QStringLiteral("?")).join(QLatin1Char(',')));
    // The lines take their bill number from bill.bno, so it has to be final before this runs. The
    // first failed insert stops the loop, and the caller returns without committing.
    auto insertLines = [&]() -> bool {
        for (const StockBillLine &l : std::as_const(bill.lines))
            if (!m_db.exec(lineInsert, lineValues(bill, l)))
                return false;
        return true;
    };
    // Takes the error text at once: the result is built before a local Transaction goes out of
    // scope and before another statement can replace the last error.
    auto dbError = [&] {
        m_error = m_db.lastError();
        return refused("1030", m_error);
    };
    // Replaces the caller's bill with the stored one. If loading fails, the bill stays as it is in
    // memory.
    auto reload = [&](const QString &bno) {
        if (auto b = load(bno))
            bill = *b;
    };

    // The branch depends on autId and not on isNew(): a bill can already have drawn a number in a
    // save that then failed, and still not be stored.
    if (bill.autId == 0) {
        // Not stored yet: lines without goods are dropped.
        QList<StockBillLine> kept;
        for (const StockBillLine &l : std::as_const(bill.lines))
            if (l.hasGoods())
                kept << l;
        // A collision on the unique number is drawn again; the bound only stops
        // a rule that keeps giving numbers in use.
        for (int attempt = 0; attempt < 50; ++attempt) {
            // A number kept from an earlier, stopped save is tried again first, so repeated
            // attempts don't use up numbers. If it turns out to be taken, the next round draws a
            // fresh one.
            if (bill.isNew() || attempt > 0) {
                const core::BillNumberResult n = core::BillNumbers::NextBillNumber(m_db, m_clock, kind->ruleKey(),
                                                                                   QStringLiteral("BNo"), 1, operatorId);
                if (!n.ok) {
                    m_error = n.error;
                    return refused("1030", n.error);
                }
                if (n.number.isEmpty())
                    return refused("1860");
                bill.bno = n.number;
            }
            // Assigned only once a number is there, so a failure in numbering leaves the caller's
            // lines complete, including those without goods.
            bill.lines = kept;
            if (bill.lines.isEmpty())
                return refused("1052");
            // Each attempt has its own transaction, and the number is drawn before it starts. The
            // continue below leaves this scope, which ends the attempt's transaction before the
            // next draw.
            Transaction tx(m_db);
            if (!tx.isActive())
                return dbError();
            // ON CONFLICT DO NOTHING turns a taken number into "no row returned" instead of an
            // error. No record therefore means a database error, and an empty record means a
            // collision.
            const auto inserted = m_db.firstRow(
                QStringLiteral("INSERT INTO BillMaster (BNo, BillNo, BDate, Operator, MRemark, B_VendorAut_ID, "
                               "B_DepmentAut_ID, B_DepMentChuPinAut_ID, B_StoreAut_ID, B_StoreAut_ID_O, DDate, "
                               "B_EmployeeAut_ID, B_DepmentAut_ID_0, BillType, IOType) "
                               "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?) ON CONFLICT (BNo) DO NOTHING RETURNING Aut_ID"),
                QVariantList{bill.bno} + masterValues());
            if (!inserted)
                return dbError();
            if (inserted->isEmpty())
                continue;   // number taken meanwhile: draw another
            if (!insertLines() || !tx.commit())
                return dbError();
            // Loading the bill back brings in the new Aut_ID, so the next save of the same object
            // takes the update path.
            reload(bill.bno);
            return done("1029");
        }
        return refused("1030", QStringLiteral("no free bill number for %1").arg(kind->ruleKey()));
    }

    // A stored bill: refused when it was audited, reversed, printed or deleted
    // since it was loaded, or is locked as loaded; the caller gets it as stored.
    if (bill.flags.locked()) {
        reload(bill.bno);
        return refused("1861", QString(), true);
    }
    Transaction tx(m_db);
    if (!tx.isActive())
        return dbError();
    // The flags are tested again in the UPDATE itself. bill.flags dates from loading, and a bill
    // audited or printed since then must not be overwritten; with the test inside the statement
    // there is no gap between checking and writing.
    const auto updated = m_db.firstRow(QStringLiteral("UPDATE BillMaster SET ") + masterSet
                                           + QStringLiteral(" WHERE BNo = ? AND isShenHe = 0 AND isRed = 0 AND isPrint = 0 "
                                                            "RETURNING Aut_ID"),
                                       masterValues() + QVariantList{bill.bno});
    if (!updated)
        return dbError();
    if (updated->isEmpty()) {
        // The transaction is ended before the stored state is read back. If flags are found, the
        // bill still exists and is locked (1861); if there are none and no error, it has been
        // deleted (1862).
        tx.rollback();
        const auto stored = storedFlags(bill.bno);
        if (stored)
            reload(bill.bno);
        return refused(stored || !m_error.isEmpty() ? "1861" : "1862", m_error, true);
    }
    // The lines are not compared one by one but deleted and inserted anew in the same transaction
    // as the header. They get new Aut_IDs, so ids held from before the save no longer fit; the
    // reload below supplies the current ones.
    if (!m_db.exec(QStringLiteral("DELETE FROM BillDetail WHERE BNo = ?"), {bill.bno}) || !insertLines()
        || !tx.commit())
        return dbError();
    reload(bill.bno);
    return done("1029");
}

StockResult StockBills::remove(const QString &bno, int rightsMask, std::optional<StockBillFlags> seen)
{
    m_error.clear();
    if (!(rightsMask & RightDelete))
        return refused("1064");
    Transaction tx(m_db);
    if (!tx.isActive()) {
        m_error = m_db.lastError();
        return refused("1032", m_error);
    }
    // The row is read with the dialect's locking clause inside the transaction, so the flags
    // tested below still hold when the rows are deleted.
    const auto r = m_db.firstRow(QStringLiteral("SELECT isShenHe, isRed, isPrint FROM BillMaster WHERE BNo = ?")
                                     + m_db.dialect().forUpdate(),
                                 {bno});
    if (!r) {
        m_error = m_db.lastError();
        return refused("1032", m_error);
    }
    if (r->isEmpty())
        return refused("1862", QString(), true);
    const StockBillFlags stored = flagsFrom(*r);
    // A reversed bill is also audited: test the reversal first so that it is named.
    if (stored.isRed)
        return refused("1139", QString(), true);
    if (stored.isShenHe)
        return refused("1138", QString(), true);
    // By now the bill is neither audited nor reversed. This catches what is left: it was printed
    // since it was loaded, or an audit the caller saw is gone. A printed bill can be deleted if
    // the caller knew it was printed.
    if (seen && stored != *seen)
        return refused("1861", QString(), true);
    // The lines go first, while their header still exists. All three steps share one failure path,
    // and nothing is kept unless the commit succeeds.
    if (!m_db.exec(QStringLiteral("DELETE FROM BillDetail WHERE BNo = ?"), {bno})
        || !m_db.exec(QStringLiteral("DELETE FROM BillMaster WHERE BNo = ? AND isShenHe = 0 AND isRed = 0"), {bno})
        || !tx.commit()) {
        m_error = m_db.lastError();
        return refused("1032", m_error);
    }
    return done("");
}

PostResult StockBills::post(const QString &bno, int mode, const QString &operatorName,
                            const StockPosting::RightsOf &rightsOf, std::optional<StockBillFlags> seen)
{
    m_error.clear();
    PostResult res;
    // Failures and refusals by the procedure share one message id per direction; the outcome field
    // tells them apart. On a database error the outcome keeps its default, Failed.
    const QString failId = mode == 1 ? QStringLiteral("1054") : QStringLiteral("1056");
    const auto head = m_db.firstRow(QStringLiteral("SELECT BillType, isShenHe, isRed, isPrint FROM BillMaster WHERE BNo = ?"),
                                    {bno});
    if (!head) {
        m_error = m_db.lastError();
        res.text = m_error;
        res.messageId = failId;
        return res;
    }
    if (!head->isEmpty()) {
        const StockBillFlags stored = flagsFrom(*head);
        if (seen && stored != *seen) {
            res.outcome = PostResult::Outcome::Refused;
            res.messageId = QStringLiteral("1861");
            return res;
        }
        // Only an audited bill can be reversed, so this is settled before the procedure is called.
        if (mode != 1 && !stored.isShenHe) {
            res.outcome = PostResult::Outcome::Refused;
            res.messageId = QStringLiteral("1140");
            return res;
        }
    }
    // Kinds 10 and 11 are posted by the kitchen procedure. The -1 for a missing header matches
    // neither, so that case goes to the ordinary one.
    const int kind = head->isEmpty() ? -1 : head->value(0).toInt();
    return StockPosting::post(m_db, kind == 10 || kind == 11, bno, operatorName, mode, rightsOf);
}

QList<QSqlRecord> StockBills::list(int kind, const QDate &from, const QDate &to, const QString &condition,
                                   const QVariantList &conditionValues)
{
    m_error.clear();
    QString sql = QStringLiteral("SELECT * FROM BillMaster WHERE BillType = ? AND BDate >= ? AND BDate < ?");
    // The end day counts whole: up to the start of the day after.
    QVariantList values{kind, dates::toDb(dates::startOfDay(from)), dates::toDb(dates::startOfDay(to.addDays(1)))};
    if (!condition.trimmed().isEmpty()) {
        // The brackets keep an OR inside the condition from getting around the kind and date
        // tests. Its values are appended after the first three, in the order of the placeholders.
        sql += QStringLiteral(" AND (") + condition + QLatin1Char(')');
        values += conditionValues;
    }
    sql += QStringLiteral(" ORDER BY BDate, Aut_ID");
    return m_db.rows(sql, values, [](const QSqlQuery &q) { return q.record(); }, &m_error);
}

// The three pointers must not be null. They are written only on success; a procedure that returns
// no row, or fewer columns, gives zeros for the rest.
bool StockBills::storeSum(qint64 goodsId, qint64 storeId, Money *a1, Money *a2, Money *a3)
{
    m_error.clear();
    QVariantList row;
    if (!Procedures::call(m_db, QStringLiteral("MP_StoreSum"), {goodsId, storeId}, &row, &m_error))
        return false;
    *a1 = row.size() > 0 ? moneyFrom(row.at(0)) : Money();
    *a2 = row.size() > 1 ? moneyFrom(row.at(1)) : Money();
    *a3 = row.size() > 2 ? moneyFrom(row.at(2)) : Money();
    return true;
}

// ---- StockPosting ----

PostResult StockPosting::post(Db &db, bool kitchen, const QString &bno, const QString &operatorName, int mode,
                              const RightsOf &rightsOf)
{
    PostResult res;
    const bool audit = mode == 1;
    const QString failId = audit ? QStringLiteral("1054") : QStringLiteral("1056");
    // The right is that of the bill kind's module.
    const auto kind = db.scalar(QStringLiteral("SELECT BillType FROM BillMaster WHERE BNo = ?"), {bno});
    if (!kind) {
        res.text = db.lastError();
        res.messageId = failId;
        return res;
    }
    if (!kind->isNull()) {
        const StockBillKind *d = StockBillKinds::byKind(kind->toInt());
        // Without a descriptor for the kind, or without a rightsOf callback, the mask is 0 and the
        // posting is refused.
        const int mask = (d && rightsOf) ? rightsOf(d->moduleTag) : 0;
        if (!(mask & (audit ? RightAudit : RightReversal))) {
            res.outcome = PostResult::Outcome::Refused;
            res.messageId = QStringLiteral("1064");
            return res;
        }
    }
    QVariantList row;
    QString error;
    const QString proc = kitchen ? QStringLiteral("MP_LXAddStoreSum") : QStringLiteral("MP_AddStoreSum");
    if (!Procedures::call(db, proc, {bno, operatorName, mode}, &row, &error)) {
        res.text = error;
        res.messageId = failId;
        return res;
    }
    // The procedure answers with a row only when it refuses, and the first column is the reason to
    // show. No row means that the bill was posted.
    if (!row.isEmpty()) {
        res.outcome = PostResult::Outcome::Refused;
        res.text = row.first().toString();
        res.messageId = failId;
        return res;
    }
    res.outcome = PostResult::Outcome::Posted;
    res.messageId = audit ? QStringLiteral("1053") : QStringLiteral("1055");
    return res;
}

} // namespace zq::stock
