// The four bill windows and the waiting-tables panel: which bills a station
// fills in, which wait as buttons, when the timer refreshes, what "/" brings in,
// and that the values reach the database bound.
#include "MonitorBoard.h"
#include "MonitorCompletion.h"
#include "MonitorFixture.h"
#include "QueryPlans.h"
#include "ZqTest.h"

using namespace zq;
using namespace zq::monitor;
using montest::Shop;

namespace {

QStringList windowTables(const MonitorBoard &b)
{
    QStringList out;
    for (int n = 1; n <= MonitorBoard::WindowCount; ++n)
        out << (b.window(n).isEmpty() ? QStringLiteral("-") : b.window(n).tableCode);
    return out;
}

QStringList panelCaptions(const MonitorBoard &b)
{
    QStringList out;
    for (const PendingTable &p : b.pendingTables())
        out << p.caption;
    return out;
}

// Bills with and without work left at each kind of station; K1 is the kitchen
// department of the kitchen station.
struct Mixed : Shop {
    qint64 k1 = 0, k2 = 0;
    Mixed()
    {
        k1 = department(QStringLiteral("热菜"));
        k2 = department(QStringLiteral("凉菜"));
        const qint64 hot = dish(k1, QStringLiteral("鱼香肉丝"));
        const qint64 cold = dish(k2, QStringLiteral("拍黄瓜"));
        line(bill("B01", "A01"), hot, "鱼香肉丝", "2,0,0,0");
        line(bill("B02", "A02"), hot, "served and produced", "1,0,0,1", 1);
        line(bill("B03", "A03"), hot, "produced, 1 to serve", "2,0,0,1", 1);
        line(bill("B04", "A04"), hot, "served, not produced", "1,0,0,1", 0);
        line(bill("B05", "A05"), cold, "other kitchen", "1,0,0,0");
        line(bill("B06", "A6"), hot, "short table code", "1,0,0,0");
        // A closed bill keeps its work until the day opening marks it done.
        line(bill("B07", "VIP号包房甲乙", 1), hot, "closed bill", "1,0,0,0");
        line(bill("B08", "A08"), hot, "set-meal head", "1,0,0,0", 0, 1);
        line(bill("B09", "A09"), hot, "voided and returned", "2,1,1,0", 1);
        line(bill("B10", "A10"), hot, "last", "3,0,0,0");
    }
};

} // namespace

class TestBoard : public QObject {
    Q_OBJECT
private slots:
    void fill_data()
    {
        QTest::addColumn<bool>("kitchen");
        QTest::addColumn<QStringList>("windows");
        QTest::addColumn<QStringList>("panel");
        // "A6" has work but no button (two bytes); the 13-byte code breaks after its 12th byte.
        QTest::newRow("floor") << false << QStringList{"A01", "A03", "A05", "A6"}
                               << QStringList{"VIP号包房甲\n乙", "A10"};
        QTest::newRow("kitchen") << true << QStringList{"A01", "A04", "A6", "VIP号包房甲乙"} << QStringList{"A10"};
    }
    void fill()
    {
        QFETCH(bool, kitchen);
        QFETCH(QStringList, windows);
        QFETCH(QStringList, panel);
        Mixed shop;
        ZQ_REQUIRE_DB(shop.t);
        MonitorBoard board(shop.db(), shop.clock, kitchen ? Shop::kitchen(shop.k1) : Shop::floor());
        QString error;
        QVERIFY2(board.refresh(&error), qPrintable(error));
        QCOMPARE(windowTables(board), windows);
        QCOMPARE(panelCaptions(board), panel);
        // The shown bills stay out of the panel on the next refresh too.
        QVERIFY(board.refresh(&error));
        QCOMPARE(windowTables(board), windows);
        QCOMPARE(panelCaptions(board), panel);
    }

