/*
 * Recomputes the stored amounts of one open bill. The header row is read first with the dialect's
 * lock clause, then the lines are loaded with their plan factors, repriced and written, and last
 * the charges and totals go back to XFMaster. The arithmetic sits in the bill helpers; RecalcBill
 * decides what they are fed and in which order. Lines have to be priced before the charges,
 * because the charges and the minimum spend take the line sums as input. Apart from an empty bill
 * number, ok becomes true only through a successful commit.
 */
#include "BillRecalc.h"

#include "BillAmounts.h"
#include "Clock.h"
#include "Dates.h"
#include "Db.h"
#include "Options.h"
#include "Rounding.h"

#include <QSqlRecord>
#include <QVector>

#include <optional>

namespace zq::core {

// Db, clock and options are held as references and must outlive this object; the operator name is
// copied. An option changed between two calls takes effect in the next RecalcBill.
BillRecalc::BillRecalc(Db &db, const Clock &clock, const Options &options, const QString &operatorName)
    : m_db(db), m_clock(clock), m_options(options), m_operator(operatorName)
{
}

// Forwards to the helper that RecalcBill prices its lines with, so a caller gets the same single
// rounding.
Money BillRecalc::mul3(Money a, Money b, Money c)
{
    return bill::mul3(a, b, c);
}

Money BillRecalc::roomHours(const QDateTime &opened, const QDateTime &now, int roomTimeMode)
{
    return bill::roomHours(opened, now, roomTimeMode);
}

// Must run before another statement can replace lastError(). In a return statement it is evaluated
// before the local Transaction is destroyed, so the text is that of the failed step. The Result is
// a fresh one: found, lineCount and totals are back at their defaults even when the failure comes
// late.
BillRecalc::Result BillRecalc::fail(const QString &what) const
{
    Result r;
    r.error = what + QStringLiteral(": ") + m_db.lastError();
    return r;
}

BillRecalc::Result BillRecalc::RecalcBill(const QString &billNo)
{
    Result r;
    if (billNo.isEmpty()) {
        r.ok = true;
        return r;
    }

    Transaction tx(m_db);
    if (!tx.isActive())
        return fail(QStringLiteral("begin"));

    // The bill under its lock, with what its discount plan and consumption mode
    // give (NULL when there is none). "BNo <> ''" repeats what the bound number
    // already says, so that the engines may use the index of given numbers (a
    // partial index).
    const auto head = m_db.firstRow(QStringLiteral("SELECT Aut_ID, isFinish, disFAAut_ID, X_Date, MNum, serverRate,"
                                                   " Pay, disCount, isMServer, isMTea, isMJG, isMZDXF,"
                                                   " (SELECT P.discount FROM disFA P WHERE P.Aut_ID = XFMaster.disFAAut_ID)"
                                                   " AS planFactor,"
                                                   " (SELECT X.PerMoney FROM B_XF X WHERE X.Aut_ID = XFMaster.B_XFAut_ID)"
                                                   " AS modeTea,"
                                                   " (SELECT X.ZDXF FROM B_XF X WHERE X.Aut_ID = XFMaster.B_XFAut_ID)"
                                                   " AS modeMinimum,"
                                                   " (SELECT X.RoomMoney FROM B_XF X WHERE X.Aut_ID = XFMaster.B_XFAut_ID)"
                                                   " AS modeRoom"
                                                   " FROM XFMaster WHERE BNo = ? AND BNo <> ''")
                                        + m_db.dialect().forUpdate(),
                                    {billNo});
    // No value at all means the query failed; an empty record, tested next, means that no bill has
    // this number.
    if (!head)
        return fail(QStringLiteral("XFMaster"));
    if (head->isEmpty()) {
        // Nothing was changed, but the commit ends the transaction as a success, so that a joined
        // transaction of the caller is not marked to roll back.
        r.ok = tx.commit();
        return r;
    }
    const QSqlRecord &h = *head;
    r.found = true;
    // Tested on the row just read under the lock, not on an earlier look, so a bill closed in the
    // meantime keeps the amounts it was settled with. A NULL isFinish converts to 0 and counts as
    // open.
    if (h.value("isFinish").toInt() != 0) {
        r.finished = true;
        r.ok = tx.commit();
        return r;
    }
    const qint64 billId = h.value("Aut_ID").toLongLong();

    // The plan's whole-bill factor (1 without plan or factor); its factors for the
    // dishes of this bill come with the lines, unless it works on the receivable.
    const Money planFactor = bill::factorOf(h.value("planFactor"));
    QVector<BillLine> lines;
    // Runs parallel to lines: entry i belongs to line i. With JYDiscount a null plan id is passed
    // below, because the plan is then applied once to the gross receivable instead of dish by
    // dish.
    QVector<std::optional<Money>> dishFactors;
    if (!bill::loadLinesWithPlanFactors(m_db, billId, m_options.JYDiscount ? QVariant() : h.value("disFAAut_ID"),
                                        lines, dishFactors))
        return fail(QStringLiteral("XFDetail"));

    Money L, J, Y;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        BillLine &l = lines[i];
        // A plan factor replaces the line's own disCount and is not multiplied with it: 0.9 on the
        // line and 0.8 from the plan give 0.8. Without an entry the stored factor stays.
        if (dishFactors.at(i))
            l.disCount = *dishFactors.at(i);
        // Both at the stored sale price; the factor is taken with the quantity and
        // rounded once (checkout prices the factor into the sale price first).
        l.yTotal = bill::lineAmount(l.sPrice, l.amount, l.addPrice);
        // addPrice is added after the factor and so is never discounted: 0.85 × 12.50 × 3 =
        // 31.875, plus an addPrice of 2 gives 33.875. The gross above works from amount, the net
        // from billable(), so a difference between the two quantities also ends up in disTotal.
        l.total = bill::mul3(l.disCount, l.sPrice, l.billable()) + l.addPrice;
        L += l.total;
        J += l.jPrice;
        Y += l.yTotal;
    }
    // Shares the transaction of the header update below, so the lines cannot be stored without the
    // totals that belong to them.
    if (!bill::writeLineAmounts(m_db, lines))
        return fail(QStringLiteral("XFDetail"));
    r.lineCount = int(lines.size());

