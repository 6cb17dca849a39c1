/*
 * Works out what a dine-in bill owes at checkout and stores the amounts on its lines and header.
 * Recalculate opens a transaction, load reads the locked bill, compute runs the steps, and write
 * puts the results back before the commit. The steps share two structures: CheckoutBill is the
 * input, whose lines applyPlan reprices in place, and CheckoutTotals gathers the header amounts.
 * Their order is part of the result, because later steps read fields set by earlier ones: Total is
 * first set from the minimum and the deposit, then reworked by the whole-bill discount and last by
 * the coupons. Room time comes from stored segments, an hourly charge or a walk over priced
 * periods.
 */
#include "CheckoutCalc.h"

#include "Clock.h"
#include "Dates.h"
#include "Db.h"
#include "Rounding.h"
#include "RowBatch.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>

namespace zq::dinein {

namespace {

// n / d rounded to an integer, a half to the even neighbour; d > 0.
qint64 divHalfEven(qint64 n, qint64 d)
{
    // The integer division keeps time arithmetic exact up to this one rounding: 1200 seconds as
    // hundredths of an hour are 120000 / 3600 = 33.33, so 33.
    return qint64(zq::detail::divRounded(n, d, zq::Rounding::HalfEven));
}

// A count of hundredths as Money.
Money hundredths(qint64 h)
{
    // Money counts ten-thousandths, so one hundredth is 100 raw units: 33 becomes raw 3300, which
    // is 0.33.
    return Money::fromRaw(h * 100);
}

Money round(const CheckoutOptions &opt, Money m)
{
    return core::FormatAmount(opt.MoLinMode, m);
}

// time on day, in the time zone of like.
QDateTime at(const QDateTime &like, const QDate &day, const QTime &time)
{
    // Starting from a copy of like carries its time zone over, so the period bounds compare
    // correctly with the opening time they are laid beside.
    QDateTime dt = like;
    dt.setDate(day);
    dt.setTime(time);
    return dt;
}

} // namespace

CheckoutOptions CheckoutOptions::from(const core::Options &o)
{
    CheckoutOptions c;
    c.JYDiscount = o.JYDiscount;
    c.RoomTime = o.RoomTime;
    c.RoomMinuter = o.RoomMinuter;
    c.MoLinMode = o.MoLinMode;
    return c;
}

// Without a plan the lines keep the factors, prices and amounts they were loaded with. With one,
// the factor is settled first and the amounts are derived from it, so the sums in headerCharges
// and subtotals must come after this step.
void CheckoutCalc::applyPlan(CheckoutBill &bill, const CheckoutOptions &opt)
{
    if (!bill.hasPlan)
        return;
    const Money one = Money::fromInt(1);
    for (CheckoutLine &l : bill.lines) {
        // In this mode the discount is taken once on the receivable by wholeBillDiscount, so the
        // line factors go back to 1. Lines with isTJ keep theirs, and wholeBillDiscount leaves
        // those out in turn.
        if (opt.JYDiscount) {
            if (!l.isTJ)
                l.disCount = one;
        } else {
            // A dish the plan does not list keeps the factor already stored on its line; it is not
            // reset to 1.
            const auto it = bill.dishFactors.constFind(l.dish);
            if (it != bill.dishFactors.constEnd()) {
                if (l.isZJ)
                    l.disCount = one;
                else if (!l.isTJ)
                    l.disCount = it.value();
            }
        }
        // The factor is priced into the sale price first (rounded), then taken
        // with the quantity; the gross amount is at the list price.
        l.sPrice = l.isZJ ? l.yPrice : l.yPrice.mul(l.disCount);
        // Gross and net differ in more than the discount: gross takes dyPrice with the full
        // amount, net takes sPrice with billable(). At a list price of 38.00 and a factor of 0.85,
        // sPrice is 32.30 before the quantity comes in.
        l.yTotal = core::bill::lineAmount(l.dyPrice, l.amount, l.addPrice);
        l.total = core::bill::lineAmount(l.sPrice, l.billable(), l.addPrice);
    }
}

// Must run before roomTime, which reads PerRoom, before subtotals, which adds the three charges,
// and before minimumAndDeposit, which reads ZDXFMoney. The gross line sum goes into XFTotal, while
// the charges are worked out from the net sum.
void CheckoutCalc::headerCharges(const CheckoutBill &bill, CheckoutTotals &t)
{
    Money yTotal, total, jPrice;
    for (const CheckoutLine &l : bill.lines) {
        yTotal += l.yTotal;
        total += l.total;
        jPrice += l.jPrice;
    }
    t.TeaRate = bill.teaPerGuest;
    // The gross sum of the lines here (bill recalculation writes the net one).
    t.XFTotal = yTotal;
    t.ZDXFMoney = bill.minimumSpend;
    t.PerRoom = bill.roomPrice;
    t.serverRate = bill.serviceRate;
    const core::bill::Charges c = core::bill::charges({.lineTotal = total,
                                                       .processing = jPrice,
                                                       .serviceRate = t.serverRate,
                                                       .teaPerGuest = t.TeaRate,
                                                       .guests = bill.guests,
                                                       .waiveServer = bill.waiveServer,
                                                       .waiveTea = bill.waiveTea,
                                                       .waiveProcessing = bill.waiveProcessing});
    t.JGMoney = c.processing;
    t.ServerMoney = c.service;
    t.TeaMoney = c.tea;
}

// The first source that applies wins: stored segments, then the hourly charge when the mode has no
// periods, then the period walk. Stored segments are not priced again, so recalculating later does
// not lengthen or reprice them.
void CheckoutCalc::roomTime(const CheckoutBill &bill, const CheckoutOptions &opt, const QDateTime &now,
                            CheckoutTotals &t)
{
    core::bill::RoomCharge byTheHour;
    if (!bill.storedSegments.isEmpty()) {
        t.segments = bill.storedSegments;
        t.segmentsStored = true;
    } else if (bill.periods.isEmpty()) {
        t.segments.clear();
        // The price comes from t.PerRoom, so headerCharges has to have filled it by now.
        byTheHour = core::bill::roomByTheHour(bill.opened, now, opt.RoomTime, t.PerRoom);
    } else {
        t.segments = walkPeriods(bill.opened, now, bill.periods, bill.roomPrice, opt.RoomMinuter);
    }
    // An empty list means the hourly branch ran or the walk charged nothing, for instance just
    // after opening. In the second case byTheHour is still as constructed.
    if (t.segments.isEmpty()) {
        t.UseTime = byTheHour.hours;
        t.RoomTotal = byTheHour.total;
    } else {
        t.UseTime = Money();
        t.RoomTotal = Money();
        for (const RoomSegment &s : t.segments) {
            t.UseTime += s.hours;
            t.RoomTotal += s.total;
        }
    }
}

// The extras go into both sums alike, so gross minus net is the line discount alone. Lines of 200
// gross and 180 net with 30 of extras give 230 and 210, and disTotal later becomes 20.
void CheckoutCalc::subtotals(const CheckoutBill &bill, CheckoutTotals &t)
{
    Money yTotal, total;
    for (const CheckoutLine &l : bill.lines) {
        yTotal += l.yTotal;
        total += l.total;
    }
    const Money extras = t.JGMoney + t.ServerMoney + t.TeaMoney + t.RoomTotal;
    t.net = total + extras;
    t.gross = yTotal + extras;
}

void CheckoutCalc::minimumAndDeposit(const CheckoutBill &bill, const CheckoutOptions &opt, CheckoutTotals &t)
{
    // Dishes that are not part of the minimum spend are charged on top of it.
    Money outsideMinimum;
    for (const CheckoutLine &l : bill.lines)
        if (l.notForMinimum)
            outsideMinimum += l.total;
    // The subtotals stay as they are in t.net and t.gross; the amounts with the minimum applied
    // and the deposit taken off go to Total and YTotal.
    const core::bill::Due due = core::bill::minimumAndDeposit(t.net, t.gross, t.ZDXFMoney, bill.deposit,
                                                              bill.waiveMinimum, outsideMinimum, opt.MoLinMode);
    t.Total = due.net;
    t.YTotal = due.gross;
    t.GathTotal = Money();
    t.GathRate = Money::fromInt(100);
    // Taken from the subtotals, so neither the minimum, the deposit, the whole-bill discount nor
    // the coupons show in disTotal.
    t.disTotal = t.gross - t.net;
}

void CheckoutCalc::wholeBillDiscount(const CheckoutBill &bill, const CheckoutOptions &opt, CheckoutTotals &t)
{
    // With discounts by dish the factor is already in the line prices; a header factor of 1 keeps
    // it from being applied a second time.
    if (!opt.JYDiscount) {
        t.disCount = Money::fromInt(1);
        return;
    }
    // No plan chosen: nothing to apply.
    t.disCount = bill.hasPlan ? bill.planFactor : Money::fromInt(1);
    // The deposit is already paid and own-priced lines carry their discount
    // already: the factor works on the rest only.
    Money own;
    for (const CheckoutLine &l : bill.lines)
        if (l.isTJ || l.isZJ)
            own += l.total;
    // Total already has the deposit taken off, so it is added back before the factor works. With
    // 400 due after a deposit of 100, own-priced lines of 50 and a factor of 0.9: (500 - 50) × 0.9
    // + 50 - 100 = 355. Tea, service, processing and room charges are part of the discounted rest.
    const Money due = t.Total + bill.deposit;
    t.Total = round(opt, (due - own).mul(t.disCount) + own - bill.deposit);
}

// Comes after the discount so a coupon counts at its full value: taken off before a factor of 0.9,
// a coupon of 50 would be worth only 45.
void CheckoutCalc::takeCoupons(const CheckoutBill &bill, const CheckoutOptions &opt, CheckoutTotals &t)
{
    t.Total = round(opt, t.Total - bill.coupons);
}

// Totals start from a fresh structure on each call, but the lines of bill are changed in place,
// because write stores them from there.
CheckoutTotals CheckoutCalc::compute(CheckoutBill &bill, const CheckoutOptions &opt, const QDateTime &now)
{
    CheckoutTotals t;
    applyPlan(bill, opt);
    headerCharges(bill, t);
    roomTime(bill, opt, now, t);
    subtotals(bill, t);
    minimumAndDeposit(bill, opt, t);
    wholeBillDiscount(bill, opt, t);
    takeCoupons(bill, opt, t);
    return t;
}

// Worked in hundredths of an hour. For 2 h 20 min at 30 an hour in units of 15 minutes: h = 233,
// so 2 whole hours and a part of 33; a unit is 25, 33 / 25 = 1.32 starts 2 units, and the total is
// 60 + 2 × 0.25 × 30 = 75.
RoomSegment CheckoutCalc::makeSegment(const QDateTime &from, const QDateTime &to, Money price, int roomMinuter)
{
    RoomSegment s;
    s.from = from;
    s.to = to;
    s.price = price;
    // An end before the start counts as no time instead of giving a negative charge.
    const qint64 secs = std::max<qint64>(0, from.secsTo(to));
    const qint64 h = divHalfEven(secs * 100, 3600); // hours in hundredths
    s.hours = hundredths(h);
    // Split after rounding, so a time just short of the hour moves up: 59 min 50 s is 99.72
    // hundredths, rounded to 100, and is charged as one whole hour with no part left.
    const qint64 whole = h / 100;
    const qint64 part = h % 100;
    // Hours of one billing unit, two decimals (20 minutes are 0.33 h).
    const qint64 u = divHalfEven(qint64(roomMinuter <= 0 ? 1 : roomMinuter) * 100, 60);
    // u cannot be zero here: the smallest unit, one minute, is 1.67 hundredths and rounds to 2.
    const qint64 k = divHalfEven(part * 100, u);
    const qint64 units = k % 100 == 0 ? k / 100 : k / 100 + 1;
    s.total = price * whole + core::bill::mul3(hundredths(u), price, Money::fromInt(units));
    return s;
}

// Lays the periods over one day after another and moves cur forward, charging gaps at roomPrice.
// Opened at 17:00 and now 23:00, with one period from 18:00 to 22:00, this gives 17–18 at the room
// price, 18–22 at the period price and, on the next day's pass, 22–23 at the room price.
QVector<RoomSegment> CheckoutCalc::walkPeriods(const QDateTime &opened, const QDateTime &now,
                                               QVector<RoomPeriod> periods, Money roomPrice, int roomMinuter)
{
    QVector<RoomSegment> out;
    // Without both ends there is no span to cut, and the caller gets no segments.
    if (!opened.isValid() || !now.isValid())
        return out;
    // A period that ends before it starts on the same day covers no time.
    periods.erase(std::remove_if(periods.begin(), periods.end(),
                                 [](const RoomPeriod &p) { return !p.nextDay && p.end < p.start; }),
                  periods.end());
    // With no periods the loop below could not move cur forward and would run through its passes
    // for nothing.
    if (periods.isEmpty())
        return out;
    // Start order lets the gaps be found in one sweep. Where periods overlap, the one sorted first
    // gets the shared time, since cur has passed it when the next is looked at; equal starts keep
    // the order given.
    std::stable_sort(periods.begin(), periods.end(),
                     [](const RoomPeriod &a, const RoomPeriod &b) { return a.start < b.start; });

    // Shorter rests than about 35 seconds are not charged.
    constexpr qint64 minRestMs = 34560;
    // The time before cur is charged already and the time after it is still open; the steps below
    // keep this true, so segments join without overlap.
    QDateTime cur = opened;
    QDate day = opened.date();
    qint64 rest = cur.msecsTo(now);
    auto add = [&](const QDateTime &a, const QDateTime &b, Money price) {
        out.append(makeSegment(a, b, price, roomMinuter));
    };
    // Until the last period of the day passes now; bounded against a bad clock.
    for (int passes = 0; rest > minRestMs && passes < 3700; ++passes) {
        for (const RoomPeriod &p : periods) {
            const QDateTime start = at(opened, day, p.start);
            const QDateTime end = at(opened, p.nextDay ? day.addDays(1) : day, p.end);
            if (start > cur) {
                // The next period begins after now, so what remains is one gap at the room price
                // and the walk is finished.
                if (start >= now) {
                    add(cur, now, roomPrice);
                    cur = now;
                    rest = 0;
                    continue;
                }
                add(cur, start, roomPrice);
                // No continue here: after the gap is charged, the same period goes on to be
                // charged below from its own start.
                cur = start;
            } else if (end <= cur) {
                // The period is over before cur, such as 11:00 to 14:00 for a bill opened at
                // 17:00; the next day's pass tries it again.
                continue;
            }
            // A period still running is cut at now; otherwise it is charged to its end, and the
            // rest decides whether another day is needed.
            if (end >= now) {
                add(cur, now, p.price);
                cur = now;
                rest = 0;
            } else {
                add(cur, end, p.price);
                cur = end;
                rest = cur.msecsTo(now);
            }
        }
        day = day.addDays(1);
    }
    return out;
}

// A difference the mode does not cover leaves both fields at zero, and CheckoutClose::Close then
// refuses the bill as unbalanced. In mode 1 a receipt of 98 against 100 writes off 2; in the other
// modes 100 against 96.50 gives 3.50 change.
CheckoutChange CheckoutCalc::change(int mode, Money receivable, Money received)
{
    CheckoutChange c;
    if (mode == 1) {
        if (received < receivable)
            c.writtenOff = receivable - received;
    } else if (received >= receivable) {
        c.change = received - receivable;
    }
    return c;
}

// Expects to run inside the caller's transaction, as in Recalculate, since the lock on the header
// lasts no longer than that. An empty number returns billId 0 without a query.
std::optional<CheckoutBill> CheckoutCalc::load(Db &db, const QString &billNo, QString *error)
{
    auto fail = [&](const QString &what) -> std::optional<CheckoutBill> {
        if (error)
            *error = what + QStringLiteral(": ") + db.lastError();
        return std::nullopt;
    };
    CheckoutBill b;
    b.billNo = billNo;
    if (billNo.isEmpty())
        return b;

    // The header, locked, with what its consumption mode charges, its plan's
    // factor (and whether there is such a plan) and the sum of its coupons.
    const auto head = db.firstRow(
        QStringLiteral("SELECT Aut_ID, isFinish, disFAAut_ID, B_XFAut_ID, X_Date, MNum, Pay, isMServer, isMTea, isMJG,"
                       " isMZDXF,"
                       " (SELECT PerMoney FROM B_XF WHERE B_XF.Aut_ID = XFMaster.B_XFAut_ID) AS PerMoney,"
                       " (SELECT ZDXF FROM B_XF WHERE B_XF.Aut_ID = XFMaster.B_XFAut_ID) AS ZDXF,"
                       " (SELECT RoomMoney FROM B_XF WHERE B_XF.Aut_ID = XFMaster.B_XFAut_ID) AS RoomMoney,"
                       " (SELECT FWL FROM B_XF WHERE B_XF.Aut_ID = XFMaster.B_XFAut_ID) AS FWL,"
                       " (SELECT COUNT(*) FROM disFA WHERE disFA.Aut_ID = XFMaster.disFAAut_ID) AS plans,"
                       " (SELECT discount FROM disFA WHERE disFA.Aut_ID = XFMaster.disFAAut_ID) AS discount,"
                       " (SELECT SUM(Money) FROM XFTicket WHERE XFTicket.BNo = XFMaster.BNo) AS coupons"
                       " FROM XFMaster WHERE BNo = ? AND BNo <> ''")
            + db.dialect().forUpdate(),
        {billNo});
    // No value means the query failed; an empty row means there is no such bill, which is not an
    // error.
    if (!head)
        return fail(QStringLiteral("XFMaster"));
    if (head->isEmpty())
        return b;
    b.billId = head->value("Aut_ID").toLongLong();
    b.finished = head->value("isFinish").toInt() != 0;
    // Kept as a variant so that a NULL plan can be told apart from a plan key.
    const QVariant planId = head->value("disFAAut_ID");
    const QVariant modeId = head->value("B_XFAut_ID");
    b.opened = dates::fromDb(head->value("X_Date"));
    b.guests = head->value("MNum").toInt();
    b.deposit = Money::fromDb(head->value("Pay"));
    b.waiveServer = head->value("isMServer").toInt() != 0;
    b.waiveTea = head->value("isMTea").toInt() != 0;
    b.waiveProcessing = head->value("isMJG").toInt() != 0;
    b.waiveMinimum = head->value("isMZDXF").toInt() != 0;
    // A mode that is not there charges nothing.
    b.teaPerGuest = Money::fromDb(head->value("PerMoney"));
    b.minimumSpend = Money::fromDb(head->value("ZDXF"));
    b.roomPrice = Money::fromDb(head->value("RoomMoney"));
    b.serviceRate = Money::fromDb(head->value("FWL"));
    b.coupons = Money::fromDb(head->value("coupons"));

    if (!planId.isNull()) {
        // A plan key whose disFA row is gone counts as no plan, so the lines keep their factors.
        b.hasPlan = head->value("plans").toInt() > 0;
        if (b.hasPlan)
            b.planFactor = core::bill::factorOf(head->value("discount"));
        // The factors of all the plan's dishes, not only of those on the bill.
        if (b.hasPlan && !core::bill::loadDishFactors(db, planId, std::nullopt, b.dishFactors))
            return fail(QStringLiteral("vwm_DisFA"));
    }

    if (!core::bill::loadLines(db, b.billId, b.lines))
        return fail(QStringLiteral("XFDetail"));

    // The mode's priced periods (kind 0) and the room time the bill has stored
    // already (kind 1), each in Aut_ID order.
    const bool read = db.eachRow(
        QStringLiteral("SELECT 0 AS kind, Aut_ID, XBDate, XEDate, XDType, XPrice, NULL AS HPrice, NULL AS HTotal"
                       " FROM B_XFTime WHERE B_XFAut_ID = ?"
                       " UNION ALL SELECT 1, Aut_ID, BBTime, TTime, NULL, HAmount, HPrice, HTotal"
                       " FROM XFTime WHERE XFMasterAut_ID = ? ORDER BY 1, 2"),
        {modeId, b.billId}, [&b](const QSqlQuery &q) {
            // Both halves of the union share column positions: column 5 is the hourly price of a
            // period but the hours of a stored segment.
            if (q.value(0).toInt() == 0) {
                RoomPeriod p;
                p.start = dates::fromDb(q.value(2)).time();
                p.end = dates::fromDb(q.value(3)).time();
                p.nextDay = q.value(4).toString() == QStringLiteral("次日");
                p.price = Money::fromDb(q.value(5));
                // A period without two readable times of day cannot be placed on a day and is left
                // out.
                if (p.start.isValid() && p.end.isValid())
                    b.periods.append(p);
            } else {
                RoomSegment s;
                s.from = dates::fromDb(q.value(2));
                s.to = dates::fromDb(q.value(3));
                s.hours = Money::fromDb(q.value(5));
                s.price = Money::fromDb(q.value(6));
                s.total = Money::fromDb(q.value(7));
                b.storedSegments.append(s);
            }
        });
    if (!read)
        return fail(QStringLiteral("XFTime"));
    return b;
}

// Stores the line amounts and the header columns; the segments in t.segments are not written here.
// The isFinish condition keeps the header of a closed bill as it is.
bool CheckoutCalc::write(Db &db, const CheckoutBill &bill, const CheckoutTotals &t, QString *error)
{
    auto fail = [&](const QString &what) {
        if (error)
            *error = what + QStringLiteral(": ") + db.lastError();
        return false;
    };
    Transaction tx(db);
    if (!tx.isActive())
        return fail(QStringLiteral("begin"));
    // Every line in one statement (a few for a long bill), in Aut_ID order.
    const QString n = batch::numericType();
    // The values are addressed as column1 to column5, so these types, the order in add and the SET
    // list below must change together.
    batch::RowBatch lines({batch::integerType(), n, n, n, n});
    for (const CheckoutLine &l : bill.lines)
        lines.add({l.id, l.disCount.toDb(), l.sPrice.toDb(), l.yTotal.toDb(), l.total.toDb()});
    for (const auto &chunk : lines.chunks()) {
        if (!db.exec(QStringLiteral("UPDATE XFDetail SET disCount = v.column2, SPrice = v.column3, YTotal = v.column4,"
                                    " Total = v.column5 FROM %1 WHERE XFDetail.Aut_ID = v.column1")
                         .arg(chunk.values),
                     chunk.params))
            return fail(QStringLiteral("XFDetail"));
    }
    if (!db.exec(QStringLiteral("UPDATE XFMaster SET TeaRate = ?, XFTotal = ?, ZDXFMoney = ?, PerRoom = ?,"
                                " JGMoney = ?, serverRate = ?, ServerMoney = ?, TeaMoney = ?, UseTime = ?,"
                                " RoomTotal = ?, Total = ?, YTotal = ?, GathTotal = ?, GathRate = ?, disTotal = ?,"
                                " disCount = ? WHERE Aut_ID = ? AND isFinish = 0"),
                 {t.TeaRate.toDb(), t.XFTotal.toDb(), t.ZDXFMoney.toDb(), t.PerRoom.toDb(), t.JGMoney.toDb(),
                  t.serverRate.toDb(), t.ServerMoney.toDb(), t.TeaMoney.toDb(), t.UseTime.toDb(),
                  t.RoomTotal.toDb(), t.Total.toDb(), t.YTotal.toDb(), t.GathTotal.toDb(), t.GathRate.toDb(),
                  t.disTotal.toDb(), t.disCount.toDb(), bill.billId}))
        return fail(QStringLiteral("XFMaster"));
    if (!tx.commit())
        return fail(QStringLiteral("commit"));
    return true;
}

// Returns ok with found false or finished true when there is nothing to compute; totals are then
// untouched. Leaving before the commit gives up the whole recalculation.
CheckoutCalc::Result CheckoutCalc::Recalculate(Db &db, const Clock &clock, const CheckoutOptions &opt,
                                               const QString &billNo, std::optional<Money> coupons)
{
    Result r;
    // Read and write under one transaction, so lines ordered meanwhile at another
    // station are not overwritten with amounts computed without them.
    Transaction tx(db);
    if (!tx.isActive()) {
        r.error = QStringLiteral("begin: ") + db.lastError();
        return r;
    }
    auto bill = load(db, billNo, &r.error);
    if (!bill)
        return r;
    r.bill = *bill;
    r.found = r.bill.billId != 0;
    r.finished = r.bill.finished;
    if (!r.found || r.finished) {
        r.ok = tx.commit();
        return r;
    }
    // Replaced in memory only: Total is stored with this sum, while the coupon rows themselves are
    // left to the close.
    if (coupons)
        r.bill.coupons = *coupons;
    r.totals = compute(r.bill, opt, clock.now());
    r.ok = write(db, r.bill, r.totals, &r.error) && tx.commit();
    // load and write fill the error themselves, so an empty one here means that the final commit
    // failed.
    if (!r.ok && r.error.isEmpty())
        r.error = QStringLiteral("commit: ") + db.lastError();
    return r;
}

} // namespace zq::dinein
