// Checkout arithmetic, step by step in the order checkout runs them.
#include "CheckoutCalc.h"
#include "DbValues.h"
#include "ZqTest.h"

#include <QTest>

#include <functional>
#include <utility>
#include <vector>

using namespace zq;
using namespace zq::dinein;

namespace {

// Checks the checkout arithmetic against a table of worked bills. Each row prepares a bill, the
// options and the time in a lambda; one data-driven test runs CheckoutCalc::compute() on them and
// looks up the named results through field(). compute() returns the header figures as totals but
// leaves the line results in the bill, so the bill has to be read after the call. Two further
// tests use their own data: change() for modes 0 to 2, and walkPeriods() with unsorted periods.
constexpr auto M = &zqtest::money;

// A line at a list price; its stored amounts are those of a plain undiscounted line.
CheckoutLine line(qint64 dish, const char *price, const char *amount)
{
    CheckoutLine l;
    l.id = dish;
    l.dish = dish;
    l.dyPrice = l.yPrice = l.sPrice = M(price);
    l.amount = M(amount);
    // Gross and net start out equal. A case that wants other stored amounts has to overwrite them
    // after this call, as the first row does with a net of 8 on a gross of 10.
    l.yTotal = l.total = l.sPrice.mul(l.amount);
    return l;
}

// The room cases are worked out from this time: a table opened at 11:30 has been in use for 100
// minutes at 13:10.
const QDateTime kNow(QDate(2026, 3, 2), QTime(13, 10));

struct Row {
    const char *name;
    // The time is passed by reference so that a case can move it, for example past midnight. The
    // bill arrives with opened equal to now, so a case without room time need not touch either.
    std::function<void(CheckoutBill &, CheckoutOptions &, QDateTime &now)> setup;
    // The field names are keys for field(); a misspelt one ends the run there instead of passing
    // unnoticed.
    std::vector<std::pair<const char *, const char *>> expect; // field, value
};

// Finds a result by its key: L<i>.name in the bill's lines, Seg<i>.name in the room segments, and
// anything else in the header table. A line key with an unknown name falls through to the header
// and ends in qFatal.
Money field(const CheckoutBill &b, const CheckoutTotals &t, const QString &key)
{
    if (key.startsWith(QLatin1Char('L'))) {
        // The index is the text between the prefix and the dot, so "L0.Total" gives 0 and an index
        // of several digits works too. The line or segment must exist, as at() does not extend the
        // list.
        const int i = key.mid(1, key.indexOf(QLatin1Char('.')) - 1).toInt();
        const QString f = key.mid(key.indexOf(QLatin1Char('.')) + 1);
        const CheckoutLine &l = b.lines.at(i);
        if (f == QLatin1String("disCount")) return l.disCount;
        if (f == QLatin1String("SPrice")) return l.sPrice;
        if (f == QLatin1String("YTotal")) return l.yTotal;
        if (f == QLatin1String("Total")) return l.total;
    }
    // The comparison is case-sensitive, which keeps the header key "segments" out of this branch.
    if (key.startsWith(QLatin1String("Seg"))) { // Seg<i>.hours / Seg<i>.total
        const int i = key.mid(3, key.indexOf(QLatin1Char('.')) - 3).toInt();
        const RoomSegment &s = t.segments.at(i);
        // A segment key that does not end in "hours" is read as the total.
        return key.endsWith(QLatin1String("hours")) ? s.hours : s.total;
    }
    const std::pair<const char *, Money> header[] = {
        {"Total", t.Total},         {"YTotal", t.YTotal},     {"XFTotal", t.XFTotal},
        {"JGMoney", t.JGMoney},     {"ServerMoney", t.ServerMoney}, {"TeaMoney", t.TeaMoney},
        {"UseTime", t.UseTime},     {"RoomTotal", t.RoomTotal}, {"disTotal", t.disTotal},
        {"disCount", t.disCount},   {"GathRate", t.GathRate}, {"GathTotal", t.GathTotal},
        {"ZDXFMoney", t.ZDXFMoney}, {"serverRate", t.serverRate},
        {"segments", Money::fromInt(t.segments.size())},
    };
    for (const auto &h : header)
        if (key == QLatin1String(h.first))
            return h.second;
    qFatal("unknown field %s", qPrintable(key));
}

using B = CheckoutBill;
using O = CheckoutOptions;
using D = QDateTime;

// The line cases pass a whole-bill factor of 1, so only the dish factors can change their figures.
void planOf(B &b, const char *whole)
{
    b.hasPlan = true;
    b.planFactor = M(whole);
}

// The vector is built once and then kept. steps_data() and steps() both index it, so a row number
// means the same case in both.
const std::vector<Row> &rows()
{
    static const std::vector<Row> r = {
        // Lines under the plan.
        {"lines: no plan leaves factors and amounts",
         [](B &b, O &, D &) {
             // The factor 0.5 for dish 1 must be ignored because the bill has no plan; applying it
             // would turn the stored net of 8 into 5.
             CheckoutLine l = line(1, "10", "1");
             l.disCount = M("0.8");
             l.sPrice = M("8");
             l.total = M("8");
             b.lines = {l};
             b.dishFactors.insert(1, M("0.5"));
         },
         {{"L0.disCount", "0.8"}, {"L0.Total", "8"}, {"Total", "8"}}},
        {"lines: category factor, free quantity not billed",
         [](B &b, O &, D &) {
             // One of the three is free: 10 x 0.8 = 8, billed for 2, gives 16, while the gross
             // still counts all three, 10 x 3 = 30.
             CheckoutLine l = line(1, "10", "3");
             l.song = M("1");
             b.lines = {l};
             planOf(b, "1");
             b.dishFactors.insert(1, M("0.8"));
         },
         {{"L0.disCount", "0.8"}, {"L0.SPrice", "8"}, {"L0.YTotal", "30"}, {"L0.Total", "16"}}},
        {"lines: full-price dish keeps its price under a plan",
         [](B &b, O &, D &) {
             // isZJ overrides the 0.8 of the plan, so the net stays 10 x 2 = 20.
             CheckoutLine l = line(1, "10", "2");
             l.isZJ = true;
             b.lines = {l};
             planOf(b, "1");
             b.dishFactors.insert(1, M("0.8"));
         },
         {{"L0.disCount", "1"}, {"L0.SPrice", "10"}, {"L0.Total", "20"}}},
        {"lines: own-priced line keeps its factor",
         [](B &b, O &, D &) {
             // isTJ keeps the line's own 0.5 against the plan's 0.8, but the price is still
             // recomputed from it: 10 x 0.5 = 5.
             CheckoutLine l = line(1, "10", "1");
             l.isTJ = true;
             l.disCount = M("0.5");
             b.lines = {l};
             planOf(b, "1");
             b.dishFactors.insert(1, M("0.8"));
         },
         {{"L0.disCount", "0.5"}, {"L0.SPrice", "5"}, {"L0.Total", "5"}}},
        {"lines: dish without a plan row keeps its factor",
         [](B &b, O &, D &) {
             // The plan has a factor for dish 2 only. Dish 1 falls back on its own 0.9 and not on
             // 1.
             CheckoutLine l = line(1, "10", "1");
             l.disCount = M("0.9");
             b.lines = {l};
             planOf(b, "1");
             b.dishFactors.insert(2, M("0.5"));
         },
         {{"L0.disCount", "0.9"}, {"L0.SPrice", "9"}, {"L0.Total", "9"}}},
        {"lines: whole-bill option resets plain line factors to 1",
         [](B &b, O &o, D &) {
             // The line's earlier 0.8 must go, or the whole-bill factor would be applied on top of
             // it.
             CheckoutLine l = line(1, "10", "1");
             l.disCount = M("0.8");
             b.lines = {l};
             planOf(b, "1");
             o.JYDiscount = true;
         },
         {{"L0.disCount", "1"}, {"L0.SPrice", "10"}}},
        {"lines: fully returned line bills only its extra",
         [](B &b, O &, D &) {
             // All of it is returned, so the net is 10 x 0 + 5 = 5. The gross ignores the return:
             // 10 x 2 + 5 = 25.
             CheckoutLine l = line(1, "10", "2");
             l.tui = M("2");
             l.addPrice = M("5");
             b.lines = {l};
             planOf(b, "1");
         },
         {{"L0.YTotal", "25"}, {"L0.Total", "5"}, {"Total", "5"}, {"XFTotal", "25"}}},
        // Header charges.
        {"charges: service on the net sum, tea per guest, processing",
         [](B &b, O &, D &) {
             // Service is 10% of the dishes alone, 300 x 0.1 = 30; with the processing money
             // included it would be 30.6. The total is 300 + 30 + 20 + 6 = 356.
             CheckoutLine l = line(1, "100", "3");
             l.jPrice = M("6");
             b.lines = {l};
             b.serviceRate = M("10");
             b.teaPerGuest = M("5");
             b.guests = 4;
         },
         {{"ServerMoney", "30"}, {"TeaMoney", "20"}, {"JGMoney", "6"}, {"serverRate", "10"}, {"Total", "356"}}},
        {"charges: service of 3.33% rounded once",
         [](B &b, O &, D &) {
             // 10.01 x 0.0333 = 0.333333, kept to four places. The charge itself is not cut to
             // cents.
             b.lines = {line(1, "10.01", "1")};
             b.serviceRate = M("3.33");
         },
         {{"ServerMoney", "0.3333"}}},
        {"charges: waivers zero every charge",
         [](B &b, O &, D &) {
             CheckoutLine l = line(1, "100", "3");
             l.jPrice = M("6");
             b.lines = {l};
             b.serviceRate = M("10");
             b.teaPerGuest = M("5");
             b.guests = 4;
             // Same bill as two rows above; without its 30, 20 and 6 only the dishes remain.
             b.waiveServer = b.waiveTea = b.waiveProcessing = true;
         },
         {{"ServerMoney", "0"}, {"TeaMoney", "0"}, {"JGMoney", "0"}, {"Total", "300"}}},
        // Room time.
        {"room: whole hours, a started half hour counts (mode 2)",
         [](B &b, O &o, D &now) {
             o.RoomTime = 2;
             b.roomPrice = M("40");
             // 3 h 31 min is billed as 4 hours, 4 x 40 = 160. Without periods no segment is made,
             // yet the room money still reaches the total.
             b.opened = now.addSecs(-(3 * 3600 + 31 * 60));
         },
         {{"UseTime", "4"}, {"RoomTotal", "160"}, {"segments", "0"}, {"Total", "160"}}},
        {"room: period walk with started units",
         [](B &b, O &o, D &now) {
             o.RoomMinuter = 15;
             b.roomPrice = M("40");
             b.opened = QDateTime(now.date(), QTime(11, 30));
             // From 11:30 to 12:00 are two units of 15 minutes at 40 an hour, 20. From 12:00 to
             // 13:10 are 70 minutes, billed as five started units: 1.25 x 60 = 75. The hours
             // report the time used, 70 / 60 = 1.17, and not the 1.25 billed.
             b.periods = {{QTime(12, 0), QTime(14, 0), false, M("60")}};
         },
         {{"Seg0.hours", "0.5"}, {"Seg0.total", "20"}, {"Seg1.hours", "1.17"}, {"Seg1.total", "75"},
          {"UseTime", "1.67"}, {"RoomTotal", "95"}}},
        {"room: a period into the next day",
         [](B &b, O &o, D &now) {
             o.RoomMinuter = 30;
             b.roomPrice = M("40");
             now = QDateTime(QDate(2026, 3, 3), QTime(1, 30));
             b.opened = QDateTime(QDate(2026, 3, 2), QTime(23, 0));
             // The flag marks an end on the following day. 23:00 to 01:30 lies wholly inside the
             // period and must stay one segment across midnight: 2.5 x 50 = 125.
             b.periods = {{QTime(22, 0), QTime(2, 0), true, M("50")}};
         },
         {{"segments", "1"}, {"UseTime", "2.5"}, {"RoomTotal", "125"}}},
        {"room: stored rows stand, hours later",
         [](B &b, O &o, D &now) {
             o.RoomTime = 1;
             b.roomPrice = M("40");
             b.opened = now.addDays(-1);
             // The bill has been open for a day, but the stored rows decide: 1 + 0.5 hours and 30
             // + 15 = 45. Neither the elapsed time nor the current price of 40 is used.
             b.storedSegments = {{b.opened, b.opened.addSecs(3600), M("1"), M("30"), M("30")},
                                 {b.opened, b.opened.addSecs(1800), M("0.5"), M("30"), M("15")}};
         },
         {{"UseTime", "1.5"}, {"RoomTotal", "45"}}},
        {"room: periods but too short to charge",
         [](B &b, O &, D &now) {
             b.roomPrice = M("40");
             // Twenty seconds at 13:10 fall inside the period, yet no started unit is billed for
             // them.
             b.opened = now.addSecs(-20);
             b.periods = {{QTime(12, 0), QTime(14, 0), false, M("60")}};
         },
         {{"segments", "0"}, {"UseTime", "0"}, {"RoomTotal", "0"}}},
        // Minimum spend, deposit and rounding.
        {"minimum: dishes outside the minimum are added on top",
         [](B &b, O &, D &) {
             // Only the 270 counts towards the minimum and is raised to 300. The 50 is added after
             // that and the deposit taken off: 300 + 50 - 100 = 250. YTotal leaves the minimum
             // out: 270 + 50 - 100 = 220.
             CheckoutLine out = line(2, "50", "1");
             out.notForMinimum = true;
             b.lines = {line(1, "270", "1"), out};
             b.minimumSpend = M("300");
             b.deposit = M("100");
         },
         {{"Total", "250"}, {"YTotal", "220"}, {"ZDXFMoney", "300"}}},
        {"minimum: waived, rounded only with the coupons",
         [](B &b, O &o, D &) {
             // With a minimum on the bill, even a waived one, YTotal keeps 100.25 and only Total
             // is rounded. In the next row, which has no minimum, both are rounded.
             o.MoLinMode = core::RoundingMode::RoundToTenth;
             b.lines = {line(1, "100.25", "1")};
             b.minimumSpend = M("500");
             b.waiveMinimum = true;
         },
         {{"YTotal", "100.25"}, {"Total", "100.3"}}},
        {"rounding to a tenth",
         [](B &b, O &o, D &) {
             o.MoLinMode = core::RoundingMode::RoundToTenth;
             b.lines = {line(1, "105.56", "1")};
         },
         {{"Total", "105.6"}, {"YTotal", "105.6"}}},
        {"deposit above the bill gives a negative receivable",
         [](B &b, O &, D &) {
             b.lines = {line(1, "50", "1")};
             b.deposit = M("100");
         },
         {{"Total", "-50"}, {"YTotal", "-50"}}},
        {"empty bill",
         [](B &, O &, D &) {},
         {{"Total", "0"}, {"YTotal", "0"}, {"GathRate", "100"}, {"GathTotal", "0"}, {"disCount", "1"}}},
        {"discount amount is gross minus net",
         [](B &b, O &, D &) {
             // 100 x 0.8 = 80 net, so disTotal is 100 - 80 = 20. YTotal stays at the gross.
             b.lines = {line(1, "100", "1")};
             b.dishFactors.insert(1, M("0.8"));
             planOf(b, "1");
         },
         {{"disTotal", "20"}, {"Total", "80"}, {"YTotal", "100"}}},
        // Whole-bill discount.
        {"whole bill: factor on the net subtotal",
         [](B &b, O &o, D &) {
             o.JYDiscount = true;
             b.lines = {line(1, "200", "1")};
             planOf(b, "0.9");
         },
         {{"Total", "180"}, {"disCount", "0.9"}}},
        {"whole bill: rounded, discounted, rounded again",
         [](B &b, O &o, D &) {
             // 105.56 is rounded to 106, 106 x 0.9 = 95.4, and that is rounded to 95.
             o.JYDiscount = true;
             o.MoLinMode = core::RoundingMode::RoundToUnit;
             b.lines = {line(1, "105.56", "1")};
             planOf(b, "0.9");
         },
         {{"Total", "95"}}},
        {"whole bill: the deposit is not discounted",
         [](B &b, O &o, D &) {
             // 200 x 0.9 - 50 = 130. Taking the deposit off first would give 135.
             o.JYDiscount = true;
             b.lines = {line(1, "200", "1")};
             b.deposit = M("50");
             planOf(b, "0.9");
         },
         {{"Total", "130"}}},
        {"whole bill: a line-discounted line is not discounted again",
         [](B &b, O &o, D &) {
             // Only the plain line gets the bill's factor: 100 x 0.9 + 50 x 0.8 = 130. Discounting
             // both would give 126.
             o.JYDiscount = true;
             CheckoutLine own = line(2, "50", "1");
             own.isTJ = true;
             own.disCount = M("0.8");
             b.lines = {line(1, "100", "1"), own};
             planOf(b, "0.9");
         },
         {{"L1.Total", "40"}, {"Total", "130"}}},
        {"whole bill: option off keeps factor 1 on the header",
         [](B &b, O &, D &) {
             b.lines = {line(1, "200", "1")};
             planOf(b, "0.9");
         },
         {{"Total", "200"}, {"disCount", "1"}}},
        // Coupons.
        {"coupons come off the receivable",
         [](B &b, O &, D &) {
             // Coupons lower Total only; YTotal still shows the bill before them.
             b.lines = {line(1, "100", "1")};
             b.coupons = M("30");
         },
         {{"Total", "70"}, {"YTotal", "100"}}},
        {"coupons worth more than the bill",
         [](B &b, O &, D &) {
             // The excess is kept as a negative total and not cut off at zero.
             b.lines = {line(1, "100", "1")};
             b.coupons = M("150");
         },
         {{"Total", "-50"}}},
    };
    return r;
}

} // namespace