    ConsumptionCharges mode;
    mode.teaPerGuest = Money::fromDb(h.value("modeTea"));
    mode.minimumSpend = Money::fromDb(h.value("modeMinimum"));
    mode.roomPrice = Money::fromDb(h.value("modeRoom"));

    const RoundingMode rounding = m_options.MoLinMode;
    Totals t;
    // The service rate stored on the bill (checkout takes its mode's).
    t.serverRate = Money::fromDb(h.value("serverRate"));
    t.Pay = Money::fromDb(h.value("Pay"));
    t.disCount = bill::factorOf(h.value("disCount"));
    t.TeaRate = mode.teaPerGuest;
    t.XFTotal = L;
    t.ZDXFMoney = mode.minimumSpend;
    t.PerRoom = mode.roomPrice;
    const bill::Charges c = bill::charges({.lineTotal = L,
                                           .processing = J,
                                           .serviceRate = t.serverRate,
                                           .teaPerGuest = t.TeaRate,
                                           .guests = h.value("MNum").toLongLong(),
                                           .waiveServer = h.value("isMServer").toInt() != 0,
                                           .waiveTea = h.value("isMTea").toInt() != 0,
                                           .waiveProcessing = h.value("isMJG").toInt() != 0});
    t.JGMoney = c.processing;
    t.ServerMoney = c.service;
    t.TeaMoney = c.tea;
    // Always by the hour: the priced periods of a mode are checkout's.
    const bill::RoomCharge room =
        bill::roomByTheHour(dates::fromDb(h.value("X_Date")), m_clock.now(), m_options.RoomTime, t.PerRoom);
    t.UseTime = room.hours;
    t.RoomTotal = room.total;
    // The extras go into net and gross alike and cancel out in disTotal. With extras 20, L 90 and
    // Y 100, N is 110, G is 120 and disTotal is 10.
    const Money extras = t.ServerMoney + t.JGMoney + t.TeaMoney + t.RoomTotal;
    const Money N = extras + L;
    const Money G = extras + Y;
    // Every line counts toward the minimum spend here.
    const bill::Due due = bill::minimumAndDeposit(N, G, t.ZDXFMoney, t.Pay, h.value("isMZDXF").toInt() != 0,
                                                  /*outsideMinimum=*/Money(), rounding);
    t.Total = due.net;
    t.YTotal = due.gross;
    t.GathTotal = Money();
    t.GathRate = Money::fromInt(100);
    // Taken from N and G rather than from due, so neither the minimum spend nor the deposit shows
    // up as a discount.
    t.disTotal = G - N;
    // Replaces the net from minimumAndDeposit: a gross of 200 at factor 0.9 gives 180 before
    // rounding. The lines' own discounts do not enter this Total, since the gross is built from
    // undiscounted lines.
    if (m_options.JYDiscount) {
        // The plan's factor on the gross receivable.
        t.disCount = planFactor;
        t.Total = FormatAmount(rounding, t.YTotal.mul(t.disCount));
    }
    t.Total = FormatAmount(rounding, t.Total);

    // Placeholders are positional: values must follow the order of the SET columns, then the
    // optional disCount, then the id for the WHERE clause.
    QString sql = QStringLiteral("UPDATE XFMaster SET TeaRate = ?, XFTotal = ?, ZDXFMoney = ?, PerRoom = ?,"
                                 " JGMoney = ?, ServerMoney = ?, TeaMoney = ?, UseTime = ?, RoomTotal = ?,"
                                 " Total = ?, YTotal = ?, GathTotal = ?, GathRate = ?, disTotal = ?");
    QVariantList values{t.TeaRate.toDb(),     t.XFTotal.toDb(),   t.ZDXFMoney.toDb(), t.PerRoom.toDb(),
                        t.JGMoney.toDb(),     t.ServerMoney.toDb(), t.TeaMoney.toDb(), t.UseTime.toDb(),
                        t.RoomTotal.toDb(),   t.Total.toDb(),     t.YTotal.toDb(),    t.GathTotal.toDb(),
                        t.GathRate.toDb(),    t.disTotal.toDb()};
    // The header's disCount is overwritten only when the plan's factor was used as such; otherwise
    // the stored one stays as it was read.
    if (m_options.JYDiscount) {
        sql += QStringLiteral(", disCount = ?");
        values << t.disCount.toDb();
    }
    sql += QStringLiteral(" WHERE Aut_ID = ?");
    values << billId;
    if (!m_db.exec(sql, values))
        return fail(QStringLiteral("XFMaster"));
    if (!tx.commit())
        return fail(QStringLiteral("commit"));

    r.ok = true;
    r.written = true;
    r.totals = t;
    return r;
}

} // namespace zq::core
