/*
 * Times saving one order of ten dishes. The constructor gathers the bills and dish codes once;
 * each run then builds a fresh order from them and measures the save alone. Saved lines are not
 * taken off again here, so the bills grow as the runs go on.
 */
#include "OrderSaveBench.h"

#include "OrderEntry.h"

#include "Clock.h"
#include "Options.h"

#include <QSqlQuery>

namespace bench {

OrderSaveBench::OrderSaveBench(zq::Db &db, const zq::Clock &clock, const zq::core::Options &options,
                               const Workload &w)
    : m_db(db), m_clock(clock), m_options(options)
{
    // Numbers and ids go into two lists that share an index; a bill number that is not found gets
    // id 0, which keeps them in step.
    for (const QString &bno : w.openBills) {
        m_billNos << bno;
        m_billIds << db.scalar(QStringLiteral("SELECT Aut_ID FROM XFMaster WHERE BNo = ?"), {bno}).value_or(0).toLongLong();
    }
    // Ten ordinary dishes (not limited, not sold out).
    QSqlQuery q = db.newQuery();
    if (db.exec(QStringLiteral("SELECT C_ID FROM B_ChuPin WHERE isXL = 0 AND isGQ = 0 AND isMertic = 0 "
                               "ORDER BY C_ID LIMIT 10"),
                {}, &q))
        while (q.next())
            m_dishCodes << q.value(0).toString();
    if (m_dishCodes.size() < 10)
        m_error = QStringLiteral("fewer than 10 dishes");
}

QString OrderSaveBench::once(int i, Meter &meter, Sample *sample)
{
    *sample = Sample();
    if (!m_error.isEmpty())
        return m_error;
    // Needs at least one open bill, as the remainder is taken by their count. With 4 bills, run 6
    // uses index 2.
    const int b = i % int(m_billNos.size());
    zq::dinein::OrderList order;
    order.billAutId = m_billIds.at(b);
    order.operatorName = QStringLiteral("001");
    order.now = [this] { return m_clock.now(); };
    // As the window builds them: each dish looked up and priced when touched.
    for (const QString &code : m_dishCodes) {
        const auto dish = zq::dinein::OrderEntry::findDish(m_db, code);
        if (!dish)
            return QStringLiteral("dish %1 missing").arg(code);
        order.addDish(*dish, dish->Unit1, dish->UPrice1, dish->UPrice1);
    }
    meter.start();
    const auto r = zq::dinein::OrderEntry::saveOrder(m_db, m_clock, m_options, QStringLiteral("001"),
                                                     {m_billIds.at(b), m_billNos.at(b)}, order.lines, true);
    *sample = meter.stop();
    // A saved order can still fail in its release or recalculation, so the three outcomes are
    // checked in that order; an empty recalcError means the run succeeded.
    if (!r.ok)
        return r.error.isEmpty() ? r.message : r.error;
    if (!r.released)
        return r.releaseError;
    return r.recalcError;
}

} // namespace bench
