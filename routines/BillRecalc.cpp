#include "BillRecalc.h"

#include "Clock.h"
#include "Dates.h"
#include "Db.h"
#include "Options.h"
#include "Rounding.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVector>

namespace zq::core {

namespace {

using Int128 = zq::detail::Int128;

// n / d rounded to an integer, a half to the even neighbour; d > 0.
Int128 divHalfEven(Int128 n, Int128 d)
{
    const bool negative = n < 0;
    const Int128 an = negative ? -n : n;
    Int128 q = an / d;
    const Int128 twiceRest = (an % d) * 2;
    if (twiceRest > d || (twiceRest == d && (q & 1)))
        ++q;
    return negative ? -q : q;
}

Money fromInt128(Int128 v)
{
    if (v > Money::MaxRaw)
        return Money::max();
    if (v < -Money::MaxRaw)
        return Money::min();
    return Money::fromRaw(qint64(v));
}

// a × b / divisor exactly, rounded once to four decimals.
Money mulDiv(Money a, Money b, qint64 divisor)
{
    return fromInt128(divHalfEven(Int128(a.raw()) * b.raw(), Int128(Money::Scale) * divisor));
}

Money factorOf(const QVariant &v)
{
    // A line or plan without a factor is not discounted.
    return v.isNull() ? Money::fromInt(1) : Money::fromDb(v);
}

struct Line {
    qint64 id = 0;
    qint64 dish = 0;
    Money amount, song, tui, fei, sPrice, disCount, addPrice, jPrice;
    Money yTotal, total;
};

} // namespace

BillRecalc::BillRecalc(Db &db, const Clock &clock, const Options &options, const QString &operatorName)
    : m_db(db), m_clock(clock), m_options(options), m_operator(operatorName)
{
}

Money BillRecalc::mul3(Money a, Money b, Money c)
{
    const Int128 scale2 = Int128(Money::Scale) * Money::Scale;
    return fromInt128(divHalfEven(Int128(a.raw()) * b.raw() * c.raw(), scale2));
}

Money BillRecalc::roomHours(const QDateTime &opened, const QDateTime &now, int roomTimeMode)
{
    if (!opened.isValid() || !now.isValid())
        return Money();
    const qint64 secs = opened.secsTo(now);
    if (secs <= 0)
        return Money();
    // Hours to four decimals, then whole hours and the fraction beyond them.
    const Money h = fromInt128(divHalfEven(Int128(secs) * Money::Scale, 3600));
    const Money w = h.roundedTo(0, zq::Rounding::Down);
    const Money f = h - w;
    const Money one = Money::fromInt(1);
    switch (roomTimeMode) {
    case 1:
        return f > Money::fromRaw(200) ? w + one : w;
    case 2:
        return f > Money::fromRaw(5000) ? w + one : w;
    case 3:
        if (f.isZero())
            return w;
        return f > Money::fromRaw(5100) ? w + one : w + Money::fromRaw(5000);
    default:
        return w;
    }
}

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

    // "BNo <> ''" repeats what the bound number already says, so that the engines
    // may use the index of given numbers (a partial index).
    QSqlQuery head;
    if (!m_db.exec(QStringLiteral("SELECT Aut_ID, isFinish, disFAAut_ID, B_XFAut_ID, X_Date, MNum, serverRate,"
                                  " Pay, disCount, isMServer, isMTea, isMJG, isMZDXF FROM XFMaster"
                                  " WHERE BNo = ? AND BNo <> ''")
                       + m_db.dialect().forUpdate(),
                   {billNo}, &head))
        return fail(QStringLiteral("XFMaster"));
    if (!head.next()) {
        r.ok = tx.commit();
        return r;
    }
    // Keep the row and release the statement before the next one.
    const QSqlRecord h = head.record();
    head.finish();
    r.found = true;
    if (h.value("isFinish").toInt() != 0) {
        r.finished = true;
        r.ok = tx.commit();
        return r;
    }
    const qint64 billId = h.value("Aut_ID").toLongLong();
    const QVariant planId = h.value("disFAAut_ID");

    QVector<Line> lines;
    {
        QSqlQuery q;
        if (!m_db.exec(QStringLiteral("SELECT Aut_ID, B_ChuPinAut_ID, Amount, SongAmount, TuiAmount, FeiAmount,"
                                      " SPrice, disCount, AddPrice, JPrice FROM XFDetail"
                                      " WHERE XFMasterAut_ID = ? ORDER BY Aut_ID"),
                       {billId}, &q))
            return fail(QStringLiteral("XFDetail"));
        while (q.next()) {
            Line l;
            l.id = q.value(0).toLongLong();
            l.dish = q.value(1).toLongLong();
            l.amount = Money::fromDb(q.value(2));
            l.song = Money::fromDb(q.value(3));
            l.tui = Money::fromDb(q.value(4));
            l.fei = Money::fromDb(q.value(5));
            l.sPrice = Money::fromDb(q.value(6));
            l.disCount = factorOf(q.value(7));
            l.addPrice = Money::fromDb(q.value(8));
            l.jPrice = Money::fromDb(q.value(9));
            lines.append(l);
        }
    }

