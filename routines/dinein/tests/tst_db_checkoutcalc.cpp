// Checkout recalculation of a stored bill: what the loader reads and what is written back.
#include "CheckoutCalc.h"
#include "Clock.h"
#include "Db.h"
#include "DbValues.h"
#include "TestDb.h"
#include "ZqTest.h"

#include <QSqlQuery>
#include <QTest>

using namespace zq;
using namespace zq::dinein;
using zqtest::moneyOf;

namespace {

constexpr auto M = &zqtest::money;

const QDateTime kNow(QDate(2026, 3, 2), QTime(13, 10));

qint64 idOf(Db &db, const QString &sql, const QVariantList &params)
{
    const auto v = db.scalar(sql, params);
    return v ? v->toLongLong() : 0;
}

// Two categories; dishes: a main course, a drink outside the minimum (same
// category), a side dish of the second category. Plan "八折": 0.9 on the
// receivable, 0.8 on the first category. Mode: tea 5 a guest, service 10 %,
// room 30 an hour. Bill B001 opened two hours ago by two guests, deposit 20.
struct Fixture {
    qint64 mode = 0, plan = 0, bill = 0;
    qint64 main = 0, drink = 0, side = 0;

    bool build(Db &db)
    {
        bool ok = db.exec("INSERT INTO B_ChuPinType (ID, TName) VALUES ('01', '热菜'), ('02', '小吃')");
        const qint64 hot = idOf(db, "SELECT Aut_ID FROM B_ChuPinType WHERE ID = ?", {"01"});
        const qint64 snack = idOf(db, "SELECT Aut_ID FROM B_ChuPinType WHERE ID = ?", {"02"});
        ok = ok && db.exec("INSERT INTO B_ChuPin (C_ID, C_Name, B_ChuPinTypeAut_ID, isCYZDJ) VALUES"
                           " ('101', '主菜', ?, 0), ('102', '饮料', ?, 1), ('201', '小吃', ?, 0)",
                           {hot, hot, snack});
        main = idOf(db, "SELECT Aut_ID FROM B_ChuPin WHERE C_ID = ?", {"101"});
        drink = idOf(db, "SELECT Aut_ID FROM B_ChuPin WHERE C_ID = ?", {"102"});
        side = idOf(db, "SELECT Aut_ID FROM B_ChuPin WHERE C_ID = ?", {"201"});
        ok = ok && db.exec("INSERT INTO B_XF (XWay, PerMoney, ZDXF, RoomMoney, FWL) VALUES ('堂食', 5, 0, 30, 10)");
        mode = idOf(db, "SELECT Aut_ID FROM B_XF WHERE XWay = ?", {"堂食"});
        ok = ok && db.exec("INSERT INTO disFA (disName, discount) VALUES ('八折', 0.9)");
        plan = idOf(db, "SELECT Aut_ID FROM disFA WHERE disName = ?", {"八折"});
        ok = ok && db.exec("INSERT INTO disFADetail (disFAAut_ID, B_ChuPinTypeAut_ID, ID, TName, Discount)"
                           " VALUES (?, ?, '01', '热菜', 0.8)",
                           {plan, hot});
        ok = ok && db.exec("INSERT INTO XFMaster (BNo, X_Date, B_XFAut_ID, disFAAut_ID, MNum, Pay)"
                           " VALUES ('B001', ?, ?, ?, 2, 20)",
                           {kNow.addSecs(-2 * 3600), mode, plan});
        bill = idOf(db, "SELECT Aut_ID FROM XFMaster WHERE BNo = ?", {"B001"});
        // dish, price, amount, song, isZJ
        const struct { qint64 dish; int price, amount, song, zj; } lines[] = {
            {main, 50, 2, 0, 0}, {drink, 30, 1, 0, 0}, {side, 10, 3, 1, 0}, {main, 50, 1, 0, 1}};
        for (const auto &l : lines)
            ok = ok && db.exec("INSERT INTO XFDetail (XFMasterAut_ID, B_ChuPinAut_ID, DYPrice, YPrice, SPrice, Amount,"
                               " SongAmount, isZJ, disCount) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 1)",
                               {bill, l.dish, l.price, l.price, l.price, l.amount, l.song, l.zj});
        return ok;
    }
};

} // namespace

