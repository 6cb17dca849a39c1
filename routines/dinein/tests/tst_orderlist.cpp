// The rules of the order list and the set-meal page, without a database.
#include "DbValues.h"
#include "OrderEntry.h"
#include "ZqTest.h"

#include <QTest>

using namespace zq;
using namespace zq::dinein;

namespace {

// Shorthand for writing decimal amounts as text, such as 12.5, where Money::fromInt takes only
// whole numbers.
constexpr auto m = &zqtest::money;

// The numeric id is read from the digits after the first character, so D2 gets id 2. Codes here
// need one letter followed by a number, otherwise toInt gives 0 and two dishes would share that
// id.
Dish dish(const QString &code, int price)
{
    Dish d;
    d.Aut_ID = code.mid(1).toInt();
    d.C_ID = code;
    d.C_Name = QStringLiteral("菜") + code;
    d.Unit1 = QStringLiteral("份");
    d.UPrice1 = Money::fromInt(price);
    return d;
}

// The row id also serves as the dish id, so items meant to be different dishes need different row
// numbers.
SetMealItem item(qint64 row, const QString &code, const char *amount, bool compulsory)
{
    SetMealItem i;
    i.RowId = row;
    i.B_ChuPinAut_ID = row;
    i.C_ID = code;
    i.Amount = m(amount);
    i.isSel = compulsory;
    return i;
}

// The price is fixed at 88, which the expected head totals below rely on. The count is the
// quantity the chosen members must add up to.
SetMeal meal(qint64 id, const char *count)
{
    return SetMeal{id, QStringLiteral("T%1").arg(id), QStringLiteral("套餐%1").arg(id), Money::fromInt(88), m(count)};
}

// The clock is replaced by a fixed noon so that the time stamped on a line can be compared
// exactly.
OrderList list()
{
    OrderList l;
    l.billAutId = 7;
    l.operatorName = QStringLiteral("收银");
    l.now = [] { return QDateTime(QDate(2024, 5, 6), QTime(12, 0)); };
    return l;
}

} // namespace

// Qt Test runs the private slots as test cases and feeds a case from the slot of the same name
// ending in _data. Each case builds its own list, so none depends on the order they run in.
class TestOrderList : public QObject {
    Q_OBJECT

private slots:
    void setMealAddsUpToItsCount_data()
    {
        QTest::addColumn<QString>("count");
        QTest::addColumn<bool>("added");
        QTest::newRow("1+1+2 of 4") << "4" << true;
        QTest::newRow("1+1+2 of 3") << "3" << false;
    }
    void setMealAddsUpToItsCount()
    {
        QFETCH(QString, count);
        QFETCH(bool, added);
        SetMealComposer c;
        const QList<SetMealItem> rows{item(1, "D1", "1", true), item(2, "D2", "0", false), item(3, "D3", "2", false)};
        c.start(rows);
        // Starting takes in only the compulsory row, D1; the other two stay on offer.
        QCOMPARE(c.chosen.size(), 1);
        QCOMPARE(c.offered(rows).size(), 2);
        c.add(rows.at(1));   // quantity 0 enters as 1
        c.add(rows.at(2));
        // D1 gives 1, D2 has quantity 0 but counts as 1, and D3 gives 2, so the sum is 4.
        QCOMPARE(c.sum(), Money::fromInt(4));
        QVERIFY(c.offered(rows).isEmpty());
        QVERIFY(!c.remove(0));   // compulsory
        OrderList l = list();
        QCOMPARE(l.addSetMeal(meal(9, count.toLatin1().constData()), c.chosen), added);
        // An accepted meal adds one head line and three members. A refused one must leave the list
        // untouched, not half filled.
        QCOMPARE(l.lines.size(), added ? 4 : 0);
    }

    void secondSetMealAndNumbering()
    {
        OrderList l = list();
        l.addDish(dish("D1", 10), "份", Money::fromInt(10), Money::fromInt(10));
        l.addDish(dish("D2", 20), "份", Money::fromInt(20), Money::fromInt(20));
        QVERIFY(l.addSetMeal(meal(1, "1"), {item(1, "D3", "1", true)}));
        QVERIFY(l.addSetMeal(meal(2, "2"), {item(4, "D4", "1", true), item(5, "D5", "1", true)}));
        // Two dishes, then a head with one member, then a head with two members: 2 + 2 + 3 = 7.
        // The second head is therefore at index 4 and its members at 5 and 6.
        QCOMPARE(l.lines.size(), 7);
        const OrderLine &head = l.lines.at(4);
        QVERIFY(head.isHead());
        QCOMPARE(head.TNo, 2);
        QCOMPARE(head.C_Name, QStringLiteral("套餐2[套餐]"));
        QCOMPARE(head.Unit, QStringLiteral("套"));
        QCOMPARE(head.Total, Money::fromInt(88));
        QCOMPARE(l.lines.at(5).TNo, 2);
        QCOMPARE(l.lines.at(5).B_TaoCanAut_ID, 2);
        // The head carries the whole price of 88, so members total zero; otherwise the meal would
        // be charged twice.
        QCOMPARE(l.lines.at(5).Total, Money());
        // Provisional numbers of members count the other lines only.
        QCOMPARE(l.lines.at(5).No, 4);
        // The members at indexes 5 and 6 carry numbers 4 and 5, so No cannot serve as an index
        // into lines.
        QCOMPARE(l.lines.at(6).No, 5);
        QCOMPARE(l.lines.at(0).XDate, QDateTime(QDate(2024, 5, 6), QTime(12, 0)));
        QCOMPARE(l.lines.at(0).Operator, QStringLiteral("收银"));
    }