    // What a window lists: at a floor station what is left to serve, with the order
    // time; at a kitchen station the department's dishes not produced, with the way.
    void windowLines()
    {
        Shop shop;
        ZQ_REQUIRE_DB(shop.t);
        const qint64 k1 = shop.department("热菜");
        const qint64 k2 = shop.department("凉菜");
        const qint64 b = shop.bill("B1", "A01", 0, "少辣");
        shop.line(b, shop.dish(k1, "鱼"), "鱼", "3,1,0,1", 0, 0, "清蒸");
        shop.line(b, shop.dish(k2, "黄瓜"), "黄瓜", "2,0,0,0", 1, 0, "凉拌");
        shop.line(b, shop.dish(k1, "汤"), "汤", "1,0,0,1", 0, 0, "");

        MonitorBoard floor(shop.db(), shop.clock, Shop::floor());
        QVERIFY(floor.refresh());
        const BillView &f = floor.window(1);
        QCOMPARE(f.billNo, QString("B1"));
        QCOMPARE(f.remark, QString("少辣"));
        QCOMPARE(f.lines.size(), 2);
        QCOMPARE(f.lines.at(0).dishName, QString("鱼"));
        QCOMPARE(f.lines.at(0).quantity, zqtest::money("1"));
        QCOMPARE(f.lines.at(1).quantity, zqtest::money("2"));
        QCOMPARE(f.lines.at(0).fifthColumn(StationKind::Floor), QString("03-02 19:20"));
        QCOMPARE(f.rowMessage(2, StationKind::Floor), QString("A01(B1)【2】 黄瓜 03-02 19:20"));

        MonitorBoard kitchen(shop.db(), shop.clock, Shop::kitchen(k1));
        QVERIFY(kitchen.refresh());
        const BillView &k = kitchen.window(1);
        QCOMPARE(k.lines.size(), 2);
        QCOMPARE(k.lines.at(0).dishName, QString("鱼"));
        QCOMPARE(k.lines.at(0).quantity, zqtest::money("2"));   // voided portion off, served ones in
        QCOMPARE(k.lines.at(1).dishName, QString("汤"));
        QCOMPARE(k.rowMessage(1, StationKind::Kitchen), QString("A01(B1)【1】 鱼 清蒸"));
    }

    // Five bills: four windows and one button. The first tick refreshes at once, then
    // every refreshTime ticks; a window emptied by its last completion takes the
    // fifth bill at the next refresh, not before.
    void ticks()
    {
        Shop shop;
        ZQ_REQUIRE_DB(shop.t);
        QList<qint64> lines;
        QList<qint64> bills;
        for (int i = 1; i <= 5; ++i) {
            bills << shop.bill(QStringLiteral("B%1").arg(i), QStringLiteral("T0%1").arg(i));
            lines << shop.line(bills.last(), 0, "菜", "1,0,0,0");
        }
        MonitorBoard board(shop.db(), shop.clock, Shop::floor(3));
        QCOMPARE(board.refreshCounter(), -1);
        const auto first = board.tick();
        QVERIFY(first.refreshed && first.ok);
        QCOMPARE(first.clockText, QString("2026-03-02 19:30:00"));
        QCOMPARE(windowTables(board), (QStringList{"T01", "T02", "T03", "T04"}));
        QCOMPARE(panelCaptions(board), QStringList{"T05"});

        QVERIFY(serveDish(shop.db(), shop.clock, bills[1], lines[1], zqtest::money("1")).completed());
        QVERIFY(board.loadWindow(2).emptied);
        QVERIFY(board.window(2).isEmpty());
        QVERIFY(!board.tick().refreshed);
        QVERIFY(!board.tick().refreshed);
        QVERIFY(board.window(2).isEmpty());
        QVERIFY(board.tick().refreshed);
        QCOMPARE(windowTables(board), (QStringList{"T01", "T05", "T03", "T04"}));
        QVERIFY(board.pendingTables().isEmpty());
        QVERIFY(!board.tick().refreshed);
    }

