/*
 * Reads shift rows from B_BC and turns their stored times into clock texts, with one shared query
 * behind both the full list and the look-up by id.
 */
#include "BusinessShifts.h"

#include "Dates.h"
#include "Db.h"

#include <QSqlQuery>
#include <QVariant>

namespace zq::core {

namespace {

// Keeps only the time of day. A value that yields no valid date becomes an empty text, not
// midnight.
QString timeText(const QVariant &v)
{
    const QDateTime dt = dates::fromDb(v);
    return dt.isValid() ? dt.time().toString(QStringLiteral("HH:mm:ss")) : QString();
}

// where goes into the SQL as it stands, so it needs its leading space and placeholders for
// variable parts. Rows are appended; clearing out is the caller's job.
bool load(Db &db, const QString &where, const QVariantList &values, QList<BusinessShift> &out, QString *error)
{
    QSqlQuery q = db.newQuery();
    if (!db.exec(QStringLiteral("SELECT Aut_ID, B_Name, BeginDate, EndDate, OrderDate FROM B_BC") + where
                     + QStringLiteral(" ORDER BY Aut_ID"),
                 values, &q)) {
        if (error)
            *error = db.lastError();
        return false;
    }
    while (q.next())
        out.append({q.value(0).toInt(), q.value(1).toString(), timeText(q.value(2)), timeText(q.value(3)),
                    timeText(q.value(4))});
    return true;
}

} // namespace

bool BusinessShifts::List(Db &db, QList<BusinessShift> &out, QString *error)
{
    out.clear();
    return load(db, QString(), {}, out, error);
}

bool BusinessShifts::GetBusinessShiftTimes(Db &db, int shiftId, QString &begin, QString &end, QString &orderTime,
                                           QString *error)
{
    QList<BusinessShift> rows;
    // A missing shift returns false without touching error, unlike a database failure.
    if (!load(db, QStringLiteral(" WHERE Aut_ID = ?"), {shiftId}, rows, error) || rows.size() != 1)
        return false;
    begin = rows.first().begin;
    end = rows.first().end;
    orderTime = rows.first().orderTime;
    return true;
}

} // namespace zq::core