    void headQuantityRescalesMembers_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("member");
        QTest::newRow("doubled") << "2" << "" << "4";
        // The second change must scale from the current head quantity: 2 becomes 4 at two meals,
        // then 4 * 3 / 2 = 6 at three. Multiplying by 3 again without dividing would give 12.
        QTest::newRow("2 then 3") << "2" << "3" << "6";
    }
    void headQuantityRescalesMembers()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, member);
        OrderList l = list();
        QVERIFY(l.addSetMeal(meal(1, "3"), {item(1, "D1", "2", true), item(2, "D2", "1", true)}));
        l.setAmount(0, *Money::parse(first));
        if (!second.isEmpty())
            l.setAmount(0, *Money::parse(second));
        QCOMPARE(l.lines.at(1).Amount.toPlainString(), member);
        // The members start at 2 and 1, and this ratio must survive the rescaling.
        QCOMPARE(l.lines.at(2).Amount, *Money::parse(member).value().div(Money::fromInt(2)));
        QCOMPARE(l.lines.at(0).Total, Money::fromInt(88) * (second.isEmpty() ? 2 : 3));
    }

    void deleteRules()
    {
        OrderList l = list();
        l.addDish(dish("D1", 10), "份", Money::fromInt(10), Money::fromInt(10));
        QVERIFY(l.addSetMeal(meal(1, "2"), {item(1, "D2", "1", true), item(2, "D3", "1", true)}));
        // Index 2 is a member of the meal whose head is at index 1. A member cannot go alone,
        // since the meal would no longer add up to its count.
        QCOMPARE(l.remove(2), OrderList::RemoveResult::MemberRefused);
        QCOMPARE(l.lines.size(), 4);
        // Removing the head takes both members with it, leaving only the single dish.
        QCOMPARE(l.remove(1), OrderList::RemoveResult::Removed);
        QCOMPARE(l.lines.size(), 1);
        QCOMPARE(l.lines.at(0).C_ID, QStringLiteral("D1"));
    }

    void waysGiftAndPrice()
    {
        OrderList l = list();
        const int i = l.addDish(dish("D1", 10), "份", Money::fromInt(10), Money::fromInt(10));
        l.setAmount(i, Money::fromInt(3));
        l.applyWays(i, lineKindOrdered(), QStringLiteral("清蒸;加辣"), Money::fromInt(2));
        // The surcharge of 2 for each portion is multiplied by the quantity 3 and kept in JPrice;
        // Total stays at 3 * 10 without it.
        QCOMPARE(l.lines.at(i).JPrice, Money::fromInt(6));
        QCOMPARE(l.lines.at(i).Total, Money::fromInt(30));
        l.applyWays(i, lineKindGift(), QStringLiteral("清蒸"), Money());
        QCOMPARE(l.lines.at(i).Total, Money());
        QCOMPARE(l.lines.at(i).TypeName, QStringLiteral("赠单"));
        // Back to an ordered line first, because a gift totals zero and would hide the effect of
        // the new price.
        l.applyWays(i, lineKindOrdered(), QString(), Money());
        l.setPrice(i, m("12.5"));
        QCOMPARE(l.lines.at(i).YPrice, m("12.5"));
        QCOMPARE(l.lines.at(i).Total, m("37.5"));
        // Codes are matched without regard to case: the line holds D1.
        QVERIFY(l.containsCode(QStringLiteral("d1")));
    }

    void typedQuantity_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("check");
        QTest::addColumn<QString>("amount");
        // The enum values travel through the data table as plain int, hence the casts here and in
        // the comparison.
        const int ok = int(QuantityCheck::Ok), nan = int(QuantityCheck::NotANumber),
                  notPositive = int(QuantityCheck::NotPositive), tooLarge = int(QuantityCheck::TooLarge);
        QTest::newRow("whole") << "3" << ok << "3";
        QTest::newRow("decimals") << " 2.5 " << ok << "2.5";
        QTest::newRow("four decimals") << "0.0001" << ok << "0.0001";
        QTest::newRow("beyond the old spin box") << "5000" << ok << "5000";
        QTest::newRow("zero") << "0" << notPositive << "";
        QTest::newRow("zero with decimals") << "0.00" << notPositive << "";
        QTest::newRow("negative") << "-2" << notPositive << "";
        // The sign is decided before the range, so a negative number too big for the columns is
        // still reported as not positive.
        QTest::newRow("hugely negative") << "-99999999999999999999" << notPositive << "";
        // A fifth decimal is refused rather than rounded away.
        QTest::newRow("fifth decimal") << "1.23456" << nan << "";
        QTest::newRow("empty") << "" << nan << "";
        QTest::newRow("point only") << "." << nan << "";
        QTest::newRow("letters") << "2x" << nan << "";
        QTest::newRow("beyond the columns") << "99999999999999999999" << tooLarge << "";
    }
    void typedQuantity()
    {
        QFETCH(QString, text);
        QFETCH(int, check);
        QFETCH(QString, amount);
        // A starting value that no accepted text can produce, so any write on a refused input
        // shows up.
        Money v = Money::fromInt(-7);
        QCOMPARE(int(parseQuantity(text, &v)), check);
        if (check == int(QuantityCheck::Ok))
            QCOMPARE(v.toPlainString(), amount);
        else
            QCOMPARE(v, Money::fromInt(-7));   // left alone
    }

    void quantityMustKeepTheLineWithinItsColumns()
    {
        OrderList l = list();
        const int cheap = l.addDish(dish("D1", 10), "份", Money::fromInt(10), Money::fromInt(10));
        // The last argument is the price that is charged, here 1e9, while the one before it stays
        // at 10.
        const int dear = l.addDish(dish("D2", 10), "份", Money::fromInt(10), *Money::parse(u"1000000000"));
        QVERIFY(l.addSetMeal(meal(1, "2"), {item(1, "D3", "2", true)}));
        const Money big = *Money::parse(u"1000000");
        QCOMPARE(l.checkAmount(cheap, big), QuantityCheck::Ok);
        QCOMPARE(l.checkAmount(cheap, Money()), QuantityCheck::NotPositive);
        // 1e9 a portion: a million portions would total beyond what the columns hold.
        QCOMPARE(l.checkAmount(dear, big), QuantityCheck::TooLarge);
        // A thousand portions total 1e12, which still fits.
        QCOMPARE(l.checkAmount(dear, Money::fromInt(1000)), QuantityCheck::Ok);
        l.setAmount(cheap, Money::fromInt(100));
        // The price check uses the quantity already on the line: 100 * 1e14 = 1e16 is refused,
        // while 100 * 1e12 = 1e14 passes.
        QVERIFY(!l.priceFits(cheap, *Money::parse(u"100000000000000")));
        QVERIFY(l.priceFits(cheap, *Money::parse(u"1000000000000")));
        // A head line carries its members along.
        const int head = 2;
        QVERIFY(l.lines.at(head).isHead());
        QCOMPARE(l.checkAmount(head, Money::fromInt(3)), QuantityCheck::Ok);
        // The quantity itself can be parsed, but at 88 a meal the head would total 7.92e16.
        QCOMPARE(l.checkAmount(head, *Money::parse(u"900000000000000")), QuantityCheck::TooLarge);
        // Banquet multiplication: refused as a whole when one line would overflow.
        QVERIFY(l.banquetFits(3));
        // The dear line alone would reach 1e15. With it removed, the largest total left is 100 *
        // 1000000 * 10 = 1e9, so the same factor passes.
        QVERIFY(!l.banquetFits(1000000));
        l.remove(dear);
        QVERIFY(l.banquetFits(1000000));
    }

    void banquet()
    {
        OrderList l = list();
        l.addDish(dish("D1", 10), "份", Money::fromInt(10), Money::fromInt(10));
        l.addDish(dish("D2", 20), "份", Money::fromInt(20), Money::fromInt(20));
        // Marking tables sets the quantity to the number of tables, here 2, and appends their
        // names in brackets to JGWay.
        l.setBanquetTables(1, {QStringLiteral("A01"), QStringLiteral("A02")});
        QCOMPARE(l.lines.at(1).Amount, Money::fromInt(2));
        QCOMPARE(l.lines.at(1).JGWay, QStringLiteral("[A01][A02]"));
        // A factor of 1 changes nothing; the factor of 3 afterwards raises the unmarked line from
        // 1 to 3 and its total to 30.
        l.multiplyForBanquet(1);
        QCOMPARE(l.lines.at(0).Amount, Money::fromInt(1));
        l.multiplyForBanquet(3);
        QCOMPARE(l.lines.at(0).Amount, Money::fromInt(3));
        QCOMPARE(l.lines.at(0).Total, Money::fromInt(30));
        QCOMPARE(l.lines.at(1).Amount, Money::fromInt(2));   // marked lines stay
        // New marks replace the old ones and keep the ways text.
        l.lines[1].JGWay = QStringLiteral("加辣[A01][A02]");
        l.setBanquetTables(1, {QStringLiteral("A03")});
        QCOMPARE(l.lines.at(1).JGWay, QStringLiteral("加辣[A03]"));
        // The quantity follows the new marks, one table instead of two.
        QCOMPARE(l.lines.at(1).Amount, Money::fromInt(1));
    }
};

// Supplies the program's entry point. The moc include after it is needed because the Q_OBJECT
// class is defined in this source file, not in a header.
ZQ_TEST_MAIN(TestOrderList)
#include "tst_orderlist.moc"