class TestDbCheckoutCalc : public QObject {
    Q_OBJECT
    FixedClock clock{kNow};

private slots:
    // Lines under the category factors, charges, room hours and deposit, all written.
    void recalculatesAndWrites()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Fixture f;
        QVERIFY2(f.build(t.db()), qPrintable(t.db().lastError()));

        const auto r = CheckoutCalc::Recalculate(t.db(), clock, CheckoutOptions{}, "B001");
        QVERIFY2(r.ok, qPrintable(r.error));
        QVERIFY(r.found);
        QCOMPARE(r.bill.lines.size(), 4);

        // 80 + 24 + 20 + 50 (the full-price line stays at 50).
        QSqlQuery q;
        QVERIFY(t.db().exec("SELECT disCount, SPrice, YTotal, Total FROM XFDetail WHERE XFMasterAut_ID = ?"
                            " ORDER BY Aut_ID",
                            {f.bill}, &q));
        const char *expect[][4] = {
            {"0.8", "40", "100", "80"}, {"0.8", "24", "30", "24"}, {"1", "10", "30", "20"}, {"1", "50", "50", "50"}};
        for (const auto &e : expect) {
            QVERIFY(q.next());
            for (int c = 0; c < 4; ++c)
                QCOMPARE(Money::fromDb(q.value(c)), M(e[c]));
        }

