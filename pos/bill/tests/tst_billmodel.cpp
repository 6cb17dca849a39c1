// The till's bill in memory: lines, set meals, prices, discounts, the
// receivable and the payment page's arithmetic, on a menu kept in memory.
#include "BillModel.h"
#include "Clock.h"
#include "ZqTest.h"

#include <QTest>

using namespace zq;
using namespace zq::pos;

namespace {

// The text must be a readable amount: the parse result is dereferenced unchecked, so a typo in a
// literal is undefined behaviour rather than a failed comparison.
Money m(const char *text)
{
    return *Money::parse(QString::fromLatin1(text));
}

// Fills the first unit only. A second unit and the flags isZJ and isPrice stay at their defaults,
// and the fixture sets them on the dishes that need them.
PosDish dish(qint64 id, const QString &code, const QString &name, const char *price)
{
    PosDish d;
    d.Aut_ID = id;
    d.C_ID = code;
    d.C_Name = name;
    d.Unit1 = QStringLiteral("份");
    d.UPrice1 = m(price);
    return d;
}

// A menu whose answers each test sets through the public members. The reads keep two outcomes
// apart: a failed read gives nullopt and fills the error, while a dish that does not exist gives
// nullopt and leaves the error alone. The model needs that difference to answer 1704 for an
// unknown code but show the error text for a broken connection.
class FakeMenu : public BillMenu {
public:
    QHash<QString, PosDish> dishes;                 // by code
    QHash<QString, Money> specials;                 // "code|unit"
    QHash<QString, zq::dinein::SetMeal> meals;
    QHash<qint64, QHash<qint64, Money>> factors;    // plan -> dish -> factor
    QHash<qint64, Money> planRows;
    QList<PosPayWay> ways;
    QHash<QString, Money> left;                     // limited dishes
    QString failWith;                               // every read fails

    std::optional<PosDish> dishByCode(const QString &code, QString *error) override
    {
        if (fail(error))
            return std::nullopt;
        // Walks the values instead of looking up the hash key, because the code is compared
        // without regard to case: "b01" must find the dish stored under "B01".
        for (const PosDish &d : std::as_const(dishes))
            if (d.C_ID.compare(code, Qt::CaseInsensitive) == 0)
                return d;
        return std::nullopt;
    }
    std::optional<PosDish> dishById(qint64 autId, QString *error) override
    {
        if (fail(error))
            return std::nullopt;
        for (const PosDish &d : std::as_const(dishes))
            if (d.Aut_ID == autId)
                return d;
        return std::nullopt;
    }
    std::optional<Money> specialPrice(const QString &code, const QString &unit, Money listPrice, const QDateTime &,
                                      QString *error) override
    {
        if (fail(error))
            return std::nullopt;
        // Without a special the list price itself comes back, so nullopt keeps the single meaning
        // of a failed read.
        return specials.value(code + QLatin1Char('|') + unit, listPrice);
    }
    std::optional<zq::dinein::SetMeal> setMeal(const QString &T_ID, QString *error) override
    {
        // An unknown set and a failed read both give nullopt; only the failed read fills the
        // error.
        if (fail(error) || !meals.contains(T_ID))
            return std::nullopt;
        return meals.value(T_ID);
    }
    std::optional<QHash<qint64, Money>> planFactors(qint64 plan, QString *error) override
    {
        if (fail(error))
            return std::nullopt;
        // A plan without factors yields an empty table, which is a valid answer and not a failure.
        return factors.value(plan);
    }
    // Two layers of optional: the outer one is empty when the read failed, the inner one when the
    // read worked but the plan has no row. Plan 7 of the fixture gives 0.8 through both layers.
    std::optional<std::optional<Money>> planDiscount(qint64 plan, QString *error) override
    {
        if (fail(error))
            return std::nullopt;
        if (!planRows.contains(plan))
            return std::optional<Money>();
        return std::optional<Money>(planRows.value(plan));
    }
    std::optional<QList<PosPayWay>> payWays(QString *error) override
    {
        if (fail(error))
            return std::nullopt;
        return ways;
    }
    // A refusal comes in two forms. A failed read sets the error and leaves the remaining quantity
    // at its default; too large a quantity sets the remaining quantity and no error. The
    // comparison is strict, so asking for 3 with 3 left passes and asking for 3 with 2 left does
    // not.
    PosLimitCheck limitedSale(const QString &code, Money quantity) override
    {
        PosLimitCheck c;
        if (!failWith.isEmpty()) {
            c.ok = false;
            c.error = failWith;
        } else if (left.contains(code) && quantity > left.value(code)) {
            c.ok = false;
            c.left = left.value(code);
        }
        return c;
    }

private:
    // Shared first step of the reads that report through an error pointer. The pointer may be
    // null; the failure is then told by the return value alone.
    bool fail(QString *error) const
    {
        if (failWith.isEmpty())
            return false;
        if (error)
            *error = failWith;
        return true;
    }
};

// A menu of a few fast-food dishes, a set meal, a plan and three payment ways.
struct Fixture {
    // The menu is declared before the model and so outlives it, as members are destroyed in
    // reverse order. The model reads this very menu, not a copy, which is why tests can add
    // specials, limits or a failure after the model has been built.
    FakeMenu menu;
    FixedClock clock{QDateTime(QDate(2026, 5, 20), QTime(12, 0))};
    BillSettings settings;
    int numbers = 0;
    std::unique_ptr<BillModel> model;

