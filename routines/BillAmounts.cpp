#include "BillAmounts.h"

#include "Db.h"
#include "Rounding.h"

#include <QSqlQuery>

namespace zq::core::bill {

namespace {

using Int128 = zq::detail::Int128;

Int128 divHalfEven(Int128 n, Int128 d)
{
    return zq::detail::divRounded(n, d, zq::Rounding::HalfEven);
}

// Clamped to the range, as the columns cannot hold more.
Money fromInt128(Int128 v)
{
    if (v > Money::MaxRaw)
        return Money::max();
    if (v < -Money::MaxRaw)
        return Money::min();
    return Money::fromRaw(qint64(v));
}

} // namespace

bool loadLines(Db &db, qint64 billId, QVector<BillLine> &lines)
{
    QSqlQuery q;
    if (!db.exec(QStringLiteral("SELECT D.Aut_ID, D.B_ChuPinAut_ID, D.Amount, D.SongAmount, D.TuiAmount,"
                                " D.FeiAmount, D.DYPrice, D.YPrice, D.SPrice, D.disCount, D.AddPrice, D.JPrice,"
                                " D.YTotal, D.Total, D.isTJ, D.isZJ, C.isCYZDJ"
                                " FROM XFDetail D LEFT JOIN B_ChuPin C ON C.Aut_ID = D.B_ChuPinAut_ID"
                                " WHERE D.XFMasterAut_ID = ? ORDER BY D.Aut_ID"),
                 {billId}, &q))
        return false;
    while (q.next()) {
        BillLine l;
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
        lines.append(l);
    }
    return true;
}

bool loadConsumptionCharges(Db &db, const QVariant &modeId, ConsumptionCharges &charges)
{
    QSqlQuery q;
    if (!db.exec(QStringLiteral("SELECT PerMoney, ZDXF, RoomMoney, FWL FROM B_XF WHERE Aut_ID = ?"), {modeId}, &q))
        return false;
    if (q.next()) {
        charges.teaPerGuest = Money::fromDb(q.value(0));
        charges.minimumSpend = Money::fromDb(q.value(1));
        charges.roomPrice = Money::fromDb(q.value(2));
        charges.serviceRate = Money::fromDb(q.value(3));
    }
    return true;
}

bool loadPlanFactor(Db &db, const QVariant &planId, std::optional<Money> *factor)
{
    QSqlQuery q;
    if (!db.exec(QStringLiteral("SELECT discount FROM disFA WHERE Aut_ID = ?"), {planId}, &q))
        return false;
    *factor = q.next() ? std::optional<Money>(factorOf(q.value(0))) : std::nullopt;
    return true;
}

bool loadDishFactors(Db &db, const QVariant &planId, std::optional<qint64> onlyBill, QHash<qint64, Money> &factors)
{
    QString sql = QStringLiteral("SELECT Expr1, disCount FROM vwm_DisFA WHERE disFAAut_ID = ?");
    QVariantList values{planId};
    if (onlyBill) {
        sql += QStringLiteral(" AND Expr1 IN (SELECT B_ChuPinAut_ID FROM XFDetail WHERE XFMasterAut_ID = ?)");
        values << *onlyBill;
    }
    QSqlQuery q;
    if (!db.exec(sql, values, &q))
        return false;
    while (q.next())
        factors.insert(q.value(0).toLongLong(), factorOf(q.value(1)));
    return true;
}

Money factorOf(const QVariant &v)
{
    return v.isNull() ? Money::fromInt(1) : Money::fromDb(v);
}

Money mul3(Money a, Money b, Money c)
{
    const Int128 scale2 = Int128(Money::Scale) * Money::Scale;
    return fromInt128(divHalfEven(Int128(a.raw()) * b.raw() * c.raw(), scale2));
}

Money lineAmount(Money price, Money quantity, Money addPrice)
{
    return price.mul(quantity) + addPrice;
}

Money roomHours(const QDateTime &opened, const QDateTime &now, int roomTimeMode)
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

RoomCharge roomByTheHour(const QDateTime &opened, const QDateTime &now, int roomTimeMode, Money pricePerHour)
{
    RoomCharge r;
    r.hours = roomHours(opened, now, roomTimeMode);
    r.total = pricePerHour.mul(r.hours);
    return r;
}

Charges charges(const ChargeBasis &b)
{
    Charges c;
    c.processing = b.waiveProcessing ? Money() : b.processing;
    c.service = b.waiveServer ? Money() : mul3(b.serviceRate, b.lineTotal, Money::fromRaw(100));
    c.tea = b.waiveTea ? Money() : b.teaPerGuest * b.guests;
    return c;
}

Due minimumAndDeposit(Money net, Money gross, Money minimum, Money deposit, bool waiveMinimum, Money outsideMinimum,
                      RoundingMode mode)
{
    Due d;
    if (waiveMinimum) {
        d.net = net - deposit;
        d.gross = gross - deposit;
        return d;
    }
    d.net = FormatAmount(mode, minimum <= net - outsideMinimum ? net - deposit : minimum + outsideMinimum - deposit);
    d.gross = FormatAmount(mode, minimum <= gross ? gross - deposit : minimum - deposit);
    return d;
}

} // namespace zq::core::bill
