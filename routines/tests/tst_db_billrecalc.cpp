/*
 * Tests how BillRecalc works out the amounts of a bill's lines and header and writes them back.
 * Fixture::make stores one bill with three lines, RecalcBill runs with a fixed clock and chosen
 * options, and read fetches the stored values for comparison. The expected figures come in two
 * sets, one with the plan's factor applied to lines by category and one with it applied to the
 * receivable. Further tests cover closed bills, rollback, a failed write, and the room-time and
 * rounding functions, which need no database.
 */
#include "BillRecalc.h"
#include "Clock.h"
#include "Dates.h"
#include "DbValues.h"
#include "Options.h"
#include "TestDb.h"
#include "ZqTest.h"

#include <QSqlQuery>

using namespace zq;
using namespace zq::core;
using zqtest::TestDb;

namespace {

// All opening times are counted back from this moment, so the hours charged do not depend on when
// the tests run.
const QDateTime kNow(QDate(2026, 5, 1), QTime(20, 0));

constexpr auto m = &zqtest::money;

// Returns the new row's id; make treats 0 as a failed insert.
constexpr auto insert = &zqtest::insertId;

// Column and table go into the SQL as text, so only fixed names may be passed. A failed query
// gives a tiny negative amount, which no test expects, so it shows up as a mismatch instead of
// passing for 0.
Money read(Db &db, const QString &table, const QString &column, qint64 id)
{
    const auto v = db.scalar(QStringLiteral("SELECT %1 FROM %2 WHERE Aut_ID = ?").arg(column, table), {id});
    return v ? Money::fromDb(*v) : Money::fromRaw(-1);
}

// A bill opened 2 h 10 min ago at a table whose consumption mode charges tea 5 a
// guest, room 20 an hour and 10 % service, under a plan that gives category 01
// a factor of 0.8 (and 0.9 on the receivable); category 02 has no factor.
struct Fixture {
    qint64 bill = 0, lineA = 0, lineB = 0, lineC = 0, plan = 0;