    Fixture()
    {
        PosDish burger = dish(1, QStringLiteral("B01"), QStringLiteral("牛肉汉堡"), "15");
        burger.Unit2 = QStringLiteral("双层");
        burger.UPrice2 = m("22");
        burger.Rate2 = m("2");
        menu.dishes.insert(burger.C_ID, burger);
        menu.dishes.insert(QStringLiteral("F01"), dish(2, QStringLiteral("F01"), QStringLiteral("薯条"), "8.5"));
        PosDish cola = dish(3, QStringLiteral("D01"), QStringLiteral("可乐"), "6");
        // Plan 7 below lists the cola too, yet lineDiscounts() expects it to stay at 6: the flag
        // has to win over the plan's factor.
        cola.isZJ = true;
        menu.dishes.insert(cola.C_ID, cola);
        PosDish soup = dish(4, QStringLiteral("S01"), QStringLiteral("例汤"), "10");
        // The one dish whose price may be typed. Tests that need an arbitrary bill amount add S01
        // and then call setPrice().
        soup.isPrice = true;
        menu.dishes.insert(soup.C_ID, soup);
        zq::dinein::SetMeal meal;
        meal.Aut_ID = 1;   // the same number as the burger's dish key
        meal.T_ID = QStringLiteral("T01");
        meal.TName = QStringLiteral("汉堡套餐");
        meal.TPrice = m("25");
        menu.meals.insert(meal.T_ID, meal);
        // The plan has factors per dish and, in the next line, one factor of its own. Line
        // discounts use the first, a discount on the whole receivable the second. Dish 4, the
        // soup, has no factor here.
        menu.factors[7] = {{1, m("0.8")}, {2, m("0.8")}, {3, m("0.8")}};
        menu.planRows.insert(7, m("0.8"));
        // Tests address these ways by position: row 0 is cash, row 1 the stored-value card, row 2
        // a currency worth 0.9. Changing the order breaks the tests that call setPayRow().
        menu.ways = {{1, QStringLiteral("01"), QStringLiteral("现金"), m("1")},
                     {2, QStringLiteral("02"), QStringLiteral("储值卡"), m("1")},
                     {3, QStringLiteral("03"), QStringLiteral("港币"), m("0.9")}};
        settings.stationNumber = QStringLiteral("3");
        settings.operatorName = QStringLiteral("收银甲");
        settings.isCFPrint = true;
        make();
    }
    // Builds a fresh model from the current settings. A test that changes a setting calls this
    // again before its first dish. The counter is not reset, but building a model draws no number,
    // so the first bill is KC0001 even after a second call. The number source captures this
    // fixture, so the fixture must stay in place while the model lives.
    void make()
    {
        model = std::make_unique<BillModel>(menu, clock, settings, [this](QString *) {
            return QStringLiteral("KC%1").arg(++numbers, 4, 10, QLatin1Char('0'));
        });
    }
    // The members of set T01: one burger and two colas. The second item is a copy of the first, so
    // it keeps the unit and replaces only key, code, name and quantity. The differing quantities
    // let setMeal() see that each member is scaled from its own amount.
    QList<zq::dinein::SetMealItem> items() const
    {
        zq::dinein::SetMealItem a;
        a.B_ChuPinAut_ID = 1;
        a.C_ID = QStringLiteral("B01");
        a.C_Name = QStringLiteral("牛肉汉堡");
        a.Unit = QStringLiteral("份");
        a.Amount = m("1");
        zq::dinein::SetMealItem b = a;
        b.B_ChuPinAut_ID = 3;
        b.C_ID = QStringLiteral("D01");
        b.C_Name = QStringLiteral("可乐");
        b.Amount = m("2");
        return {a, b};
    }
    // Gives a reference into the model's list. Read the line again after a step that adds or
    // removes lines, since the list may then move its elements.
    const PosBillLine &line(int i) const { return model->bill().lines.at(i); }
};

} // namespace

// Tests that need a bill build their own Fixture, so no bill, counter or menu is carried from one
// to the next. A slot ending in _data supplies the rows for the slot of the same name, which runs
// once per row.
class TestBillModel : public QObject {
    Q_OBJECT

private slots:
    void newDishLine_data()
    {
        QTest::addColumn<QString>("special");   // empty: none
        QTest::addColumn<QString>("price");
        QTest::addColumn<bool>("isTJ");
        QTest::newRow("list price") << QString() << "15" << false;
        // A special counts as one only when its amount differs from the list price. Here 15.00 and
        // 15 are the same amount in different writing, so isTJ has to stay false.
        QTest::newRow("special of the same amount written otherwise") << "15.00" << "15" << false;
        QTest::newRow("special price") << "12.5" << "12.5" << true;
    }
    void newDishLine()
    {
        QFETCH(QString, special);
        QFETCH(QString, price);
        QFETCH(bool, isTJ);
        Fixture f;
        if (!special.isEmpty())
            f.menu.specials.insert(QStringLiteral("B01|份"), *Money::parse(special));
        f.settings.isBillMan = true;
        f.make();
        // The code is typed in lower case, and the line must still carry B01 as the menu spells
        // it.
        QVERIFY(f.model->addDish(QStringLiteral("b01")).ok);
        const PosBillHead &h = f.model->bill().head;
        QCOMPARE(h.BNo, QStringLiteral("KC0001"));
        QCOMPARE(h.R_ID, QStringLiteral("No.3"));
        const PosBillLine &l = f.line(0);
        QCOMPARE(l.No, 1);
        QCOMPARE(l.C_ID, QStringLiteral("B01"));
        QCOMPARE(l.Unit, QStringLiteral("份"));
        // DYPrice keeps the list price of 15 even when a special applies; SPrice and YPrice both
        // take the special, 12.5 in the third row.
        QCOMPARE(l.DYPrice, m("15"));
        QCOMPARE(l.SPrice, *Money::parse(price));
        QCOMPARE(l.YPrice, *Money::parse(price));
        QCOMPARE(l.isTJ, isTJ);
        QCOMPARE(l.Total, *Money::parse(price));
        QCOMPARE(l.TypeName, QStringLiteral("点单"));
        QVERIFY(l.isPrint);
        QCOMPARE(l.TCEName, QStringLiteral("收银甲"));
        QCOMPARE(f.model->receivable(), *Money::parse(price));
        // The reference l is not used from here on, because adding a line may move the list's
        // elements.
        QVERIFY(f.model->addDish(QStringLiteral("F01")).ok);
        QCOMPARE(f.line(1).No, 2);
        QCOMPARE(f.model->bill().head.BNo, QStringLiteral("KC0001"));   // one number per bill
    }

    void unknownDishOrFailedRead()
    {
        Fixture f;
        BillResult r = f.model->addDish(QStringLiteral("X99"));
        QVERIFY(!r.ok);
        QCOMPARE(r.messageId, QStringLiteral("1704"));
        // A refused dish must not open a bill, so no head may exist after the unknown code.
        QVERIFY(!f.model->hasHead());
        f.menu.failWith = QStringLiteral("连接断开");
        r = f.model->addDish(QStringLiteral("B01"));
        QVERIFY(!r.ok);
        QVERIFY(r.message.contains(QStringLiteral("连接断开")));
        QVERIFY(f.model->bill().lines.isEmpty());
    }

