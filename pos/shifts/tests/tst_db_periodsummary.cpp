// The period summary: every bill of the period counts, voided and open ones
// with 0 takings; payments and products come from the normal bills only.
#include "Dates.h"
#include "DbValues.h"
#include "PeriodSummary.h"
#include "TestDb.h"
#include "ZqTest.h"

#include <QTest>

using namespace zq;
using namespace zq::pos;

namespace {

// The parse result is dereferenced unchecked, so the text must be a valid amount. An empty amount
// in the fixture never gets here, because insertBills turns it into NULL first.
Money money(const QString &text)
{
    return *Money::parse(text);
}

// Amounts stay as text here and go through money() on insertion, so no binary floating point
// touches them.
struct Bill {
    const char *no;
    const char *at;        // X_Date
    int kType, isFinish;
    const char *gath, *change;
    // Code and name share one string and are split at the blank on insertion, so a way without a
    // blank would break way.at(1).
    QList<QPair<QString, QString>> pays; // way "01 现金" -> YTotal ("" = NULL)
    // qty also acts as a marker: the value "3" makes insertBills record one piece as returned.
    const char *qty, *total;             // one line
};

// Stops at the first failing statement and leaves the rows written so far. The caller reports the
// database's last error.
bool insertBills(Db &db)
{
    // The order of the list is the order of storage, and one row depends on it: KC0009 must stay
    // between bills of 20 May. Changing an amount here means reworking the expected figures of
    // figures_data() and memo().
    const QList<Bill> bills = {
        // Paid 100 on 90: 10 change; the line served 3, one back (1 returned).
        {"KC0001", "2026-05-20 10:00:00", 0, 1, "100", "10", {{"01 现金", "100"}, {"03 微信", ""}}, "3", "90"},
        // 40 of dishes for 35: 5 given away.
        {"KC0002", "2026-05-20 11:00:00", 0, 1, "35", "0", {{"01 现金", ""}, {"03 微信", "35"}}, "1", "40"},
        // Dated two days later but stored amid the day's bills: its rows lie
        // among theirs and must not count for the day.
        {"KC0009", "2026-05-22 08:00:00", 0, 1, "60", "0", {{"03 微信", "60"}}, "2", "60"},
        // Voided after payment: its rows stay.
        {"KC0003", "2026-05-20 12:00:00", 1, 1, "0", "0", {{"01 现金", "50"}}, "1", "50"},
        // An open delivery bill.
        {"KC0004", "2026-05-20 13:00:00", 0, 0, "0", "0", {}, "2", "30"},
        // The next day.
        {"KC0005", "2026-05-21 09:00:00", 0, 1, "20", "0", {{"01 现金", "20"}}, "1", "20"},
        // Closed by dine-in checkout: the ways it did not use hold 0.
        {"B0006", "2026-05-23 19:00:00", 0, 1, "30", "0", {{"01 现金", "30"}, {"03 微信", "0"}, {"05 代金券", "0"}}, "1", "30"},
    };
    for (const Bill &b : bills) {
        const QDateTime at = QDateTime::fromString(QString::fromLatin1(b.at), "yyyy-MM-dd HH:mm:ss");
        // The returned key links the payment and detail rows below to this bill; zero or less
        // counts as a failed insert.
        const qint64 id = zqtest::insertId(db, "INSERT INTO XFMaster (BNo, X_Date, KType, isFinish, GathTotal, Return)"
                                               " VALUES (?, ?, ?, ?, ?, ?)",
                                           {QString::fromLatin1(b.no), dates::toDb(at), b.kType, b.isFinish, money(b.gath).toDb(),
                                            money(b.change).toDb()});
        if (id <= 0)
            return false;
        for (const auto &p : b.pays) {
            // "01 现金" becomes P_ID "01" and PName "现金".
            const QStringList way = p.first.split(' ');
            // An empty amount is stored as NULL and "0" as a real zero. Both forms of an unused
            // way are needed: 微信 of KC0001 is NULL, 微信 of B0006 is 0, and neither may give a
            // payment line.
            if (!db.exec("INSERT INTO XFPayList (XFMasterAut_ID, P_ID, PName, YTotal) VALUES (?, ?, ?, ?)",
                         {id, way.at(0), way.at(1), p.second.isEmpty() ? QVariant() : money(p.second).toDb()}))
                return false;
        }
        const QString qty = QString::fromLatin1(b.qty);
        // Only KC0001 has quantity 3, so it alone gets TuiAmount 1 and counts as 3 - 1 = 2 pieces.
        const bool returned = qty == QLatin1String("3");
        // Voided and open bills get their detail line too; otherwise the rows expecting 0 dishes
        // for them would prove nothing.
        if (!db.exec("INSERT INTO XFDetail (XFMasterAut_ID, C_ID, C_Name, Amount, FeiAmount, TuiAmount, Total)"
                     " VALUES (?, 'K01', '套餐', ?, 0, ?, ?)",
                     {id, money(qty).toDb(), returned ? Money::fromInt(1).toDb() : Money().toDb(),
                      money(b.total).toDb()}))
            return false;
    }
    return true;
}

} // namespace