        auto head = [&](const char *col) {
            return moneyOf(t.db(), QStringLiteral("SELECT %1 FROM XFMaster WHERE Aut_ID = ?").arg(QLatin1String(col)),
                           {f.bill});
        };
        QCOMPARE(head("XFTotal"), M("210"));
        QCOMPARE(head("serverRate"), M("10"));
        QCOMPARE(head("ServerMoney"), M("17.4"));
        QCOMPARE(head("TeaMoney"), M("10"));
        QCOMPARE(head("UseTime"), M("2"));
        QCOMPARE(head("RoomTotal"), M("60"));
        // 174 + 17.4 + 10 + 60 - 20
        QCOMPARE(head("Total"), M("241.4"));
        QCOMPARE(head("YTotal"), M("277.4"));
        QCOMPARE(head("disTotal"), M("36"));
        QCOMPARE(head("GathRate"), M("100"));
        QCOMPARE(head("disCount"), M("1"));
    }

    // The drink is left out of the minimum and charged on top of it.
    void minimumLeavesOutMarkedDishes()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Fixture f;
        QVERIFY(f.build(t.db()));
        QVERIFY(t.db().exec("UPDATE B_XF SET ZDXF = 300 WHERE Aut_ID = ?", {f.mode}));
        const auto r = CheckoutCalc::Recalculate(t.db(), clock, CheckoutOptions{}, "B001");
        QVERIFY2(r.ok, qPrintable(r.error));
        // 300 + 24 (drink) - 20 deposit
        QCOMPARE(moneyOf(t.db(), "SELECT Total FROM XFMaster WHERE Aut_ID = ?", {f.bill}), M("304"));
    }

    // Whole-bill option: the deposit is not discounted, the full-price line neither.
    void wholeBillDiscount()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Fixture f;
        QVERIFY(f.build(t.db()));
        QVERIFY(t.db().exec("UPDATE B_XF SET FWL = 0, PerMoney = 0, RoomMoney = 0 WHERE Aut_ID = ?", {f.mode}));
        CheckoutOptions opt;
        opt.JYDiscount = true;
        const auto r = CheckoutCalc::Recalculate(t.db(), clock, opt, "B001");
        QVERIFY2(r.ok, qPrintable(r.error));
        // Lines 100 + 30 + 20 + 50 (full price); (200 - 50) × 0.9 + 50 - 20.
        QCOMPARE(moneyOf(t.db(), "SELECT Total FROM XFMaster WHERE Aut_ID = ?", {f.bill}), M("165"));
        QCOMPARE(moneyOf(t.db(), "SELECT disCount FROM XFMaster WHERE Aut_ID = ?", {f.bill}), M("0.9"));
    }

    // Period prices are read by time of day; the computed segments are not stored.
    void periodsAndStoredRows()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Fixture f;
        QVERIFY(f.build(t.db()));
        QVERIFY(t.db().exec("UPDATE XFMaster SET X_Date = ? WHERE Aut_ID = ?",
                            {QDateTime(kNow.date(), QTime(11, 30)), f.bill}));
        QVERIFY(t.db().exec("UPDATE B_XF SET RoomMoney = 40 WHERE Aut_ID = ?", {f.mode}));
        QVERIFY(t.db().exec("INSERT INTO B_XFTime (B_XFAut_ID, XBDate, XEDate, XDType, XPrice) VALUES (?, ?, ?, '当天', 60)",
                            {f.mode, QDateTime(QDate(2000, 1, 1), QTime(12, 0)),
                             QDateTime(QDate(2000, 1, 1), QTime(14, 0))}));
        CheckoutOptions opt;
        opt.RoomMinuter = 15;
        auto r = CheckoutCalc::Recalculate(t.db(), clock, opt, "B001");
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(r.totals.segments.size(), 2);
        QVERIFY(!r.totals.segmentsStored);
        QCOMPARE(moneyOf(t.db(), "SELECT UseTime FROM XFMaster WHERE Aut_ID = ?", {f.bill}), M("1.67"));
        QCOMPARE(moneyOf(t.db(), "SELECT RoomTotal FROM XFMaster WHERE Aut_ID = ?", {f.bill}), M("95"));
        QCOMPARE(idOf(t.db(), "SELECT COUNT(*) FROM XFTime WHERE XFMasterAut_ID = ?", {f.bill}), 0);

        // A stored row stands as it is.
        QVERIFY(t.db().exec("INSERT INTO XFTime (XFMasterAut_ID, BBTime, TTime, HAmount, HPrice, HTotal)"
                            " VALUES (?, ?, ?, 3, 50, 150)",
                            {f.bill, QDateTime(kNow.date(), QTime(9, 0)), QDateTime(kNow.date(), QTime(12, 0))}));
        r = CheckoutCalc::Recalculate(t.db(), clock, opt, "B001");
        QVERIFY2(r.ok, qPrintable(r.error));
        QVERIFY(r.totals.segmentsStored);
        QCOMPARE(moneyOf(t.db(), "SELECT UseTime FROM XFMaster WHERE Aut_ID = ?", {f.bill}), M("3"));
        QCOMPARE(moneyOf(t.db(), "SELECT RoomTotal FROM XFMaster WHERE Aut_ID = ?", {f.bill}), M("150"));
    }

    // A closed bill and an unknown number are left alone; coupons held by the window count.
    void closedUnknownAndCoupons()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Fixture f;
        QVERIFY(f.build(t.db()));
        QVERIFY(t.db().exec("UPDATE XFMaster SET isFinish = 1, Total = 7 WHERE Aut_ID = ?", {f.bill}));
        auto r = CheckoutCalc::Recalculate(t.db(), clock, CheckoutOptions{}, "B001");
        QVERIFY(r.ok && r.found && r.finished);
        QCOMPARE(moneyOf(t.db(), "SELECT Total FROM XFMaster WHERE Aut_ID = ?", {f.bill}), M("7"));
        QCOMPARE(moneyOf(t.db(), "SELECT SUM(Total) FROM XFDetail WHERE XFMasterAut_ID = ?", {f.bill}), M("0"));

        r = CheckoutCalc::Recalculate(t.db(), clock, CheckoutOptions{}, "NOPE");
        QVERIFY(r.ok && !r.found);

        QVERIFY(t.db().exec("UPDATE XFMaster SET isFinish = 0 WHERE Aut_ID = ?", {f.bill}));
        r = CheckoutCalc::Recalculate(t.db(), clock, CheckoutOptions{}, "B001", M("300"));
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(moneyOf(t.db(), "SELECT Total FROM XFMaster WHERE Aut_ID = ?", {f.bill}), M("-58.6"));
    }
};

ZQ_TEST_MAIN(TestDbCheckoutCalc)
#include "tst_db_checkoutcalc.moc"
