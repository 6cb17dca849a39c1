// The bill screen's menu on a database: categories, dishes under a category,
// set meals, daily specials and their prices, the code list, cooking ways,
// discount plans and factors, payment ways, the card look-up and limited
// sales; and the bill model driven on it.
#include "BillModel.h"
#include "Clock.h"
#include "Dates.h"
#include "DbValues.h"
#include "PosMenu.h"
#include "TestDb.h"
#include "ZqTest.h"

#include <QTest>

using namespace zq;
using namespace zq::pos;
using zqtest::insertId;
using zqtest::money;

namespace {

// A Wednesday, at lunch.
const QDateTime kNow(QDate(2026, 5, 20), QTime(12, 0));

// A small menu written straight into the tables. Each test builds its own and then runs
// ZQ_REQUIRE_DB on t, because without a database the constructor returns early and the ids below
// stay 0.
struct Menu {
    zqtest::TestDb t;
    qint64 burger = 0, fries = 0, cola = 0, salad = 0, stopped = 0, flour = 0, soup = 0;
    qint64 plan = 0;

    Db &db() { return t.db(); }

    // Returns the new row's id, which dish() takes as the type. A category's place in the tree
    // lies in its code alone: "0101" is below "01" because it begins with it. isMertic 1 marks raw
    // material.
    qint64 category(const QString &id, const QString &name, int isMertic = 0)
    {
        return insertId(db(), QStringLiteral("INSERT INTO B_ChuPinType (ID, TName, isMertic) VALUES (?, ?, ?)"),
                        {id, name, isMertic});
    }
    // The second unit is derived from the first: price plus 5 at Rate2 2, and the bar code is "69"
    // before the code. So B01 at 15 also sells as 大份 at 20 with bar code 69B01, the numbers
    // dishFields() checks.
    qint64 dish(const QString &code, const QString &name, const QString &jianPin, qint64 type, const char *price,
                int isTillbay = 1, int isStop = 0, int isMertic = 0, int isGQ = 0)
    {
        return insertId(db(),
                        QStringLiteral("INSERT INTO B_ChuPin (C_ID, C_Name, JianPin, CodeBar, B_ChuPinTypeAut_ID, Unit1, "
                                       "UPrice1, Unit2, UPrice2, Rate2, isTillbay, isStop, isMertic, isGQ, isKCPrint) "
                                       "VALUES (?, ?, ?, ?, ?, '份', ?, '大份', ?, 2, ?, ?, ?, ?, 1)"),
                        {code, name, jianPin, QStringLiteral("69") + code, type, money(price).toDb(),
                         (money(price) + Money::fromInt(5)).toDb(), isTillbay, isStop, isMertic, isGQ});
    }
    // Puts a special into B_MRTJ that runs from yesterday to tomorrow, so the date range holds at
    // kNow and a test varies just the switch, the Wednesday flag and the hours. Week3 is the flag
    // that counts because kNow is a Wednesday. The times are stored as date-times on the fixed day
    // 1899-12-30.
    void special(qint64 dishId, const QString &code, const QString &unit, const char *price, int isForever,
                 int weekday3, const QString &from = QStringLiteral("06:00:00"),
                 const QString &to = QStringLiteral("23:59:00"))
    {
        const QDate today = kNow.date();
        QVERIFY2(db().exec(QStringLiteral("INSERT INTO B_MRTJ (B_ChuPinAut_ID, C_ID, C_Name, Unit, SPrice, TPrice, "
                                          "BeginDate, EndDate, BeginTime, EndTime, isForever, Week3) "
                                          "VALUES (?, ?, ?, ?, 0, ?, ?, ?, ?, ?, ?, ?)"),
                           {dishId, code, code, unit, money(price).toDb(), dates::toDb(today.addDays(-1)),
                            dates::toDb(today.addDays(1)), QStringLiteral("1899-12-30 ") + from,
                            QStringLiteral("1899-12-30 ") + to, isForever, weekday3}),
                 qPrintable(db().lastError()));
    }

