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
using zqtest::insertId;
using zqtest::moneyOf;

namespace {

// Reads amounts from text, so factors such as 0.8 and totals such as 241.4 are exact decimals in
// the comparisons.
constexpr auto M = &zqtest::money;

// The bill is opened two hours earlier, at 11:10, so the room time comes to exactly 2 hours.
const QDateTime kNow(QDate(2026, 3, 2), QTime(13, 10));

// Gives the first value of the query as a number, or 0 if there is none. It serves for row ids and
// also for counts.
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

    // Goes from the categories to the dishes, mode and plan, then the bill and its lines, because
    // each step needs ids from the ones before. The first failure turns ok false and skips the
    // remaining inserts.
    bool build(Db &db)
    {
        bool ok = db.exec("INSERT INTO B_ChuPinType (ID, TName) VALUES ('01', '热菜'), ('02', '小吃')");
        // Aut_ID is assigned by the database, so it is looked up by the row's own code instead of
        // being assumed.
        const qint64 hot = idOf(db, "SELECT Aut_ID FROM B_ChuPinType WHERE ID = ?", {"01"});
        const qint64 snack = idOf(db, "SELECT Aut_ID FROM B_ChuPinType WHERE ID = ?", {"02"});
        // The drink is marked isCYZDJ, which keeps it out of the minimum, but it belongs to the
        // first category and so still gets the 0.8.
        ok = ok && db.exec("INSERT INTO B_ChuPin (C_ID, C_Name, B_ChuPinTypeAut_ID, isCYZDJ) VALUES"
                           " ('101', '主菜', ?, 0), ('102', '饮料', ?, 1), ('201', '小吃', ?, 0)",
                           {hot, hot, snack});
        main = idOf(db, "SELECT Aut_ID FROM B_ChuPin WHERE C_ID = ?", {"101"});
        drink = idOf(db, "SELECT Aut_ID FROM B_ChuPin WHERE C_ID = ?", {"102"});
        side = idOf(db, "SELECT Aut_ID FROM B_ChuPin WHERE C_ID = ?", {"201"});
        // ZDXF 0 leaves the minimum switched off; minimumLeavesOutMarkedDishes() raises it to 300.
        ok = ok && db.exec("INSERT INTO B_XF (XWay, PerMoney, ZDXF, RoomMoney, FWL) VALUES ('堂食', 5, 0, 30, 10)");
        mode = idOf(db, "SELECT Aut_ID FROM B_XF WHERE XWay = ?", {"堂食"});
        ok = ok && db.exec("INSERT INTO disFA (disName, discount) VALUES ('八折', 0.9)");
        plan = idOf(db, "SELECT Aut_ID FROM disFA WHERE disName = ?", {"八折"});
        // Only the first category has a factor of its own. The side dish has none and stays at 1
        // unless the whole-bill option is on.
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
        // The three prices start out equal and disCount starts at 1, so a different value
        // afterwards was written by the recalculation. The side dish has amount 3 with SongAmount
        // 1 and is charged for 2; the last line has isZJ set and keeps its full price.
        for (const auto &l : lines)
            ok = ok && db.exec("INSERT INTO XFDetail (XFMasterAut_ID, B_ChuPinAut_ID, DYPrice, YPrice, SPrice, Amount,"
                               " SongAmount, isZJ, disCount) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 1)",
                               {bill, l.dish, l.price, l.price, l.price, l.amount, l.song, l.zj});
        return ok;
    }
};

} // namespace

