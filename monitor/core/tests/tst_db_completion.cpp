// Completing dishes at the monitor: a floor station adds what it carried out only
// while that much is left (two stations never serve the last portion twice), a
// kitchen station confirms a dish once, and a window that runs empty puts its
// table to "菜上齐" only where the table still holds the bill ordered.
#include "MonitorBoard.h"
#include "MonitorCompletion.h"
#include "MonitorFixture.h"
#include "TableStates.h"
#include "ZqTest.h"

using namespace zq;
using namespace zq::monitor;
using montest::Shop;
using zqtest::money;

class TestCompletion : public QObject {
    Q_OBJECT
private slots:
    // The pad opens only for more than one portion left; its maximum is what is left.
    void padOrAtOnce_data()
    {
        QTest::addColumn<QString>("amounts");
        QTest::addColumn<QString>("left");
        QTest::addColumn<bool>("pad");
        QTest::newRow("3 left") << "3,0,0,0" << "3" << true;
        QTest::newRow("1 left") << "1,0,0,0" << "1" << false;
        QTest::newRow("half left") << "0.5,0,0,0" << "0.5" << false;
        QTest::newRow("1.5 left") << "4,1,1,0.5" << "1.5" << true;
        QTest::newRow("returns and voids off") << "5,1,2,1" << "1" << false;
    }
    void padOrAtOnce()
    {
        QFETCH(QString, amounts);
        QFETCH(QString, left);
        QFETCH(bool, pad);
        Shop shop;
        ZQ_REQUIRE_DB(shop.t);
        const qint64 b = shop.bill("B1", "T01");
        const DishCheck c = checkDish(shop.db(), shop.line(b, 0, "鱼", amounts));
        QVERIFY(c.found());
        QCOMPARE(c.billId, b);
        QCOMPARE(c.left, money(left));
        QCOMPARE(c.needsPad(), pad);
    }

    void lineGone()
    {
        Shop shop;
        ZQ_REQUIRE_DB(shop.t);
        const qint64 l = shop.line(shop.bill("B1", "T01"), 0, "鱼", "1,0,0,0");
        QVERIFY(shop.db().exec("DELETE FROM XFDetail WHERE Aut_ID = ?", {l}));
        const DishCheck c = checkDish(shop.db(), l);
        QCOMPARE(c.outcome, DishCheck::Outcome::NotOne);
        QCOMPARE(c.message, QString("定位数据有错误，找到大于1的数据集合"));
    }

    // Floor: 3 portions; 4 is refused by the pad, 2 leaves 1, and the last one
    // (served at once) empties the window and puts the table to 5.
    void servePortions()
    {
        Shop shop;
        ZQ_REQUIRE_DB(shop.t);
        const qint64 b = shop.bill("B1", "T01");
        const qint64 l = shop.line(b, 0, "鱼", "3,0,0,0");
        shop.table("T01", core::TableOrdered, "B1");
        MonitorBoard board(shop.db(), shop.clock, Shop::floor());
        QVERIFY(board.refresh());

        const DishCheck first = checkDish(shop.db(), l);
        QCOMPARE(checkPadEntry("4", first.left).outcome, PadEntry::Outcome::Stay);
        const PadEntry two = checkPadEntry("2", first.left);
        QCOMPARE(two.outcome, PadEntry::Outcome::Accept);
        const Completion c = serveDish(shop.db(), shop.clock, b, l, two.value);
        QVERIFY(c.completed());
        QVERIFY(c.reload);
        QVERIFY(!c.tableServed);
        QCOMPARE(shop.served(l), money("2"));
        QCOMPARE(zqtest::moneyOf(shop.db(), "SELECT NoCPAmount FROM XFDetail WHERE Aut_ID = ?", {l}), money("1"));
        QVERIFY(board.loadWindow(1).ok);
        QCOMPARE(board.window(1).lines.first().quantity, money("1"));

        const DishCheck last = checkDish(shop.db(), l);
        QVERIFY(!last.needsPad());
        const Completion done = serveDish(shop.db(), shop.clock, b, l, last.left);
        QVERIFY(done.completed());
        QVERIFY(done.tableServed);
        QCOMPARE(shop.tableState("T01"), int(core::TableAllServed));
        QVERIFY(board.loadWindow(1).emptied);
        QVERIFY(board.window(1).isEmpty());
    }

    // Two stations read the same last portion; the second one writes nothing, is
    // told another station served it, and reloads.
    void raceForTheLastPortion()
    {
        Shop shop;
        ZQ_REQUIRE_DB(shop.t);
        const qint64 b = shop.bill("B1", "T01");
        const qint64 l = shop.line(b, 0, "鱼", "2,0,0,1");
        auto other = shop.t.openAnother();
        QVERIFY(other && other->isOpen());
        const DishCheck mine = checkDish(shop.db(), l);
        const DishCheck theirs = checkDish(*other, l);
        QCOMPARE(mine.left, money("1"));
        QCOMPARE(theirs.left, money("1"));

        QVERIFY(serveDish(*other, shop.clock, b, l, theirs.left).completed());
        const Completion lost = serveDish(shop.db(), shop.clock, b, l, mine.left);
        QCOMPARE(lost.outcome, Completion::Outcome::NothingDone);
        QCOMPARE(lost.messageId, QString("1520"));
        QVERIFY(lost.message.contains("鱼"));
        QVERIFY(lost.reload);
        QCOMPARE(shop.served(l), money("2"));
        QCOMPARE(zqtest::moneyOf(shop.db(), "SELECT NoCPAmount FROM XFDetail WHERE Aut_ID = ?", {l}), money("0"));
        // Reading the line afresh after the window reloaded finds nothing left.
        const DishCheck again = checkDish(shop.db(), l);
        QCOMPARE(again.left, money("0"));
        const Completion none = serveDish(shop.db(), shop.clock, b, l, again.left);
        QCOMPARE(none.outcome, Completion::Outcome::NothingDone);
        QCOMPARE(none.messageId, QString("1520"));
        QCOMPARE(shop.served(l), money("2"));
    }

