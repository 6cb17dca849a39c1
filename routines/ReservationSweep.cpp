#include "ReservationSweep.h"

#include "Clock.h"
#include "Dates.h"
#include "Db.h"
#include "TableStates.h"

#include <QList>
#include <QSqlQuery>
#include <QVariant>

#include <optional>

namespace zq::core {

namespace {

// Re-entry guard: a sweep called again while one runs on the same thread (from a
// message loop) returns at once. Other stations, and other threads with their own
// connection, sweep in parallel; the database keeps them apart.
thread_local bool g_sweepRunning = false;

// Clears the guard on every way out, also after a database error.
class RunningGuard {
public:
    RunningGuard() : m_owner(!g_sweepRunning) { g_sweepRunning = true; }
    ~RunningGuard()
    {
        if (m_owner)
            g_sweepRunning = false;
    }
    bool owner() const { return m_owner; }

private:
    bool m_owner;
};

// now + amount units (hours or minutes as Money), to whole seconds.
QString shifted(const QDateTime &now, const Money &amount, qint64 msPerUnit, int sign)
{
    // raw() counts ten-thousandths of a unit.
    const qint64 ms = amount.raw() * msPerUnit / Money::Scale;
    return dates::toDbText(now.addMSecs(sign * ms));
}

struct Due {
    qint64 id = 0;
    QStringList tables;
};

class Sweep {
public:
    Sweep(Db &db, const Clock &clock, SweepResult &r) : m_db(db), m_clock(clock), m_r(r) {}

    void noteError()
    {
        if (m_r.ok) {
            m_r.ok = false;
            m_r.error = m_db.lastError();
        }
    }
    void noteError(const QString &error)
    {
        if (m_r.ok) {
            m_r.ok = false;
            m_r.error = error.isEmpty() ? m_db.lastError() : error;
        }
    }

    // The reservation, under its lock, while it is still in `status` and not finished.
    std::optional<bool> stillIn(qint64 id, int status)
    {
        auto v = m_db.scalar(QStringLiteral("SELECT Status FROM C_Order WHERE Aut_ID = ? AND isFinish = 0")
                                 + m_db.dialect().forUpdate(),
                             {id});
        if (!v)
            return std::nullopt;
        return !v->isNull() && v->toInt() == status;
    }

    // Step 2: the tables of a reservation due now become held for it (0 -> 1),
    // or, where they are in use, a conflict row is kept for it.
    bool take(const Due &due)
    {
        Transaction tx(m_db);
        if (!tx.isActive())
            return false;
        const auto fresh = stillIn(due.id, 0);
        if (!fresh)
            return false;
        if (!*fresh)
            return tx.commit();   // another station arranged or closed it meanwhile
        const QString bill = QString::number(due.id);
        int taken = 0, conflicts = 0;
        bool show = false;
        for (const QString &code : due.tables) {
            const TableStateResult t = TableStates::SetTableState(m_db, m_clock, code, OpSetState, TableReserved, bill);
            if (!t.ok()) {
                noteError(t.error);
                return false;
            }
            if (t.outcome == TableStateResult::Outcome::Changed && t.stateAfter == TableReserved)
                ++taken;
            if (t.conflictRecorded)
                ++conflicts;
            show = show || t.showAnomalies;
        }
        if (!tx.commit())
            return false;
        m_r.tablesTaken += taken;
        m_r.conflicts += conflicts;
        m_r.showAnomalies = m_r.showAnomalies || show;
        m_r.refresh = m_r.refresh || taken > 0;
        return true;
    }

