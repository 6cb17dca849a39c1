/*
 * Adds up the bills of a period and lays the result out as lines of text. The functions keep no
 * state between calls: point turns the typed boxes into the two ends, Figures runs up to three
 * queries between them, and MemoLines formats what it returned. The first query also yields the
 * lowest and highest bill number, which the payment and dish queries use to limit their reading. A
 * database error in any query discards the figures gathered so far.
 */
#include "PeriodSummary.h"

#include "Dates.h"
#include "Db.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <algorithm>

namespace zq::pos {

using zq::core::ShiftPayLine;

namespace {
const QString kRule = QStringLiteral("----------------------");
const QString kStamp = QStringLiteral("yyyy-MM-dd HH:mm:ss");
} // namespace

// Raw amounts hold 100 units per cent, so dividing by billCount * 100 gives whole cents and the
// last * 100 returns to raw units. Takings of 0.25 over 2 bills: 2500 / 200 = 12.5, rounded to the
// even 12, so 0.12. Takings of 0.35 give 17.5, then 18, so 0.18.
Money PeriodFigures::average() const
{
    if (billCount == 0)
        return Money();
    // One rounding, straight to cents.
    return Money::fromRaw(qint64(detail::divRounded(detail::Int128(takings.raw()), detail::Int128(billCount) * 100,
                                                    Rounding::HalfEven))
                          * 100);
}

std::optional<QDateTime> PeriodSummary::point(const QString &date, const QString &time)
{
    const QDate d = QDate::fromString(date.trimmed(), QStringLiteral("yyyy-MM-dd"));
    QTime t = QTime::fromString(time.trimmed(), QStringLiteral("HH:mm:ss"));
    // Also accepts an hour typed with one digit, such as 8:30:00.
    if (!t.isValid())
        t = QTime::fromString(time.trimmed(), QStringLiteral("H:mm:ss"));
    if (!d.isValid() || !t.isValid())
        return std::nullopt;
    return QDateTime(d, t);
}

std::optional<PeriodFigures> PeriodSummary::Figures(Db &db, const QDateTime &begin, const QDateTime &end,
                                                    QString *error)
{
    auto failed = [&] {
        if (error)
            *error = db.lastError();
        return std::nullopt;
    };
    const QVariant b = dates::toDb(begin), e = dates::toDb(end);
    PeriodFigures f;
    const auto sums = db.firstRow(QStringLiteral("SELECT COUNT(*), SUM(COALESCE(GathTotal, 0) - COALESCE(Return, 0)),"
                                                 " SUM(COALESCE(Return, 0)), MIN(Aut_ID), MAX(Aut_ID) FROM XFMaster"
                                                 " WHERE X_Date BETWEEN ? AND ?"),
                                  {b, e});
    if (!sums)
        return failed();
    // Voided bills count here too, although TillVoid has set their GathTotal and Return to 0, so
    // they lower the average.
    f.billCount = sums->value(0).toInt();
    f.takings = Money::fromDb(sums->value(1));
    f.change = Money::fromDb(sums->value(2));
    // Without bills MIN and MAX are NULL, so there is no stretch of numbers to read and the other
    // figures keep their defaults.
    if (f.billCount == 0)
        return f;
    // The period's bills lie between these numbers: their payment and line rows
    // are read as one stretch of the bill index instead of bill by bill.
    const QVariant first = sums->value(3), last = sums->value(4);

    // Ways a bill did not use are stored without an amount (the till) or at 0
    // (dine-in checkout): neither gives a line.
    const bool ok = db.eachRow(QStringLiteral("SELECT P.P_ID, P.PName, SUM(P.YTotal) FROM XFPayList P"
                                              " JOIN XFMaster M ON M.Aut_ID = P.XFMasterAut_ID"
                                              " WHERE M.KType = 0 AND M.X_Date BETWEEN ? AND ? AND P.YTotal <> 0"
                                              " AND P.XFMasterAut_ID BETWEEN ? AND ? GROUP BY P.P_ID, P.PName"),
                               {b, e, first, last}, [&](const QSqlQuery &q) {
                                   f.payLines.append(
                                       {q.value(0).toString(), q.value(1).toString(), Money::fromDb(q.value(2))});
                               });
    if (!ok)
        return failed();
    // Ordered here: the engines' collations may order the codes differently.
    std::sort(f.payLines.begin(), f.payLines.end(), [](const ShiftPayLine &x, const ShiftPayLine &y) {
        return x.wayId != y.wayId ? x.wayId < y.wayId : x.name < y.name;
    });
    // Payments are stored as handed over, change included. If 100 was given for a bill of 88, the
    // line of 100 less the change of 12 becomes 88, in line with the takings.
    if (!f.payLines.isEmpty())
        f.payLines.first().amount -= f.change;

    // The bill's state is tested inside the sums, not in WHERE: both planners
    // then read the bills by date and the lines by their stretch of bills.
    const auto dishes = db.firstRow(
        QStringLiteral("SELECT SUM(CASE WHEN M.isFinish = 1 AND M.KType = 0 THEN COALESCE(D.Amount, 0)"
                       " - COALESCE(D.FeiAmount, 0) - COALESCE(D.TuiAmount, 0) END),"
                       " SUM(CASE WHEN M.isFinish = 1 AND M.KType = 0 THEN COALESCE(D.Total, 0) END)"
                       " FROM XFMaster M JOIN XFDetail D ON M.Aut_ID = D.XFMasterAut_ID"
                       " WHERE M.X_Date BETWEEN ? AND ? AND D.XFMasterAut_ID BETWEEN ? AND ?"),
        {b, e, first, last});
    if (!dishes)
        return failed();
    // A quantity, held in Money for its decimals: Amount 5 with FeiAmount 1 and TuiAmount 1 counts
    // as 3. Bills that fail the CASE test yield NULL, which SUM skips.
    f.dishCount = Money::fromDb(dishes->value(0));
    f.dishTotal = Money::fromDb(dishes->value(1));
    return f;
}

// The current time and the operator come in as arguments, so the same input gives the same lines.
QStringList PeriodSummary::MemoLines(const PeriodFigures &f, const QDateTime &begin, const QDateTime &end,
                                     const QDateTime &now, const QString &operatorName)
{
    QStringList l;
    l << QStringLiteral("     【营业收入】") << kRule << QStringLiteral("营业时间:")
      << QStringLiteral("从 ") + begin.toString(kStamp) << QStringLiteral("到 ") + end.toString(kStamp) << kRule
      << QStringLiteral("查询时间:") << now.toString(kStamp) << QStringLiteral("查询操作员:") + operatorName
      << QString() << QString() << kRule << QStringLiteral("【收款情况】");
    l << QStringLiteral("收单总数:  ") + QString::number(f.billCount)
      << QStringLiteral("收单总额:  ") + f.takings.toPlainString()
      << QStringLiteral("每单平均消费:  ") + f.average().toPlainString() << QStringLiteral(" ")
      << QStringLiteral("-收款明细-");
    for (const ShiftPayLine &p : f.payLines)
        l << p.name + QStringLiteral(":    ") + p.amount.toPlainString();
    l << QString() << QString() << kRule << QStringLiteral("【营业分析】");
    // The last figure is dishTotal less takings: 100.00 and 88.00 give 12.00.
    l << QStringLiteral("出品总数量:  ") + f.dishCount.toPlainString()
      << QStringLiteral("出品总金额:  ") + f.dishTotal.toPlainString() << QString()
      << QStringLiteral("让利金额:  ") + f.giveaway().toPlainString();
    return l;
}

} // namespace zq::pos
