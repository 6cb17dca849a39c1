#include "CheckoutCalc.h"

#include "BillRecalc.h"
#include "Clock.h"
#include "Dates.h"
#include "Db.h"
#include "Rounding.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>

namespace zq::dinein {

namespace {

// n / d rounded to an integer, a half to the even neighbour; d > 0.
qint64 divHalfEven(qint64 n, qint64 d)
{
    const bool negative = n < 0;
    const qint64 an = negative ? -n : n;
    qint64 q = an / d;
    const qint64 twiceRest = (an % d) * 2;
    if (twiceRest > d || (twiceRest == d && (q & 1)))
        ++q;
    return negative ? -q : q;
}

// A count of hundredths as Money.
Money hundredths(qint64 h)
{
    return Money::fromRaw(h * 100);
}

Money factorOf(const QVariant &v)
{
    return v.isNull() ? Money::fromInt(1) : Money::fromDb(v);
}

Money round(const CheckoutOptions &opt, Money m)
{
    return core::FormatAmount(opt.MoLinMode, m);
}

// time on day, in the time zone of like.
QDateTime at(const QDateTime &like, const QDate &day, const QTime &time)
{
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

void CheckoutCalc::applyPlan(CheckoutBill &bill, const CheckoutOptions &opt)
{
    if (!bill.hasPlan)
        return;
    const Money one = Money::fromInt(1);
    for (CheckoutLine &l : bill.lines) {
        if (opt.JYDiscount) {
            if (!l.isTJ)
                l.disCount = one;
        } else {
            const auto it = bill.dishFactors.constFind(l.dish);
            if (it != bill.dishFactors.constEnd()) {
                if (l.isZJ)
                    l.disCount = one;
                else if (!l.isTJ)
                    l.disCount = it.value();
            }
        }
        l.sPrice = l.isZJ ? l.yPrice : l.yPrice.mul(l.disCount);
        l.yTotal = l.dyPrice.mul(l.amount) + l.addPrice;
        l.total = l.sPrice.mul(l.billable()) + l.addPrice;
    }
}

void CheckoutCalc::headerCharges(const CheckoutBill &bill, CheckoutTotals &t)
{
    Money yTotal, total, jPrice;
    for (const CheckoutLine &l : bill.lines) {
        yTotal += l.yTotal;
        total += l.total;
        jPrice += l.jPrice;
    }
    t.TeaRate = bill.teaPerGuest;
    t.XFTotal = yTotal;
    t.ZDXFMoney = bill.minimumSpend;
    t.PerRoom = bill.roomPrice;
    t.JGMoney = bill.waiveProcessing ? Money() : jPrice;
    t.serverRate = bill.serviceRate;
    // rate / 100 × sum, rounded once.
    t.ServerMoney = bill.waiveServer ? Money()
                                     : core::BillRecalc::mul3(t.serverRate, total, Money::fromRaw(100));
    t.TeaMoney = bill.waiveTea ? Money() : t.TeaRate * qint64(bill.guests);
}

void CheckoutCalc::roomTime(const CheckoutBill &bill, const CheckoutOptions &opt, const QDateTime &now,
                            CheckoutTotals &t)
{
    Money plainHours;
    if (!bill.storedSegments.isEmpty()) {
        t.segments = bill.storedSegments;
        t.segmentsStored = true;
    } else if (bill.periods.isEmpty()) {
        t.segments.clear();
        plainHours = core::BillRecalc::roomHours(bill.opened, now, opt.RoomTime);
    } else {
        t.segments = walkPeriods(bill.opened, now, bill.periods, bill.roomPrice, opt.RoomMinuter);
    }
    if (t.segments.isEmpty()) {
        t.UseTime = plainHours;
        t.RoomTotal = t.PerRoom.mul(t.UseTime);
    } else {
        t.UseTime = Money();
        t.RoomTotal = Money();
        for (const RoomSegment &s : t.segments) {
            t.UseTime += s.hours;
            t.RoomTotal += s.total;
        }
    }
}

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
    const Money pay = bill.deposit;
    if (bill.waiveMinimum) {
        t.Total = t.net - pay;
        t.YTotal = t.gross - pay;
    } else {
        Money excluded;
        for (const CheckoutLine &l : bill.lines)
            if (l.notForMinimum)
                excluded += l.total;
        t.Total = round(opt, t.ZDXFMoney <= t.net - excluded ? t.net - pay : t.ZDXFMoney + excluded - pay);
        t.YTotal = round(opt, t.ZDXFMoney <= t.gross ? t.gross - pay : t.ZDXFMoney - pay);
    }
    t.GathTotal = Money();
    t.GathRate = Money::fromInt(100);
    t.disTotal = t.gross - t.net;
}

void CheckoutCalc::wholeBillDiscount(const CheckoutBill &bill, const CheckoutOptions &opt, CheckoutTotals &t)
{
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
    const Money due = t.Total + bill.deposit;
    t.Total = round(opt, (due - own).mul(t.disCount) + own - bill.deposit);
}

void CheckoutCalc::takeCoupons(const CheckoutBill &bill, const CheckoutOptions &opt, CheckoutTotals &t)
{
    t.Total = round(opt, t.Total - bill.coupons);
}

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

RoomSegment CheckoutCalc::makeSegment(const QDateTime &from, const QDateTime &to, Money price, int roomMinuter)
{
    RoomSegment s;
    s.from = from;
    s.to = to;
    s.price = price;
    const qint64 secs = std::max<qint64>(0, from.secsTo(to));
    const qint64 h = divHalfEven(secs * 100, 3600); // hours in hundredths
    s.hours = hundredths(h);
    const qint64 whole = h / 100;
    const qint64 part = h % 100;
    // Hours of one billing unit, two decimals (20 minutes are 0.33 h).
    const qint64 u = divHalfEven(qint64(roomMinuter <= 0 ? 1 : roomMinuter) * 100, 60);
    const qint64 k = divHalfEven(part * 100, u);
    const qint64 units = k % 100 == 0 ? k / 100 : k / 100 + 1;
    s.total = price * whole + core::BillRecalc::mul3(hundredths(u), price, Money::fromInt(units));
    return s;
}

QVector<RoomSegment> CheckoutCalc::walkPeriods(const QDateTime &opened, const QDateTime &now,
                                               QVector<RoomPeriod> periods, Money roomPrice, int roomMinuter)
{
    QVector<RoomSegment> out;
    if (!opened.isValid() || !now.isValid())
        return out;
    // A period that ends before it starts on the same day covers no time.
    periods.erase(std::remove_if(periods.begin(), periods.end(),
                                 [](const RoomPeriod &p) { return !p.nextDay && p.end < p.start; }),
                  periods.end());
    if (periods.isEmpty())
        return out;
    std::stable_sort(periods.begin(), periods.end(),
                     [](const RoomPeriod &a, const RoomPeriod &b) { return a.start < b.start; });

    // Shorter rests than about 35 seconds are not charged.
    constexpr qint64 minRestMs = 34560;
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
                if (start >= now) {
                    add(cur, now, roomPrice);
                    cur = now;
                    rest = 0;
                    continue;
                }
                add(cur, start, roomPrice);
                cur = start;
            } else if (end <= cur) {
                continue;
            }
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