    // Builds the bill from its parts in the order the ids are needed: categories, dishes, plan,
    // consumption mode, header, lines. pay is the deposit, zdxf the minimum spend and mzdxf its
    // waiver, while waive drops service, tea and processing together. The result is false if one
    // of the ids it checks is 0.
    bool make(Db &db, Money pay = Money(), Money zdxf = Money(), bool mzdxf = false, bool waive = false)
    {
        const qint64 cat1 = insert(db, QStringLiteral("INSERT INTO B_ChuPinType (ID, TName) VALUES (?, ?)"),
                                   {QStringLiteral("01"), QStringLiteral("热菜")});
        const qint64 cat2 = insert(db, QStringLiteral("INSERT INTO B_ChuPinType (ID, TName) VALUES (?, ?)"),
                                   {QStringLiteral("02"), QStringLiteral("酒水")});
        const QString dishSql = QStringLiteral("INSERT INTO B_ChuPin (C_ID, C_Name, B_ChuPinTypeAut_ID) VALUES (?, ?, ?)");
        const qint64 d1 = insert(db, dishSql, {QStringLiteral("001"), QStringLiteral("红烧肉"), cat1});
        const qint64 d2 = insert(db, dishSql, {QStringLiteral("002"), QStringLiteral("啤酒"), cat2});
        const qint64 d3 = insert(db, dishSql, {QStringLiteral("003"), QStringLiteral("鱼"), cat1});
        // This 0.9 is the plan's own factor, used on the receivable; the 0.8 for category 01 goes
        // into the detail row that follows.
        plan = insert(db, QStringLiteral("INSERT INTO disFA (disName, discount) VALUES (?, ?)"),
                      {QStringLiteral("八折"), m("0.9").toDb()});
        insert(db, QStringLiteral("INSERT INTO disFADetail (disFAAut_ID, B_ChuPinTypeAut_ID, ID, TName, Discount)"
                                  " VALUES (?, ?, ?, ?, ?)"),
               {plan, cat1, QStringLiteral("01"), QStringLiteral("热菜"), m("0.8").toDb()});
        const qint64 xf = insert(db, QStringLiteral("INSERT INTO B_XF (XWay, PerMoney, ZDXF, RoomMoney, FWL)"
                                                    " VALUES (?, ?, ?, ?, ?)"),
                                 {QStringLiteral("包房"), m("5").toDb(), zdxf.toDb(), m("20").toDb(), m("10").toDb()});
        // Some starting values are there to be noticed: GathTotal 7 and Total 1.23 fit no
        // calculated result, so a test can see whether the header was written or left alone.
        bill = insert(db, QStringLiteral("INSERT INTO XFMaster (BNo, X_Date, B_XFAut_ID, disFAAut_ID, MNum, serverRate,"
                                         " Pay, isMZDXF, isMServer, isMTea, isMJG, GathTotal, Total, disCount)"
                                         " VALUES (?, ?, ?, ?, 2, ?, ?, ?, ?, ?, ?, ?, ?, 1)"),
                      {QStringLiteral("B001"), kNow.addSecs(-130 * 60), xf, plan, m("10").toDb(), pay.toDb(),
                       mzdxf ? 1 : 0, waive ? 1 : 0, waive ? 1 : 0, waive ? 1 : 0, m("7").toDb(), m("1.23").toDb()});
        // Total and YTotal are not set here, so a line that was never recalculated reads as zero.
        const QString lineSql = QStringLiteral(
            "INSERT INTO XFDetail (XFMasterAut_ID, No, B_ChuPinAut_ID, C_ID, SPrice, Amount, TuiAmount, disCount,"
            " AddPrice, JPrice, isZJ, isTJ) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        // Gross 100 x 2 = 200. The processing price of 5 is charged once for the line and goes
        // into the header, not into the line total.
        lineA = insert(db, lineSql, {bill, 1, d1, QStringLiteral("001"), m("100").toDb(), m("2").toDb(), m("0").toDb(),
                                     m("1").toDb(), m("0").toDb(), m("5").toDb(), 0, 0});
        // 30.55 x 0.9 = 27.495. The plan has no factor for category 02, so the line's own 0.9
        // stays in both modes.
        lineB = insert(db, lineSql, {bill, 2, d2, QStringLiteral("002"), m("30.55").toDb(), m("1").toDb(),
                                     m("0").toDb(), m("0.9").toDb(), m("0").toDb(), m("0").toDb(), 0, 0});
        // A full-price line with a price of its own: the plan factor still reaches it here.
        lineC = insert(db, lineSql, {bill, 3, d3, QStringLiteral("003"), m("50").toDb(), m("3").toDb(), m("1").toDb(),
                                     m("1").toDb(), m("2").toDb(), m("3").toDb(), 1, 1});
        return cat1 && cat2 && d1 && d2 && d3 && plan && xf && bill && lineA && lineB && lineC;
    }
};

// jy chooses where the plan's factor goes: true puts it on the receivable, false on the lines by
// category. The mode number is cast without a check, and roomTime 3 charges by the half hour.
Options options(bool jy, int mode, int roomTime = 3)
{
    Options o;
    o.JYDiscount = jy;
    o.MoLinMode = RoundingMode(mode);
    o.RoomTime = roomTime;
    return o;
}

} // namespace

class TestBillRecalc : public QObject {
    Q_OBJECT

private slots:
    void lines_data()
    {
        QTest::addColumn<bool>("jy");
        QTest::addColumn<QStringList>("factors");
        QTest::addColumn<QStringList>("totals");
        QTest::addColumn<QStringList>("grossTotals");
        // By category: the plan's factor reaches lines of category 01 (also the
        // full-price one); the category 02 line keeps the factor it had.
        QTest::newRow("by category") << false << QStringList{"0.8", "0.9", "0.8"}
                                     << QStringList{"160", "27.495", "82"} << QStringList{"200", "30.55", "152"};
        // On the receivable: the line factors stay as stored.
        QTest::newRow("on the receivable") << true << QStringList{"1", "0.9", "1"}
                                           << QStringList{"200", "27.495", "102"} << QStringList{"200", "30.55", "152"};
    }
    // Line C shows how the parts combine. Three were ordered and one returned, so the net is 2 x
    // 50 x 0.8 + 2 = 82: the added price of 2 is not discounted. The gross keeps the returned
    // piece, 3 x 50 + 2 = 152. Without the factor the net is 102.
    void lines()
    {
        QFETCH(bool, jy);
        QFETCH(QStringList, factors);
        QFETCH(QStringList, totals);
        QFETCH(QStringList, grossTotals);
        TestDb t;
        ZQ_REQUIRE_DB(t);
        Fixture f;
        QVERIFY(f.make(t.db()));
        FixedClock clock(kNow);
        const Options o = options(jy, 0);
        const auto r = BillRecalc(t.db(), clock, o, QStringLiteral("管理员")).RecalcBill(QStringLiteral("B001"));
        QVERIFY2(r.ok, qPrintable(r.error));
        QVERIFY(r.written);
        QCOMPARE(r.lineCount, 3);
        // Same order as the lists in the data rows, which are matched by position.
        const qint64 ids[] = {f.lineA, f.lineB, f.lineC};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(read(t.db(), "XFDetail", "disCount", ids[i]).toPlainString(), factors.at(i));
            QCOMPARE(read(t.db(), "XFDetail", "Total", ids[i]).toPlainString(), totals.at(i));
            QCOMPARE(read(t.db(), "XFDetail", "YTotal", ids[i]).toPlainString(), grossTotals.at(i));
        }
    }

