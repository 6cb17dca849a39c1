/*
 * Computes the fixed sales analyses from the bill table XFMaster and the line table XFDetail. Each
 * report method runs its SQL through Db, collects sums as Money and returns a result object that
 * carries either rows or a failure. The time, day and month reports query once per row, while the
 * others fetch grouped rows in one or two queries. The SQL fragments for lines, period and line
 * value are shared, so a change to one alters several reports. Which date selects a bill differs:
 * the day and month reports use GathDate, the others X_Date.
 */
#include "FixedReports.h"

#include "Dates.h"
#include "Db.h"

#include <QMap>
#include <QSqlQuery>

namespace zq::reports {

namespace {

Money moneyAt(const QSqlQuery &q, int i)
{
    return Money::fromDb(q.value(i));
}

// num / den rounded half up to two places (one rounding, not two).
Money ratioTwoPlaces(const Money &num, const Money &den)
{
    // A zero divisor gives zero, so callers need no test of their own for periods without guests
    // or sales.
    if (den.isZero())
        return Money();
    // Raw values carry four decimals. For 10 / 3 this is 100000 * 100 / 30000, rounded to 333
    // hundredths, and 333 * 100 is raw 33300, or 3.33. The product is formed in 128 bits because a
    // large sum times 100 could overflow 64.
    const auto hundredths = detail::divRounded(detail::Int128(num.raw()) * 100, den.raw(), Rounding::HalfUp);
    return Money::fromRaw(qint64(hundredths) * 100);
}

// num / den rounded half up to a whole number.
qint64 ratioWhole(const Money &num, const Money &den)
{
    if (den.isZero())
        return 0;
    // The scale cancels out between the two raw values: 25 / 2 is 12.5 and becomes 13.
    return qint64(detail::divRounded(num.raw(), den.raw(), Rounding::HalfUp));
}

QString amountText(const Money &m)
{
    return m.toString(2);
}

// Guests, bills, sales, consumption and takings of the paid bills of a window
// [from, to] (both ends included).
struct DaySums {
    Money guests, bills, xfTotal, total, gath;
};

// Selects by GathDate, so a bill without one is in no window: comparing NULL is not true in SQL.
// For the same reason a NULL KType is left out along with KType 1.
const char *const kDaySql =
    "SELECT sum(MNum), count(Aut_ID), sum(XFTotal), sum(Pay + Total), sum(Pay + GathTotal - Return) "
    "FROM XFMaster WHERE KType <> 1 AND GathDate >= ? AND GathDate <= ?";

bool daySums(Db &db, const QDateTime &from, const QDateTime &to, DaySums &out)
{
    // Sums without GROUP BY give a single row even when no bill matches, so the callback fills out
    // once. False means the query failed, and the caller then reads lastError.
    return db.eachRow(QString::fromLatin1(kDaySql), {dates::toDb(from), dates::toDb(to)},
                      [&](const QSqlQuery &q) {
                          out.guests = moneyAt(q, 0);
                          out.bills = moneyAt(q, 1);
                          out.xfTotal = moneyAt(q, 2);
                          out.total = moneyAt(q, 3);
                          out.gath = moneyAt(q, 4);
                      });
}

// N1..N7 of the day and month reports.
void fillDayValues(RepTmpRow &row, const DaySums &s)
{
    row.N[0] = s.guests;
    row.N[1] = FixedReports::twoPlaces(s.bills);
    row.N[2] = FixedReports::twoPlaces(s.xfTotal);
    row.N[3] = FixedReports::twoPlaces(s.total);
    row.N[4] = FixedReports::twoPlaces(s.gath);
    // Taken from the unrounded sums, so the average is rounded once.
    row.N[5] = s.guests.isZero() ? Money() : ratioTwoPlaces(s.total, s.guests);
    // The difference is rounded, not the two shown figures. For 10.004 and 5.005 the columns read
    // 10.00 and 5.01, but this one reads 5.00 because 4.999 is rounded.
    row.N[6] = FixedReports::twoPlaces(s.total - s.gath);
}

// The bill lines of the period's closed bills; the period compares opening times.
const char *const kLinesFrom =
    " FROM XFMaster M INNER JOIN XFDetail D ON M.Aut_ID = D.XFMasterAut_ID AND M.KType <> 1";
// Kept apart from the FROM part because some reports put further joins between the two. Its two
// placeholders are filled by periodParams, in that order.
const char *const kPeriodWhere = " WHERE M.X_Date >= ? AND M.X_Date <= ?";
// A line's value: its total and processing price, times the bill's discount
// when the line has none of its own (its own is already in its Total).
const char *const kLineValue = "(D.Total + D.JPrice) * (CASE WHEN D.disCount = 1 THEN M.disCount ELSE 1 END)";

QVariantList periodParams(const Period &p)
{
    return {dates::toDb(p.from), dates::toDb(p.to)};
}

} // namespace

QStringList repTmpColumns()
{
    // The order matches the arrays of RepTmpRow counted from zero: T1 is T[0] and N1 is N[0].
    return {QStringLiteral("T1"), QStringLiteral("T2"), QStringLiteral("T3"), QStringLiteral("T4"),
            QStringLiteral("T5"), QStringLiteral("T6"), QStringLiteral("T7"), QStringLiteral("T8"),
            QStringLiteral("D1"), QStringLiteral("D2"), QStringLiteral("N1"), QStringLiteral("N2"),
            QStringLiteral("N3"), QStringLiteral("N4"), QStringLiteral("N5"), QStringLiteral("N6"),
            QStringLiteral("N7")};
}

Money FixedReports::twoPlaces(const Money &m)
{
    return m.roundedTo(2, Rounding::HalfUp);
}

FixedResult FixedReports::timeSale(Db &db, const QDate &day, int stepHours)
{
    // One query and one row per bucket of the day. Bills are placed by opening time, and the
    // minutes run from there to GathDate.
    FixedResult r;
    // Keeps the loop below moving: 0 or a negative step becomes 1, and 30 becomes 24, a single
    // bucket for the day.
    const int step = qBound(1, stepHours, 24);
    const QString sql =
        QStringLiteral("SELECT sum(MNum), count(Aut_ID), sum(%1), sum(XFTotal), sum(Pay + Total), "
                       "sum(Pay + GathTotal - Return) FROM XFMaster "
                       "WHERE KType <> 1 AND X_Date >= ? AND X_Date < ?")
            .arg(db.dialect().minutesBetween(QStringLiteral("X_Date"), QStringLiteral("GathDate")));
    const QDateTime dayStart = dates::startOfDay(day);
    // Every hour of the day belongs to a bucket: the last one ends at midnight
    // even when it is shorter than the step.
    for (int s = 0; s < 24; s += step) {
        // A step of 5 gives starts at 0, 5, 10, 15 and 20, and the last bucket is cut to end at
        // 24.
        const int e = qMin(s + step, 24);
        RepTmpRow row;
        // The remainder turns an end of 24 into 00, so that last bucket reads 20:00--00:00.
        row.T[0] = QStringLiteral("%1:00--%2:00").arg(s, 2, 10, QLatin1Char('0')).arg(e % 24, 2, 10, QLatin1Char('0'));
        row.D1 = dayStart.addSecs(qint64(s) * 3600);
        // The end is the next bucket's start, and the query compares with less than. A bill opened
        // at exactly 05:00 thus counts once, in the bucket that begins there.
        row.D2 = dayStart.addSecs(qint64(e) * 3600);
        Money guests, bills, minutes, xfTotal, total, gath;
        const bool ok = db.eachRow(sql, {dates::toDb(row.D1), dates::toDb(row.D2)}, [&](const QSqlQuery &q) {
            guests = moneyAt(q, 0);
            bills = moneyAt(q, 1);
            minutes = moneyAt(q, 2);
            xfTotal = moneyAt(q, 3);
            total = moneyAt(q, 4);
            gath = moneyAt(q, 5);
        });
        if (!ok) {
            r.ok = false;
            r.error = db.lastError();
            // Rows gathered so far are dropped, so a failure does not pass for a shorter report.
            r.rows.clear();
            return r;
        }
        // A bucket without bills shows "0" throughout.
        const bool none = bills.isZero();
        row.T[1] = guests.toPlainString();
        row.T[2] = bills.toPlainString();
        row.T[3] = minutes.toPlainString();
        row.T[4] = none ? QStringLiteral("0") : amountText(xfTotal);
        row.T[5] = none ? QStringLiteral("0") : amountText(total);
        row.T[6] = none ? QStringLiteral("0") : amountText(gath);
        row.T[7] = QString::number(ratioWhole(total, guests));
        r.rows << row;
    }
    return r;
}

FixedResult FixedReports::dateSale(Db &db, const QDate &first, const QDate &last, const QTime &fromTime,
                                   const QTime &toTime, bool nextDay)
{
    FixedResult r;
    // A reversed range is reported by message number with the error text left empty, unlike a
    // database failure, which fills error.
    if (first > last) {
        r.ok = false;
        r.messageId = QStringLiteral("1082");
        return r;
    }
    for (QDate d = first; d <= last; d = d.addDays(1)) {
        RepTmpRow row;
        row.T[0] = d.toString(QStringLiteral("yyyy-MM-dd"));
        row.D1 = dates::startOfDay(d);
        // With nextDay the window ends on the following day: 06:00:00 to 05:59:59 covers one
        // business day past midnight. Both ends are included, so if the two times were equal, a
        // bill paid at that very second would count on two days.
        const QDate end = nextDay ? d.addDays(1) : d;
        DaySums s;
        if (!daySums(db, QDateTime(d, fromTime), QDateTime(end, toTime), s)) {
            r.ok = false;
            r.error = db.lastError();
            r.rows.clear();
            return r;
        }
        fillDayValues(row, s);
        r.rows << row;
    }
    return r;
}

FixedResult FixedReports::monthSale(Db &db, const QDate &first, const QDate &last, const QTime &fromTime,
                                    const QTime &toTime)
{
    FixedResult r;
    if (first > last) {
        r.ok = false;
        r.messageId = QStringLiteral("1082");
        return r;
    }
    // The range widens to whole months: from the 10th of March to the 5th of April gives a row for
    // each month in full.
    const QDate lastMonth = dates::firstOfMonth(last);
    // Starting on the 1st keeps addMonths exact; from a 31st it would slip to the last day of a
    // shorter month.
    for (QDate m = dates::firstOfMonth(first); m <= lastMonth; m = m.addMonths(1)) {
        RepTmpRow row;
        row.T[0] = QStringLiteral("%1-%2").arg(m.year(), 4, 10, QLatin1Char('0')).arg(m.month(), 2, 10, QLatin1Char('0'));
        row.D1 = dates::startOfDay(m);
        row.D2 = dates::startOfDay(dates::lastOfMonth(m));
        DaySums s;
        // The times apply to the two ends of the month alone: fromTime on its first day, toTime on
        // its last. The days between count around the clock, unlike in dateSale, which applies
        // both times to each date.
        if (!daySums(db, QDateTime(m, fromTime), QDateTime(dates::lastOfMonth(m), toTime), s)) {
            r.ok = false;
            r.error = db.lastError();
            r.rows.clear();
            return r;
        }
        fillDayValues(row, s);
        r.rows << row;
    }
    return r;
}

SaleCollectResult FixedReports::saleCollect(Db &db, const Period &period)
{
    // Two queries over the same period: the first gives the labelled summary rows, the second the
    // department and category sums. The result is usable only if both succeed.
    SaleCollectResult out;
    FixedResult &r = out.summary;
    Money count, guests, discountSum, server, tea, jg, yTotal, total, gath, noGath;
    bool ok = db.eachRow(
        QStringLiteral("SELECT count(Aut_ID), sum(MNum), sum(disCount), sum(ServerMoney), sum(TeaMoney), "
                       "sum(JGMoney), sum(Total), sum(Pay + Total), sum(Pay + GathTotal - Return), sum(NoGath) "
                       "FROM XFMaster WHERE KType <> 1 AND X_Date >= ? AND X_Date <= ?"),
        periodParams(period), [&](const QSqlQuery &q) {
            count = moneyAt(q, 0);
            guests = moneyAt(q, 1);
            discountSum = moneyAt(q, 2);
            server = moneyAt(q, 3);
            tea = moneyAt(q, 4);
            jg = moneyAt(q, 5);
            yTotal = moneyAt(q, 6);
            total = moneyAt(q, 7);
            gath = moneyAt(q, 8);
            noGath = moneyAt(q, 9);
        });
    if (!ok) {
        r.ok = false;
        r.error = db.lastError();
        return out;
    }
    // Rows given without a second figure leave N[1] unset, which differs from a zero.
    auto row = [&](const QString &label, const Money &n1, std::optional<Money> n2 = std::nullopt) {
        RepTmpRow t;
        t.T[0] = label;
        t.N[0] = n1;
        t.N[1] = n2;
        r.rows << t;
    };
    // Where the division has no result, as in a period without bills, the average shows zero.
    row(QStringLiteral("总单数:"), count, yTotal.div(count).value_or(Money()));
    row(QStringLiteral("总人数:"), guests, yTotal.div(guests).value_or(Money()));
    // A plain mean over the bills, not weighted by amount: one bill at 1 and one at 0.8 give 0.9
    // whatever their sizes.
    row(QStringLiteral("平均折扣:"), discountSum.div(count).value_or(Money()));
    row(QStringLiteral("服务金额:"), server);
    row(QStringLiteral("茶座金额:"), tea);
    row(QStringLiteral("加工金额:"), jg);
    row(QStringLiteral("应收金额:"), yTotal);
    // This row and the next add up to yTotal. With yTotal 100, total 90 and noGath 5 they show 85
    // and 15.
    row(QStringLiteral("实收金额:"), total - noGath);
    row(QStringLiteral("让利金额:"), yTotal - total + noGath);

    // Departments and categories in one pass over the lines: a month of a busy
    // house is a quarter of a million of them.
    // Summed per dish first (one integer key, which both planners group in a
    // hash), then by the dish's department and category.
    const QString sql =
        QStringLiteral("SELECT C.DepCName, T.TName, sum(X.Amount), sum(X.YTotal), sum(X.Total) FROM"
                       " (SELECT D.B_ChuPinAut_ID AS Dish, sum(D.Amount - D.TuiAmount - D.FeiAmount) AS Amount,"
                       " sum(D.YTotal) AS YTotal, sum(%1) AS Total%2%3 GROUP BY D.B_ChuPinAut_ID) X"
                       " LEFT JOIN B_ChuPin B ON B.Aut_ID = X.Dish"
                       " LEFT JOIN B_DepartMentChuPin C ON C.Aut_ID = B.B_DepartMentChuPinAut_ID"
                       " LEFT JOIN B_ChuPinType T ON T.Aut_ID = B.B_ChuPinTypeAut_ID"
                       " GROUP BY C.DepCName, T.TName")
            .arg(QLatin1String(kLineValue), QLatin1String(kLinesFrom), QLatin1String(kPeriodWhere));
    // QMap keeps its keys sorted, so both lists come out in name order. A dish without a
    // department or category survives the left joins with a NULL name and is gathered under the
    // empty one.
    QMap<QString, GroupSum> departments, categories;
    auto add = [](QMap<QString, GroupSum> &into, const QString &name, const GroupSum &part) {
        GroupSum &g = into[name];
        g.name = name;
        g.amount += part.amount;
        g.yTotal += part.yTotal;
        g.total += part.total;
    };
    // A result row stands for a pair of department and category and is added to both maps. With
    // A/x 10, A/y 5 and B/x 2, departments become A 15 and B 2, categories x 12 and y 5.
    ok = db.eachRow(sql, periodParams(period), [&](const QSqlQuery &q) {
        const GroupSum part{QString(), moneyAt(q, 2), moneyAt(q, 3), moneyAt(q, 4)};
        add(departments, q.value(0).toString(), part);
        add(categories, q.value(1).toString(), part);
    });
    if (!ok) {
        r.ok = false;
        r.error = db.lastError();
        // The summary rows from the first query are dropped too, so a failure returns no half of
        // the report.
        r.rows.clear();
        return out;
    }
    out.departments = departments.values();
    out.categories = categories.values();
    return out;
}

QString FixedReports::saleTJLayoutKey(SaleTJBy by)
{
    // The grouping choices have separate keys, so each keeps its own grid layout.
    switch (by) {
    case SaleTJBy::Category:
        return QStringLiteral("SaleTJRepChuPinType");
    case SaleTJBy::Department:
        return QStringLiteral("SaleTJRepChuPinDepartment");
    case SaleTJBy::Dish:
        break;
    }
    return QStringLiteral("SaleTJRepChuPin");
}

SaleTJResult FixedReports::saleTJ(Db &db, const Period &period, SaleTJBy by)
{
    SaleTJResult r;
    QString group, join;
    switch (by) {
    case SaleTJBy::Dish:
        // A constant keeps the first result column in place, so the row reader below uses the same
        // positions for the three groupings.
        group = QStringLiteral("''");
        break;
    case SaleTJBy::Category:
        group = QStringLiteral("T.TName");
        join = QStringLiteral(" LEFT JOIN B_ChuPin C ON C.Aut_ID = D.B_ChuPinAut_ID"
                              " LEFT JOIN B_ChuPinType T ON C.B_ChuPinTypeAut_ID = T.Aut_ID");
        break;
    case SaleTJBy::Department:
        group = QStringLiteral("T.DepCName");
        join = QStringLiteral(" LEFT JOIN B_ChuPin C ON C.Aut_ID = D.B_ChuPinAut_ID"
                              " LEFT JOIN B_DepartMentChuPin T ON C.B_DepartMentChuPinAut_ID = T.Aut_ID");
        break;
    }
    // The constant is left out for dishes, because some databases reject a constant in GROUP BY.
    const QString groupBy = by == SaleTJBy::Dish ? QStringLiteral("D.C_ID, D.C_Name")
                                                 : QStringLiteral("%1, D.C_ID, D.C_Name").arg(group);
    // The last sum uses the shared line value: Total 50 and JPrice 10 with a line disCount of 1 on
    // a bill at 0.8 count as 48. With a line disCount of 0.9 they stay 60, since Total already
    // includes it.
    const QString sql =
        QStringLiteral("SELECT %1, D.C_ID, D.C_Name, sum(D.Amount), sum(D.TuiAmount), sum(D.SongAmount), "
                       "sum(D.FeiAmount), sum(D.Amount - D.TuiAmount - D.SongAmount - D.FeiAmount), "
                       "sum(D.YTotal), sum(%2)%3%4%5 GROUP BY %6 ORDER BY %6")
            .arg(group, QLatin1String(kLineValue), QLatin1String(kLinesFrom), join, QLatin1String(kPeriodWhere),
                 groupBy);
    const bool ok = db.eachRow(sql, periodParams(period), [&](const QSqlQuery &q) {
        // The positions follow the SELECT list above; a column added there shifts the ones after
        // it.
        SaleTJRow row;
        row.group = q.value(0).toString();
        row.cId = q.value(1).toString();
        row.cName = q.value(2).toString();
        row.amount = moneyAt(q, 3);
        row.tuiAmount = moneyAt(q, 4);
        row.songAmount = moneyAt(q, 5);
        row.feiAmount = moneyAt(q, 6);
        row.sAmount = moneyAt(q, 7);
        row.sYTotal = moneyAt(q, 8);
        row.sTotal = moneyAt(q, 9);
        r.rows << row;
    });
    if (!ok) {
        r.ok = false;
        r.error = db.lastError();
        r.rows.clear();
    }
    return r;
}

ChupinPGResult FixedReports::chupinPG(Db &db, const Period &period)
{
    ChupinPGResult r;
    // The last sum is the line value less the net amount times the dish's Price: value 60, amount
    // 3 and Price 12 give 24. A line whose dish is not found takes a price of 0, so its whole
    // value counts. SongAmount stays in the amount here, while saleTJ subtracts it.
    const QString sql =
        QStringLiteral("SELECT D.C_ID, D.C_Name, sum(D.Amount - D.TuiAmount - D.FeiAmount), sum(D.Total), sum(%1), "
                       "sum(%1 - (D.Amount - D.TuiAmount - D.FeiAmount) * COALESCE(C.Price, 0))%2"
                       " LEFT JOIN B_ChuPin C ON C.Aut_ID = D.B_ChuPinAut_ID%3"
                       " GROUP BY D.C_ID, D.C_Name ORDER BY D.C_ID, D.C_Name")
            .arg(QLatin1String(kLineValue), QLatin1String(kLinesFrom), QLatin1String(kPeriodWhere));
    Money amount, value, maoLi;
    const bool ok = db.eachRow(sql, periodParams(period), [&](const QSqlQuery &q) {
        ChupinPGRow row;
        row.cId = q.value(0).toString();
        row.cName = q.value(1).toString();
        row.sAmount = moneyAt(q, 2);
        row.sTotal = moneyAt(q, 3);
        row.value = moneyAt(q, 4);
        row.maoLi = moneyAt(q, 5);
        // Totals are built while reading; the shares need them complete and therefore wait for a
        // second pass.
        amount += row.sAmount;
        value += row.value;
        maoLi += row.maoLi;
        r.rows << row;
    });
    if (!ok) {
        r.ok = false;
        r.error = db.lastError();
        r.rows.clear();
        return r;
    }
    // A period without sales divides by 1.
    const Money one = Money::fromInt(1);
    // The test is on the sum, so entries that cancel out to zero count as no sales too.
    r.totalAmount = amount.isZero() ? one : amount;
    r.totalValue = value.isZero() ? one : value;
    r.totalMaoLi = maoLi.isZero() ? one : maoLi;
    for (ChupinPGRow &row : r.rows) {
        // Shares are fractions, not percentages: 30 of 120 gives 0.25. Each is rounded by itself,
        // so three equal dishes show 0.33 each and add up to 0.99.
        row.aRate = ratioTwoPlaces(row.sAmount, r.totalAmount);
        row.tRate = ratioTwoPlaces(row.value, r.totalValue);
        row.mRate = ratioTwoPlaces(row.maoLi, r.totalMaoLi);
    }
    return r;
}

} // namespace zq::reports
