// The six fixed sales analyses over a few bills whose figures are worked out
// by hand: two bills and a void one on 10 March, one in the small hours of the
// 11th. Bill A (4 guests, opened 11:00, paid 12:30, bill discount 0.9): fish
// x2 (105 with its processing price) and beer x10 less one returned and one
// gifted, 72 after the line's own 0.8. Bill B (2 guests) is opened and paid at
// 23:59:59: fish x1, 50.
#include "DbValues.h"
#include "FixedReports.h"
#include "TestDb.h"
#include "ZqTest.h"

#include <QTest>

using namespace zq;
using namespace zq::reports;
using zqtest::insertId;

namespace {

Money M(const char *t)
{
    return zqtest::money(t);
}

// Sorts a copy, so that expected rows can be written in reading order and compared with results
// that were sorted the same way.
QStringList sorted(QStringList l)
{
    l.sort();
    return l;
}

// The report's N columns count from 1 and the array from 0, so n(row, 5) reads N[4]. A column the
// report left unset gives "-", which keeps it apart from a real "0.00".
QString n(const RepTmpRow &r, int i)
{
    return r.N[i - 1] ? r.N[i - 1]->toString(2) : QStringLiteral("-");
}

// Writes the same four bills for every test that needs figures. The && chains stop at the first
// insert that fails, and a bill id of 0 counts as a failure too, so a test never goes on with part
// of the data.
bool fill(Db &db)
{
    // The Aut_IDs are fixed at 1 and 2 because the dish lines below refer to dishes by these
    // numbers. The dish prices, 10 for fish and 2 for beer, are what the dish evaluation takes off
    // as cost.
    bool ok = db.exec("INSERT INTO B_ChuPinType (Aut_ID, ID, TName) VALUES (1, '01', '热菜'), (2, '02', '酒水')")
        && db.exec("INSERT INTO B_DepartMentChuPin (Aut_ID, DepC_ID, DepCName) VALUES (1, '01', '厨房'), (2, '02', '吧台')")
        && db.exec("INSERT INTO B_ChuPin (Aut_ID, C_ID, C_Name, B_ChuPinTypeAut_ID, B_DepartMentChuPinAut_ID, Price) "
                   "VALUES (1, 'C1', '清蒸鱼', 1, 1, 10), (2, 'C2', '啤酒', 2, 2, 2)");
    if (!ok)
        return false;
    // Returns the new XFMaster id. xf fills both XFTotal and YTotal, isFinish is 1 for each bill,
    // and only A1 carries a service charge (10) and tea money (4).
    auto bill = [&](const char *bno, const char *opened, const char *paid, int guests, int ktype, const char *disCount,
                    const char *xf, const char *total, const char *pay, const char *gath, const char *ret,
                    const char *noGath) {
        return insertId(db,
                        "INSERT INTO XFMaster (BNo, X_Date, GathDate, MNum, KType, isFinish, disCount, XFTotal, YTotal,"
                        " Total, Pay, GathTotal, Return, NoGath, ServerMoney, TeaMoney, JGMoney)"
                        " VALUES (?, ?, ?, ?, ?, 1, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)",
                        {bno, opened, paid, guests, ktype, disCount, xf, xf, total, pay, gath, ret, noGath,
                         QString(bno) == "A1" ? "10" : "0", QString(bno) == "A1" ? "4" : "0"});
    };
    // One dish line of a bill: tui is the returned part of amount and song the gifted part.
    // FeiAmount is 0 throughout. The dish name follows from the dish number, 1 for fish and
    // anything else for beer.
    auto line = [&](qint64 bill, int dish, const char *cid, const char *amount, const char *tui, const char *song,
                    const char *yTotal, const char *total, const char *jPrice, const char *disCount) {
        return db.exec("INSERT INTO XFDetail (XFMasterAut_ID, B_ChuPinAut_ID, C_ID, C_Name, Amount, TuiAmount, SongAmount,"
                       " FeiAmount, YTotal, Total, JPrice, disCount) VALUES (?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?)",
                       {bill, dish, cid, dish == 1 ? "清蒸鱼" : "啤酒", amount, tui, song, yTotal, total, jPrice, disCount});
    };
    const qint64 a = bill("A1", "2026-03-10 11:00:00", "2026-03-10 12:30:00", 4, 0, "0.9", "200", "180", "0", "180", "0", "0");
    // B received 120 and gave 20 back, so 100 stays, and 5 of it is let off in NoGath. The bill's
    // own total of 100 is set apart from its single dish line of 50, so bill figures and dish
    // figures cannot be mistaken for each other.
    const qint64 b = bill("B1", "2026-03-10 23:59:59", "2026-03-10 23:59:59", 2, 0, "1", "100", "100", "0", "120", "20", "5");
    // C is the one bill with a Pay amount (5), which makes the two money columns of the day report
    // differ.
    const qint64 c = bill("C1", "2026-03-11 01:00:00", "2026-03-11 02:00:00", 3, 0, "1", "90", "90", "5", "95", "0", "0");
    // KType 1 marks the void bill. It is finished and lies in the middle of the 10th, so KType
    // alone keeps it out, and its 9 guests and 999 would show up at once in any sum that let it
    // in.
    const qint64 v = bill("V1", "2026-03-10 12:00:00", "2026-03-10 12:10:00", 9, 1, "1", "999", "999", "0", "999", "0", "0");
    return a && b && c && v && line(a, 1, "C1", "2", "0", "0", "100", "100", "5", "1")
        && line(a, 2, "C2", "10", "1", "1", "100", "72", "0", "0.8") && line(b, 1, "C1", "1", "0", "0", "50", "50", "0", "1")
        && line(c, 2, "C2", "3", "0", "0", "30", "30", "0", "1") && line(v, 1, "C1", "5", "0", "0", "500", "500", "0", "1");
}

// The end is the last second of the day and belongs to the period: B, paid at exactly 23:59:59, is
// lost if the end is compared with "<".
const Period kTenth{QDateTime(QDate(2026, 3, 10), QTime(0, 0)), QDateTime(QDate(2026, 3, 10), QTime(23, 59, 59))};

} // namespace