class TestCheckoutCalc : public QObject {
    Q_OBJECT
private slots:
    void steps_data()
    {
        QTest::addColumn<int>("row");
        // The column holds only the row number; the lambdas stay in rows().
        for (int i = 0; i < int(rows().size()); ++i)
            QTest::newRow(rows()[i].name) << i;
    }
    void steps()
    {
        QFETCH(int, row);
        const Row &r = rows()[row];
        CheckoutBill bill;
        CheckoutOptions opt;
        QDateTime now = kNow;
        // Set before setup runs, because the room cases replace it with a time of their own.
        bill.opened = now;
        r.setup(bill, opt, now);
        const CheckoutTotals t = CheckoutCalc::compute(bill, opt, now);
        for (const auto &[key, value] : r.expect)
            QCOMPARE(field(bill, t, QString::fromLatin1(key)).toPlainString(), M(value).toPlainString());
    }

    void change_data()
    {
        // Mode 0 returns a surplus as change. Mode 1 reports no change and writes off a shortfall,
        // 98.5 - 98 = 0.5. Mode 2 reports the surplus in the same field as mode 0. In modes 0 and
        // 2 a shortfall gives zero in both fields.
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("receivable");
        QTest::addColumn<QString>("received");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("writtenOff");
        QTest::newRow("change returned") << 0 << "98" << "100" << "2" << "0";
        QTest::newRow("change: short") << 0 << "98" << "90" << "0" << "0";
        QTest::newRow("write-off: over") << 1 << "98" << "100" << "0" << "0";
        QTest::newRow("write-off: short") << 1 << "98.5" << "98" << "0" << "0.5";
        QTest::newRow("tip") << 2 << "98" << "100" << "2" << "0";
        QTest::newRow("tip: short") << 2 << "98" << "90" << "0" << "0";
        // Nothing is received, but the bill owes the guest 50, so all of it is change.
        QTest::newRow("negative receivable") << 0 << "-50" << "0" << "50" << "0";
    }
    void change()
    {
        QFETCH(int, mode);
        QFETCH(QString, receivable);
        QFETCH(QString, received);
        QFETCH(QString, change);
        QFETCH(QString, writtenOff);
        // Each amount in the table must be a valid number, as the parsed results are used
        // directly.
        const CheckoutChange c = CheckoutCalc::change(mode, *Money::parse(receivable), *Money::parse(received));
        QCOMPARE(c.change, *Money::parse(change));
        QCOMPARE(c.writtenOff, *Money::parse(writtenOff));
    }

    // Periods come in any order from the database; the walk sorts them.
    void periodsInAnyOrder()
    {
        const QDateTime opened(QDate(2026, 3, 2), QTime(11, 0));
        const QDateTime now(QDate(2026, 3, 2), QTime(15, 0));
        const QVector<RoomPeriod> ps = {{QTime(14, 0), QTime(16, 0), false, M("80")},
                                        {QTime(12, 0), QTime(13, 0), false, M("60")}};
        // The last two arguments are the price outside the periods and the unit in minutes.
        const auto segs = CheckoutCalc::walkPeriods(opened, now, ps, M("40"), 60);
        Money hours, total;
        for (const auto &s : segs) {
            hours += s.hours;
            total += s.total;
            QVERIFY(s.from <= s.to);
        }
        // 11-12 at 40, 12-13 at 60, 13-14 at 40, 14-15 at 80.
        QCOMPARE(hours, M("4"));
        // The hours alone would not reveal a period billed at the wrong price; the total does: 40
        // + 60 + 40 + 80.
        QCOMPARE(total, M("220"));
    }
};

ZQ_TEST_MAIN(TestCheckoutCalc)
#include "tst_checkoutcalc.moc"
