#include "ShiftBench.h"

#include "Clock.h"
#include "Db.h"
#include "ShiftHandover.h"

#include <QVariant>

namespace bench {

namespace {

const QString kStation = QStringLiteral("BENCH-POS");
constexpr int kCashier = 999999;

} // namespace

ShiftBench::ShiftBench(zq::Db &db, const zq::Clock &clock) : m_db(db), m_clock(clock)
{
    m_error = prepare();
}

QString ShiftBench::prepare()
{
    // A database made earlier (--reuse) keeps its bench shift.
    const auto found = m_db.scalar(QStringLiteral("SELECT MIN(Aut_ID) FROM S_PosClass WHERE PosID = ?"), {kStation});
    if (!found)
        return m_db.lastError();
    zq::Transaction tx(m_db);
    if (!found->isNull()) {
        m_shift = found->toInt();
    } else {
        // The checkout bench closes its bills under shift 1: that one is not ours.
        if (!m_db.exec(QStringLiteral("INSERT INTO S_PosClass (U_ID, UName, ClassName, PosID, InMoney, BeginDate, isFinish)"
                                      " SELECT 1, 'bench', '午班', 'BENCH-TILL', 0, ?, 1"
                                      " WHERE NOT EXISTS (SELECT 1 FROM S_PosClass)"),
                       {m_clock.now().addDays(-1)}))
            return m_db.lastError();
        QSqlQuery q;
        if (!m_db.exec(QStringLiteral("INSERT INTO S_PosClass (U_ID, UName, ClassName, PosID, InMoney, BeginDate, isFinish)"
                                      " VALUES (?, 'bench', '午班', ?, 500, ?, 1) RETURNING Aut_ID"),
                       {kCashier, kStation, m_clock.now().addDays(-1)}, &q)
            || !q.next())
            return m_db.lastError();
        m_shift = q.value(0).toInt();
        q.finish(); // SQLite commits nothing while a statement is still open
    }
    // The newest closed bills, as many as a busy cashier takes in one day. The
    // generator gave every closed bill to one of its own shifts (with change and
    // tips as they were paid): these move to the bench shift as they stand. A
    // shift an earlier run left short (or empty) is filled up the same way.
    const auto held = m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM XFMaster WHERE ClassID = ?"), {m_shift});
    if (!held)
        return m_db.lastError();
    const int missing = kBills - held->toInt();
    if (missing > 0
        && !m_db.exec(QStringLiteral("UPDATE XFMaster SET ClassID = ? WHERE Aut_ID IN (SELECT Aut_ID FROM XFMaster"
                                     " WHERE isFinish = 1 AND ClassID <> ? AND R_ID NOT LIKE 'CK%'"
                                     " ORDER BY Aut_ID DESC LIMIT ?)"),
                      {m_shift, m_shift, missing}))
        return m_db.lastError();
    if (!tx.commit())
        return m_db.lastError();
    const auto n = m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM XFMaster WHERE ClassID = ?"), {m_shift});
    if (!n || n->toInt() != kBills)
        return QStringLiteral("the bench shift holds %1 bills, not %2").arg(n ? n->toInt() : -1).arg(kBills);
    return QString();
}

QString ShiftBench::figures(Meter &meter, Sample *sample)
{
    if (!m_error.isEmpty())
        return m_error;
    QString error;
    meter.start();
    const auto f = zq::core::ShiftHandover::Figures(m_db, m_shift, &error);
    *sample = meter.stop();
    if (!f)
        return error;
    return f->billCount == kBills && !f->payLines.isEmpty() ? QString() : QStringLiteral("wrong figures");
}

QString ShiftBench::handover(Meter &meter, Sample *sample)
{
    if (!m_error.isEmpty())
        return m_error;
    if (!m_db.exec(QStringLiteral("UPDATE S_PosClass SET isFinish = 0, EndDate = NULL, GathTotal = NULL WHERE Aut_ID = ?"),
                   {m_shift}))
        return m_db.lastError();
    meter.start();
    const auto r = zq::core::ShiftHandover::Handover(m_db, m_clock, m_shift, kStation);
    *sample = meter.stop();
    if (!r.ok())
        return r.error.isEmpty() ? QStringLiteral("not handed over") : r.error;
    return r.figures.billCount == kBills ? QString() : QStringLiteral("wrong figures");
}

} // namespace bench