    QVariant modeId, planId;
    {
        QSqlQuery q;
        if (!db.exec(QStringLiteral("SELECT Aut_ID, isFinish, disFAAut_ID, B_XFAut_ID, X_Date, MNum, Pay,"
                                    " isMServer, isMTea, isMJG, isMZDXF FROM XFMaster WHERE BNo = ? AND BNo <> ''")
                         + db.dialect().forUpdate(),
                     {billNo}, &q))
            return fail(QStringLiteral("XFMaster"));
        if (!q.next())
            return b;
        b.billId = q.value("Aut_ID").toLongLong();
        b.finished = q.value("isFinish").toInt() != 0;
        planId = q.value("disFAAut_ID");
        modeId = q.value("B_XFAut_ID");
        b.opened = dates::fromDb(q.value("X_Date"));
        b.guests = q.value("MNum").toInt();
        b.deposit = Money::fromDb(q.value("Pay"));
        b.waiveServer = q.value("isMServer").toInt() != 0;
        b.waiveTea = q.value("isMTea").toInt() != 0;
        b.waiveProcessing = q.value("isMJG").toInt() != 0;
        b.waiveMinimum = q.value("isMZDXF").toInt() != 0;
    }

    if (!modeId.isNull()) {
        QSqlQuery q;
        if (!db.exec(QStringLiteral("SELECT PerMoney, ZDXF, RoomMoney, FWL FROM B_XF WHERE Aut_ID = ?"), {modeId}, &q))
            return fail(QStringLiteral("B_XF"));
        if (q.next()) {
            b.teaPerGuest = Money::fromDb(q.value(0));
            b.minimumSpend = Money::fromDb(q.value(1));
            b.roomPrice = Money::fromDb(q.value(2));
            b.serviceRate = Money::fromDb(q.value(3));
        }
        q.finish();
        if (!db.exec(QStringLiteral("SELECT XBDate, XEDate, XDType, XPrice FROM B_XFTime WHERE B_XFAut_ID = ?"),
                     {modeId}, &q))
            return fail(QStringLiteral("B_XFTime"));
        while (q.next()) {
            RoomPeriod p;
            p.start = dates::fromDb(q.value(0)).time();
            p.end = dates::fromDb(q.value(1)).time();
            p.nextDay = q.value(2).toString() == QStringLiteral("次日");
            p.price = Money::fromDb(q.value(3));
            if (p.start.isValid() && p.end.isValid())
                b.periods.append(p);
        }
    }