// Each test builds the same bill in a database of its own, changes the few columns it is about,
// recalculates and reads the rows back. The expected amounts all derive from the fixture's
// numbers, so changing those means reworking the sums here.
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

        // With default options the whole-bill option is off: the lines take their category factors
        // and the plan's 0.9 is not used.
        const auto r = CheckoutCalc::Recalculate(t.db(), clock, CheckoutOptions{}, "B001");
        QVERIFY2(r.ok, qPrintable(r.error));
        QVERIFY(r.found);
        QCOMPARE(r.bill.lines.size(), 4);

        // 80 + 24 + 20 + 50 (the full-price line stays at 50).
        QSqlQuery q;
        QVERIFY(t.db().exec("SELECT disCount, SPrice, YTotal, Total FROM XFDetail WHERE XFMasterAut_ID = ?"
                            " ORDER BY Aut_ID",
                            {f.bill}, &q));
        // Columns as in the query: factor, price after it, amount before and after. The first line
        // is 50 × 0.8 = 40, times 2 = 80, against 100 before. The third has 10 × 3 = 30 before but
        // 10 × 2 = 20 after, since SongAmount is deducted only in Total.
        const char *expect[][4] = {
            {"0.8", "40", "100", "80"}, {"0.8", "24", "30", "24"}, {"1", "10", "30", "20"}, {"1", "50", "50", "50"}};
        for (const auto &e : expect) {
            QVERIFY(q.next());
            for (int c = 0; c < 4; ++c)
                QCOMPARE(Money::fromDb(q.value(c)), M(e[c]));
        }

        // A column name cannot be bound as a parameter, so it is put into the statement text; only
        // literals from this test are passed.
        auto head = [&](const char *col) {
            return moneyOf(t.db(), QStringLiteral("SELECT %1 FROM XFMaster WHERE Aut_ID = ?").arg(QLatin1String(col)),
                           {f.bill});
        };
        // The lines before discount: 100 + 30 + 30 + 50.
        QCOMPARE(head("XFTotal"), M("210"));
        QCOMPARE(head("serverRate"), M("10"));
        // 10 % of the discounted lines, 174, not of the 210 before discount.
        QCOMPARE(head("ServerMoney"), M("17.4"));
        // 2 guests at 5 each.
        QCOMPARE(head("TeaMoney"), M("10"));
        QCOMPARE(head("UseTime"), M("2"));
        // 2 hours at 30.
        QCOMPARE(head("RoomTotal"), M("60"));
        // 174 + 17.4 + 10 + 60 - 20
        QCOMPARE(head("Total"), M("241.4"));
        // The same sum as Total, but from undiscounted lines: 210 + 17.4 + 10 + 60 - 20. The next
        // check is the difference, 277.4 - 241.4 = 36.
        QCOMPARE(head("YTotal"), M("277.4"));
        QCOMPARE(head("disTotal"), M("36"));
        QCOMPARE(head("GathRate"), M("100"));
        // The header keeps factor 1 because the discount was given line by line;
        // wholeBillDiscount() expects 0.9 here.
        QCOMPARE(head("disCount"), M("1"));
    }

    // The drink is left out of the minimum and charged on top of it.
    void minimumLeavesOutMarkedDishes()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Fixture f;
        QVERIFY(f.build(t.db()));
        // Without the drink the lines come to 150, and with service, tea and room they still stay
        // below 300, so the minimum takes effect. Those charges are absorbed by it; only the drink
        // is added.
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
        // Takes out service, tea and room so that only the lines and the deposit make up the
        // total.
        QVERIFY(t.db().exec("UPDATE B_XF SET FWL = 0, PerMoney = 0, RoomMoney = 0 WHERE Aut_ID = ?", {f.mode}));
        CheckoutOptions opt;
        // With this option the plan's 0.9 applies to the bill as a whole and the category factors
        // are not used, which is why the main course counts 100 and not 80.
        opt.JYDiscount = true;
        const auto r = CheckoutCalc::Recalculate(t.db(), clock, opt, "B001");
        QVERIFY2(r.ok, qPrintable(r.error));
        // Lines 100 + 30 + 20 + 50 (full price); (200 - 50) × 0.9 + 50 - 20.
        QCOMPARE(moneyOf(t.db(), "SELECT Total FROM XFMaster WHERE Aut_ID = ?", {f.bill}), M("165"));
        // The factor is recorded in the header here, not in the lines.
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
        // The price outside the period is 40, so time charged at the wrong price changes the
        // total.
        QVERIFY(t.db().exec("UPDATE B_XF SET RoomMoney = 40 WHERE Aut_ID = ?", {f.mode}));
        // The year 2000 is only a carrier for the time of day: the period 12:00 to 14:00 must
        // still apply to a bill of 2026.
        QVERIFY(t.db().exec("INSERT INTO B_XFTime (B_XFAut_ID, XBDate, XEDate, XDType, XPrice) VALUES (?, ?, ?, '当天', 60)",
                            {f.mode, QDateTime(QDate(2000, 1, 1), QTime(12, 0)),
                             QDateTime(QDate(2000, 1, 1), QTime(14, 0))}));
        CheckoutOptions opt;
        opt.RoomMinuter = 15;
        auto r = CheckoutCalc::Recalculate(t.db(), clock, opt, "B001");
        QVERIFY2(r.ok, qPrintable(r.error));
        // The stay is split where the period begins: 11:30 to 12:00 at 40 and 12:00 to 13:10 at
        // 60.
        QCOMPARE(r.totals.segments.size(), 2);
        QVERIFY(!r.totals.segmentsStored);
        // The real time, 100 minutes / 60, to two decimals; the 15 minute steps do not show in it.
        QCOMPARE(moneyOf(t.db(), "SELECT UseTime FROM XFMaster WHERE Aut_ID = ?", {f.bill}), M("1.67"));
        // The first 30 minutes give 0.5 × 40 = 20. The other 70 are charged as 75, so 1.25 × 60 =
        // 75, together 95.
        QCOMPARE(moneyOf(t.db(), "SELECT RoomTotal FROM XFMaster WHERE Aut_ID = ?", {f.bill}), M("95"));
        // Were the segments written to XFTime, the next recalculation would take them for stored
        // rows and the room charge would no longer grow with time.
        QCOMPARE(idOf(t.db(), "SELECT COUNT(*) FROM XFTime WHERE XFMasterAut_ID = ?", {f.bill}), 0);

        // A stored row stands as it is.
        QVERIFY(t.db().exec("INSERT INTO XFTime (XFMasterAut_ID, BBTime, TTime, HAmount, HPrice, HTotal)"
                            " VALUES (?, ?, ?, 3, 50, 150)",
                            {f.bill, QDateTime(kNow.date(), QTime(9, 0)), QDateTime(kNow.date(), QTime(12, 0))}));
        // The stored row starts before the bill was opened and has its own price, so 3 hours and
        // 150 can only have been read from it and not computed again.
        r = CheckoutCalc::Recalculate(t.db(), clock, opt, "B001");
        QVERIFY2(r.ok, qPrintable(r.error));
        QVERIFY(r.totals.segmentsStored);
        QCOMPARE(moneyOf(t.db(), "SELECT UseTime FROM XFMaster WHERE Aut_ID = ?", {f.bill}), M("3"));
        QCOMPARE(moneyOf(t.db(), "SELECT RoomTotal FROM XFMaster WHERE Aut_ID = ?", {f.bill}), M("150"));
    }

    // What the loader takes from the header's mode and plan, and the stored coupons.
    void loadModePlanAndCoupons_data()
    {
        QTest::addColumn<QString>("mode");   // "fixture", "missing" or "none"
        QTest::addColumn<QString>("plan");   // "fixture", "missing", "no factor" or "none"
        // Tells whether a plan was found, which the factor alone cannot: a plan without a factor
        // and no plan at all both give 1.
        QTest::addColumn<bool>("hasPlan");
        QTest::addColumn<QString>("factor");
        QTest::addColumn<QString>("tea");
        QTest::newRow("mode and plan on file") << "fixture" << "fixture" << true << "0.9" << "5";
        // A NULL factor counts as 1, but the plan is still there and its category factors apply.
        QTest::newRow("plan without a factor") << "fixture" << "no factor" << true << "1" << "5";
        // Ids that match no row are treated as if nothing had been chosen: factor 1, no charges
        // and no error.
        QTest::newRow("plan and mode gone") << "missing" << "missing" << false << "1" << "0";
        QTest::newRow("none chosen") << "none" << "none" << false << "1" << "0";
    }
    void loadModePlanAndCoupons()
    {
        QFETCH(QString, mode);
        QFETCH(QString, plan);
        QFETCH(bool, hasPlan);
        QFETCH(QString, factor);
        QFETCH(QString, tea);
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        Fixture f;
        QVERIFY(f.build(db));
        // "none" gives a typed NULL and "missing" an id 100 above the real one, which matches no
        // row in these small tables.
        auto pick = [](const QString &how, qint64 id) {
            return how == "none" ? QVariant(QMetaType(QMetaType::LongLong)) : QVariant(how == "missing" ? id + 100 : id);
        };
        QVERIFY(db.exec("UPDATE XFMaster SET B_XFAut_ID = ?, disFAAut_ID = ? WHERE Aut_ID = ?",
                        {pick(mode, f.mode), pick(plan, f.plan), f.bill}));
        if (plan == "no factor")
            QVERIFY(db.exec("UPDATE disFA SET discount = NULL WHERE Aut_ID = ?", {f.plan}));
        // Two coupons of the bill; one of another bill does not count.
        QVERIFY(db.exec("INSERT INTO XFTicket (BNo, XFMasterAut_ID, T_ID, T_Name, Money) VALUES"
                        " ('B001', ?, 'Q1', '券', 12), ('B001', ?, 'Q2', '券', 3.5), ('B002', 0, 'Q3', '券', 50)",
                        {f.bill, f.bill}));
        // The period runs over midnight, from 22:00 to 02:00, and must come back with nextDay set.
        // It belongs to the fixture's mode, so it is not loaded when the bill points elsewhere.
        QVERIFY(db.exec("INSERT INTO B_XFTime (B_XFAut_ID, XBDate, XEDate, XDType, XPrice) VALUES (?, ?, ?, '次日', 60)",
                        {f.mode, QDateTime(QDate(2000, 1, 1), QTime(22, 0)), QDateTime(QDate(2000, 1, 1), QTime(2, 0))}));

        QString error;
        // load() is called directly, so the checks see the values read from the tables before the
        // calculation uses them.
        const auto b = CheckoutCalc::load(db, "B001", &error);
        QVERIFY2(b, qPrintable(error));
        QCOMPARE(b->billId, f.bill);
        QCOMPARE(b->hasPlan, hasPlan);
        QCOMPARE(b->planFactor, M(factor));
        QCOMPARE(b->dishFactors.isEmpty(), !hasPlan);
        // The plan stores factors by category, but the loaded map is keyed by dish: the main
        // course gets the 0.8 of its category.
        if (hasPlan)
            QCOMPARE(b->dishFactors.value(f.main), M("0.8"));
        QCOMPARE(b->teaPerGuest, M(tea));
        // The values from the mode fall back to zero together when the mode is gone or not chosen,
        // and there are no periods either.
        QCOMPARE(b->serviceRate, mode == "fixture" ? M("10") : Money());
        QCOMPARE(b->roomPrice, mode == "fixture" ? M("30") : Money());
        QCOMPARE(b->periods.size(), mode == "fixture" ? 1 : 0);
        if (mode == "fixture")
            QVERIFY(b->periods.first().nextDay && b->periods.first().price == M("60"));
        // 12 + 3.5; the 50 belongs to another bill.
        QCOMPARE(b->coupons, M("15.5"));
        // Lines, guests and deposit come from the bill itself, so they are the same whatever mode
        // and plan it has.
        QCOMPARE(b->lines.size(), 4);
        QCOMPARE(b->guests, 2);
        QCOMPARE(b->deposit, M("20"));
    }

    // Every line of a long bill gets its own amounts back, whatever statements
    // carry them; lines of other bills stay as they are.
    void longBillWritten_data()
    {
        // Each row name is the total, 4 + extra, so 60 makes 64 lines and 61 makes 65. The names
        // are only right while the fixture has four lines.
        QTest::addColumn<int>("extra");   // lines beyond the fixture's four
        QTest::newRow("4 lines") << 0;
        QTest::newRow("64 lines") << 60;
        QTest::newRow("65 lines") << 61;
        QTest::newRow("140 lines") << 136;
    }
    void longBillWritten()
    {
        QFETCH(int, extra);
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        Fixture f;
        QVERIFY(f.build(db));
        // Each added line has its own price, 10 + i, so amounts written back to the wrong line are
        // noticed. Odd lines are the main course, even ones the side dish, and the amount runs 1,
        // 2, 3 and starts over.
        for (int i = 0; i < extra; ++i)
            QVERIFY(db.exec("INSERT INTO XFDetail (XFMasterAut_ID, B_ChuPinAut_ID, DYPrice, YPrice, SPrice, Amount,"
                            " disCount) VALUES (?, ?, ?, ?, ?, ?, 1)",
                            {f.bill, i % 2 ? f.main : f.side, 10 + i, 10 + i, 10 + i, 1 + i % 3}));
        // A line outside the bill, for a dish that has the 0.8 factor. If the write reached it,
        // its factor of 1 and total of 7 would change.
        const qint64 other = insertId(db, "INSERT INTO XFDetail (XFMasterAut_ID, B_ChuPinAut_ID, DYPrice, YPrice,"
                                          " SPrice, Amount, disCount, Total) VALUES (0, ?, 7, 7, 7, 1, 1, 7)",
                                      {f.main});
        QVERIFY(other);

        const auto r = CheckoutCalc::Recalculate(db, clock, CheckoutOptions{}, "B001");
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(int(r.bill.lines.size()), 4 + extra);
        QSqlQuery q;
        QVERIFY(db.exec("SELECT Aut_ID, disCount, SPrice, YTotal, Total FROM XFDetail WHERE XFMasterAut_ID = ?"
                        " ORDER BY Aut_ID",
                        {f.bill}, &q));
        // Walks the result and the stored rows side by side, so the result has to be in Aut_ID
        // order; the id check stops the test if the two get out of step.
        for (const CheckoutLine &l : r.bill.lines) {
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toLongLong(), l.id);
            QCOMPARE(Money::fromDb(q.value(1)), l.disCount);
            QCOMPARE(Money::fromDb(q.value(2)), l.sPrice);
            QCOMPARE(Money::fromDb(q.value(3)), l.yTotal);
            QCOMPARE(Money::fromDb(q.value(4)), l.total);
        }
        // The bill must have no stored rows beyond those in the result.
        QVERIFY(!q.next());
        // The extra lines: the main course at 0.8 of its price, the side dish at full price.
        for (int i = 0; i < extra; ++i) {
            // The fixture's lines have the lower ids, so added line i is found at 4 + i.
            const CheckoutLine &l = r.bill.lines.at(4 + i);
            const Money price = Money::fromInt(10 + i);
            // For i = 1 it is the main course at 11: 11 × 0.8 = 8.8, times amount 2 = 17.6.
            QCOMPARE(l.sPrice, i % 2 ? price.mul(M("0.8")) : price);
            QCOMPARE(l.total, l.sPrice * (1 + i % 3));
        }
        QCOMPARE(moneyOf(db, "SELECT Total FROM XFDetail WHERE Aut_ID = ?", {other}), M("7"));
        QCOMPARE(moneyOf(db, "SELECT disCount FROM XFDetail WHERE Aut_ID = ?", {other}), M("1"));
    }

    // A closed bill and an unknown number are left alone; coupons held by the window count.
    void closedUnknownAndCoupons()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        Fixture f;
        QVERIFY(f.build(t.db()));
        // The total of 7 does not fit the lines, so a recalculation of the closed bill would
        // replace it.
        QVERIFY(t.db().exec("UPDATE XFMaster SET isFinish = 1, Total = 7 WHERE Aut_ID = ?", {f.bill}));
        auto r = CheckoutCalc::Recalculate(t.db(), clock, CheckoutOptions{}, "B001");
        // A closed bill is not an error: ok stays true and finished tells the caller why nothing
        // was written.
        QVERIFY(r.ok && r.found && r.finished);
        QCOMPARE(moneyOf(t.db(), "SELECT Total FROM XFMaster WHERE Aut_ID = ?", {f.bill}), M("7"));
        // The fixture gives its lines no Total, so the sum of 0 shows that the lines were left
        // alone too.
        QCOMPARE(moneyOf(t.db(), "SELECT SUM(Total) FROM XFDetail WHERE XFMasterAut_ID = ?", {f.bill}), M("0"));

        r = CheckoutCalc::Recalculate(t.db(), clock, CheckoutOptions{}, "NOPE");
        // An unknown number is not an error either; callers have to look at found as well as ok.
        QVERIFY(r.ok && !r.found);

        // Opened again so that the same bill is calculated this time.
        QVERIFY(t.db().exec("UPDATE XFMaster SET isFinish = 0 WHERE Aut_ID = ?", {f.bill}));
        // The coupon amount is passed in and has no XFTicket rows behind it. It comes off the
        // usual total, 241.4 - 300 = -58.6, and the result is stored as a negative amount, not cut
        // off at 0.
        r = CheckoutCalc::Recalculate(t.db(), clock, CheckoutOptions{}, "B001", M("300"));
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(moneyOf(t.db(), "SELECT Total FROM XFMaster WHERE Aut_ID = ?", {f.bill}), M("-58.6"));
    }
};

ZQ_TEST_MAIN(TestDbCheckoutCalc)
#include "tst_db_checkoutcalc.moc"