    // The rows differ from each other in one property at a time, such as stopped, raw material or
    // not for fast food, so that a wrong filter shows up as one particular code too many or too
    // few.
    Menu()
    {
        if (!t.ok())
            return;
        // The tests compare whole lists and exact counts, which hold only if no other rows are in
        // these tables.
        for (const char *table : {"B_ChuPinType", "B_ChuPin", "B_TaoCan", "B_MRTJ", "disFA", "disFADetail",
                                  "B_PayWay", "B_JGWay", "B_ChupinJGWay", "B_Client"})
            QVERIFY(db().exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table))));
        const qint64 food = category(QStringLiteral("01"), QStringLiteral("主食"));
        // The code puts this category below 01, so the burger must turn up in the sub-tree of 01
        // although its own type is another row.
        const qint64 burgers = category(QStringLiteral("0101"), QStringLiteral("汉堡"));
        const qint64 drinks = category(QStringLiteral("02"), QStringLiteral("饮料"));
        const qint64 raw = category(QStringLiteral("09"), QStringLiteral("原料"), 1);
        // A category whose code holds a pattern character of LIKE.
        const qint64 odd = category(QStringLiteral("0_"), QStringLiteral("其他"));
        burger = dish(QStringLiteral("B01"), QStringLiteral("牛肉汉堡"), QStringLiteral("NRHB"), burgers, "15");
        fries = dish(QStringLiteral("F01"), QStringLiteral("薯条"), QStringLiteral("ST"), food, "8.5");
        // The one dish with isTillbay 0; it is what the fast food filter has to drop from category
        // 01.
        salad = dish(QStringLiteral("F02"), QStringLiteral("沙拉"), QStringLiteral("SL"), food, "12", 0);
        // isStop 1 takes this dish off the lists by category, but the code list and the look-up by
        // code still have it.
        stopped = dish(QStringLiteral("F03"), QStringLiteral("停售饭"), QStringLiteral("TSF"), food, "9", 1, 1);
        // The last argument sets isGQ. The dish stays on the lists by category all the same;
        // dishFields() reads the flag back.
        cola = dish(QStringLiteral("D01"), QStringLiteral("可乐"), QStringLiteral("KL"), drinks, "6", 1, 0, 0, 1);
        soup = dish(QStringLiteral("X01"), QStringLiteral("例汤"), QStringLiteral("LT"), odd, "5");
        // Raw material twice over, by its own isMertic and by its category's. It can be reached by
        // id, but is on neither the category lists nor the code list.
        flour = dish(QStringLiteral("M01"), QStringLiteral("面粉"), QStringLiteral("MF"), raw, "3", 1, 0, 1);

        QVERIFY(db().exec(QStringLiteral("INSERT INTO B_TaoCan (T_ID, TName, TPrice, CPAmount, isStop) VALUES "
                                         "('T01', '汉堡套餐', 25, 2, 0), ('T02', '旧套餐', 20, 2, 1)")));
        plan = insertId(db(), QStringLiteral("INSERT INTO disFA (disName, discount) VALUES ('八折', 0.8)"));
        // A plan with factor 1 changes no price; discountPlans() is expected to leave it out.
        insertId(db(), QStringLiteral("INSERT INTO disFA (disName, discount) VALUES ('无折扣', 1)"));
        // Factors are given by category: 0.8 for 0101 and 0.9 for 01, none for drinks. The burger
        // lies under both codes, so it shows whether the nearer category wins.
        QVERIFY(db().exec(QStringLiteral("INSERT INTO disFADetail (disFAAut_ID, B_ChuPinTypeAut_ID, Discount) VALUES "
                                         "(?, ?, 0.8), (?, ?, 0.9)"),
                          {plan, burgers, plan, food}));
        QVERIFY(db().exec(QStringLiteral("INSERT INTO B_PayWay (P_ID, PName, Rate) VALUES ('01', '现金', 1), "
                                         "('02', '储值卡', 1), ('03', '港币', 0.9)")));
        // These ways belong to no dish and form the general list; the next insert gives the burger
        // a way of its own.
        QVERIFY(db().exec(QStringLiteral("INSERT INTO B_JGWay (JGWay, JPrice) VALUES ('少冰', 0), ('加辣', 1)")));
        QVERIFY(db().exec(QStringLiteral("INSERT INTO B_ChupinJGWay (B_ChuPinAut_ID, JGWay, JPrice) VALUES "
                                         "(?, '加芝士', 3)"),
                          {burger}));
    }
};

} // namespace