// Every data row of figures() inserts the whole set again into its own TestDb, so the exact counts
// hold only if that database starts without bills in the tested periods.
class TestPeriodSummary : public QObject {
    Q_OBJECT

private slots:
    // Expected amounts are text compared with toPlainString(), so the form matters as well as the
    // value: "125" would not match "125.00".
    void figures_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("takings");
        QTest::addColumn<QString>("average");
        QTest::addColumn<QStringList>("payLines");
        QTest::addColumn<QString>("dishCount");
        QTest::addColumn<QString>("dishTotal");
        QTest::addColumn<QString>("giveaway");
        // Four bills fall on the day, KC0001 to KC0004. Takings are (100 - 10) + 35 = 125 and the
        // average is 125 / 4 = 31.25. Dishes are (3 - 1) + 1 = 3 for 90 + 40 = 130, so 130 - 125 =
        // 5 was given away.
        QTest::newRow("the day: voided and open bills count, give nothing")
            << "2026-05-20 00:00:00" << "2026-05-20 23:59:59" << 4 << "125" << "31.25"
            << QStringList{"现金:    90", "微信:    35"} << "3" << "130" << "5";
        // Only KC0009 belongs to this day, although it was inserted between KC0002 and KC0003.
        QTest::newRow("a later day's bill stored amid them")
            << "2026-05-22 00:00:00" << "2026-05-22 23:59:59" << 1 << "60" << "60" << QStringList{"微信:    60"} << "2"
            << "60" << "0";
        // B0006 has three payment rows but only 现金 is above 0. Its number also shows that the
        // summary is not limited to "KC" bills.
        QTest::newRow("ways left at 0 give no line")
            << "2026-05-23 00:00:00" << "2026-05-23 23:59:59" << 1 << "30" << "30" << QStringList{"现金:    30"} << "1"
            << "30" << "0";
        // With a count of 0 the average must come out as 0 and not fail on the division.
        QTest::newRow("no bill") << "2026-05-19 00:00:00" << "2026-05-19 23:59:59" << 0 << "0" << "0" << QStringList{}
                                 << "0" << "0" << "0";
        // Both ends are the very second of KC0001, so the bill is found only if both limits are
        // inclusive. The change of 10 comes off the 100 in cash, leaving 90.
        QTest::newRow("ends included, change off the first way")
            << "2026-05-20 10:00:00" << "2026-05-20 10:00:00" << 1 << "90" << "90" << QStringList{"现金:    90"}
            << "2" << "90" << "0";
        // KC0003 still has a payment row of 50 and a dish line of 50; only the bill count may show
        // it.
        QTest::newRow("voided alone") << "2026-05-20 12:00:00" << "2026-05-20 12:00:00" << 1 << "0" << "0"
                                      << QStringList{} << "0" << "0" << "0";
        // KC0004 has a line of 2 pieces for 30 but is not finished, so neither dishes nor takings
        // may include it.
        QTest::newRow("open delivery alone") << "2026-05-20 13:00:00" << "2026-05-20 13:00:00" << 1 << "0" << "0"
                                             << QStringList{} << "0" << "0" << "0";
    }
    void figures()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(int, count);
        QFETCH(QString, takings);
        QFETCH(QString, average);
        QFETCH(QStringList, payLines);
        QFETCH(QString, dishCount);
        QFETCH(QString, dishTotal);
        QFETCH(QString, giveaway);
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        QVERIFY2(insertBills(t.db()), qPrintable(t.db().lastError()));
        // Characters 0 to 9 are the date, 10 is the blank and the time starts at 11.
        const auto begin = PeriodSummary::point(from.left(10), from.mid(11));
        const auto end = PeriodSummary::point(to.left(10), to.mid(11));
        // Both ends are dereferenced in the next call, so a refused one has to end the test here.
        QVERIFY(begin && end);
        QString error;
        const auto f = PeriodSummary::Figures(t.db(), *begin, *end, &error);
        QVERIFY2(f, qPrintable(error));
        QCOMPARE(f->billCount, count);
        QCOMPARE(f->takings.toPlainString(), takings);
        QCOMPARE(f->average().toPlainString(), average);
        // Comparing the whole list checks the order of the ways and the absence of extra lines,
        // not just the amounts.
        QStringList lines;
        for (const auto &p : f->payLines)
            lines << p.name + QStringLiteral(":    ") + p.amount.toPlainString();
        QCOMPARE(lines, payLines);
        QCOMPARE(f->dishCount.toPlainString(), dishCount);
        QCOMPARE(f->dishTotal.toPlainString(), dishTotal);
        QCOMPARE(f->giveaway().toPlainString(), giveaway);
    }

    // The memo as the window shows it, for the whole day.
    void memo()
    {
        zqtest::TestDb t;
        ZQ_REQUIRE_DB(t);
        QVERIFY(insertBills(t.db()));
        const QDateTime b(QDate(2026, 5, 20), QTime(0, 0)), e(QDate(2026, 5, 20), QTime(23, 59, 59));
        const auto f = PeriodSummary::Figures(t.db(), b, e);
        QVERIFY(f);
        // The query time and operator are passed in, so the memo does not depend on the real clock
        // or on a login.
        const QStringList lines = PeriodSummary::MemoLines(*f, b, e, QDateTime(QDate(2026, 5, 21), QTime(8, 1, 2)),
                                                           QStringLiteral("收银甲"));
        // Blank lines are part of the comparison, and the one before -收款明细- holds a single space
        // while the others are empty.
        const QStringList expected = {
            "     【营业收入】", "----------------------", "营业时间:", "从 2026-05-20 00:00:00",
            "到 2026-05-20 23:59:59", "----------------------", "查询时间:", "2026-05-21 08:01:02",
            "查询操作员:收银甲", "", "", "----------------------", "【收款情况】", "收单总数:  4", "收单总额:  125",
            "每单平均消费:  31.25", " ", "-收款明细-", "现金:    90", "微信:    35", "", "", "----------------------",
            "【营业分析】", "出品总数量:  3", "出品总金额:  130", "", "让利金额:  5"};
        QCOMPARE(lines, expected);
    }

    // Halves go to the even cent.
    void average_data()
    {
        QTest::addColumn<QString>("takings");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("average");
        QTest::newRow("0.125 down to even") << "0.125" << 1 << "0.12";
        QTest::newRow("0.375 up to even") << "0.375" << 1 << "0.38";
        // 0.05 / 2 = 0.025 lies halfway and stays at the even 0.02, while 0.15 / 2 = 0.075 in the
        // next row rises to the even 0.08. Rounding halves always up would fail the first of the
        // two.
        QTest::newRow("0.05 / 2") << "0.05" << 2 << "0.02";
        QTest::newRow("0.15 / 2") << "0.15" << 2 << "0.08";
        QTest::newRow("10 / 3") << "10" << 3 << "3.33";
        // Rounding halves away from zero would give -0.13 here.
        QTest::newRow("-0.125 (refunds)") << "-0.125" << 1 << "-0.12";
    }
    void average()
    {
        QFETCH(QString, takings);
        QFETCH(int, count);
        QFETCH(QString, average);
        // average() is fed through takings and billCount alone, so this test needs no database.
        PeriodFigures f;
        f.takings = money(takings);
        f.billCount = count;
        QCOMPARE(f.average().toPlainString(), average);
    }

    // A period end that is not a date or a time is refused.
    void point_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("time");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << "2026-05-20" << "23:59:59" << true;
        QTest::newRow("blanks around") << " 2026-05-20 " << " 00:00:00" << true;
        QTest::newRow("month 13") << "2026-13-01" << "00:00:00" << false;
        // The day's last valid second is 23:59:59; 24:00:00 is not taken as the next midnight.
        QTest::newRow("hour 24") << "2026-05-20" << "24:00:00" << false;
        QTest::newRow("text") << "today" << "00:00:00" << false;
        // A missing time is refused, not read as midnight.
        QTest::newRow("empty time") << "2026-05-20" << "" << false;
        QTest::newRow("quote") << "2026-05-20'" << "00:00:00" << false;
    }
    void point()
    {
        QFETCH(QString, date);
        QFETCH(QString, time);
        QFETCH(bool, valid);
        // Only acceptance is checked here; figures() relies on the parsed values themselves.
        QCOMPARE(PeriodSummary::point(date, time).has_value(), valid);
    }
};

// The moc include that follows is needed because the Q_OBJECT class is defined in this source file
// and not in a header.
ZQ_TEST_MAIN(TestPeriodSummary)
#include "tst_db_periodsummary.moc"
