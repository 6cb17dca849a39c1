#include "ReservationSweep.h"

#include "Clock.h"
#include "Dates.h"
#include "Db.h"
#include "TableStates.h"

#include <QHash>
#include <QList>
#include <QSet>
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
    // or, where they are in use, a conflict row is kept for it. Its tables are
    // read under their locks in one statement and written in one, decided table
    // by table in the reservation's order as TableStates::SetTableState would
    // decide them one after the other.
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
        QStringList list;
        QVariantList values{due.id};
        for (qsizetype i = 0; i < due.tables.size(); ++i) {
            list << QStringLiteral("(CAST(? AS INTEGER), ?)");
            values << qint64(i) << due.tables.at(i);
        }
        struct Match {
            qsizetype entry;
            qint64 id;
            int state;
            QVariant arrival;
        };
        QList<Match> matches;
        if (!m_db.eachRow(QStringLiteral("SELECT L.column1, B.Aut_ID, B.iType,"
                                         " (SELECT DDate FROM C_Order WHERE Aut_ID = ?) FROM (VALUES %1) AS L"
                                         " INNER JOIN B_CRoom B ON lower(B.R_ID) = lower(L.column2) ORDER BY L.column1")
                                  .arg(list.join(QStringLiteral(", ")))
                              + m_db.dialect().forUpdate(),
                          values, [&](const QSqlQuery &q) {
                              matches.append({q.value(0).toLongLong(), q.value(1).toLongLong(), q.value(2).toInt(),
                                              q.value(3)});
                          }))
            return false;

        QList<int> rowsOf(due.tables.size(), 0);
        QList<const Match *> matchOf(due.tables.size(), nullptr);
        for (const Match &m : std::as_const(matches)) {
            if (m.entry < 0 || m.entry >= due.tables.size())
                continue;
            ++rowsOf[m.entry];
            matchOf[m.entry] = &m;
        }
        const QString bill = QString::number(due.id);
        QSet<qint64> held;  // idle tables this reservation takes
        QStringList idMarks;
        QVariantList ids;
        QString conflictTable;
        QVariant arrival;
        bool show = false;
        for (qsizetype i = 0; i < due.tables.size(); ++i) {
            const Match *m = matchOf.at(i);
            if (rowsOf.at(i) != 1)
                continue;  // not found, or ambiguous: left alone
            show = true;
            arrival = m->arrival;
            if (held.contains(m->id) || m->state == TableReserved)
                continue;  // held already
            if (m->state == TableIdle) {
                held.insert(m->id);
                idMarks << QStringLiteral("?");
                ids << m->id;
            } else if (conflictTable.isNull()) {
                // One conflict row per reservation: the first table in use names it.
                conflictTable = due.tables.at(i);
            }
        }
        int taken = 0, conflicts = 0;
        if (!ids.isEmpty()) {
            if (!m_db.eachRow(QStringLiteral("UPDATE B_CRoom SET iType = 3, BNo = ? WHERE Aut_ID IN (%1) AND iType = 1"
                                             " RETURNING Aut_ID")
                                  .arg(idMarks.join(QStringLiteral(", "))),
                              QVariantList{bill} + ids, [&taken](const QSqlQuery &) { ++taken; }))
                return false;
            if (taken > 0
                && !m_db.exec(QStringLiteral("UPDATE C_Order SET Status = 1 WHERE Aut_ID = ?"), {due.id}))
                return false;
        }
        if (!conflictTable.isNull()) {
            const auto added = m_db.scalar(
                QStringLiteral("INSERT INTO tmp_MDRoom (MDTime, R_ID, orderDate, NowStatus, Remark, BNo) "
                               "VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT (BNo) DO NOTHING RETURNING Aut_ID"),
                {dates::toDb(m_clock.now()), conflictTable,
                 arrival.isNull() ? QVariant() : dates::toDb(dates::fromDb(arrival)), QStringLiteral("使用中"),
                 QStringLiteral("预订安排房台矛盾"), bill});
            if (!added)
                return false;
            conflicts = added->isNull() ? 0 : 1;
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
    // still hold it, and it is closed (1 -> 3). The reservation and its tables
    // are read under their locks in one statement; no row there means it has
    // moved on meanwhile or has no table, and the close below, bound to the
    // same state, then finds it only in the second case.
    bool lapse(qint64 id)
    {
        Transaction tx(m_db);
        if (!tx.isActive())
            return false;
        const QString bill = QString::number(id);
        struct Match {
            qint64 entry;
            qint64 id;
            int state;
            QString bno;
        };
        QList<Match> matches;
        if (!m_db.eachRow(QStringLiteral("SELECT R.Aut_ID, B.Aut_ID, B.iType, B.BNo FROM C_Order C"
                                         " INNER JOIN C_OrderRoom R ON R.C_OrderAut_ID = C.Aut_ID AND R.R_ID <> ''"
                                         " INNER JOIN B_CRoom B ON lower(B.R_ID) = lower(R.R_ID)"
                                         " WHERE C.Aut_ID = ? AND C.isFinish = 0 AND C.Status = 1 ORDER BY R.Aut_ID")
                              + (m_db.dialect().isPostgres() ? QStringLiteral(" FOR UPDATE OF C, B") : QString()),
                          {id}, [&](const QSqlQuery &q) {
                              matches.append({q.value(0).toLongLong(), q.value(1).toLongLong(), q.value(2).toInt(),
                                              q.value(3).toString()});
                          }))
            return false;
        // A table opened for other guests meanwhile keeps its bill; a code that
        // names several tables is left alone.
        QHash<qint64, int> rowsOf;
        for (const Match &m : std::as_const(matches))
            ++rowsOf[m.entry];
        QSet<qint64> freeing;
        QStringList idMarks;
        QVariantList ids;
        for (const Match &m : std::as_const(matches)) {
            if (rowsOf.value(m.entry) != 1 || m.state != TableReserved || m.bno != bill || freeing.contains(m.id))
                continue;
            freeing.insert(m.id);
            idMarks << QStringLiteral("?");
            ids << m.id;
        }
        int freed = 0;
        if (!ids.isEmpty()
            && !m_db.eachRow(QStringLiteral("UPDATE B_CRoom SET %1 WHERE Aut_ID IN (%2) AND iType = 3 RETURNING Aut_ID")
                                 .arg(TableStates::idleAssignments(), idMarks.join(QStringLiteral(", "))),
                             ids, [&freed](const QSqlQuery &) { ++freed; }))
            return false;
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
