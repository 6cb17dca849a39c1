#include "BillRecalc.h"

#include "BillAmounts.h"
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

BillRecalc::BillRecalc(Db &db, const Clock &clock, const Options &options, const QString &operatorName)
    : m_db(db), m_clock(clock), m_options(options), m_operator(operatorName)
{
}

Money BillRecalc::mul3(Money a, Money b, Money c)
{
    return bill::mul3(a, b, c);
}

Money BillRecalc::roomHours(const QDateTime &opened, const QDateTime &now, int roomTimeMode)
{
    return bill::roomHours(opened, now, roomTimeMode);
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
    const auto head = m_db.firstRow(QStringLiteral("SELECT Aut_ID, isFinish, disFAAut_ID, B_XFAut_ID, X_Date, MNum,"
                                                   " serverRate, Pay, disCount, isMServer, isMTea, isMJG, isMZDXF"
                                                   " FROM XFMaster WHERE BNo = ? AND BNo <> ''")
                                        + m_db.dialect().forUpdate(),
                                    {billNo});
    if (!head)
        return fail(QStringLiteral("XFMaster"));
    if (head->isEmpty()) {
        r.ok = tx.commit();
        return r;
    }
    const QSqlRecord &h = *head;
    r.found = true;
    if (h.value("isFinish").toInt() != 0) {
        r.finished = true;
        r.ok = tx.commit();
        return r;
    }
    const qint64 billId = h.value("Aut_ID").toLongLong();
    const QVariant planId = h.value("disFAAut_ID");

    QVector<BillLine> lines;
    if (!bill::loadLines(m_db, billId, lines))
        return fail(QStringLiteral("XFDetail"));

    // The plan's whole-bill factor and its factors for the dishes of this bill.
    Money planFactor = Money::fromInt(1);
    QHash<qint64, Money> dishFactors;
    if (!planId.isNull()) {
        std::optional<Money> factor;
        if (!bill::loadPlanFactor(m_db, planId, &factor))
            return fail(QStringLiteral("disFA"));
        planFactor = factor.value_or(planFactor);
        if (!m_options.JYDiscount && !bill::loadDishFactors(m_db, planId, billId, dishFactors))
            return fail(QStringLiteral("vwm_DisFA"));
    }

    // One prepared statement for every line.
    QSqlQuery update = m_db.newQuery();
    if (!lines.isEmpty()
        && !update.prepare(QStringLiteral("UPDATE XFDetail SET disCount = ?, YTotal = ?, Total = ? WHERE Aut_ID = ?"))) {
        m_db.setError(update.lastError().text());
        return fail(QStringLiteral("XFDetail"));
    }
    Money L, J, Y;
    for (BillLine &l : lines) {
        if (!m_options.JYDiscount) {
            const auto it = dishFactors.constFind(l.dish);
            if (it != dishFactors.constEnd())
                l.disCount = it.value();
        }
        // Both at the stored sale price; the factor is taken with the quantity and
        // rounded once (checkout prices the factor into the sale price first).
        l.yTotal = bill::lineAmount(l.sPrice, l.amount, l.addPrice);
        l.total = bill::mul3(l.disCount, l.sPrice, l.billable()) + l.addPrice;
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

    ConsumptionCharges mode;
    if (!bill::loadConsumptionCharges(m_db, h.value("B_XFAut_ID"), mode))
        return fail(QStringLiteral("B_XF"));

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
    t.disTotal = G - N;
    if (m_options.JYDiscount) {
        // The plan's factor on the gross receivable.
        t.disCount = planFactor;
        t.Total = FormatAmount(rounding, t.YTotal.mul(t.disCount));
    }
    t.Total = FormatAmount(rounding, t.Total);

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