    void header_data()
    {
        QTest::addColumn<bool>("jy");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("pay");
        QTest::addColumn<QString>("zdxf");
        QTest::addColumn<bool>("mzdxf");
        QTest::addColumn<bool>("waive");
        QTest::addColumn<QString>("xfTotal");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("yTotal");
        QTest::addColumn<QString>("disTotal");
        QTest::addColumn<QString>("disCount");

        // Lines by category: L 269.495, gross Y 382.55, processing 8; service 10 %
        // of L; tea 5 × 2 guests; room 2.5 h × 20. N 364.4445, G 477.4995.
        QTest::newRow("no rounding") << false << 0 << "0" << "0" << false << false << "269.495" << "26.9495"
                                     << "364.4445" << "477.4995" << "113.055" << "1";
        // The deposit of 100 comes off both totals: 364.4445 becomes 264.4 and 477.4995 becomes
        // 377.5.
        QTest::newRow("to 0.1 less deposit") << false << 1 << "100" << "0" << false << false << "269.495"
                                             << "26.9495" << "264.4" << "377.5" << "113.055" << "1";
        // The bill is below the minimum of 500, so both totals become 500 - 100 = 400. The
        // discount total still reports the real difference between gross and net lines.
        QTest::newRow("minimum spend") << false << 1 << "100" << "500" << false << false << "269.495" << "26.9495"
                                       << "400" << "400" << "113.055" << "1";
        // With the minimum waived, the net total is still rounded to 264.4, but the gross total is
        // expected unrounded at 377.4995.
        QTest::newRow("minimum waived") << false << 1 << "100" << "500" << true << false << "269.495"
                                        << "26.9495" << "264.4" << "377.4995" << "113.055" << "1";
        // A minimum of 300 is already passed by the bill and has no effect. Mode 3 rounds to whole
        // units: 364.4445 gives 364 and 477.4995 gives 477.
        QTest::newRow("minimum below the bill") << false << 3 << "0" << "300" << false << false << "269.495"
                                                << "26.9495" << "364" << "477" << "113.055" << "1";
        // Only the room is left on top of the lines: 269.495 + 50 = 319.495 net and 382.55 + 50 =
        // 432.55 gross.
        QTest::newRow("service tea processing waived") << false << 0 << "0" << "0" << false << true << "269.495"
                                                       << "0" << "319.495" << "432.55" << "113.055" << "1";
        // On the receivable: L 329.495, service 32.9495, G 483.4995 -> 483.5;
        // 483.5 × 0.9 = 435.15 -> 435.2 (a half goes up).
        QTest::newRow("receivable to 0.1") << true << 1 << "0" << "0" << false << false << "329.495" << "32.9495"
                                           << "435.2" << "483.5" << "53.055" << "0.9";
        // The gross is rounded before the factor is applied: 483.4995 gives 483, then 483 x 0.9 =
        // 434.7 gives 435.
        QTest::newRow("receivable to unit") << true << 3 << "0" << "0" << false << false << "329.495" << "32.9495"
                                            << "435" << "483" << "53.055" << "0.9";
        // The order matters here: the minimum of 600 less the deposit of 100 gives 500, and the
        // factor then gives 450. Applying the factor before the deposit would give 440.
        QTest::newRow("receivable with minimum") << true << 1 << "100" << "600" << false << false << "329.495"
                                                 << "32.9495" << "450" << "500" << "53.055" << "0.9";
    }
    void header()
    {
        QFETCH(bool, jy);
        QFETCH(int, mode);
        QFETCH(QString, pay);
        QFETCH(QString, zdxf);
        QFETCH(bool, mzdxf);
        QFETCH(bool, waive);
        TestDb t;
        ZQ_REQUIRE_DB(t);
        Fixture f;
        // parse returns an optional that is opened without a check, so the data rows must hold
        // valid amounts.
        QVERIFY(f.make(t.db(), *Money::parse(pay), *Money::parse(zdxf), mzdxf, waive));
        FixedClock clock(kNow);
        const Options o = options(jy, mode);
        const auto r = BillRecalc(t.db(), clock, o, QString()).RecalcBill(QStringLiteral("B001"));
        QVERIFY2(r.ok, qPrintable(r.error));

        // Reads the header back from the database, so the checks see what was stored and not just
        // what the call reported.
        auto col = [&](const char *c) { return read(t.db(), "XFMaster", QLatin1String(c), f.bill).toPlainString(); };
        QTEST(col("XFTotal"), "xfTotal");
        QTEST(col("ServerMoney"), "server");
        QTEST(col("Total"), "total");
        QTEST(col("YTotal"), "yTotal");
        QTEST(col("disTotal"), "disTotal");
        QTEST(col("disCount"), "disCount");
        // 5 x 2 guests = 10 for tea, and 5 + 3 = 8 for processing from lines A and C. A waiver
        // sets both to 0, while the tea rate itself is still stored.
        QCOMPARE(col("TeaMoney"), waive ? QStringLiteral("0") : QStringLiteral("10"));
        QCOMPARE(col("JGMoney"), waive ? QStringLiteral("0") : QStringLiteral("8"));
        QCOMPARE(col("TeaRate"), QStringLiteral("5"));
        QCOMPARE(col("PerRoom"), QStringLiteral("20"));
        // 2 h 10 min is charged as 2.5 hours, and 2.5 x 20 = 50.
        QCOMPARE(col("UseTime"), QStringLiteral("2.5"));
        QCOMPARE(col("RoomTotal"), QStringLiteral("50"));
        // The minimum is stored as configured, even when it is waived or has no effect.
        QCOMPARE(col("ZDXFMoney"), zdxf);
        // The fixture stored 7 here, so 0 proves that the recalculation resets it.
        QCOMPARE(col("GathTotal"), QStringLiteral("0"));
        QCOMPARE(col("GathRate"), QStringLiteral("100"));
        // The result reports what was written.
        QCOMPARE(r.totals.Total.toPlainString(), col("Total"));
        QCOMPARE(r.totals.YTotal.toPlainString(), col("YTotal"));
    }

