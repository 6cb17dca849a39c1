// Saving an order: numbering, table state, limited sale, release to the kitchen,
// and the daily-special price.
#include "OrderEntry.h"
#include "OrderFixture.h"

#include "Clock.h"
#include "Db.h"
#include "Options.h"
#include "TestDb.h"
#include "ZqTest.h"

#include <QSqlQuery>
#include <QTest>

using namespace zq;
using namespace zq::dinein;

namespace {

// Checks order saving against a real test database, mostly with table-driven rows. A test builds a
// Shop, which seeds the database and fixes the clock, fills the Shop's order list, calls save()
// and reads the bill lines, the table state and the limited-sale count back with plain SQL. Each
// test body makes its own Shop, so no stored rows pass from one case to the next. Inside a body
// the database check comes first, then Shop::ok, then the queries, which rely on seeded rows. The
// fixed time, Monday noon, lies within the beer special's window of 11:00 to 14:00.
const QDateTime kMondayNoon(QDate(2024, 5, 6), QTime(12, 0));

struct Shop {
    zqtest::TestDb t;
    orderfix::Ids ids;
    FixedClock clock{kMondayNoon};
    core::Options options;
    OrderList order;
    // Stays false unless the database opened and the seed succeeded. The constructor cannot end a
    // test itself, so the tests check this flag before they use the fixture.
    bool ok = false;

    Shop()
    {
        // The seed runs only if the database opened, because && stops at the first false.
        ok = t.ok() && orderfix::seed(t.db(), ids);
        order.billAutId = ids.bill;
        order.operatorName = QStringLiteral("收银");
        // The lambda holds this Shop's address, so a Shop has to stay where it was built; a copy's
        // order would go on asking the first Shop's clock.
        order.now = [this] { return clock.now(); };
    }
    Db &db() { return t.db(); }
    // The code must be that of a seeded dish, since the result is dereferenced without a test.
    Dish dish(const QString &code) { return *OrderEntry::findDish(db(), code); }
    // The tests expect 2 for the seeded table before a save and 4 after a successful one.
    int tableState() { return db().scalar("SELECT iType FROM B_CRoom WHERE R_ID = 'A01'")->toInt(); }
    int count(const QString &sql) { return db().scalar(sql)->toInt(); }
    SaveResult save(bool release) { return OrderEntry::saveOrder(db(), clock, options, "收银", {ids.bill, "B001"}, order.lines, release); }

    // Beer by the case, the fish steamed with a surcharge of 2, the set meal.
    void threeDishes()
    {
        const Dish beer = dish("D02");
        // The list price and the price to charge are passed separately. At Monday noon the case of
        // beer lists at 100 and its special is 90, which is how the stored row gets DYPrice 100
        // and YPrice 90.
        order.addDish(beer, "箱", beer.UPrice2, OrderEntry::dailySpecialPrice(db(), clock.now(), "D02", "箱", beer.UPrice2));
        const Dish fish = dish("D03");
        // addDish returns the line's index, which the next two calls use to change that same line.
        const int f = order.addDish(fish, fish.Unit1, fish.UPrice1, fish.UPrice1);
        order.setAmount(f, Money::fromInt(2));
        // The surcharge of 2 counts per unit: with the amount already set to 2, the stored JPrice
        // is 4. The line's Total stays at 2 x 68 = 136, without the surcharge.
        order.applyWays(f, lineKindOrdered(), "清蒸;加辣", Money::fromInt(2));
        SetMealComposer c;
        // After start() and add(), c.chosen holds two items, which the save writes as the member
        // lines numbered 5 and 6.
        c.start(OrderEntry::setMealItems(db(), ids.setMeal));
        c.add(OrderEntry::setMealItems(db(), ids.setMeal, "A区").first());
        // A failed QVERIFY here leaves only threeDishes(), not the calling test, though Qt still
        // records the failure.
        QVERIFY(order.addSetMeal(OrderEntry::setMeals(db()).first(), c.chosen));
    }
};

} // namespace