    // The plan's whole-bill factor and its factors for the dishes of this bill.
    Money planFactor = Money::fromInt(1);
    QHash<qint64, Money> dishFactors;
    if (!planId.isNull()) {
        QSqlQuery q;
        if (!m_db.exec(QStringLiteral("SELECT discount FROM disFA WHERE Aut_ID = ?"), {planId}, &q))
            return fail(QStringLiteral("disFA"));
        if (q.next())
            planFactor = factorOf(q.value(0));
        q.finish();
        if (!m_options.JYDiscount) {
            QSqlQuery v;
            if (!m_db.exec(QStringLiteral("SELECT Expr1, disCount FROM vwm_DisFA WHERE disFAAut_ID = ?"
                                          " AND Expr1 IN (SELECT B_ChuPinAut_ID FROM XFDetail"
                                          " WHERE XFMasterAut_ID = ?)"),
                           {planId, billId}, &v))
                return fail(QStringLiteral("vwm_DisFA"));
            while (v.next())
                dishFactors.insert(v.value(0).toLongLong(), factorOf(v.value(1)));
        }
    }

    // One prepared statement for every line.
    QSqlQuery update = m_db.newQuery();
    if (!lines.isEmpty()
        && !update.prepare(QStringLiteral("UPDATE XFDetail SET disCount = ?, YTotal = ?, Total = ? WHERE Aut_ID = ?"))) {
        m_db.setError(update.lastError().text());
        return fail(QStringLiteral("XFDetail"));
    }
    Money L, J, Y;
    for (Line &l : lines) {
        if (!m_options.JYDiscount) {
            const auto it = dishFactors.constFind(l.dish);
            if (it != dishFactors.constEnd())
                l.disCount = it.value();
        }
        const Money billable = l.amount - l.song - l.tui - l.fei;
        l.yTotal = l.sPrice.mul(l.amount) + l.addPrice;
        l.total = mul3(l.disCount, l.sPrice, billable) + l.addPrice;
        update.bindValue(0, l.disCount.toDb());
        update.bindValue(1, l.yTotal.toDb());
        update.bindValue(2, l.total.toDb());
        update.bindValue(3, l.id);
        if (!update.exec()) {
            m_db.setError(update.lastError().text());
            return fail(QStringLiteral("XFDetail"));
        }
        L += l.total;
        J += l.jPrice;
        Y += l.yTotal;
    }
    r.lineCount = int(lines.size());

    Money perMoney, zdxf, roomMoney;
    {
        QSqlQuery q;
        if (!m_db.exec(QStringLiteral("SELECT PerMoney, ZDXF, RoomMoney FROM B_XF WHERE Aut_ID = ?"),
                       {h.value("B_XFAut_ID")}, &q))
            return fail(QStringLiteral("B_XF"));
        if (q.next()) {
            perMoney = Money::fromDb(q.value(0));
            zdxf = Money::fromDb(q.value(1));
            roomMoney = Money::fromDb(q.value(2));
        }
    }

    const int mode = int(m_options.MoLinMode);
    Totals t;
    t.serverRate = Money::fromDb(h.value("serverRate"));
    t.Pay = Money::fromDb(h.value("Pay"));
    t.disCount = factorOf(h.value("disCount"));
    t.TeaRate = perMoney;
    t.XFTotal = L;
    t.ZDXFMoney = zdxf;
    t.PerRoom = roomMoney;
    t.JGMoney = h.value("isMJG").toInt() ? Money() : J;
    t.ServerMoney = h.value("isMServer").toInt() ? Money() : mulDiv(L, t.serverRate, 100);
    t.TeaMoney = h.value("isMTea").toInt() ? Money() : t.TeaRate * qint64(h.value("MNum").toLongLong());
    t.UseTime = roomHours(dates::fromDb(h.value("X_Date")), m_clock.now(), m_options.RoomTime);
    t.RoomTotal = t.PerRoom.mul(t.UseTime);
    const Money extras = t.ServerMoney + t.JGMoney + t.TeaMoney + t.RoomTotal;
    const Money N = extras + L;
    const Money G = extras + Y;
    if (h.value("isMZDXF").toInt()) {
        t.Total = N - t.Pay;
        t.YTotal = G - t.Pay;
    } else {
        t.Total = FormatAmount(mode, (t.ZDXFMoney <= N ? N : t.ZDXFMoney) - t.Pay);
        t.YTotal = FormatAmount(mode, (t.ZDXFMoney <= G ? G : t.ZDXFMoney) - t.Pay);
    }
    t.GathTotal = Money();
    t.GathRate = Money::fromInt(100);
    t.disTotal = G - N;
    if (m_options.JYDiscount) {
        t.disCount = planFactor;
        t.Total = FormatAmount(mode, t.YTotal.mul(t.disCount));
    }
    t.Total = FormatAmount(mode, t.Total);

    QString sql = QStringLiteral("UPDATE XFMaster SET TeaRate = ?, XFTotal = ?, ZDXFMoney = ?, PerRoom = ?,"
                                 " JGMoney = ?, ServerMoney = ?, TeaMoney = ?, UseTime = ?, RoomTotal = ?,"
                                 " Total = ?, YTotal = ?, GathTotal = ?, GathRate = ?, disTotal = ?");
    QVariantList values{t.TeaRate.toDb(),     t.XFTotal.toDb(),   t.ZDXFMoney.toDb(), t.PerRoom.toDb(),
                        t.JGMoney.toDb(),     t.ServerMoney.toDb(), t.TeaMoney.toDb(), t.UseTime.toDb(),
                        t.RoomTotal.toDb(),   t.Total.toDb(),     t.YTotal.toDb(),    t.GathTotal.toDb(),
                        t.GathRate.toDb(),    t.disTotal.toDb()};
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