    // Each line gets its own amounts, whatever the number of lines, and other
    // bills are left alone; the statements sent do not grow with the lines.
    void everyLineItsOwn_data()
    {
        QTest::addColumn<int>("extra");   // lines added to the three of the fixture
        QTest::newRow("3 lines") << 0;
        QTest::newRow("8 lines") << 5;
        QTest::newRow("9 lines") << 6;
        QTest::newRow("64 lines") << 61;
        QTest::newRow("65 lines") << 62;
        QTest::newRow("143 lines") << 140;
    }
    void everyLineItsOwn()
    {
        QFETCH(int, extra);
        TestDb t;
        ZQ_REQUIRE_DB(t);
        Db &db = t.db();
        Fixture f;
        QVERIFY(f.make(db));
        FixedClock clock(kNow);
        const Options o = options(false, 0);
        BillRecalc recalc(db, clock, o, QString());

        // The statements for the fixture's three lines.
        auto before = db.counters();
        auto r = recalc.RecalcBill(QStringLiteral("B001"));
        QVERIFY2(r.ok && r.written, qPrintable(r.error));
        // The difference between two counter readings isolates this one call, and it becomes the
        // yardstick for the larger bill.
        const qint64 forThree = db.counters().statements - before.statements;

        const qint64 d1 = zqtest::intOf(db, QStringLiteral("SELECT Aut_ID FROM B_ChuPin WHERE C_ID = '001'"));
        const qint64 d2 = zqtest::intOf(db, QStringLiteral("SELECT Aut_ID FROM B_ChuPin WHERE C_ID = '002'"));
        // A second bill whose line has a dish of category 01. If the update were not limited to
        // one bill, its factor would turn from 0.9 into 0.8.
        const qint64 other = insert(db, QStringLiteral("INSERT INTO XFMaster (BNo, X_Date) VALUES ('B002', ?)"),
                                    {kNow.addSecs(-600)});
        const QString lineSql = QStringLiteral("INSERT INTO XFDetail (XFMasterAut_ID, No, B_ChuPinAut_ID, SPrice,"
                                               " Amount, disCount, Total, YTotal) VALUES (?, ?, ?, ?, 2, 0.9, 7, 7)");
        const qint64 untouched = insert(db, lineSql, {other, 1, d1, 5});
        // Dishes of category 01 (plan factor 0.8), 02 (keeps 0.9) and none.
        struct Expected {
            qint64 id;
            Money factor, total, gross;
        };
        // The expected values are computed beside the inserts, since up to 140 lines are too many
        // to write out.
        QList<Expected> expected;
        Money sum = m("269.495");   // the fixture's three lines
        for (int k = 0; k < extra; ++k) {
            // The dishes rotate through category 01, category 02 and none. The first three lines
            // have gross 2, 4 and 6 and should give 2 x 0.8 = 1.6, 4 x 0.9 = 3.6 and 6 x 0.9 =
            // 5.4.
            const QVariant dish = k % 3 == 0 ? QVariant(d1) : k % 3 == 1 ? QVariant(d2) : QVariant();
            const qint64 id = insert(db, lineSql, {f.bill, 4 + k, dish, k + 1});
            QVERIFY(id);
            const Money factor = k % 3 == 0 ? m("0.8") : m("0.9");
            const Money gross = Money::fromInt(k + 1) * 2;
            expected.append({id, factor, gross.mul(factor), gross});
            // For five extra lines these add up to 26, so the header's line total should be
            // 269.495 + 26 = 295.495.
            sum += gross.mul(factor);
        }

        before = db.counters();
        // The fixture's lines are calculated for the second time here. The sum still counts them
        // at 269.495, so a factor must not be applied on top of an earlier result.
        r = recalc.RecalcBill(QStringLiteral("B001"));
        QVERIFY2(r.ok && r.written, qPrintable(r.error));
        QCOMPARE(r.lineCount, 3 + extra);
        // Up to 64 lines, the number of statements must equal that for three lines. The larger
        // bills are checked for their amounts only.
        if (3 + extra <= 64)
            QCOMPARE(db.counters().statements - before.statements, forThree);
        for (const Expected &e : expected) {
            QCOMPARE(read(db, "XFDetail", "disCount", e.id), e.factor);
            QCOMPARE(read(db, "XFDetail", "Total", e.id), e.total);
            QCOMPARE(read(db, "XFDetail", "YTotal", e.id), e.gross);
        }
        QCOMPARE(read(db, "XFDetail", "Total", f.lineB).toPlainString(), QStringLiteral("27.495"));
        QCOMPARE(read(db, "XFMaster", "XFTotal", f.bill), sum);
        QCOMPARE(r.totals.XFTotal, sum);
        // The line of the other bill keeps both its factor and the total it was inserted with.
        QCOMPARE(read(db, "XFDetail", "disCount", untouched), m("0.9"));
        QCOMPARE(read(db, "XFDetail", "Total", untouched), m("7"));
    }