class TestOrderEntry : public QObject {
    Q_OBJECT

private slots:
    void saveAndRelease_data()
    {
        QTest::addColumn<bool>("release");
        QTest::newRow("released (isCFPrint on)") << true;
        QTest::newRow("held back (isCFPrint off)") << false;
    }
    void saveAndRelease()
    {
        QFETCH(bool, release);
        Shop s;
        ZQ_REQUIRE_DB(s.t);
        QVERIFY(s.ok);
        // One line stored earlier: the new lines are numbered after it.
        QVERIFY(s.db().exec("INSERT INTO XFDetail (XFMasterAut_ID, No, C_ID, Amount, TypeName, isPrint, PrintType) "
                            "VALUES (?, 1, 'D01', 1, '点单', 1, 3)", {s.ids.bill}));
        s.threeDishes();
        const SaveResult r = s.save(release);
        QVERIFY2(r.ok, qPrintable(r.error + r.message));
        QCOMPARE(r.released, release);
        // The line stored earlier has number 1, so numbering goes on at 2. The set meal's own line
        // reports 0 and is stored with a NULL No, yet it uses up number 4, so its members get 5
        // and 6.
        QCOMPARE(r.numbers, (QList<int>{2, 3, 0, 5, 6}));
        QCOMPARE(s.tableState(), 4);

        QSqlQuery q = s.db().newQuery();
        // In the fresh database the line inserted above has Aut_ID 1, so the condition leaves just
        // the lines of this save, in the order they were written.
        QVERIFY(s.db().exec("SELECT No, C_ID, C_Name, Unit, DYPrice, YPrice, SPrice, isTJ, isZJ, Amount, Total, JGWay, "
                            "JPrice, isTaoCan, B_TaoCanAut_ID, TNo, isPrint, PrintType, TypeName, Operator "
                            "FROM XFDetail WHERE XFMasterAut_ID = ? AND Aut_ID > 1 ORDER BY Aut_ID", {s.ids.bill}, &q));
        // The numbers that may be NULL are held as QVariant, where a default QVariant() means the
        // column must be NULL and not merely 0.
        struct Row { QVariant no; QString code, name, unit; int dy, price; bool tj, zj; QString amount; int total;
                     QString ways; int jprice; int taoCan; bool member; QVariant tno; };
        // Worked values: beer 1 x 90 = 90, fish 2 x 68 = 136, set meal 1 x 88 = 88. The members
        // cost nothing themselves, as the price sits on the set meal's line, and TNo 1 ties the
        // three lines together.
        const QList<Row> expected{
            {2, "D02", "啤酒", "箱", 100, 90, true, true, "1", 90, "", 0, 0, false, QVariant()},
            {3, "D03", "清蒸鲈鱼", "条", 68, 68, false, false, "2", 136, "清蒸;加辣", 4, 0, false, QVariant()},
            {QVariant(), "T01", "商务套餐[套餐]", "套", 88, 88, false, false, "1", 88, "", 0, 1, false, 1},
            {5, "D01", "宫保鸡丁", "份", 0, 0, false, false, "1", 0, "", 0, 0, true, 1},
            {6, "D03", "清蒸鲈鱼", "条", 0, 0, false, false, "1", 0, "", 0, 0, true, 1},
        };
        for (const Row &e : expected) {
            QVERIFY(q.next());
            // NULL is compared first because toInt() turns NULL into 0, which would hide the
            // difference between the two.
            QCOMPARE(q.value("No").isNull(), e.no.isNull());
            if (!e.no.isNull())
                QCOMPARE(q.value("No").toInt(), e.no.toInt());
            QCOMPARE(q.value("C_ID").toString(), e.code);
            QCOMPARE(q.value("C_Name").toString(), e.name);
            QCOMPARE(q.value("Unit").toString(), e.unit);
            QCOMPARE(Money::fromDb(q.value("DYPrice")), Money::fromInt(e.dy));
            QCOMPARE(Money::fromDb(q.value("YPrice")), Money::fromInt(e.price));
            QCOMPARE(Money::fromDb(q.value("SPrice")), Money::fromInt(e.price));
            QCOMPARE(q.value("isTJ").toInt(), e.tj ? 1 : 0);
            QCOMPARE(q.value("isZJ").toInt(), e.zj ? 1 : 0);
            QCOMPARE(Money::fromDb(q.value("Amount")).toPlainString(), e.amount);
            QCOMPARE(Money::fromDb(q.value("Total")), Money::fromInt(e.total));
            QCOMPARE(q.value("JGWay").toString(), e.ways);
            QCOMPARE(Money::fromDb(q.value("JPrice")), Money::fromInt(e.jprice));
            QCOMPARE(q.value("isTaoCan").toInt(), e.taoCan);
            // Members carry the set meal's id. For other lines both NULL and 0 pass, since
            // toLongLong() reads NULL as 0.
            QCOMPARE(q.value("B_TaoCanAut_ID").toLongLong(), e.member ? s.ids.setMeal : 0);
            QCOMPARE(q.value("TNo").isNull(), e.tno.isNull());
            if (!e.tno.isNull())
                QCOMPARE(q.value("TNo").toInt(), e.tno.toInt());
            // Releasing changes isPrint alone; PrintType is 0 in both cases.
            QCOMPARE(q.value("isPrint").toInt(), release ? 1 : 0);
            QCOMPARE(q.value("PrintType").toInt(), 0);   // a kitchen ticket pending
            QCOMPARE(q.value("TypeName").toString(), QStringLiteral("点单"));
            QCOMPARE(q.value("Operator").toString(), QStringLiteral("收银"));
        }
        QVERIFY(!q.next());
        // The line stored earlier keeps its own release state.
        QCOMPARE(s.count("SELECT PrintType FROM XFDetail WHERE Aut_ID = 1"), 3);
        // Jobs for new lines are the print server's: ordering queues no row itself.
        QCOMPARE(s.count("SELECT COUNT(*) FROM S_PrintList"), 0);
        // The bill was recalculated from its lines.
        QVERIFY(Money::fromDb(*s.db().scalar("SELECT XFTotal FROM XFMaster WHERE Aut_ID = ?", {s.ids.bill})).sign() > 0);
    }