    if (!planId.isNull()) {
        QSqlQuery q;
        if (!db.exec(QStringLiteral("SELECT discount FROM disFA WHERE Aut_ID = ?"), {planId}, &q))
            return fail(QStringLiteral("disFA"));
        if (q.next()) {
            b.hasPlan = true;
            b.planFactor = factorOf(q.value(0));
        }
        q.finish();
        if (b.hasPlan) {
            if (!db.exec(QStringLiteral("SELECT Expr1, disCount FROM vwm_DisFA WHERE disFAAut_ID = ?"), {planId}, &q))
                return fail(QStringLiteral("vwm_DisFA"));
            while (q.next())
                b.dishFactors.insert(q.value(0).toLongLong(), factorOf(q.value(1)));
        }
    }

    {
        QSqlQuery q;
        if (!db.exec(QStringLiteral("SELECT D.Aut_ID, D.B_ChuPinAut_ID, D.Amount, D.SongAmount, D.TuiAmount,"
                                    " D.FeiAmount, D.DYPrice, D.YPrice, D.SPrice, D.disCount, D.AddPrice, D.JPrice,"
                                    " D.YTotal, D.Total, D.isTJ, D.isZJ, C.isCYZDJ"
                                    " FROM XFDetail D LEFT JOIN B_ChuPin C ON C.Aut_ID = D.B_ChuPinAut_ID"
                                    " WHERE D.XFMasterAut_ID = ? ORDER BY D.Aut_ID"),
                     {b.billId}, &q))
            return fail(QStringLiteral("XFDetail"));
        while (q.next()) {
            CheckoutLine l;
            l.id = q.value(0).toLongLong();
            l.dish = q.value(1).toLongLong();
            l.amount = Money::fromDb(q.value(2));
            l.song = Money::fromDb(q.value(3));
            l.tui = Money::fromDb(q.value(4));
            l.fei = Money::fromDb(q.value(5));
            l.dyPrice = Money::fromDb(q.value(6));
            l.yPrice = Money::fromDb(q.value(7));
            l.sPrice = Money::fromDb(q.value(8));
            l.disCount = factorOf(q.value(9));
            l.addPrice = Money::fromDb(q.value(10));
            l.jPrice = Money::fromDb(q.value(11));
            l.yTotal = Money::fromDb(q.value(12));
            l.total = Money::fromDb(q.value(13));
            l.isTJ = q.value(14).toInt() != 0;
            l.isZJ = q.value(15).toInt() != 0;
            l.notForMinimum = q.value(16).toInt() != 0;
            b.lines.append(l);
        }
    }

    {
        QSqlQuery q;
        if (!db.exec(QStringLiteral("SELECT BBTime, TTime, HAmount, HPrice, HTotal FROM XFTime"
                                    " WHERE XFMasterAut_ID = ? ORDER BY Aut_ID"),
                     {b.billId}, &q))
            return fail(QStringLiteral("XFTime"));
        while (q.next()) {
            RoomSegment s;
            s.from = dates::fromDb(q.value(0));
            s.to = dates::fromDb(q.value(1));
            s.hours = Money::fromDb(q.value(2));
            s.price = Money::fromDb(q.value(3));
            s.total = Money::fromDb(q.value(4));
            b.storedSegments.append(s);
        }
    }

    // Coupon rows belong to the coupon part of checkout; a database without them has none.
    if (db.tableExists(QStringLiteral("XFTicket"))) {
        const auto sum = db.scalar(QStringLiteral("SELECT SUM(Money) FROM XFTicket WHERE BNo = ?"), {billNo});
        if (!sum)
            return fail(QStringLiteral("XFTicket"));
        b.coupons = Money::fromDb(*sum);
    }
    return b;
}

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
    QSqlQuery update = db.newQuery();
    if (!bill.lines.isEmpty()
        && !update.prepare(QStringLiteral(
            "UPDATE XFDetail SET disCount = ?, SPrice = ?, YTotal = ?, Total = ? WHERE Aut_ID = ?"))) {
        db.setError(update.lastError().text());
        return fail(QStringLiteral("XFDetail"));
    }
    for (const CheckoutLine &l : bill.lines) {
        update.bindValue(0, l.disCount.toDb());
        update.bindValue(1, l.sPrice.toDb());
        update.bindValue(2, l.yTotal.toDb());
        update.bindValue(3, l.total.toDb());
        update.bindValue(4, l.id);
        if (!update.exec()) {
            db.setError(update.lastError().text());
            return fail(QStringLiteral("XFDetail"));
        }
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
    if (coupons)
        r.bill.coupons = *coupons;
    r.totals = compute(r.bill, opt, clock.now());
    r.ok = write(db, r.bill, r.totals, &r.error) && tx.commit();
    if (!r.ok && r.error.isEmpty())
        r.error = QStringLiteral("commit: ") + db.lastError();
    return r;
}

} // namespace zq::dinein