class TestFixedReports : public QObject {
    Q_OBJECT

private slots:
    // Reports fill rows shaped like the Rep_Tmp table, so each column name the code lists must
    // exist in the schema; the failure message names the one that does not.
    void repTmpHasTheRowColumns()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        for (const QString &c : repTmpColumns())
            QVERIFY2(t.db().columnExists("Rep_Tmp", c), qPrintable(c));
    }

    void timeBuckets_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<int>("busyRow");
        // In order: guests, bills, minutes stayed, three money sums and the money per guest. For
        // bill B alone that is 2 guests, 1 bill, 0 minutes as it opened and closed in the same
        // second, and 100 / 2 = 50.
        QTest::addColumn<QStringList>("busy");   // T2..T8 of busyRow
        // Bill A lies in 10:00-15:00; B at 23:59:59 in the last, shorter bucket.
        QTest::newRow("5 hours") << 5
                                 << QStringList{"00:00--05:00", "05:00--10:00", "10:00--15:00", "15:00--20:00", "20:00--00:00"}
                                 << 4 << QStringList{"2", "1", "0", "100.00", "100.00", "100.00", "50"};
        // 24 is not a multiple of 7, so the fourth bucket is cut at midnight and holds 3 hours.
        // Bill A falls in 07:00--14:00: 12:30 less 11:00 is 90 minutes, and 180 / 4 guests is 45.
        QTest::newRow("7 hours") << 7 << QStringList{"00:00--07:00", "07:00--14:00", "14:00--21:00", "21:00--00:00"} << 1
                                 << QStringList{"4", "1", "90", "200.00", "180.00", "180.00", "45"};
        // The whole day in one bucket; minutes, not days times 60.
        QTest::newRow("24 hours") << 24 << QStringList{"00:00--00:00"} << 0
                                  << QStringList{"6", "2", "90", "300.00", "280.00", "280.00", "47"};
        // A step of 30 hours is no error: it gives the same single bucket as 24. Minutes are
        // summed (90 + 0) and 280 / 6 guests = 46.67 is shown as 47.
        QTest::newRow("out of range") << 30 << QStringList{"00:00--00:00"} << 0
                                      << QStringList{"6", "2", "90", "300.00", "280.00", "280.00", "47"};
    }
    void timeBuckets()
    {
        QFETCH(int, step);
        QFETCH(QStringList, labels);
        QFETCH(int, busyRow);
        QFETCH(QStringList, busy);
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        QVERIFY(fill(t.db()));
        const FixedResult r = FixedReports::timeSale(t.db(), QDate(2026, 3, 10), step);
        QVERIFY2(r.ok, qPrintable(r.error));
        QStringList got;
        for (const RepTmpRow &row : r.rows)
            got << row.T[0];
        QCOMPARE(got, labels);
        // T[0] is the label already compared above, so the figures start at the second element.
        QCOMPARE(QStringList(r.rows[busyRow].T.begin() + 1, r.rows[busyRow].T.end()), busy);
        // The last bucket ends at midnight of the next day whatever the step is, although its
        // label shows 00:00.
        QCOMPARE(r.rows.last().D2, QDateTime(QDate(2026, 3, 11), QTime(0, 0)));
        // An empty bucket shows zeros.
        if (busyRow != 0)
            QCOMPARE(QStringList(r.rows[0].T.begin() + 1, r.rows[0].T.end()), QStringList({"0", "0", "0", "0", "0", "0", "0"}));
    }

    void dayReport_data()
    {
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        QTest::addColumn<QTime>("from");
        QTest::addColumn<QTime>("to");
        QTest::addColumn<bool>("nextDay");
        // N1 is guests and N2 bills; N6 is N4 / N1 and N7 is N4 - N5. On the 11th that gives 95 /
        // 3 = 31.67 and 95 - 100 = -5. With the night added to the 10th it gives 375 / 9 = 41.67
        // and again -5.
        QTest::addColumn<QStringList>("rows");   // T1 then N1..N7 per row
        // B paid at 23:59:59 counts on the 10th.
        QTest::newRow("two days") << QDate(2026, 3, 10) << QDate(2026, 3, 11) << QTime(0, 0) << QTime(23, 59, 59) << false
                                  << QStringList{"2026-03-10 6.00 2.00 300.00 280.00 280.00 46.67 0.00",
                                                 "2026-03-11 3.00 1.00 90.00 95.00 100.00 31.67 -5.00"};
        // The business day runs to 03:00 of the next morning: C belongs to the 10th.
        QTest::newRow("next day") << QDate(2026, 3, 10) << QDate(2026, 3, 10) << QTime(10, 0) << QTime(3, 0) << true
                                  << QStringList{"2026-03-10 9.00 3.00 390.00 375.00 380.00 41.67 -5.00"};
        // A day without bills keeps its row, and its 0 guests give an average of 0 instead of a
        // division by zero.
        QTest::newRow("no bills") << QDate(2026, 3, 12) << QDate(2026, 3, 12) << QTime(0, 0) << QTime(23, 59, 59) << false
                                  << QStringList{"2026-03-12 0.00 0.00 0.00 0.00 0.00 0.00 0.00"};
    }
    void dayReport()
    {
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        QFETCH(QTime, from);
        QFETCH(QTime, to);
        QFETCH(bool, nextDay);
        QFETCH(QStringList, rows);
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        QVERIFY(fill(t.db()));
        const FixedResult r = FixedReports::dateSale(t.db(), first, last, from, to, nextDay);
        QVERIFY2(r.ok, qPrintable(r.error));
        QStringList got;
        for (const RepTmpRow &row : r.rows)
            got << QStringList{row.T[0], n(row, 1), n(row, 2), n(row, 3), n(row, 4), n(row, 5), n(row, 6), n(row, 7)}.join(' ');
        QCOMPARE(got, rows);
    }

    void monthReport_data()
    {
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QString>("lastTakings");
        // The year changes inside the period, so months must be counted through December. None of
        // the bills lies in these months, yet each month has a row.
        QTest::newRow("across the year") << QDate(2025, 11, 20) << QDate(2026, 2, 3)
                                         << QStringList{"2025-11", "2025-12", "2026-01", "2026-02"} << "0.00";
        // A period inside March still takes the whole month.
        QTest::newRow("one month") << QDate(2026, 3, 20) << QDate(2026, 3, 21) << QStringList{"2026-03"} << "380.00";
    }
    void monthReport()
    {
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        QFETCH(QStringList, labels);
        QFETCH(QString, lastTakings);
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        QVERIFY(fill(t.db()));
        const FixedResult r = FixedReports::monthSale(t.db(), first, last, QTime(0, 0), QTime(23, 59, 59));
        QVERIFY2(r.ok, qPrintable(r.error));
        QStringList got;
        for (const RepTmpRow &row : r.rows)
            got << row.T[0];
        QCOMPARE(got, labels);
        // March takes in both days, 280 of the 10th and 100 of the 11th, which makes 380, although
        // the period asked for starts on the 20th.
        QCOMPARE(n(r.rows.last(), 5), lastTakings);
        // Rows carry the whole month as their range: D1 is the 1st even when the period starts on
        // the 20th, and D2 is the month's real last day, such as 28 February 2026.
        QCOMPARE(r.rows.first().D1.date(), QDate(first.year(), first.month(), 1));
        QCOMPARE(r.rows.last().D2.date(), QDate(last.year(), last.month(), last.daysInMonth()));
    }

    void reversedPeriodIsRefused()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        const QDate a(2026, 3, 11), b(2026, 3, 10);
        // The day report gets the 11th before the 10th, the month report April before March. Both
        // must refuse with the message id and no rows, rather than return an empty report that
        // looks like a period without sales.
        for (const FixedResult &r : {FixedReports::dateSale(t.db(), a, b, QTime(0, 0), QTime(23, 59, 59), false),
                                     FixedReports::monthSale(t.db(), QDate(2026, 4, 1), b, QTime(0, 0), QTime(23, 59, 59))}) {
            QVERIFY(!r.ok);
            QCOMPARE(r.messageId, QString("1082"));
            QVERIFY(r.rows.isEmpty());
        }
    }

    void businessSummary()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        QVERIFY(fill(t.db()));
        const SaleCollectResult r = FixedReports::saleCollect(t.db(), kTenth);
        QVERIFY2(r.summary.ok, qPrintable(r.summary.error));
        QStringList got;
        for (const RepTmpRow &row : r.summary.rows)
            got << row.T[0] + ' ' + (row.N[0] ? row.N[0]->toPlainString() : "-") + ' '
                    + (row.N[1] ? row.N[1]->toPlainString() : "-");
        // Each line is the label, N1 and N2. 280 / 2 bills = 140 and 280 / 6 guests = 46.6667,
        // kept to four places. The average discount is the mean of the bills' own, (0.9 + 1) / 2 =
        // 0.95, not 280 / 300. Takings are 280 less the 5 B was let off, 275.
        QCOMPARE(got, QStringList({"总单数: 2 140", "总人数: 6 46.6667", "平均折扣: 0.95 -", "服务金额: 10 -",
                                   "茶座金额: 4 -", "加工金额: 0 -", "应收金额: 280 -", "实收金额: 275 -",
                                   "让利金额: 5 -"}));
        auto sums = [](const QList<GroupSum> &g) {
            QStringList s;
            for (const GroupSum &x : g)
                s << QStringList{x.name, x.amount.toPlainString(), x.yTotal.toPlainString(), x.total.toPlainString()}.join(' ');
            s.sort();   // the engines' collations may order Chinese names differently
            return s;
        };
        // Fish is 3 pieces: A's (100 + 5) x 0.9 = 94.5 plus B's 50 gives 144.5, while the
        // undiscounted sum leaves the processing price out and stays 150. Beer counts 9 here, 10
        // less the returned one; the gifted one stays in.
        QCOMPARE(sums(r.departments), sorted({"厨房 3 150 144.5", "吧台 9 100 72"}));
        QCOMPARE(sums(r.categories), sorted({"热菜 3 150 144.5", "酒水 9 100 72"}));

        // Nothing in the period: nine rows, averages 0.
        const SaleCollectResult none = FixedReports::saleCollect(
            t.db(), {QDateTime(QDate(2026, 4, 1), QTime(0, 0)), QDateTime(QDate(2026, 4, 1), QTime(23, 59, 59))});
        QCOMPARE(none.summary.rows.size(), 9);
        // The averages must be present and zero; an unset optional would fail here, since the
        // other rows use that to mean that there is no second figure.
        QCOMPARE(none.summary.rows[0].N[1], std::optional<Money>(Money()));
        QCOMPARE(none.summary.rows[1].N[1], std::optional<Money>(Money()));
        QVERIFY(none.departments.isEmpty());
    }

    void salesStatistics_data()
    {
        QTest::addColumn<int>("by");
        QTest::addColumn<QString>("key");
        // Each row is group, dish, ordered, returned, gifted, FeiAmount, net amount, undiscounted
        // sum and final sum. By dish the group is empty, hence the leading space. The net amount
        // takes gifts off as well, 10 - 1 - 1 = 8, unlike the 9 of the business summary.
        QTest::addColumn<QStringList>("rows");
        // Beer: 10 ordered, 1 returned, 1 gifted; its own 0.8 is already in its 72.
        QTest::newRow("dish") << int(SaleTJBy::Dish) << "SaleTJRepChuPin"
                              << QStringList{" C1 3 0 0 0 3 150 144.5", " C2 10 1 1 0 8 100 72"};
        // Each category holds one dish here, so the figures are those of the dish rows and only
        // the group name is new.
        QTest::newRow("category") << int(SaleTJBy::Category) << "SaleTJRepChuPinType"
                                  << QStringList{"热菜 C1 3 0 0 0 3 150 144.5", "酒水 C2 10 1 1 0 8 100 72"};
        QTest::newRow("department") << int(SaleTJBy::Department) << "SaleTJRepChuPinDepartment"
                                    << QStringList{"厨房 C1 3 0 0 0 3 150 144.5", "吧台 C2 10 1 1 0 8 100 72"};
    }
    void salesStatistics()
    {
        QFETCH(int, by);
        QFETCH(QString, key);
        QFETCH(QStringList, rows);
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        QVERIFY(fill(t.db()));
        // Each grouping has its own saved layout, so the key must change with it.
        QCOMPARE(FixedReports::saleTJLayoutKey(SaleTJBy(by)), key);
        const SaleTJResult r = FixedReports::saleTJ(t.db(), kTenth, SaleTJBy(by));
        QVERIFY2(r.ok, qPrintable(r.error));
        QStringList got;
        for (const SaleTJRow &x : r.rows)
            got << QStringList{x.group, x.cId, x.amount.toPlainString(), x.tuiAmount.toPlainString(),
                               x.songAmount.toPlainString(), x.feiAmount.toPlainString(), x.sAmount.toPlainString(),
                               x.sYTotal.toPlainString(), x.sTotal.toPlainString()}
                       .join(' ');
        // Both sides are sorted by code point, because the database's order of Chinese group names
        // depends on the engine.
        got.sort();
        QCOMPARE(got, sorted(rows));
    }

    void dishEvaluation()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        QVERIFY(fill(t.db()));
        // The evaluation counts the gifted beer as sold, 9 pieces. Profit is value less amount
        // times dish price: 144.5 - 3 x 10 = 114.5 for fish and 72 - 9 x 2 = 54 for beer. The
        // three rates are shares of the totals: 3 / 12 = 0.25, 144.5 / 216.5 = 0.67, 114.5 / 168.5
        // = 0.68.
        const ChupinPGResult r = FixedReports::chupinPG(t.db(), kTenth);
        QVERIFY2(r.ok, qPrintable(r.error));
        QStringList got;
        for (const ChupinPGRow &x : r.rows)
            got << QStringList{x.cId, x.sAmount.toPlainString(), x.sTotal.toPlainString(), x.value.toPlainString(),
                               x.maoLi.toPlainString(), x.aRate.toPlainString(), x.tRate.toPlainString(),
                               x.mRate.toPlainString()}
                       .join(' ');
        // Value of beer 72 (not 72 x 0.8 again); totals are the rows' sums.
        QCOMPARE(got, QStringList({"C1 3 150 144.5 114.5 0.25 0.67 0.68", "C2 9 72 72 54 0.75 0.33 0.32"}));
        QCOMPARE(r.totalAmount, M("12"));
        QCOMPARE(r.totalValue, M("216.5"));
        QCOMPARE(r.totalMaoLi, M("168.5"));

        const ChupinPGResult none = FixedReports::chupinPG(
            t.db(), {QDateTime(QDate(2026, 4, 1), QTime(0, 0)), QDateTime(QDate(2026, 4, 1), QTime(23, 59, 59))});
        QVERIFY(none.ok);
        QVERIFY(none.rows.isEmpty());
        // Without rows the totals are 1 and not 0, with ok still true. Code that wants to know
        // whether anything was sold must look at rows, not at the totals.
        QCOMPARE(none.totalAmount, M("1"));
        QCOMPARE(none.totalValue, M("1"));
        QCOMPARE(none.totalMaoLi, M("1"));
    }

    // "#0.00" rounds half up, away from zero.
    void twoPlacesRoundHalfUp_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::newRow("half") << "2.125" << "2.13";
        QTest::newRow("below half") << "2.1249" << "2.12";
        // The sign tells the two rules apart: rounding half towards plus infinity would give
        // -2.12.
        QTest::newRow("negative half") << "-2.125" << "-2.13";
    }
    void twoPlacesRoundHalfUp()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        // Both texts are parsed to Money, so the comparison is exact; a double could not show
        // reliably which side of the half a value lies on.
        QCOMPARE(FixedReports::twoPlaces(*Money::parse(in)), *Money::parse(out));
    }
};

ZQ_TEST_MAIN(TestFixedReports)
#include "tst_db_fixedreports.moc"
