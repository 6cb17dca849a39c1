/*
 * Builds the list of timed monitor routines: two station refreshes, serving a portion and
 * confirming a dish. Each entry pairs an untimed set-up, which runs prepare() and keeps its result
 * in m_error, with a function for one run that gives up at once if that text is not empty. The
 * set-up must come before the first run, since it fills m_kitchen and m_lines. The functions hold
 * this object's pointer, so it must outlive the list it returns.
 */
#include "MonitorBench.h"

#include "Clock.h"
#include "Db.h"
#include "MonitorBoard.h"
#include "MonitorCompletion.h"
#include "Money.h"

#include <QSqlQuery>

namespace bench {

using zq::monitor::MonitorBoard;
using zq::monitor::MonitorSettings;
using zq::monitor::StationKind;

MonitorBench::MonitorBench(zq::Db &db, const zq::Clock &clock, Meter &meter, const Workload &w)
    : m_db(db), m_clock(clock), m_meter(meter), m_w(w)
{
}

// Returns an empty text on success. Every routine's set-up calls it again, which does no harm:
// lines already brought up to date no longer match the updates. In the first one, a line of 5 with
// FeiAmount 1, TuiAmount 1 and ChuPinAmount 1 has 2 left, so ChuPinAmount becomes 3. Rounding to 4
// places keeps floating-point residue from counting as work left.
QString MonitorBench::prepare()
{
    // As at the start of a business day: the day opening has marked the lines of
    // closed bills served and produced (those the other routines closed too).
    if (!m_db.exec(QStringLiteral("UPDATE XFDetail SET ChuPinAmount = COALESCE(Amount, 0) - COALESCE(FeiAmount, 0)"
                                  " - COALESCE(TuiAmount, 0), NoCPAmount = 0 WHERE ROUND(COALESCE(Amount, 0)"
                                  " - COALESCE(FeiAmount, 0) - COALESCE(TuiAmount, 0) - COALESCE(ChuPinAmount, 0), 4) > 0"
                                  " AND isTaoCan = 0 AND XFMasterAut_ID IN (SELECT Aut_ID FROM XFMaster WHERE isFinish = 1)"))
        || !m_db.exec(QStringLiteral("UPDATE XFDetail SET isChuPin = 1 WHERE isChuPin = 0 AND isTaoCan = 0"
                                     " AND XFMasterAut_ID IN (SELECT Aut_ID FROM XFMaster WHERE isFinish = 1)")))
        return m_db.lastError();
    // Has to follow the updates: with the lines of finished bills now marked, the count sees the
    // remaining work and picks the department with the most lines.
    const auto dep = m_db.scalar(QStringLiteral("SELECT C.B_DepartMentChuPinAut_ID FROM XFDetail D INNER JOIN B_ChuPin C"
                                                " ON C.Aut_ID = D.B_ChuPinAut_ID WHERE D.isChuPin = 0 AND D.isTaoCan = 0"
                                                " GROUP BY C.B_DepartMentChuPinAut_ID ORDER BY COUNT(*) DESC LIMIT 1"));
    if (!dep || dep->isNull())
        return QStringLiteral("no kitchen work");
    m_kitchen = dep->toString();
    m_lines.clear();
    // At least 2 must be left so that serving one portion does not use the line up.
    if (!m_db.eachRow(QStringLiteral("SELECT D.XFMasterAut_ID, D.Aut_ID FROM XFDetail D INNER JOIN XFMaster M"
                                     " ON M.Aut_ID = D.XFMasterAut_ID WHERE M.isFinish = 0 AND D.isTaoCan = 0"
                                     " AND D.isChuPin = 0 AND ROUND(COALESCE(D.Amount, 0) - COALESCE(D.FeiAmount, 0)"
                                     " - COALESCE(D.TuiAmount, 0) - COALESCE(D.ChuPinAmount, 0), 4) >= 2"
                                     " ORDER BY D.Aut_ID"),
                      {}, [this](const QSqlQuery &q) { m_lines.append({q.value(0).toLongLong(), q.value(1).toLongLong()}); }))
        return m_db.lastError();
    if (m_lines.isEmpty())
        return QStringLiteral("no open line to complete");
    return QString();
}

QList<MonitorRoutine> MonitorBench::routines()
{
    // The set-up callback returns nothing, so its error waits in m_error for the next run to
    // report.
    auto setUp = [this] { m_error = prepare(); };
    // A station's first tick: four empty windows filled and loaded, the panel read.
    auto refresh = [this](bool kitchen) {
        return [this, kitchen](int, Sample *sample) {
            if (!m_error.isEmpty())
                return m_error;
            MonitorSettings s;
            if (kitchen) {
                s.kind = StationKind::Kitchen;
                s.department = m_kitchen;
            }
            // A new board for each run keeps every refresh a first one; a board used again would
            // already have its windows filled. It is built before the meter starts.
            MonitorBoard board(m_db, m_clock, s);
            QString error;
            m_meter.start();
            const bool ok = board.refresh(&error);
            *sample = m_meter.stop();
            if (!ok)
                return error;
            // Windows are numbered from 1. An empty one fails the run, because a refresh that
            // loads nothing would give a time that says little.
            for (int n = 1; n <= MonitorBoard::WindowCount; ++n)
                if (board.window(n).isEmpty())
                    return QStringLiteral("window %1 empty").arg(n);
            return board.pendingTables().isEmpty() ? QStringLiteral("no waiting tables") : QString();
        };
    };
    QList<MonitorRoutine> out;
    out.append({QStringLiteral("monitor refresh, floor (4+panel)"), refresh(false), setUp});
    out.append({QStringLiteral("monitor refresh, kitchen (4+panel)"), refresh(true), setUp});
    out.append({QStringLiteral("monitor serve 1 portion"),
                [this](int i, Sample *sample) {
                    if (!m_error.isEmpty())
                        return m_error;
                    // Goes round the open lines: with 5 lines, run 7 takes index 2. The list
                    // cannot be empty here once prepare() has succeeded, which the remainder
                    // relies on.
                    const auto [bill, line] = m_lines.at(i % int(m_lines.size()));
                    m_meter.start();
                    const auto c = zq::monitor::serveDish(m_db, m_clock, bill, line, zq::Money::fromInt(1));
                    *sample = m_meter.stop();
                    // Puts the portion back after the meter has stopped, so the line offers the
                    // same amounts when its turn comes again: ChuPinAmount 1 went to 2 and returns
                    // to 1.
                    m_db.exec(QStringLiteral("UPDATE XFDetail SET ChuPinAmount = ChuPinAmount - 1, NoCPAmount = NoCPAmount + 1"
                                             " WHERE Aut_ID = ?"),
                              {line});
                    return c.completed() ? QString() : c.message;
                },
                setUp});
    out.append({QStringLiteral("monitor confirm a dish"),
                [this](int i, Sample *sample) {
                    if (!m_error.isEmpty())
                        return m_error;
                    const qint64 line = m_lines.at(i % int(m_lines.size())).second;
                    m_meter.start();
                    const auto c = zq::monitor::confirmDish(m_db, line, QStringLiteral("厨师"));
                    *sample = m_meter.stop();
                    // Clears the mark and the cook's name outside the timing; otherwise a later
                    // run on this line would meet a dish already confirmed.
                    m_db.exec(QStringLiteral("UPDATE XFDetail SET isChuPin = 0, CPCS = '' WHERE Aut_ID = ?"), {line});
                    return c.completed() ? QString() : c.message;
                },
                setUp});
    return out;
}

} // namespace bench