    void roomHours_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("hours");
        // Mode 3 rounds up to half hours: 10 minutes over count as 0.5 and 40 minutes over as a
        // full hour.
        QTest::newRow("3: 2 h 10 min") << 3 << 130 * 60 << "2.5";
        QTest::newRow("3: 2 h 40 min") << 3 << 160 * 60 << "3";
        QTest::newRow("3: exactly 2 h") << 3 << 120 * 60 << "2";
        QTest::newRow("3: 2 h 1 min") << 3 << 121 * 60 << "2.5";
        // Exactly 30 minutes still count as half an hour; one minute more makes the hour full.
        QTest::newRow("3: 2 h 30 min") << 3 << 150 * 60 << "2.5";
        QTest::newRow("3: 2 h 31 min") << 3 << 151 * 60 << "3";
        QTest::newRow("3: 20 min") << 3 << 20 * 60 << "0.5";
        // Mode 1 forgives a single minute: 1 h 1 min stays at 1, while 1 h 2 min already costs 2
        // hours.
        QTest::newRow("1: 1 h 1 min") << 1 << 61 * 60 << "1";
        QTest::newRow("1: 1 h 2 min") << 1 << 62 * 60 << "2";
        QTest::newRow("1: exactly 1 h") << 1 << 3600 << "1";
        // Mode 2 drops up to 30 minutes and charges a full hour from the 31st.
        QTest::newRow("2: 1 h 30 min") << 2 << 90 * 60 << "1";
        QTest::newRow("2: 1 h 31 min") << 2 << 91 * 60 << "2";
        QTest::newRow("0: 2 h 59 min") << 0 << 179 * 60 << "2";
        // A mode the function does not know gives the same result as mode 0, which drops the
        // minutes.
        QTest::newRow("unknown mode: whole hours") << 9 << 179 * 60 << "2";
        QTest::newRow("3: not yet started") << 3 << 0 << "0";
        // Negative seconds put the opening after the current time; the hours must stop at 0 and
        // not turn negative.
        QTest::newRow("1: opened in the future") << 1 << -600 << "0";
    }
    void roomHours()
    {
        QFETCH(int, mode);
        QFETCH(int, seconds);
        QTEST(BillRecalc::roomHours(kNow.addSecs(-seconds), kNow, mode).toPlainString(), "hours");
    }

    // Products are rounded once at the end, not after each factor.
    void productRoundedOnce()
    {
        // The exact product is 0.000075, which rounds to 0.0001 at four decimals.
        QCOMPARE(BillRecalc::mul3(m("0.5"), m("0.0001"), m("1.5")).toPlainString(), QStringLiteral("0.0001"));
        // Here 0.5 x 0.0001 = 0.00005 is already rounded to 0 in the first step, so the last
        // factor has nothing left to multiply.
        QCOMPARE(m("0.5").mul(m("0.0001")).mul(m("1.5")).toPlainString(), QStringLiteral("0"));
    }

    void nothingToDo_data()
    {
        QTest::addColumn<QString>("billNo");
        QTest::addColumn<bool>("finish");
        QTest::addColumn<bool>("found");
        // An empty or unknown number is not an error: the call succeeds and reports that no bill
        // was found.
        QTest::newRow("empty number") << QString() << false << false;
        QTest::newRow("unknown number") << QStringLiteral("NOPE") << false << false;
        QTest::newRow("closed bill") << QStringLiteral("B001") << true << true;
    }
    void nothingToDo()
    {
        QFETCH(QString, billNo);
        QFETCH(bool, finish);
        TestDb t;
        ZQ_REQUIRE_DB(t);
        Fixture f;
        QVERIFY(f.make(t.db()));
        // Closes or opens the bill directly. There is no WHERE, which does no harm because the
        // fixture holds a single bill.
        QVERIFY(t.db().exec(QStringLiteral("UPDATE XFMaster SET isFinish = ?"), {finish ? 1 : 0}));
        FixedClock clock(kNow);
        const Options o = options(false, 1);
        const auto r = BillRecalc(t.db(), clock, o, QString()).RecalcBill(billNo);
        QVERIFY(r.ok);
        QTEST(r.found, "found");
        // Holds for the numbers that were not found too, where both sides are false.
        QCOMPARE(r.finished, finish);
        QVERIFY(!r.written);
        // The starting values are still in place, so neither header nor lines were touched, even
        // for the bill that was found.
        QCOMPARE(read(t.db(), "XFMaster", "Total", f.bill), m("1.23"));
        QCOMPARE(read(t.db(), "XFMaster", "GathTotal", f.bill), m("7"));
        QCOMPARE(read(t.db(), "XFDetail", "Total", f.lineA), Money());
        QCOMPARE(read(t.db(), "XFDetail", "disCount", f.lineA), m("1"));
    }

    // Inside the caller's transaction: its rollback takes the recalculation back.
    void callerRollback()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        Fixture f;
        QVERIFY(f.make(t.db()));
        FixedClock clock(kNow);
        const Options o = options(false, 1);
        {
            // The caller's transaction is opened first, so the work of RecalcBill becomes part of
            // it.
            Transaction tx(t.db());
            QVERIFY(tx.isActive());
            const auto r = BillRecalc(t.db(), clock, o, QString()).RecalcBill(QStringLiteral("B001"));
            QVERIFY2(r.ok && r.written, qPrintable(r.error));
            // Inside the transaction the new line total is visible, which shows that there is
            // something to take back.
            QCOMPARE(read(t.db(), "XFDetail", "Total", f.lineA), m("160"));
            tx.rollback();
        }
        // Both the line and the header must return to their old values, so RecalcBill cannot have
        // committed for itself.
        QCOMPARE(read(t.db(), "XFDetail", "Total", f.lineA), Money());
        QCOMPARE(read(t.db(), "XFMaster", "Total", f.bill), m("1.23"));
    }

    // A failure while writing the header leaves the lines as they were too.
    void failureWritesNothing()
    {
        TestDb t;
        ZQ_REQUIRE_DB(t);
        Fixture f;
        QVERIFY(f.make(t.db()));
        // The trigger refuses updates of XFMaster alone. Line updates still go through, so they
        // can only be undone by a rollback.
        if (t.engine() == Engine::SQLite) {
            QVERIFY(t.db().execRaw(QStringLiteral(
                "CREATE TRIGGER block_head BEFORE UPDATE ON XFMaster BEGIN SELECT RAISE(ABORT, 'blocked'); END")));
        } else {
            // PostgreSQL needs the function before a trigger can call it, while SQLite takes the
            // body inside the trigger.
            QVERIFY(t.db().execRaw(QStringLiteral("CREATE FUNCTION block_head() RETURNS trigger AS $$"
                                                  " BEGIN RAISE EXCEPTION 'blocked'; END $$ LANGUAGE plpgsql")));
            QVERIFY(t.db().execRaw(QStringLiteral("CREATE TRIGGER block_head BEFORE UPDATE ON XFMaster"
                                                  " FOR EACH ROW EXECUTE FUNCTION block_head()")));
        }
        FixedClock clock(kNow);
        const Options o = options(false, 1);
        const auto r = BillRecalc(t.db(), clock, o, QString()).RecalcBill(QStringLiteral("B001"));
        QVERIFY(!r.ok);
        QVERIFY(r.error.contains(QStringLiteral("blocked")));
        // No transaction may stay open after the failure, or later work on this connection would
        // land in it.
        QCOMPARE(t.db().transactionDepth(), 0);
        // Line A would read 160 with factor 0.8 if its update had survived the failed header.
        QCOMPARE(read(t.db(), "XFDetail", "Total", f.lineA), Money());
        QCOMPARE(read(t.db(), "XFDetail", "disCount", f.lineA), m("1"));
    }
};

// Supplies the program's entry point; the generated .moc code below it must come after the full
// class definition.
ZQ_TEST_MAIN(TestBillRecalc)
#include "tst_db_billrecalc.moc"