    // Steps 3 and 4 for one lapsed reservation: its tables are freed where they
    // still hold it, and it is closed (1 -> 3).
    bool lapse(qint64 id)
    {
        Transaction tx(m_db);
        if (!tx.isActive())
            return false;
        const auto fresh = stillIn(id, 1);
        if (!fresh)
            return false;
        if (!*fresh)
            return tx.commit();
        QStringList codes;
        if (!m_db.eachRow(QStringLiteral("SELECT R_ID FROM C_OrderRoom WHERE C_OrderAut_ID = ? AND R_ID <> ''"
                                         " ORDER BY Aut_ID"),
                          {id}, [&](const QSqlQuery &q) { codes << q.value(0).toString(); }))
            return false;
        const QString bill = QString::number(id);
        int freed = 0;
        for (const QString &code : std::as_const(codes)) {
            // A table opened for other guests meanwhile keeps its bill.
            struct Held {
                int state;
                QString bno;
            };
            QList<Held> rows;
            if (!m_db.eachRow(QStringLiteral("SELECT iType, BNo FROM B_CRoom WHERE lower(R_ID) = lower(?)")
                                  + m_db.dialect().forUpdate(),
                              {code}, [&](const QSqlQuery &q) { rows.append({q.value(0).toInt(), q.value(1).toString()}); }))
                return false;
            if (rows.size() != 1 || rows.first().state != TableReserved || rows.first().bno != bill)
                continue;
            const TableStateResult t =
                TableStates::SetTableState(m_db, m_clock, code, OpSetState, TableIdle, QString(), TableReserved);
            if (!t.ok()) {
                noteError(t.error);
                return false;
            }
            if (t.outcome == TableStateResult::Outcome::Changed)
                ++freed;
        }
        auto closed = m_db.scalar(QStringLiteral("UPDATE C_Order SET Status = 3 WHERE Aut_ID = ? AND Status = 1"
                                                 " AND isFinish = 0 RETURNING Aut_ID"),
                                  {id});
        if (!closed)
            return false;
        if (!tx.commit())
            return false;
        m_r.tablesFreed += freed;
        if (!closed->isNull())
            ++m_r.reservationsClosed;
        m_r.refresh = m_r.refresh || freed > 0 || !closed->isNull();
        return true;
    }

private:
    Db &m_db;
    const Clock &m_clock;
    SweepResult &m_r;
};

} // namespace

SweepResult SweepReservations(Db &db, const Clock &clock, const Money &orderHour, const Money &orderOverMinuter)
{
    SweepResult r;
    RunningGuard guard;
    if (!guard.owner())
        return r;
    r.ran = true;
    Sweep sweep(db, clock, r);

    const QDateTime now = clock.now();
    const QString dayStart = dates::toDbText(dates::startOfDay(now.date()));
    const QString dueUntil = shifted(now, orderHour, 3600 * 1000, +1);
    const QString lateFrom = shifted(now, orderOverMinuter, 60 * 1000, -1);

    // Reservations due from the start of today up to now + orderHour, both ends
    // included (a booking just after midnight is taken late the evening before).
    QList<Due> due;
    if (!db.eachRow(QStringLiteral("SELECT C.Aut_ID, R.R_ID FROM C_Order C"
                                   " INNER JOIN C_OrderRoom R ON R.C_OrderAut_ID = C.Aut_ID"
                                   " WHERE (C.IOType IS NULL OR C.IOType <> -1) AND R.R_ID <> ''"
                                   " AND C.isFinish = 0 AND C.Status = 0 AND C.DDate >= ? AND C.DDate <= ?"
                                   " ORDER BY C.DDate, C.Aut_ID, R.Aut_ID"),
                    {dayStart, dueUntil}, [&](const QSqlQuery &q) {
                        const qint64 id = q.value(0).toLongLong();
                        if (due.isEmpty() || due.last().id != id)
                            due.append(Due{id, {}});
                        due.last().tables << q.value(1).toString();
                    })) {
        sweep.noteError();
        return r;
    }
    for (const Due &d : std::as_const(due))
        if (!sweep.take(d))
            sweep.noteError();

    // Arranged reservations whose guests are orderOverMinuter minutes late.
    QList<qint64> late;
    if (!db.eachRow(QStringLiteral("SELECT Aut_ID FROM C_Order WHERE (IOType IS NULL OR IOType <> -1)"
                                   " AND isFinish = 0 AND Status = 1 AND DDate <= ? ORDER BY DDate, Aut_ID"),
                    {lateFrom}, [&](const QSqlQuery &q) { late << q.value(0).toLongLong(); })) {
        sweep.noteError();
        return r;
    }
    for (qint64 id : std::as_const(late))
        if (!sweep.lapse(id))
            sweep.noteError();
    return r;
}

} // namespace zq::core