    void failedSaveStoresAndReleasesNothing()
    {
        Shop s;
        ZQ_REQUIRE_DB(s.t);
        QVERIFY(s.ok);
        // The second line's insert fails after the first line, the table state and
        // the limited-sale count have been written.
        if (s.t.engine() == Engine::SQLite) {
            // In SQLite, RAISE(ABORT) undoes just the failing statement and leaves the transaction
            // open, so the earlier writes vanish only if the save rolls back.
            QVERIFY(s.db().execRaw("CREATE TRIGGER fail_d03 BEFORE INSERT ON XFDetail WHEN NEW.C_ID = 'D03' "
                                   "BEGIN SELECT RAISE(ABORT, 'forced failure'); END"));
        } else {
            // Returning NEW lets the other rows through; a BEFORE trigger that returned NULL would
            // drop them without an error.
            QVERIFY(s.db().execRaw("CREATE FUNCTION fail_d03() RETURNS trigger AS $$ BEGIN IF NEW.C_ID = 'D03' THEN "
                                   "RAISE EXCEPTION 'forced failure'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql"));
            QVERIFY(s.db().execRaw("CREATE TRIGGER fail_d03 BEFORE INSERT ON XFDetail FOR EACH ROW EXECUTE FUNCTION fail_d03()"));
        }
        // The limited dish has to come first, otherwise the failure would strike before its count
        // had been raised and the check on ysAmount would prove nothing.
        const Dish duck = s.dish("D05");
        s.order.addDish(duck, duck.Unit1, duck.UPrice1, duck.UPrice1);
        const Dish fish = s.dish("D03");
        s.order.addDish(fish, fish.Unit1, fish.UPrice1, fish.UPrice1);
        const SaveResult r = s.save(true);
        QVERIFY(!r.ok);
        // The trigger's own text shows that the save failed for the intended reason and not for
        // another one.
        QVERIFY(r.error.contains("forced failure"));
        QVERIFY(!r.released);
        QVERIFY(r.lineIds.isEmpty());
        QCOMPARE(s.count("SELECT COUNT(*) FROM XFDetail"), 0);
        QCOMPARE(s.tableState(), 2);
        QCOMPARE(Money::fromDb(*s.db().scalar("SELECT ysAmount FROM B_ChuPin WHERE C_ID = 'D05'")), Money());
        QCOMPARE(s.count("SELECT COUNT(*) FROM S_PrintList"), 0);
        // The connection is usable afterwards.
        QVERIFY(s.db().exec("DELETE FROM B_Memo"));
    }

