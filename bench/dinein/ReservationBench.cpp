/*
 * Runs the reservation sweep and puts its effects back so that it can be repeated. The constructor
 * remembers the reservation ids once, so reset() still finds them after a sweep has changed their
 * status. Call reset() before a sweep that is expected to take tables.
 */
#include "ReservationBench.h"

#include "Clock.h"
#include "Dates.h"
#include "ReservationSweep.h"

#include <QSqlQuery>
#include <QStringList>

namespace bench {

ReservationBench::ReservationBench(zq::Db &db, const zq::Clock &clock) : m_db(db), m_clock(clock)
{
    // There is no upper date limit, and the soonest come first, so reset(5) works on the five
    // earliest from midnight today.
    m_db.eachRow(QStringLiteral("SELECT Aut_ID FROM C_Order WHERE DDate >= ? AND isFinish = 0 AND Status IN (0, 1)"
                                " AND (IOType IS NULL OR IOType <> -1) ORDER BY DDate, Aut_ID"),
                 {zq::dates::toDb(zq::dates::startOfDay(m_clock.today()))},
                 [this](const QSqlQuery &q) { m_today << q.value(0).toLongLong(); });
}

QString ReservationBench::reset(int count)
{
    if (m_today.isEmpty())
        return QStringLiteral("no reservations today");
    QStringList marks;
    QVariantList ids, bills;
    // A count beyond the list is cut to its length by mid(). The ids are kept as numbers for
    // Aut_ID and as text for BNo, where a held table carries its reservation: id 12 frees the
    // table with iType 3 and BNo '12'.
    for (qint64 id : m_today.mid(0, count < 0 ? m_today.size() : count)) {
        marks << QStringLiteral("?");
        ids << id;
        bills << QString::number(id);
    }
    // One transaction, so a failure part way does not leave reservations reset while their tables
    // are still held.
    zq::Transaction tx(m_db);
    const bool ok = m_db.exec(QStringLiteral("UPDATE C_Order SET Status = 0 WHERE Aut_ID IN (%1)")
                                  .arg(marks.join(QLatin1Char(','))),
                              ids)
        && m_db.exec(QStringLiteral("UPDATE B_CRoom SET iType = 1, BNo = '' WHERE iType = 3 AND BNo IN (%1)")
                         .arg(marks.join(QLatin1Char(','))),
                     bills)
        && m_db.exec(QStringLiteral("DELETE FROM tmp_MDRoom")) && tx.commit();
    return ok ? QString() : m_db.lastError();
}

QString ReservationBench::sweep(bool taking)
{
    const zq::core::SweepResult r = zq::core::SweepReservations(m_db, m_clock, m_hours, m_minutes);
    if (!r.ok)
        return r.error;
    if (taking && r.tablesTaken == 0)
        return QStringLiteral("no table taken");
    return QString();
}

} // namespace bench