    // A window that shows a bill is not reloaded by the refresh; work served
    // elsewhere shows when the window reloads.
    void shownWindowsKeepTheirLines()
    {
        Shop shop;
        ZQ_REQUIRE_DB(shop.t);
        const qint64 b = shop.bill("B1", "T01");
        const qint64 l = shop.line(b, 0, "菜", "1,0,0,0");
        shop.line(b, 0, "汤", "1,0,0,0");
        MonitorBoard board(shop.db(), shop.clock, Shop::floor());
        QVERIFY(board.refresh());
        shop.servedElsewhere(l);
        QVERIFY(board.refresh());
        QCOMPARE(board.window(1).lines.size(), 2);
        QVERIFY(board.loadWindow(1).ok);
        QCOMPARE(board.window(1).lines.size(), 1);
    }

    // A database error during a refresh comes back for the message line, and the
    // next tick tries again instead of waiting a whole period.
    void failedRefreshRetries()
    {
        Shop shop;
        ZQ_REQUIRE_DB(shop.t);
        shop.line(shop.bill("B1", "T01"), 0, "菜", "1,0,0,0");
        MonitorBoard board(shop.db(), shop.clock, Shop::floor(10));
        QVERIFY(shop.db().execRaw("ALTER TABLE XFMaster RENAME TO XFMaster_away"));
        const auto failed = board.tick();
        QVERIFY(failed.refreshed);
        QVERIFY(!failed.ok);
        QVERIFY(!failed.error.isEmpty());
        QVERIFY(board.window(1).isEmpty());
        const auto again = board.tick();
        QVERIFY(again.refreshed);
        QVERIFY(!again.ok);
        QVERIFY(shop.db().execRaw("ALTER TABLE XFMaster_away RENAME TO XFMaster"));
        const auto back = board.tick();
        QVERIFY(back.refreshed);
        QVERIFY2(back.ok, qPrintable(back.error));
        QCOMPARE(board.window(1).tableCode, QString("T01"));
        QVERIFY(!board.tick().refreshed);
    }