    // Long orders go in several statements and a limited dish is counted in its
    // turn: every line keeps its own values, number and id, in list order.
    void longOrderStoredInOrder_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<QList<int>>("limitedAt");   // lines of the limited dish (5 left)
        QTest::addColumn<bool>("saved");
        QTest::newRow("one line") << 1 << QList<int>{} << true;
        QTest::newRow("one line, limited") << 1 << QList<int>{0} << true;
        QTest::newRow("17 lines") << 17 << QList<int>{} << true;
        QTest::newRow("40 lines, limited first, between and last") << 40 << QList<int>{0, 15, 16, 39} << true;
        // Five are left, so the lines at 2, 20, 21, 22 and 23 use them up and the one at 24 is
        // refused, with 0 remaining in the message.
        QTest::newRow("sixth limited line refused") << 30 << QList<int>{2, 20, 21, 22, 23, 24} << false;
    }
    void longOrderStoredInOrder()
    {
        QFETCH(int, lines);
        QFETCH(QList<int>, limitedAt);
        QFETCH(bool, saved);
        Shop s;
        ZQ_REQUIRE_DB(s.t);
        QVERIFY(s.ok);
        QVERIFY(s.db().exec("INSERT INTO XFDetail (XFMasterAut_ID, No, C_ID, Amount, TypeName, isPrint) "
                            "VALUES (?, 1, 'D01', 1, '点单', 1)", {s.ids.bill}));
        const Dish chicken = s.dish("D01");
        const Dish duck = s.dish("D05");
        for (int i = 0; i < lines; ++i) {
            if (limitedAt.contains(i)) {
                s.order.addDish(duck, duck.Unit1, duck.UPrice1, duck.UPrice1);
            } else {
                // A quantity and a price of its own, so that no line takes another's values.
                const int k = s.order.addDish(chicken, chicken.Unit1, chicken.UPrice1, Money::fromInt(100 + i));
                s.order.setAmount(k, Money::fromInt(i + 1));
            }
        }
        const SaveResult r = s.save(true);
        QCOMPARE(r.ok, saved);
        // The line inserted beforehand accounts for the extra 1, and it is all that remains after
        // a refusal.
        QCOMPARE(s.count("SELECT COUNT(*) FROM XFDetail"), saved ? lines + 1 : 1);
        QCOMPARE(Money::fromDb(*s.db().scalar("SELECT ysAmount FROM B_ChuPin WHERE C_ID = 'D05'")),
                 Money::fromInt(saved ? int(limitedAt.size()) : 0));
        if (!saved) {
            // A refusal is reported through refused and message, unlike the database failure
            // above, which fills error.
            QVERIFY(r.refused);
            QCOMPARE(r.message, QStringLiteral("出品【烤鸭】限量销售，剩下0"));
            QCOMPARE(s.tableState(), 2);
            return;
        }
        QVERIFY(r.released);
        QCOMPARE(int(r.lineIds.size()), lines);
        QSqlQuery q = s.db().newQuery();
        // No > 1 skips the earlier line. It would also skip a NULL number, but this order holds no
        // set meal.
        QVERIFY(s.db().exec("SELECT Aut_ID, No, C_ID, SPrice, Amount, Total, isPrint FROM XFDetail "
                            "WHERE XFMasterAut_ID = ? AND No > 1 ORDER BY Aut_ID", {s.ids.bill}, &q));
        for (int i = 0; i < lines; ++i) {
            QVERIFY(q.next());
            const bool limited = limitedAt.contains(i);
            // Ids must rise in list order, so the n-th row by Aut_ID is the n-th line of the
            // order.
            QCOMPARE(q.value(0).toLongLong(), r.lineIds.at(i));
            QCOMPARE(q.value(1).toInt(), i + 2);
            QCOMPARE(r.numbers.at(i), i + 2);
            QCOMPARE(q.value(2).toString(), limited ? QStringLiteral("D05") : QStringLiteral("D01"));
            const Money price = limited ? Money::fromInt(98) : Money::fromInt(100 + i);
            const int amount = limited ? 1 : i + 1;
            QCOMPARE(Money::fromDb(q.value(3)), price);
            QCOMPARE(Money::fromDb(q.value(4)), Money::fromInt(amount));
            QCOMPARE(Money::fromDb(q.value(5)), price * amount);
            QCOMPARE(q.value(6).toInt(), 1);
        }
        QVERIFY(!q.next());
    }

    void availabilityWhenAdding_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("ysAmount");
        QTest::addColumn<int>("expected");
        QTest::newRow("ordinary") << "D01" << "0" << int(OrderEntry::Availability::Ok);
        QTest::newRow("code in other case") << "d01" << "0" << int(OrderEntry::Availability::Ok);
        QTest::newRow("sold out") << "D04" << "0" << int(OrderEntry::Availability::SoldOut);
        QTest::newRow("limited, some left") << "D05" << "4" << int(OrderEntry::Availability::Ok);
        // The limit is 5: with 4 sold the dish can still be added, with 5 it cannot.
        QTest::newRow("limited, used up") << "D05" << "5" << int(OrderEntry::Availability::LimitReached);
    }
    void availabilityWhenAdding()
    {
        QFETCH(QString, code);
        QFETCH(QString, ysAmount);
        QFETCH(int, expected);
        Shop s;
        ZQ_REQUIRE_DB(s.t);
        QVERIFY(s.ok);
        // The count is set on D05 in every case; rows that ask about another dish pass 0.
        QVERIFY(s.db().exec("UPDATE B_ChuPin SET ysAmount = ? WHERE C_ID = 'D05'", {Money::parse(ysAmount)->toDb()}));
        QCOMPARE(int(OrderEntry::availability(s.db(), code)), expected);
    }

    void limitedDishCountedOrRefused_data()
    {
        QTest::addColumn<QStringList>("amounts");
        QTest::addColumn<bool>("saved");
        QTest::addColumn<QString>("ysAfter");
        QTest::addColumn<QString>("message");
        // 2 + 3 reaches the limit of 5 exactly, which is still allowed.
        QTest::newRow("within the limit") << QStringList{"2", "3"} << true << "5" << "";
        // After 2 + 2 one is left, so the third 2 is refused with "1" in the message. The count
        // returns to 0 because the two accepted lines are undone as well.
        QTest::newRow("third line over") << QStringList{"2", "2", "2"} << false << "0"
                                         << "出品【烤鸭】限量销售，剩下1";
    }
    void limitedDishCountedOrRefused()
    {
        QFETCH(QStringList, amounts);
        QFETCH(bool, saved);
        QFETCH(QString, ysAfter);
        QFETCH(QString, message);
        Shop s;
        ZQ_REQUIRE_DB(s.t);
        QVERIFY(s.ok);
        const Dish duck = s.dish("D05");
        for (const QString &a : amounts) {
            const int i = s.order.addDish(duck, duck.Unit1, duck.UPrice1, duck.UPrice1);
            s.order.setAmount(i, *Money::parse(a));
        }
        const SaveResult r = s.save(true);
        QCOMPARE(r.ok, saved);
        QCOMPARE(r.refused, !saved);
        QCOMPARE(r.message, message);
        QCOMPARE(Money::fromDb(*s.db().scalar("SELECT ysAmount FROM B_ChuPin WHERE C_ID = 'D05'")).toPlainString(), ysAfter);
        QCOMPARE(s.count("SELECT COUNT(*) FROM XFDetail"), saved ? int(amounts.size()) : 0);
        QCOMPARE(s.tableState(), saved ? 4 : 2);
    }

    void dailySpecialPrice_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<int>("price");
        QTest::addColumn<int>("listed");
        const QDate monday(2024, 5, 6);
        QTest::newRow("Monday noon, by the case") << QDateTime(monday, QTime(12, 0)) << "D02" << "箱" << 90 << 1;
        // Both ends belong to the window: 11:00 and 14:00 get the special price, while 14:00:01
        // does not.
        QTest::newRow("start of the window") << QDateTime(monday, QTime(11, 0)) << "D02" << "箱" << 90 << 1;
        QTest::newRow("end of the window") << QDateTime(monday, QTime(14, 0)) << "D02" << "箱" << 90 << 1;
        // The special applies to the case alone. A bottle keeps its price of 10, although the
        // special is in force and listed.
        QTest::newRow("other unit") << QDateTime(monday, QTime(12, 0)) << "D02" << "瓶" << 10 << 1;
        QTest::newRow("after the window") << QDateTime(monday, QTime(14, 0, 1)) << "D02" << "箱" << 100 << 0;
        QTest::newRow("before the window") << QDateTime(monday, QTime(10, 59)) << "D02" << "箱" << 100 << 0;
        QTest::newRow("Tuesday") << QDateTime(monday.addDays(1), QTime(12, 0)) << "D02" << "箱" << 100 << 0;
        // 3 June 2024 is also a Monday at noon, so the end date is the one thing that rules it
        // out.
        QTest::newRow("Monday after the end date") << QDateTime(QDate(2024, 6, 3), QTime(12, 0)) << "D02" << "箱" << 100 << 0;
        // The dish keeps its price of 28; the one special listed at that time is the beer's.
        QTest::newRow("switched off") << QDateTime(monday, QTime(12, 0)) << "D01" << "份" << 28 << 1;
    }
    void dailySpecialPrice()
    {
        QFETCH(QDateTime, now);
        QFETCH(QString, code);
        QFETCH(QString, unit);
        QFETCH(int, price);
        QFETCH(int, listed);
        Shop s;
        ZQ_REQUIRE_DB(s.t);
        QVERIFY(s.ok);
        const Dish d = s.dish(code);
        bool ok = false;
        // The unit's own price goes in as the fallback. ok starts as false, so the check below
        // proves that the call set it.
        QCOMPARE(OrderEntry::dailySpecialPrice(s.db(), now, code, unit, *d.priceOfUnit(unit), &ok), Money::fromInt(price));
        QVERIFY(ok);
        // Today's list holds the beer special exactly while it is in force.
        QCOMPARE(int(OrderEntry::specials(s.db(), now).size()), listed);
    }
};

ZQ_TEST_MAIN(TestOrderEntry)
#include "tst_db_orderentry.moc"