class TestPosMenu : public QObject {
    Q_OBJECT

private slots:
    // The burger category 0101 has four characters and 09 is raw material, so neither may appear.
    // In ASCII the underscore follows the digits, which puts "0_" last.
    void categoriesAndDishes()
    {
        Menu f;
        ZQ_REQUIRE_DB(f.t);
        PosMenu menu(f.db());
        const auto cats = menu.categories();
        QVERIFY(cats);
        QStringList ids;
        for (const PosCategory &c : *cats)
            ids << c.ID;
        // Two-character codes only, ascending, raw material left out.
        QCOMPARE(ids, (QStringList{"01", "02", "0_"}));
    }

    // The expected codes are in ascending order. F03 (stopped) and M01 (raw material) are in none
    // of the rows, whatever the prefix.
    void dishesUnder_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<bool>("onlyTillbay");
        QTest::addColumn<QStringList>("codes");
        // B01 hangs on 0101 and not on 01 itself, so this row fails if the look-up compares the
        // whole category code instead of its beginning.
        QTest::newRow("sub-tree") << "01" << false << QStringList{"B01", "F01", "F02"};
        QTest::newRow("fast food only") << "01" << true << QStringList{"B01", "F01"};
        QTest::newRow("every category") << "" << false << QStringList{"B01", "D01", "F01", "F02", "X01"};
        // Qt binds a null QString as SQL NULL, and a comparison with NULL matches no row. The null
        // head therefore has a row of its own beside the empty one.
        QTest::newRow("null head is every category") << QString() << false << QStringList{"B01", "D01", "F01", "F02", "X01"};
        QTest::newRow("no such category") << "05" << false << QStringList{};
        // M01 does exist under 09, so an empty list here comes from the raw material filter and
        // not from a lack of dishes.
        QTest::newRow("raw material") << "09" << false << QStringList{};
        // "0_" is a code, not a pattern: "01" and "02" do not match it.
        QTest::newRow("pattern characters literal") << "0_" << false << QStringList{"X01"};
        // Taken as a pattern, the percent sign would match each category and return the whole
        // menu.
        QTest::newRow("percent literal") << "%" << false << QStringList{};
    }
    void dishesUnder()
    {
        QFETCH(QString, prefix);
        QFETCH(bool, onlyTillbay);
        QFETCH(QStringList, codes);
        Menu f;
        ZQ_REQUIRE_DB(f.t);
        PosMenu menu(f.db());
        const auto dishes = menu.dishesUnder(prefix, onlyTillbay);
        // Tests that the query went through. An empty list must pass this check too, since some
        // rows expect no dishes at all.
        QVERIFY(dishes);
        QStringList got;
        for (const PosDish &d : *dishes)
            got << d.C_ID;
        QCOMPARE(got, codes);
    }

    // Look-up by code and by id, with the fields that the category lists do not test.
    void dishFields()
    {
        Menu f;
        ZQ_REQUIRE_DB(f.t);
        PosMenu menu(f.db());
        QString error;
        // The code is typed in lower case on purpose: the look-up has to find B01 without regard
        // to case.
        const auto d = menu.dishByCode(QStringLiteral("b01"), &error);
        QVERIFY2(d, qPrintable(error));
        QCOMPARE(d->Aut_ID, f.burger);
        QCOMPARE(d->CodeBar, QStringLiteral("69B01"));
        QCOMPARE(d->unit(2), QStringLiteral("大份"));
        // Units are counted from 1, so 2 is the larger portion: 15 + 5 = 20.
        QCOMPARE(d->unitPrice(2), money("20"));
        QCOMPARE(d->Rate2, money("2"));
        QVERIFY(d->isKCPrint);
        QVERIFY(d->isTillbay);
        // Stopped dishes and raw material are found by code too.
        QVERIFY(menu.dishByCode(QStringLiteral("F03"), &error));
        QVERIFY(menu.dishById(f.flour, &error));
        // The whole text has to be compared as one code. Pasted into the statement it would match
        // all rows; bound as a value it finds none, and the empty error below tells "not found"
        // from a failed query.
        QVERIFY(!menu.dishByCode(QStringLiteral("B01' OR '1'='1"), &error));
        QVERIFY(error.isEmpty());
        const auto cola = menu.dishByCode(QStringLiteral("D01"), &error);
        QVERIFY(cola && cola->isGQ);
    }

    void codeList()
    {
        Menu f;
        ZQ_REQUIRE_DB(f.t);
        PosMenu menu(f.db());
        const auto list = menu.codeList();
        QVERIFY(list);
        // B01, F01, F02, F03, D01 and X01. The stopped F03 counts here, unlike in dishesUnder().
        QCOMPARE(list->size(), 6);   // every dish but the raw material
        auto codes = [](const QList<PosDish> &l) {
            QStringList r;
            for (const PosDish &d : l)
                r << d.C_ID;
            return r;
        };
        // The filter works on the list already read, without the database. "f0" matches the start
        // of three codes regardless of case, while "NR" below matches the short name NRHB.
        QCOMPARE(codes(PosMenu::filterCodeList(*list, QStringLiteral("f0"))), (QStringList{"F01", "F02", "F03"}));
        QCOMPARE(codes(PosMenu::filterCodeList(*list, QStringLiteral("NR"))), (QStringList{"B01"}));
        QCOMPARE(codes(PosMenu::filterCodeList(*list, QStringLiteral("%"))), QStringList{});
        // A null filter text keeps the whole list.
        QCOMPARE(PosMenu::filterCodeList(*list, QString()).size(), 6);
    }

    void setMeals()
    {
        Menu f;
        ZQ_REQUIRE_DB(f.t);
        PosMenu menu(f.db());
        const auto meals = menu.setMeals();
        QVERIFY(meals);
        // T02 is stopped and is left out of the list; asking for it by code further down gives no
        // meal either, with the error still empty.
        QCOMPARE(meals->size(), 1);
        QCOMPARE(meals->first().TName, QStringLiteral("汉堡套餐"));
        QString error;
        const auto meal = menu.setMeal(QStringLiteral("T01"), &error);
        QVERIFY(meal);
        QCOMPARE(meal->TPrice, money("25"));
        QVERIFY(!menu.setMeal(QStringLiteral("T02"), &error));   // stopped
        QVERIFY(error.isEmpty());
    }

    // Of the five specials just two are in force on Wednesday at 12:00: the burger by 份 and the
    // cola by 大份. Each of the others fails one condition.
    void dailySpecials()
    {
        Menu f;
        ZQ_REQUIRE_DB(f.t);
        f.special(f.burger, QStringLiteral("B01"), QStringLiteral("份"), "12.5", 1, 1);
        f.special(f.fries, QStringLiteral("F01"), QStringLiteral("份"), "6", 0, 1);           // switched off
        f.special(f.cola, QStringLiteral("D01"), QStringLiteral("份"), "4", 1, 0);            // not on Wednesday
        f.special(f.salad, QStringLiteral("F02"), QStringLiteral("份"), "9", 1, 1,
                  QStringLiteral("14:00:00"), QStringLiteral("17:00:00"));                   // afternoon only
        // The same dish as two lines above but in its larger unit, which shows that a special
        // belongs to a dish and a unit together.
        f.special(f.cola, QStringLiteral("D01"), QStringLiteral("大份"), "7", 1, 1);
        PosMenu menu(f.db());
        const auto list = menu.dailySpecials(kNow);
        QVERIFY(list);
        QCOMPARE(list->size(), 2);
        QCOMPARE(list->at(0).C_ID, QStringLiteral("B01"));
        QCOMPARE(list->at(0).B_ChuPinAut_ID, f.burger);
        QCOMPARE(list->at(0).TPrice, money("12.5"));
        QCOMPARE(list->at(1).Unit, QStringLiteral("大份"));

        QString error;
        // specialPrice() takes the normal price and hands it back when no special applies. Here 15
        // becomes 12.5.
        QCOMPARE(menu.specialPrice(QStringLiteral("B01"), QStringLiteral("份"), money("15"), kNow, &error),
                 money("12.5"));
        // The burger's special is for 份, so the larger portion keeps its 20.
        QCOMPARE(menu.specialPrice(QStringLiteral("B01"), QStringLiteral("大份"), money("20"), kNow, &error),
                 money("20"));
        QCOMPARE(menu.specialPrice(QStringLiteral("F01"), QStringLiteral("份"), money("8.5"), kNow, &error),
                 money("8.5"));
        // Three hours after noon is 15:00, inside the window from 14:00 to 17:00, so the salad
        // falls from 12 to 9. At noon the same special was not on the list.
        QCOMPARE(menu.specialPrice(QStringLiteral("F02"), QStringLiteral("份"), money("12"), kNow.addSecs(3 * 3600),
                                   &error),
                 money("9"));
    }

    void cookingWays()
    {
        Menu f;
        ZQ_REQUIRE_DB(f.t);
        PosMenu menu(f.db());
        auto names = [](const PosCookingWays &w) {
            QStringList r;
            for (const auto &x : w.ways)
                r << x.JGWay;
            return r;
        };
        // The flag asks for the dish's own ways only: the burger has one, and the two general ways
        // must not be mixed in.
        auto own = menu.cookingWays(f.burger, true);
        QVERIFY(own && own->visible);
        QCOMPARE(names(*own), QStringList{"加芝士"});
        // Without the flag the general ways are returned, though the fries have none of their own.
        auto all = menu.cookingWays(f.fries, false);
        QVERIFY(all && all->visible);
        QCOMPARE(names(*all), (QStringList{"少冰", "加辣"}));
        // Asked for its own ways, a dish that has none gives a successful result with visible
        // false, which is different from a failed query.
        auto hidden = menu.cookingWays(f.fries, true);
        QVERIFY(hidden && !hidden->visible);
        // Id 0 stands for no dish. Even with the flag set it yields the two general ways and stays
        // visible.
        auto none = menu.cookingWays(0, true);
        QVERIFY(none && none->visible);
        QCOMPARE(none->ways.size(), 2);
    }

    void plansAndWays()
    {
        Menu f;
        ZQ_REQUIRE_DB(f.t);
        PosMenu menu(f.db());
        const auto plans = menu.discountPlans();
        QVERIFY(plans);
        QCOMPARE(plans->size(), 1);
        QCOMPARE(plans->first().disName, QStringLiteral("八折"));
        QCOMPARE(plans->first().discount, money("0.8"));
        QString error;
        // The factors come back keyed by dish id, already resolved from the categories: 0.8 for
        // the burger from 0101 and 0.9 for the fries from 01.
        const auto factors = menu.planFactors(f.plan, &error);
        QVERIFY2(factors, qPrintable(error));
        QCOMPARE(factors->value(f.burger), money("0.8"));
        QCOMPARE(factors->value(f.fries), money("0.9"));
        // Drinks have no row in the plan, so the cola has no entry at all, not an entry of 1.
        // Callers must look before they use a factor.
        QVERIFY(!factors->contains(f.cola));
        // Two layers: the outer one says whether the query worked, the inner one whether the plan
        // exists. An unknown plan id gives a filled outer and an empty inner layer.
        const auto discount = menu.planDiscount(f.plan, &error);
        QVERIFY(discount && *discount);
        QCOMPARE(**discount, money("0.8"));
        const auto missing = menu.planDiscount(f.plan + 100, &error);
        QVERIFY(missing && !*missing);
        const auto ways = menu.payWays(&error);
        QVERIFY(ways);
        QCOMPARE(ways->size(), 3);
        QCOMPARE(ways->at(1).PName, QStringLiteral("储值卡"));
        QCOMPARE(ways->at(2).Rate, money("0.9"));
    }

    void cardClients()
    {
        Menu f;
        ZQ_REQUIRE_DB(f.t);
        // The inner code in CCIP holds an apostrophe, doubled here for SQL, to show that the
        // look-up copes with one. The second client has NULL for employee and plan.
        QVERIFY(f.db().exec(QStringLiteral("INSERT INTO B_Client (C_ID, C_Name, CCIP, YMoney, B_EmployeeAut_ID, "
                                           "disFAAut_ID) VALUES ('V001', '王五', 'O''Brien-7', 30, 4, ?), "
                                           "('V002', '赵六', 'CARD2', 0, NULL, NULL)"),
                            {f.plan}));
        PosMenu menu(f.db());
        const auto one = menu.cardClients(QStringLiteral("O'Brien-7"));
        QVERIFY(one);
        QCOMPARE(one->size(), 1);
        QCOMPARE(one->first().C_ID, QStringLiteral("V001"));
        QCOMPARE(one->first().YMoney, money("30"));
        QCOMPARE(one->first().B_EmployeeAut_ID, 4);
        QCOMPARE(one->first().disFAAut_ID, std::optional<qint64>(f.plan));
        const auto two = menu.cardClients(QStringLiteral("CARD2"));
        QVERIFY(two);
        QCOMPARE(two->size(), 1);
        // The two NULL columns are read differently: the plan becomes an empty optional, the
        // employee id becomes 0.
        QVERIFY(!two->first().disFAAut_ID);
        QCOMPARE(two->first().B_EmployeeAut_ID, 0);
        const auto none = menu.cardClients(QStringLiteral("' OR '1'='1"));
        QVERIFY(none && none->isEmpty());

        // A card made in the client file (no inner code) pays by its number; the
        // number of a card with an inner code names nobody, nor does an empty text.
        QVERIFY(f.db().exec(QStringLiteral("INSERT INTO B_Client (C_ID, C_Name, YMoney) VALUES ('8990001', '孙八', 80)")));
        const auto byNumber = menu.cardClients(QStringLiteral("8990001"));
        QVERIFY(byNumber);
        QCOMPARE(byNumber->size(), 1);
        QCOMPARE(byNumber->first().C_Name, QStringLiteral("孙八"));
        // V001 has an inner code, so its client number must not open it. The null text must not
        // match the client inserted just above, who has no inner code.
        for (const QString &text : {QStringLiteral("V001"), QString()}) {
            const auto nobody = menu.cardClients(text);
            QVERIFY(nobody && nobody->isEmpty());
        }
    }

    void limitedSale()
    {
        Menu f;
        ZQ_REQUIRE_DB(f.t);
        QVERIFY(f.db().exec(QStringLiteral("UPDATE B_ChuPin SET isXL = 1, XlAmount = 10, ysAmount = 7 WHERE "
                                           "Aut_ID = ?"),
                            {f.burger}));
        PosMenu menu(f.db());
        // 10 may be sold and 7 are gone, so 3 is the largest quantity that passes; 4 is refused
        // with left 3 and an empty error, as a refusal is not a failure.
        PosLimitCheck c = menu.limitedSale(QStringLiteral("B01"), money("3"));
        QVERIFY(c.ok);
        c = menu.limitedSale(QStringLiteral("B01"), money("4"));
        QVERIFY(!c.ok);
        QVERIFY(c.error.isEmpty());
        QCOMPARE(c.left, money("3"));
        // The fries are not marked isXL, so no quantity is too large for them.
        QVERIFY(menu.limitedSale(QStringLiteral("F01"), money("400")).ok);
        // Only tested: nothing counted.
        QCOMPARE(zqtest::intOf(f.db(), QStringLiteral("SELECT CAST(ysAmount AS INTEGER) FROM B_ChuPin WHERE "
                                                      "Aut_ID = ?"),
                               {f.burger}),
                 7);
    }

    // The bill model on the real menu: a special, a member's plan by
    // category, and the payment rows from the ways.
    void billOnTheMenu()
    {
        Menu f;
        ZQ_REQUIRE_DB(f.t);
        f.special(f.burger, QStringLiteral("B01"), QStringLiteral("份"), "12.5", 1, 1);
        PosMenu menu(f.db());
        FixedClock clock(kNow);
        BillSettings s;
        s.stationNumber = QStringLiteral("1");
        s.operatorName = QStringLiteral("收银甲");
        // The callback supplies the bill number; a constant will do since one bill is made.
        BillModel model(menu, clock, s, [](QString *) { return QStringLiteral("KC0001"); });
        QVERIFY(model.addDish(QStringLiteral("B01")).ok);
        QVERIFY(model.bill().lines[0].isTJ);
        QVERIFY(model.addDish(QStringLiteral("F01")).ok);
        // Applies to the line added last, so the fries go to 2 and the burger stays at 1.
        QVERIFY(model.setQuantity(QStringLiteral("2")).ok);
        // The member comes after the dishes, so the model has to price the lines already on the
        // bill again.
        QVERIFY(model.setMember(1, QStringLiteral("V001"), QStringLiteral("王五"), f.plan).ok);
        // Burger keeps its special; fries 8.5 * 0.9 = 7.65 each.
        QCOMPARE(model.bill().lines[1].SPrice, money("7.65"));
        // 12.5 + 2 × 7.65 = 27.8. Had the plan's 0.8 also been applied to the special, the burger
        // would count 10 and the sum would be 25.3.
        QCOMPARE(model.receivable(), money("27.8"));
        // Builds one payment row for each of the three ways in the table and proposes the full
        // receivable, so confirming without typing an amount pays 27.8.
        QVERIFY(model.enterPayment(true, true).ok);
        QCOMPARE(model.bill().payments.size(), 3);
        QCOMPARE(model.paidText(), QStringLiteral("27.8"));
        QVERIFY(model.confirmPayment().ok);
        QCOMPARE(model.paid(), money("27.8"));
    }
};

ZQ_TEST_MAIN(TestPosMenu)
#include "tst_db_posmenu.moc"