    // "/" + table code: the one bill of that table with work left that windows 1
    // to 3 do not show goes into window 4.
    void showTable_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QStringList>("windows");
        const QStringList unchanged{"T01", "T02", "T03", "T04"};
        QTest::newRow("waiting table") << "T06" << int(MonitorBoard::ShowTable::Shown)
                                       << QStringList{"T01", "T02", "T03", "T06"};
        QTest::newRow("other case") << "t06" << int(MonitorBoard::ShowTable::Shown)
                                    << QStringList{"T01", "T02", "T03", "T06"};
        QTest::newRow("two bytes, no button") << "T5" << int(MonitorBoard::ShowTable::Shown)
                                              << QStringList{"T01", "T02", "T03", "T5"};
        QTest::newRow("13 bytes") << "VIP号包房甲乙" << int(MonitorBoard::ShowTable::Shown)
                                  << QStringList{"T01", "T02", "T03", "VIP号包房甲乙"};
        QTest::newRow("shown in window 2") << "T02" << int(MonitorBoard::ShowTable::NoBill) << unchanged;
        QTest::newRow("window 4's own") << "T04" << int(MonitorBoard::ShowTable::Shown) << unchanged;
        QTest::newRow("two bills on one table") << "T07" << int(MonitorBoard::ShowTable::SeveralBills) << unchanged;
        QTest::newRow("nothing left") << "T08" << int(MonitorBoard::ShowTable::NoBill) << unchanged;
        QTest::newRow("no such table") << "X99" << int(MonitorBoard::ShowTable::NoBill) << unchanged;
        QTest::newRow("quoted text") << "T06' OR '1'='1" << int(MonitorBoard::ShowTable::NoBill) << unchanged;
    }
    void showTable()
    {
        QFETCH(QString, code);
        QFETCH(int, outcome);
        QFETCH(QStringList, windows);
        Shop shop;
        ZQ_REQUIRE_DB(shop.t);
        for (const char *t : {"T01", "T02", "T03", "T04", "T5", "T06", "VIP号包房甲乙", "T07", "T07"})
            shop.line(shop.bill(QStringLiteral("B%1").arg(shop.no + 1), QString::fromUtf8(t)), 0, "菜", "1,0,0,0");
        shop.line(shop.bill("B99", "T08"), 0, "served", "1,0,0,1");
        MonitorBoard board(shop.db(), shop.clock, Shop::floor());
        QVERIFY(board.refresh());
        QCOMPARE(windowTables(board), (QStringList{"T01", "T02", "T03", "T04"}));

        zqtest::StatementRecorder sent(shop.db());
        QString error;
        QCOMPARE(int(board.showTable(code, &error)), outcome);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(windowTables(board), windows);
        // The code travels as a value, never inside the statement.
        bool codeBound = false;
        for (const auto &s : sent.all()) {
            QVERIFY2(!s.sql.contains(code, Qt::CaseInsensitive), qPrintable(s.sql));
            if (s.params.contains(code))
                codeBound = true;
        }
        QVERIFY(codeBound);
        // The bill window 4 lost comes back as a button.
        if (outcome == int(MonitorBoard::ShowTable::Shown) && windows.last() != "T04")
            QVERIFY(panelCaptions(board).contains("T04"));
    }

    // The refresh's statements use the partial indexes on both engines: with a year
    // of served lines the monitor never walks the bill history.
    void refreshUsesIndexes_data()
    {
        QTest::addColumn<bool>("kitchen");
        QTest::newRow("floor") << false;
        QTest::newRow("kitchen") << true;
    }
    void refreshUsesIndexes()
    {
        QFETCH(bool, kitchen);
        Shop shop;
        ZQ_REQUIRE_DB(shop.t);
        const qint64 k = shop.department("热菜");
        const qint64 d = shop.dish(k, "鱼");
        // Served and produced history, as the day opening leaves it: 2000 closed
        // bills of two lines of the same dish.
        QVERIFY2(shop.db().exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000)"
                                " INSERT INTO XFMaster (BNo, R_ID, isFinish) SELECT 'H' || i, 'H01', 1 FROM n"),
                 qPrintable(shop.db().lastError()));
        for (int i = 0; i < 2; ++i)
            QVERIFY2(shop.db().exec("INSERT INTO XFDetail (XFMasterAut_ID, B_ChuPinAut_ID, C_Name, Amount, FeiAmount, TuiAmount,"
                                    " ChuPinAmount, isChuPin, isTaoCan) SELECT Aut_ID, ?, 'old', 1, 0, 0, 1, 1, 0 FROM XFMaster"
                                    " WHERE isFinish = 1",
                                    {d}),
                     qPrintable(shop.db().lastError()));
        for (int i = 1; i <= 6; ++i)
            shop.line(shop.bill(QStringLiteral("B%1").arg(i), QStringLiteral("T0%1").arg(i)), d, "鱼", "1,0,0,0");
        QVERIFY(zqtest::analyze(shop.db()));
        MonitorBoard board(shop.db(), shop.clock, kitchen ? Shop::kitchen(k) : Shop::floor());
        zqtest::StatementRecorder sent(shop.db());
        QVERIFY(board.refresh());
        QVERIFY(board.loadWindow(1).ok);
        QVERIFY(board.showTable("T05") == MonitorBoard::ShowTable::Shown);
        for (const auto &s : sent.distinct()) {
            if (!s.sql.startsWith("SELECT"))
                continue;
            for (const bool generic : shop.t.engine() == Engine::PostgreSQL ? QList<bool>{false, true} : QList<bool>{false}) {
                const auto check = zqtest::checkPlan(shop.db(), s.sql, s.params, {"XFDetail", "XFMaster"}, generic);
                QVERIFY2(check.error.isEmpty(), qPrintable(check.error));
                QStringList scanned = check.scanned;
                // Reading the whole partial index of open work is what it is there for.
                const QStringList steps = check.plan.split('\n');
                const bool onlyOpenWork = std::all_of(steps.begin(), steps.end(), [](const QString &l) {
                    return !l.startsWith("SCAN XFDetail") || l.contains("USING INDEX IX_XFDetail_To");
                });
                if (shop.t.engine() == Engine::SQLite && onlyOpenWork)
                    scanned.removeAll("XFDetail");
                QVERIFY2(scanned.isEmpty(), qPrintable(s.sql + "\n" + check.plan));
            }
        }
    }
};

ZQ_TEST_MAIN(TestBoard)
#include "tst_db_board.moc"