    // A bill paid before its dishes went out still gets them served; its table,
    // checked out, keeps its state.
    void closedBill()
    {
        Shop shop;
        ZQ_REQUIRE_DB(shop.t);
        const qint64 b = shop.bill("B1", "T01", 1);
        const qint64 l = shop.line(b, 0, "鱼", "1,0,0,0");
        shop.table("T01", core::TableCheckedOut, "B1");
        MonitorBoard board(shop.db(), shop.clock, Shop::floor());
        QVERIFY(board.refresh());
        QCOMPARE(board.billOf(1), b);
        const Completion c = serveDish(shop.db(), shop.clock, b, l, money("1"));
        QVERIFY2(c.completed(), qPrintable(c.message));
        const WindowLoad w = board.loadWindow(1);
        QVERIFY(w.emptied);
        QVERIFY(!w.tableServed);
        QCOMPARE(shop.tableState("T01"), int(core::TableCheckedOut));
    }

    // Kitchen: the first cook's confirmation stands and asks for a slip; the second
    // cook is told and prints nothing.
    void secondCook()
    {
        Shop shop;
        ZQ_REQUIRE_DB(shop.t);
        const qint64 k = shop.department("热菜");
        const qint64 l = shop.line(shop.bill("B1", "T01"), shop.dish(k, "鱼"), "鱼", "1,0,0,0");
        auto other = shop.t.openAnother();
        QVERIFY(other && other->isOpen());
        const Completion first = confirmDish(*other, l, "张三");
        QVERIFY(first.completed());
        QVERIFY(first.printSlip);
        const Completion second = confirmDish(shop.db(), l, "李四");
        QCOMPARE(second.outcome, Completion::Outcome::NothingDone);
        QCOMPARE(second.messageId, QString("1414"));
        QVERIFY(!second.printSlip);
        QVERIFY(second.reload);
        QCOMPARE(zqtest::textOf(shop.db(), "SELECT CPCS FROM XFDetail WHERE Aut_ID = ?", {l}), QString("张三"));
        QCOMPARE(zqtest::intOf(shop.db(), "SELECT isChuPin FROM XFDetail WHERE Aut_ID = ?", {l}), 1);
        // The kitchen window runs empty without touching the table.
        shop.table("T01", core::TableOrdered, "B1");
        MonitorBoard board(shop.db(), shop.clock, Shop::kitchen(k));
        QVERIFY(board.refresh());
        QVERIFY(board.window(1).isEmpty());
        QCOMPARE(shop.tableState("T01"), int(core::TableOrdered));
    }

    // A floor window whose bill has nothing left (served elsewhere) empties; the
    // table goes to 5 only while it holds this bill, open, in state 2 or 4; a shared
    // table's seating follows its own bill.
    void tableStates_data()
    {
        QTest::addColumn<int>("tableState");
        QTest::addColumn<QString>("tableBill");
        QTest::addColumn<int>("finished");
        QTest::addColumn<int>("seatingState");   // 0: no seating row
        QTest::addColumn<int>("tableAfter");
        QTest::addColumn<int>("seatingAfter");
        QTest::newRow("ordered") << 4 << "B1" << 0 << 0 << 5 << 0;
        QTest::newRow("opened") << 2 << "B1" << 0 << 0 << 5 << 0;
        QTest::newRow("bill requested") << 8 << "B1" << 0 << 0 << 8 << 0;
        QTest::newRow("checked out") << 6 << "B1" << 0 << 0 << 6 << 0;
        QTest::newRow("another bill after a move") << 4 << "B9" << 0 << 0 << 4 << 0;
        QTest::newRow("closed bill") << 4 << "B1" << 1 << 0 << 4 << 0;
        QTest::newRow("main seating") << 4 << "B1" << 0 << 4 << 5 << 5;
        QTest::newRow("second seating") << 4 << "B9" << 0 << 4 << 4 << 5;
        QTest::newRow("seating asked for the bill") << 4 << "B9" << 0 << 8 << 4 << 8;
    }
    void tableStates()
    {
        QFETCH(int, tableState);
        QFETCH(QString, tableBill);
        QFETCH(int, finished);
        QFETCH(int, seatingState);
        QFETCH(int, tableAfter);
        QFETCH(int, seatingAfter);
        Shop shop;
        ZQ_REQUIRE_DB(shop.t);
        const qint64 b = shop.bill("B1", "T01", finished);
        const qint64 l = shop.line(b, 0, "鱼", "2,0,0,0");
        shop.table("T01", tableState, tableBill);
        if (seatingState)
            shop.seating("T01", "T01-1", "B1", tableBill, seatingState);
        MonitorBoard board(shop.db(), shop.clock, Shop::floor());
        QVERIFY(board.refresh());
        QCOMPARE(board.billOf(1), b);
        shop.servedElsewhere(l);
        const WindowLoad w = board.loadWindow(1);
        QVERIFY2(w.ok, qPrintable(w.error));
        QVERIFY(w.emptied);
        QCOMPARE(w.billId, b);
        QCOMPARE(w.tableCode, QString("T01"));
        QCOMPARE(shop.tableState("T01"), tableAfter);
        if (seatingState)
            QCOMPARE(shop.seatingState("T01-1"), seatingAfter);
        QCOMPARE(w.tableServed, tableAfter == 5 || seatingAfter == 5);
    }
};

ZQ_TEST_MAIN(TestCompletion)
#include "tst_db_completion.moc"