    // Quantity keys and the keypad's entry; the surcharge follows per portion.
    void quantity_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("surcharge");
        QTest::addColumn<QString>("action");   // "+", "-" or the typed text
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("jprice");
        QTest::addColumn<QString>("message");
        // The surcharge entered belongs to the whole line. With 3 on two portions each portion
        // carries 1.5, so three portions give 4.5 and one portion gives 1.5.
        QTest::newRow("plus one") << "2" << "3" << "+" << true << "3" << "4.5" << "";
        QTest::newRow("minus one") << "2" << "3" << "-" << true << "1" << "1.5" << "";
        QTest::newRow("minus one on 1 does nothing") << "1" << "2" << "-" << false << "1" << "2" << "";
        QTest::newRow("typed 3") << "2" << "3" << "3" << true << "3" << "4.5" << "";
        QTest::newRow("typed 0 does nothing") << "2" << "3" << "0" << false << "2" << "3" << "";
        QTest::newRow("empty entry does nothing") << "2" << "3" << "" << false << "2" << "3" << "";
        QTest::newRow("unreadable") << "2" << "3" << "1.2.3" << false << "2" << "3" << "1700";
        QTest::newRow("negative") << "2" << "3" << "-1" << false << "2" << "3" << "1700";
        QTest::newRow("beyond any bill") << "2" << "3" << "99999999999999" << false << "2" << "3" << "1700";
        // Guards the order of the arithmetic. 1 times 4 divided by 3 gives 1.3333 to four
        // decimals, whereas rounding the share of one portion first would give 0.3333 times 4,
        // which is 1.3332.
        QTest::newRow("a third of a surcharge") << "3" << "1" << "4" << true << "4" << "1.3333" << "";
    }
    void quantity()
    {
        QFETCH(QString, start);
        QFETCH(QString, surcharge);
        QFETCH(QString, action);
        QFETCH(bool, ok);
        QFETCH(QString, amount);
        QFETCH(QString, jprice);
        QFETCH(QString, message);
        Fixture f;
        QVERIFY(f.model->addDish(QStringLiteral("B01")).ok);
        // A new line already stands at 1, so asking for 1 may be answered as no change; for that
        // start either answer is accepted.
        QVERIFY(f.model->setQuantity(start).ok || start == QLatin1String("1"));
        // Has to come after the starting quantity. Set on a single portion first, a surcharge of 3
        // would itself be scaled to 6 when the quantity goes to 2.
        QVERIFY(f.model->setCookingWays(QStringLiteral("加辣"), *Money::parse(surcharge)).ok);
        BillResult r;
        if (action == QLatin1String("+"))
            r = f.model->plusOne();
        else if (action == QLatin1String("-"))
            r = f.model->minusOne();
        else
            r = f.model->setQuantity(action);
        QCOMPARE(r.ok, ok);
        QCOMPARE(r.messageId, message);
        QCOMPARE(f.line(0).Amount, *Money::parse(amount));
        QCOMPARE(f.line(0).JPrice, *Money::parse(jprice));
        // Total carries the quantity; the receivable adds the surcharge.
        QCOMPARE(f.line(0).Total, m("15").mul(*Money::parse(amount)));
        // In the row "plus one" this is 45 for three burgers plus 4.5, so 49.5 is owed.
        QCOMPARE(f.model->receivable(), f.line(0).Total + f.line(0).JPrice);
    }

    // A set occupies several lines: a head that carries the price and one line per member with a
    // total of zero. The numbering passes over the head, which has No 0, so the two members get 1
    // and 2 and the fries after them get 3.
    void setMeal()
    {
        Fixture f;
        QVERIFY(f.model->addSetMeal(QStringLiteral("T01"), f.items()).ok);
        QVERIFY(f.model->addDish(QStringLiteral("F01")).ok);
        QCOMPARE(f.model->bill().lines.size(), 4);
        const PosBillLine &head = f.line(0);
        QVERIFY(head.isHead());
        QCOMPARE(head.No, 0);
        QCOMPARE(head.Unit, QStringLiteral("套"));
        QCOMPARE(head.Total, m("25"));
        QVERIFY(!head.isPrint);
        QCOMPARE(f.line(1).C_Name, QStringLiteral("牛肉汉堡[套餐]"));
        QCOMPARE(f.line(1).No, 1);
        QCOMPARE(f.line(2).No, 2);
        QCOMPARE(f.line(2).Total, Money());
        QCOMPARE(f.line(2).B_TaoCanAut_ID, 1);
        QVERIFY(f.line(2).isPrint);
        QCOMPARE(f.line(3).No, 3);
        // 25 for the set plus 8.5 for the fries; the members add nothing.
        QCOMPARE(f.model->receivable(), m("33.5"));

        // Head raised to 3: each member's quantity tripled.
        f.model->setCurrent(0);
        // Members follow the head from their quantity per set: the burger goes from 1 to 3, the
        // colas from 2 to 6, and the head's total becomes 3 times 25.
        QVERIFY(f.model->setQuantity(QStringLiteral("3")).ok);
        QCOMPARE(f.line(1).Amount, m("3"));
        QCOMPARE(f.line(2).Amount, m("6"));
        QCOMPARE(f.line(0).Total, m("75"));

        // Members take no action of their own.
        f.model->setCurrent(2);
        QVERIFY(!f.model->plusOne().ok);
        QVERIFY(!f.model->setQuantity(QStringLiteral("5")).ok);
        const BillResult r = f.model->remove();
        QVERIFY(!r.ok);
        QCOMPARE(r.message, QStringLiteral("套餐出品不可以删除，要删除必须删除整个套餐!"));
        QCOMPARE(f.model->bill().lines.size(), 4);
        QCOMPARE(f.line(2).Amount, m("6"));
    }

    // Deleting a head takes only the members of its own set, and a later set
    // never shares a number with one still on the bill.
    void deleteSetMealHead()
    {
        Fixture f;
        QVERIFY(f.model->addSetMeal(QStringLiteral("T01"), f.items()).ok);   // TNo 1: lines 0-2
        QVERIFY(f.model->addSetMeal(QStringLiteral("T01"), f.items()).ok);   // TNo 2: lines 3-5
        f.model->setCurrent(0);
        QVERIFY(f.model->remove().ok);
        QCOMPARE(f.model->bill().lines.size(), 3);
        for (const PosBillLine &l : f.model->bill().lines)
            QCOMPARE(l.TNo, 2);
        QCOMPARE(f.line(1).No, 1);   // renumbered
        QCOMPARE(f.line(2).No, 2);
        QVERIFY(f.model->addSetMeal(QStringLiteral("T01"), f.items()).ok);
        QCOMPARE(f.line(3).TNo, 3);
        f.model->setCurrent(0);
        // Only the older set may go. Had both sets shared a number, this removal would have
        // emptied the bill.
        QVERIFY(f.model->remove().ok);
        QCOMPARE(f.model->bill().lines.size(), 3);
        for (const PosBillLine &l : f.model->bill().lines)
            QCOMPARE(l.TNo, 3);
        QCOMPARE(f.model->receivable(), m("25"));
    }

    // Walks remove() down through its stages: a line in the middle of the bill, the last line,
    // then the head without lines, and finally a bill with no head, where it refuses.
    void deleteLinesAndHead()
    {
        Fixture f;
        QVERIFY(f.model->addDish(QStringLiteral("B01")).ok);
        QVERIFY(f.model->addDish(QStringLiteral("F01")).ok);
        QVERIFY(f.model->addDish(QStringLiteral("D01")).ok);
        f.model->setCurrent(0);
        QVERIFY(f.model->remove().ok);
        QCOMPARE(f.line(0).No, 1);
        QCOMPARE(f.line(1).No, 2);
        QCOMPARE(f.model->current(), 1);
        // Fries 8.5 plus cola 6.
        QCOMPARE(f.model->receivable(), m("14.5"));
        QVERIFY(f.model->remove().ok);
        QVERIFY(f.model->remove().ok);
        // The last line gone: nothing is owed any more.
        QCOMPARE(f.model->receivable(), Money());
        bool headCleared = false;
        // With no lines left the same key clears the head and reports it through the flag, so the
        // caller can tell this from the deletion of a line.
        QVERIFY(f.model->remove(&headCleared).ok);
        QVERIFY(headCleared);
        QVERIFY(!f.model->hasHead());
        QVERIFY(!f.model->remove(&headCleared).ok);
    }

    void gift()
    {
        Fixture f;
        QVERIFY(f.model->addDish(QStringLiteral("B01")).ok);
        QVERIFY(f.model->addDish(QStringLiteral("F01")).ok);
        f.model->setCurrent(0);
        // A reason of blanks counts as no reason.
        QVERIFY(!f.model->gift(QStringLiteral("  ")).ok);
        QVERIFY(f.model->gift(QStringLiteral("老顾客")).ok);
        // Giving the same line away twice is accepted but must not append the mark to the name a
        // second time.
        QVERIFY(f.model->gift(QStringLiteral("老顾客")).ok);
        const PosBillLine &l = f.line(0);
        QCOMPARE(l.C_Name, QStringLiteral("牛肉汉堡[赠单]"));
        QCOMPARE(l.TypeName, QStringLiteral("赠单"));
        QCOMPARE(l.Remark1, QStringLiteral("老顾客"));
        QCOMPARE(l.Total, Money());
        // The gift is free in Total yet keeps its worth in YTotal, so the head's YTotal is 15 +
        // 8.5 = 23.5 while only 8.5 is owed.
        QCOMPARE(l.YTotal, m("15"));
        QCOMPARE(f.model->receivable(), m("8.5"));
        QCOMPARE(f.model->bill().head.YTotal, m("23.5"));
        // Another unit keeps the gift free.
        QVERIFY(f.model->setUnit(2).ok);
        QCOMPARE(f.line(0).Total, Money());
        QCOMPARE(f.line(0).YTotal, m("22"));
    }

    void unitAndPrice()
    {
        Fixture f;
        // The special is stored for the second unit alone, so the first unit still sells at its
        // list price of 15 until the unit is changed.
        f.menu.specials.insert(QStringLiteral("B01|双层"), m("19.9"));
        QVERIFY(f.model->addDish(QStringLiteral("B01")).ok);
        QVERIFY(f.model->setQuantity(QStringLiteral("2")).ok);
        const QList<UnitButton> units = f.model->unitButtons();
        // Three buttons come back although the burger has two units. Positions in the list start
        // at 0 while setUnit() counts from 1, so units[1] is the button of setUnit(2).
        QCOMPARE(units.size(), 3);
        QCOMPARE(units[1].caption, QStringLiteral("双层"));
        QCOMPARE(units[1].price, m("22"));
        QCOMPARE(units[1].rate, m("2"));
        QVERIFY(!f.model->setUnit(3).ok);   // no third unit
        QVERIFY(f.model->setUnit(2).ok);
        const PosBillLine &l = f.line(0);
        QCOMPARE(l.Unit, QStringLiteral("双层"));
        QCOMPARE(l.DYPrice, m("22"));
        QCOMPARE(l.SPrice, m("19.9"));
        QVERIFY(l.isTJ);
        QCOMPARE(l.Amount, m("2"));
        // Two portions at the special of 19.9 make 39.8, while YTotal reckons them at the list
        // price: 2 times 22 is 44. The quantity is kept when the unit changes.
        QCOMPARE(l.Total, m("39.8"));
        QCOMPARE(l.YTotal, m("44"));

        // "价格" only for dishes that allow it; a typed price that does not
        // read changes nothing.
        QVERIFY(!f.model->priceEnabled());
        QVERIFY(!f.model->setPrice(QStringLiteral("9")).ok);
        QVERIFY(f.model->addDish(QStringLiteral("S01")).ok);
        // The new soup is now the current line, and it allows a typed price; the answer depends on
        // the current line, not on the bill.
        QVERIFY(f.model->priceEnabled());
        BillResult r = f.model->setPrice(QStringLiteral("1.2.3"));
        QVERIFY(!r.ok);
        QCOMPARE(r.messageId, QStringLiteral("1701"));
        QCOMPARE(f.line(1).SPrice, m("10"));
        QVERIFY(!f.line(1).isTJ);
        QVERIFY(!f.model->setPrice(QStringLiteral("-3")).ok);
        QVERIFY(f.model->setPrice(QStringLiteral("12.50")).ok);
        // A typed price replaces both SPrice and YPrice and marks the line isTJ, just as a special
        // from the menu does.
        QCOMPARE(f.line(1).SPrice, m("12.5"));
        QCOMPARE(f.line(1).YPrice, m("12.5"));
        QVERIFY(f.line(1).isTJ);
        // 39.8 for the burgers plus 12.5 for the soup.
        QCOMPARE(f.model->receivable(), m("52.3"));
    }

    void cookingWays()
    {
        Fixture f;
        QVERIFY(f.model->addDish(QStringLiteral("B01")).ok);
        QCOMPARE(f.model->wayPanelDish(), 1);
        QVERIFY(f.model->addCookingWay(QStringLiteral("微辣"), m("1")).ok);
        // The same way twice is refused, so its surcharge cannot be charged a second time.
        QVERIFY(!f.model->addCookingWay(QStringLiteral("微辣"), m("1")).ok);
        // This name is contained in the one already chosen. It must still be accepted, so the
        // check for duplicates has to compare whole entries of the list and not search the joined
        // text.
        QVERIFY(f.model->addCookingWay(QStringLiteral("辣"), m("0.5")).ok);
        QCOMPARE(f.line(0).JGWay, QStringLiteral("微辣;辣"));
        QCOMPARE(f.line(0).JPrice, m("1.5"));
        QCOMPARE(f.model->receivable(), m("16.5"));
        // Unlike addCookingWay(), this replaces the whole text and the whole surcharge: the 1.5 is
        // gone and 15 is owed again.
        QVERIFY(f.model->setCookingWays(QStringLiteral("少冰"), m("0")).ok);
        QCOMPARE(f.line(0).JGWay, QStringLiteral("少冰"));
        QCOMPARE(f.model->receivable(), m("15"));
    }

    // Plan 7 takes 20% off the burger, fries and cola; cola is 正价 and a
    // special or a typed price keeps its own.
    void lineDiscounts_data()
    {
        QTest::addColumn<bool>("jyDiscount");
        QTest::addColumn<QString>("burgerPrice");   // SPrice after the discounts
        QTest::addColumn<QString>("burgerFactor");
        QTest::addColumn<QString>("receivable");
        // 15*2*0.8 + 8.5*0.8 (special 8.5 is list: discounted) + 6 + 12 (typed)
        QTest::newRow("on the lines") << false << "12" << "0.8" << "48.8";
        // (30 + 8.5 + 6 + 12) * 0.8 = 45.2
        QTest::newRow("on the receivable") << true << "15" << "1" << "45.2";
    }
    void lineDiscounts()
    {
        QFETCH(bool, jyDiscount);
        QFETCH(QString, burgerPrice);
        QFETCH(QString, burgerFactor);
        QFETCH(QString, receivable);
        Fixture f;
        f.settings.JYDiscount = jyDiscount;
        f.make();
        QVERIFY(f.model->addDish(QStringLiteral("B01")).ok);
        QVERIFY(f.model->setQuantity(QStringLiteral("2")).ok);
        QVERIFY(f.model->addDish(QStringLiteral("F01")).ok);
        QVERIFY(f.model->addDish(QStringLiteral("D01")).ok);
        QVERIFY(f.model->addDish(QStringLiteral("S01")).ok);
        QVERIFY(f.model->setPrice(QStringLiteral("12")).ok);
        // The member comes last on purpose: the plan has to reach lines that are already on the
        // bill, not just dishes added later.
        QVERIFY(f.model->setMember(41, QStringLiteral("M001"), QStringLiteral("张三"), 7).ok);
        const PosBillHead &h = f.model->bill().head;
        QCOMPARE(h.CAut_ID, 41);
        QCOMPARE(h.V_ID, QStringLiteral("M001"));
        QCOMPARE(h.disFAAut_ID, 7);
        const PosBillLine &burger = f.line(0);
        QCOMPARE(burger.SPrice, *Money::parse(burgerPrice));
        QCOMPARE(burger.disCount, *Money::parse(burgerFactor));
        // One formula: the factor is carried by SPrice alone.
        QCOMPARE(burger.Total, burger.SPrice.mul(m("2")));
        // YTotal keeps two burgers at 15 in both modes, so the amount before the discount can
        // still be read from the line.
        QCOMPARE(burger.YTotal, m("30"));
        QCOMPARE(f.line(2).SPrice, m("6"));    // 正价
        QCOMPARE(f.line(2).disCount, m("1"));
        QCOMPARE(f.line(3).SPrice, m("12"));   // typed price
        QCOMPARE(f.model->receivable(), *Money::parse(receivable));
        // The factor sits in one place only. With discounts on the lines the head stays at 1, as
        // applying 0.8 there as well would take the discount twice.
        QCOMPARE(h.disCount, jyDiscount ? m("0.8") : m("1"));
        // A member is chosen once.
        QVERIFY(!f.model->setMember(42, QStringLiteral("M002"), QStringLiteral("李四"), std::nullopt).ok);
        QCOMPARE(h.V_ID, QStringLiteral("M001"));
    }

    void setMealNotDiscountedAsADish()
    {
        // The set meal's key equals the burger's: the plan's burger factor must
        // not reach the set.
        Fixture f;
        QVERIFY(f.model->addSetMeal(QStringLiteral("T01"), f.items()).ok);
        QVERIFY(f.model->setMember(41, QStringLiteral("M001"), QStringLiteral("张三"), 7).ok);
        // Applying the burger's factor would have given 25 times 0.8, which is 20.
        QCOMPARE(f.line(0).SPrice, m("25"));
        QCOMPARE(f.model->receivable(), m("25"));
    }

    void rounding_data()
    {
        // The mode travels as an int and is cast back in the test, so the enum needs no
        // registration as a metatype.
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("receivable");
        QTest::newRow("none") << int(core::RoundingMode::None) << "23.8" << "23.8";
        QTest::newRow("抹零到元") << int(core::RoundingMode::CutToUnit) << "23.8" << "23";
        QTest::newRow("四舍五入到元") << int(core::RoundingMode::RoundToUnit) << "23.5" << "24";
        QTest::newRow("抹零到角") << int(core::RoundingMode::CutToTenth) << "23.86" << "23.8";
        // A half goes up: 23.85 becomes 23.9. The row above it uses 23.86, which rounding would
        // turn into 23.9 while cutting has to give 23.8.
        QTest::newRow("四舍五入到角") << int(core::RoundingMode::RoundToTenth) << "23.85" << "23.9";
    }
    void rounding()
    {
        QFETCH(int, mode);
        QFETCH(QString, price);
        QFETCH(QString, receivable);
        Fixture f;
        f.settings.MoLinMode = core::RoundingMode(mode);
        f.make();
        QVERIFY(f.model->addDish(QStringLiteral("S01")).ok);
        QVERIFY(f.model->setPrice(price).ok);
        QCOMPARE(f.model->receivable(), *Money::parse(receivable));
        // Only the receivable is rounded. The line keeps its exact total, so the difference stays
        // visible on the bill.
        QCOMPARE(f.line(0).Total, *Money::parse(price));
    }

    void enterPaymentRefusals_data()
    {
        QTest::addColumn<bool>("shift");
        QTest::addColumn<bool>("right");
        QTest::addColumn<QString>("limitLeft");   // burger limit, empty: none
        QTest::addColumn<QString>("message");
        QTest::newRow("no shift") << false << true << QString()
                                  << "此机不是你当班或者还没有当班，不可以收银！";
        QTest::newRow("no right") << true << false << QString() << "你没有操作此功能的权限！";
        // The burger's two lines count together: 3 asked, 2 left.
        QTest::newRow("limited") << true << true << "2" << "出品【牛肉汉堡】限量销售，剩下2";
        QTest::newRow("within the limit") << true << true << "3" << "";
    }
    void enterPaymentRefusals()
    {
        QFETCH(bool, shift);
        QFETCH(bool, right);
        QFETCH(QString, limitLeft);
        QFETCH(QString, message);
        Fixture f;
        if (!limitLeft.isEmpty())
            f.menu.left.insert(QStringLiteral("B01"), *Money::parse(limitLeft));
        // Shift and right are both given here, so the refusal can only come from the empty bill.
        QVERIFY(!f.model->enterPayment(true, true).ok);   // no lines yet
        QVERIFY(f.model->addDish(QStringLiteral("B01")).ok);
        QVERIFY(f.model->setQuantity(QStringLiteral("2")).ok);
        QVERIFY(f.model->addDish(QStringLiteral("B01")).ok);
        const BillResult r = f.model->enterPayment(shift, right);
        // An empty expected message stands for success throughout this test.
        QCOMPARE(r.ok, message.isEmpty());
        QCOMPARE(r.message, message);
        QCOMPARE(f.model->paymentOpen(), message.isEmpty());
        if (r.ok) {
            // The paid box is prefilled with the amount owed, three burgers at 15. Its text is
            // fully selected, so the first key typed replaces it. One row per payment way is laid
            // out, none of them taken yet.
            QCOMPARE(f.model->paidText(), QStringLiteral("45"));
            QVERIFY(f.model->allSelected(PayBox::Paid));
            QCOMPARE(f.model->bill().payments.size(), 3);
            for (const PosPayRow &p : f.model->bill().payments)
                QVERIFY(!p.taken);
        }
    }

    // A database that fails under the payment page leaves the bill as it was.
    void enterPaymentReadFails()
    {
        Fixture f;
        QVERIFY(f.model->addDish(QStringLiteral("B01")).ok);
        // Has to run before the failure is switched on, since choosing a member with a plan reads
        // the menu itself. The amount to be preserved is 15 times 0.8, which is 12.
        QVERIFY(f.model->setMember(41, QStringLiteral("M001"), QStringLiteral("张三"), 7).ok);
        const Money before = f.model->receivable();
        f.menu.failWith = QStringLiteral("连接断开");
        const BillResult r = f.model->enterPayment(true, true);
        QVERIFY(!r.ok);
        QCOMPARE(r.messageId, QStringLiteral("1702"));
        QVERIFY(!f.model->paymentOpen());
        QCOMPARE(f.model->receivable(), before);
        QCOMPARE(f.model->bill().lines.size(), 1);
    }

    // The paid box onto a way: change, underpayment, rates, unreadable amounts.
    void paidAmount_data()
    {
        QTest::addColumn<QString>("price");     // the one line
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("applied");
        QTest::addColumn<QString>("paid");
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("change") << "87.5" << 0 << "100" << true << "100" << "12.5" << true;
        QTest::newRow("exact") << "87.5" << 0 << "87.50" << true << "87.5" << "0" << true;
        // Too little is still taken onto the row; it is the confirmation that refuses, as 80 does
        // not cover 87.5.
        QTest::newRow("underpaid") << "87.5" << 0 << "80" << true << "80" << "0" << false;
        // Paid is reckoned in the bill's currency: 10 at the rate of 0.9 is 9, which settles the
        // bill without change.
        QTest::newRow("other currency") << "9" << 2 << "10" << true << "9" << "0" << true;
        QTest::newRow("unreadable") << "87.5" << 0 << "1.2.3" << false << "0" << "0" << false;
        QTest::newRow("negative") << "87.5" << 0 << "-100" << false << "0" << "0" << false;
        QTest::newRow("card row takes no typed amount") << "87.5" << 1 << "100" << false << "0" << "0" << false;
    }
    void paidAmount()
    {
        QFETCH(QString, price);
        QFETCH(int, row);
        QFETCH(QString, typed);
        QFETCH(bool, applied);
        QFETCH(QString, paid);
        QFETCH(QString, change);
        QFETCH(bool, confirmed);
        Fixture f;
        QVERIFY(f.model->addDish(QStringLiteral("S01")).ok);
        QVERIFY(f.model->setPrice(price).ok);
        QVERIFY(f.model->enterPayment(true, true).ok);
        f.model->setPayRow(row);
        f.model->setPaidText(typed);
        const BillResult r = f.model->applyPaidAmount();
        QCOMPARE(f.model->bill().payments[row].taken, applied);
        // The card row is left out of this check: it takes no typed amount at all, so neither the
        // message nor the text in the box is examined for it.
        if (!applied && !f.model->isCardWay(f.model->bill().payments[row])) {
            QVERIFY(!r.ok);
            QCOMPARE(r.messageId, QStringLiteral("1701"));
            QCOMPARE(f.model->paidText(), typed);   // left as typed
        }
        if (applied) {
            QVERIFY(f.model->paidText().isEmpty());
            QCOMPARE(f.model->focus(), PayBox::Plate);
        }
        QCOMPARE(f.model->paid(), *Money::parse(paid));
        QCOMPARE(f.model->change(), *Money::parse(change));
        // confirmPayment() also takes whatever stands in the paid box, as keypad() shows. Emptying
        // the box lets the confirmation judge the rows alone.
        f.model->setPaidText(QString());
        const BillResult c = f.model->confirmPayment();
        QCOMPARE(c.ok, confirmed);
        if (!confirmed)
            QCOMPARE(c.message, QStringLiteral("收款金额不对，请检查！"));
    }

    // A stored-value card takes its balance, at most what is still owed, never
    // a negative amount.
    void storedValueCard_data()
    {
        QTest::addColumn<QString>("balance");
        QTest::addColumn<QString>("cashFirst");   // paid in cash before the swipe
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QString>("card");
        QTest::addColumn<bool>("shortMessage");
        QTest::newRow("enough") << "100" << "" << true << "45" << false;
        // 30 of the 45 owed is taken and the message asks for another way to pay the rest. A short
        // balance is therefore not a refusal.
        QTest::newRow("short balance") << "30" << "" << true << "30" << true;
        QTest::newRow("zero balance") << "0" << "" << false << "0" << true;
        QTest::newRow("negative balance") << "-5" << "" << false << "0" << true;
        QTest::newRow("after cash") << "100" << "20" << true << "25" << false;
        // Nothing is owed any more, so the card row stays untaken. No message appears either,
        // since the balance is not what stopped it.
        QTest::newRow("cash paid it all") << "100" << "45" << false << "0" << false;
    }
    void storedValueCard()
    {
        QFETCH(QString, balance);
        QFETCH(QString, cashFirst);
        QFETCH(bool, taken);
        QFETCH(QString, card);
        QFETCH(bool, shortMessage);
        Fixture f;
        QVERIFY(f.model->addDish(QStringLiteral("B01")).ok);
        QVERIFY(f.model->setQuantity(QStringLiteral("3")).ok);
        QVERIFY(f.model->enterPayment(true, true).ok);
        if (!cashFirst.isEmpty()) {
            f.model->setPaidText(cashFirst);
            // No row has been chosen yet, so the cash lands on the first one. Swiping after 20 in
            // cash leaves 45 - 20 = 25 for the card.
            QVERIFY(f.model->applyPaidAmount().ok);
        }
        f.model->setPayRow(1);
        QVERIFY(BillModel::isCardWay(f.model->bill().payments[1]));
        PosCardClient c;
        c.Aut_ID = 9;
        c.C_ID = QStringLiteral("V009");
        c.C_Name = QStringLiteral("王五");
        c.B_EmployeeAut_ID = 4;
        c.YMoney = *Money::parse(balance);
        const BillResult r = f.model->takeStoredValueCard(c);
        const PosPayRow &row = f.model->bill().payments[1];
        QCOMPARE(row.taken, taken);
        QCOMPARE(row.PTotal, *Money::parse(card));
        // The row remembers the card's number only when it took money. The head receives the
        // member and the employee in each case, also when the balance is zero.
        QCOMPARE(row.Remark, taken ? QStringLiteral("V009") : QString());
        QCOMPARE(r.message.isEmpty(), !shortMessage);
        if (shortMessage)
            QCOMPARE(r.message, QStringLiteral("储值卡余额不足，需另加其他收款方式结算！"));
        QCOMPARE(f.model->bill().head.V_ID, QStringLiteral("V009"));
        QCOMPARE(f.model->bill().head.tcB_EmployeeAut_ID, 4);
        QCOMPARE(f.model->change(), Money());
        // The rest in cash makes the bill whole.
        f.model->setPayRow(0);
        // Typing an amount on a row replaces what the row held, so the earlier cash is added back
        // in. After 20 in cash and 25 by card this gives 45 - 45 + 20 = 20, and the cash row ends
        // at the same 20.
        const Money rest = f.model->receivable() - f.model->paid() + (cashFirst.isEmpty() ? Money() : *Money::parse(cashFirst));
        f.model->setPaidText(rest.toPlainString());
        QVERIFY(f.model->confirmPayment().ok);
        QCOMPARE(f.model->paid(), m("45"));
    }

    void discountPlanAndReset()
    {
        Fixture f;
        QVERIFY(f.model->addDish(QStringLiteral("B01")).ok);
        QVERIFY(f.model->addDish(QStringLiteral("F01")).ok);
        QVERIFY(f.model->enterPayment(true, true).ok);
        const PosDiscountPlan plan{7, QStringLiteral("八折"), m("0.8")};
        // Without a reason the plan is refused and the amount owed stays at 23.5. With one it
        // falls to 12 + 6.8 = 18.8.
        QVERIFY(!f.model->chooseDiscountPlan(plan, QString()).ok);
        QCOMPARE(f.model->receivable(), m("23.5"));
        QVERIFY(f.model->chooseDiscountPlan(plan, QStringLiteral("店长同意")).ok);
        const PosBillHead &h = f.model->bill().head;
        QCOMPARE(h.disFAAut_ID, 7);
        QCOMPARE(h.disMemo, QStringLiteral("店长同意"));
        QCOMPARE(h.GathRemark, QStringLiteral("八折"));
        QCOMPARE(f.model->receivable(), m("18.8"));
        f.model->setPaidText(QStringLiteral("10"));
        QVERIFY(f.model->applyPaidAmount().ok);
        QCOMPARE(f.model->paid(), m("10"));

        // "清除" down to an empty paid box: back to the bill's own plan, the
        // rows afresh.
        f.model->setFocus(PayBox::Paid);
        f.model->setPaidText(QStringLiteral("5"));
        // Deleting the only character empties the paid box, and that triggers the reset: the plan
        // chosen on this page is dropped, prices go back to list, and the 10 already taken is
        // discarded. The page itself stays open.
        QVERIFY(f.model->payBackspace().ok);
        QCOMPARE(h.disFAAut_ID, 0);
        QVERIFY(h.disMemo.isEmpty());
        QCOMPARE(f.line(0).SPrice, m("15"));
        QCOMPARE(f.line(0).disCount, m("1"));
        QCOMPARE(f.model->receivable(), m("23.5"));
        QCOMPARE(f.model->paid(), Money());
        QVERIFY(f.model->paymentOpen());
    }

    void keypad()
    {
        Fixture f;
        QVERIFY(f.model->addDish(QStringLiteral("B01")).ok);
        QVERIFY(f.model->enterPayment(true, true).ok);
        QCOMPARE(f.model->paidText(), QStringLiteral("15"));
        f.model->payKey(QStringLiteral("2"));   // the selected text goes
        f.model->payKey(QStringLiteral("00"));
        QCOMPARE(f.model->paidText(), QStringLiteral("200"));
        // A quick amount replaces the whole text; appended to 200 it would have read 20050.
        f.model->payQuickAmount(QStringLiteral("50"));
        QCOMPARE(f.model->paidText(), QStringLiteral("50"));
        f.model->setFocus(PayBox::Plate);
        f.model->payKey(QStringLiteral("1"));
        f.model->payKey(QStringLiteral("8"));
        QCOMPARE(f.model->plateText(), QStringLiteral("18"));
        QVERIFY(f.model->payBackspace().ok);
        // The second backspace empties the plate box and hands the focus back to the paid box,
        // whose 50 must be untouched.
        QVERIFY(f.model->payBackspace().ok);
        QCOMPARE(f.model->focus(), PayBox::Paid);
        QCOMPARE(f.model->paidText(), QStringLiteral("50"));
        // The 50 was never applied by hand. The confirmation takes it from the box, and 50 - 15
        // leaves 35 in change.
        QVERIFY(f.model->confirmPayment().ok);
        QCOMPARE(f.model->change(), m("35"));
        // Clears the bill but keeps its three amounts for display. The next dish then opens a new
        // bill, which draws the next number.
        f.model->saleSaved(QStringLiteral("KC0001"));
        QCOMPARE(f.model->lastChange(), m("35"));
        QCOMPARE(f.model->lastPaid(), m("50"));
        QCOMPARE(f.model->lastReceivable(), m("15"));
        QVERIFY(!f.model->hasHead());
        QVERIFY(f.model->bill().payments.isEmpty());
        QVERIFY(f.model->addDish(QStringLiteral("F01")).ok);
        QCOMPARE(f.model->bill().head.BNo, QStringLiteral("KC0002"));
    }

    // A bill read back from its error files keeps its payment rows through the
    // payment page; the paid box offers only what is still owed.
    void restoredBill()
    {
        Fixture f;
        QVERIFY(f.model->addDish(QStringLiteral("B01")).ok);
        QVERIFY(f.model->setQuantity(QStringLiteral("3")).ok);
        QVERIFY(f.model->enterPayment(true, true).ok);
        f.model->setPayRow(1);
        PosCardClient c;
        c.C_ID = QStringLiteral("V009");
        c.YMoney = m("30");
        QVERIFY(f.model->takeStoredValueCard(c).ok);
        // A copy by value, so the restored bill does not depend on the first model.
        const PosBill saved = f.model->bill();

        // A second fixture stands for a program started anew: its model has seen neither the
        // dishes nor the card.
        Fixture g;
        g.model->restore(saved);
        QCOMPARE(g.model->receivable(), m("45"));
        QCOMPARE(g.model->current(), 0);
        // For a new bill this step lays out untaken rows. Here the card row has to survive with
        // its 30 and its number, so that the card is not charged again, and the box offers 45 - 30
        // = 15.
        QVERIFY(g.model->enterPayment(true, true).ok);
        QCOMPARE(g.model->bill().payments[1].PTotal, m("30"));
        QCOMPARE(g.model->bill().payments[1].Remark, QStringLiteral("V009"));
        QCOMPARE(g.model->paidText(), QStringLiteral("15"));
        QVERIFY(g.model->confirmPayment().ok);
        QCOMPARE(g.model->paid(), m("45"));
        QCOMPARE(g.model->change(), Money());
        // Leaving the page starts the rows afresh.
        g.model->leavePayment();
        QCOMPARE(g.model->paid(), Money());
    }

    void headActions()
    {
        Fixture f;
        // Choosing takeaway opens the head before there is any dish. Switching to dine-in must
        // reuse that head, so the counter shows a single number drawn.
        QVERIFY(f.model->takeTakeaway().ok);
        QVERIFY(f.model->hasHead());
        QCOMPARE(f.model->bill().head.Remark, QStringLiteral("外卖"));
        QVERIFY(f.model->takeDineIn().ok);
        QCOMPARE(f.model->bill().head.Remark, QStringLiteral("堂食"));
        QCOMPARE(f.numbers, 1);
    }

    void changesWhileSaving()
    {
        Fixture f;
        QList<BillChange> seen;
        f.model->onChange = [&seen](BillChange c, int) { seen << c; };
        QVERIFY(f.model->addDish(QStringLiteral("B01")).ok);
        QVERIFY(seen.contains(BillChange::LinePosted));
        QVERIFY(seen.contains(BillChange::Totals));
        seen.clear();
        f.model->setSaving(true);
        // While saving, the model still accepts the change but reports nothing to the listener.
        // Once saving is switched off, changes are reported again.
        QVERIFY(f.model->plusOne().ok);
        QVERIFY(seen.isEmpty());
        f.model->setSaving(false);
        QVERIFY(f.model->remove().ok);
        QVERIFY(seen.contains(BillChange::LineDeleted));
    }

    // The customer display reads the receivable when a line is posted: it must
    // already count that line, not the bill as it was before.
    void postedLineSeesNewReceivable()
    {
        Fixture f;
        QList<Money> atPost;
        f.model->onChange = [&f, &atPost](BillChange c, int) {
            if (c == BillChange::LinePosted)
                atPost << f.model->receivable();
        };
        QVERIFY(f.model->addDish(QStringLiteral("B01")).ok);
        QVERIFY(f.model->plusOne().ok);
        QVERIFY(!atPost.isEmpty());
        // After the second portion the listener must have seen 30. A report sent before the totals
        // are reckoned would have seen 15, the amount of the bill before the change.
        QCOMPARE(atPost.last(), f.model->receivable());
        QVERIFY(atPost.first() < atPost.last());
    }

    void captionSplit_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        // The limit is counted in bytes, with two for a Chinese character and one for a Latin
        // letter, so six Chinese characters exactly fill the first line.
        QTest::newRow("12 bytes stay") << "香辣鸡腿汉堡" << "香辣鸡腿汉堡";
        QTest::newRow("13 bytes") << "香辣鸡腿汉堡A" << "香辣鸡腿汉堡\nA";
        // The letter and five characters make 11 bytes. The sixth would reach 13, so the break
        // comes before it instead of cutting it in half at 12.
        QTest::newRow("no half character") << "A香辣鸡腿汉堡" << "A香辣鸡腿汉\n堡";
        // The break falls after twelve letters, and the blank is kept at the start of the second
        // line.
        QTest::newRow("latin") << "Cheeseburger XL" << "Cheeseburger\n XL";
        QTest::newRow("empty") << "" << "";
    }
    void captionSplit()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QCOMPARE(splitCaption(name), caption);
    }
};

// The moc include that follows is required because the class with Q_OBJECT is defined in a source
// file and not in a header.
ZQ_TEST_MAIN(TestBillModel)
#include "tst_billmodel.moc"
