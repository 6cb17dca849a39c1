#include "BillAmounts.h"

#include "Db.h"
#include "Rounding.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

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

const QString kLineColumns = QStringLiteral(
    "D.Aut_ID, D.B_ChuPinAut_ID, D.Amount, D.SongAmount, D.TuiAmount, D.FeiAmount, D.DYPrice, D.YPrice, D.SPrice,"
    " D.disCount, D.AddPrice, D.JPrice, D.YTotal, D.Total, D.isTJ, D.isZJ, C.isCYZDJ");

// A line from the columns of kLineColumns, first in the row.
BillLine lineFrom(const QSqlQuery &q)
{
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
    return l;
}

} // namespace

bool loadLines(Db &db, qint64 billId, QVector<BillLine> &lines)
{
    return db.eachRow(QStringLiteral("SELECT ") + kLineColumns
                          + QStringLiteral(" FROM XFDetail D LEFT JOIN B_ChuPin C ON C.Aut_ID = D.B_ChuPinAut_ID"
                                           " WHERE D.XFMasterAut_ID = ? ORDER BY D.Aut_ID"),
                      {billId}, [&](const QSqlQuery &q) { lines.append(lineFrom(q)); });
}

bool loadLinesWithPlanFactors(Db &db, qint64 billId, const QVariant &planId, QVector<BillLine> &lines,
                              QVector<std::optional<Money>> &planFactors)
{
    // vwm_DisFA joins dishes to the plan rows of their category; one row at most
    // per plan and category (unique index), so at most one per line.
    return db.eachRow(QStringLiteral("SELECT ") + kLineColumns
                          + QStringLiteral(", F.Aut_ID, F.Discount"
                                           " FROM XFDetail D LEFT JOIN B_ChuPin C ON C.Aut_ID = D.B_ChuPinAut_ID"
                                           " LEFT JOIN disFADetail F ON F.disFAAut_ID = ?"
                                           " AND F.B_ChuPinTypeAut_ID = C.B_ChuPinTypeAut_ID"
                                           " WHERE D.XFMasterAut_ID = ? ORDER BY D.Aut_ID"),
                      {planId, billId}, [&](const QSqlQuery &q) {
                          lines.append(lineFrom(q));
                          planFactors.append(q.value(17).isNull() ? std::nullopt
                                                                  : std::optional<Money>(factorOf(q.value(18))));
                      });
}

bool writeLineAmounts(Db &db, const QVector<BillLine> &lines)
{
    // One UPDATE per batch of lines, each column a CASE over the line ids. A batch
    // is padded with ids that match no line (NULL) to a multiple of 8 lines, so a
    // few statement texts serve every bill. On PostgreSQL "Aut_ID IN" walks the
    // primary key in order, so the lines are locked in Aut_ID order, as one update
    // per line did. (SQLite would build a temporary table for UPDATE ... FROM
    // VALUES on every run, which costs more than the statements saved.)
    constexpr int kMaxBatch = 64;
    for (qsizetype from = 0; from < lines.size(); from += kMaxBatch) {
        const int n = int(qMin<qsizetype>(kMaxBatch, lines.size() - from));
        const int rows = (n + 7) / 8 * 8;
        QStringList whens;
        QStringList marks;
        QVariantList factors, grosses, totals, ids;
        for (int i = 0; i < rows; ++i) {
            // The ELSE column gives PostgreSQL the type of the values; SQLite
            // stores them by the column's affinity, as a plain bound value.
            whens << QStringLiteral("WHEN ? THEN ?");
            marks << QStringLiteral("?");
            if (i < n) {
                const BillLine &l = lines.at(from + i);
                factors << l.id << l.disCount.toDb();
                grosses << l.id << l.yTotal.toDb();
                totals << l.id << l.total.toDb();
                ids << l.id;
            } else {
                factors << QVariant() << QVariant();
                grosses << QVariant() << QVariant();
                totals << QVariant() << QVariant();
                ids << QVariant();
            }
        }
        const QString cases = whens.join(QLatin1Char(' '));
        if (!db.exec(QStringLiteral("UPDATE XFDetail SET disCount = CASE Aut_ID %1 ELSE disCount END,"
                                    " YTotal = CASE Aut_ID %1 ELSE YTotal END, Total = CASE Aut_ID %1 ELSE Total END"
                                    " WHERE Aut_ID IN (%2)")
                         .arg(cases, marks.join(QStringLiteral(", "))),
                     factors + grosses + totals + ids))
            return false;
    }
    return true;
}

bool loadConsumptionCharges(Db &db, const QVariant &modeId, ConsumptionCharges &charges)
{
    const auto row = db.firstRow(QStringLiteral("SELECT PerMoney, ZDXF, RoomMoney, FWL FROM B_XF WHERE Aut_ID = ?"),
                                 {modeId});
    if (!row)
        return false;
    if (!row->isEmpty()) {
        charges.teaPerGuest = Money::fromDb(row->value(0));
        charges.minimumSpend = Money::fromDb(row->value(1));
        charges.roomPrice = Money::fromDb(row->value(2));
        charges.serviceRate = Money::fromDb(row->value(3));
    }
    return true;
}

bool loadPlanFactor(Db &db, const QVariant &planId, std::optional<Money> *factor)
{
    const auto row = db.firstRow(QStringLiteral("SELECT discount FROM disFA WHERE Aut_ID = ?"), {planId});
    if (!row)
        return false;
    *factor = row->isEmpty() ? std::nullopt : std::optional<Money>(factorOf(row->value(0)));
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
    return db.eachRow(sql, values,
                      [&](const QSqlQuery &q) { factors.insert(q.value(0).toLongLong(), factorOf(q.value(1))); });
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
