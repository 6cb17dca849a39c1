/*
 * Lists data anomalies for the user to sort out: dishes sharing a C_ID and the reservation
 * conflicts that TableStates records in tmp_MDRoom. The two queries only read, while
 * clearConflicts deletes chosen conflict rows by Aut_ID in one transaction.
 */
#include "Anomalies.h"

#include "Dates.h"
#include "Db.h"
#include "ReadRows.h"

#include <QStringList>

namespace zq::dinein {

std::optional<QList<DuplicateDish>> Anomalies::duplicateDishes(Db &db, QString *error)
{
    return readRows<DuplicateDish>(
        db,
        QStringLiteral("SELECT C.Aut_ID, C.C_ID, C.C_Name, C.JianPin FROM B_ChuPin C"
                       " INNER JOIN (SELECT C_ID FROM B_ChuPin GROUP BY C_ID HAVING COUNT(*) > 1) D ON D.C_ID = C.C_ID"
                       " ORDER BY C.C_ID, C.Aut_ID"),
        {}, error, [](const QSqlQuery &q) {
            return DuplicateDish{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(),
                                 q.value(3).toString()};
        });
}

std::optional<QList<ReservationConflict>> Anomalies::conflicts(Db &db, QString *error)
{
    return readRows<ReservationConflict>(
        db, QStringLiteral("SELECT Aut_ID, R_ID, orderDate, NowStatus, Remark, BNo FROM tmp_MDRoom ORDER BY Aut_ID"), {},
        error, [](const QSqlQuery &q) {
            return ReservationConflict{q.value(0).toLongLong(), q.value(1).toString(), dates::fromDb(q.value(2)),
                                       q.value(3).toString(), q.value(4).toString(), q.value(5).toString()};
        });
}

// Once a row is deleted, a later reservation attempt can record the same BNo again.
std::optional<int> Anomalies::clearConflicts(Db &db, const QList<qint64> &ids, QString *error)
{
    if (ids.isEmpty())
        return 0;
    Transaction tx(db);
    int deleted = 0;
    // In slices, so that no statement carries an unbounded number of values.
    constexpr qsizetype kSlice = 200;
    // 450 ids run as 200, 200 and 50; mid() shortens the last slice.
    for (qsizetype from = 0; tx.isActive() && from < ids.size(); from += kSlice) {
        const QList<qint64> part = ids.mid(from, kSlice);
        QStringList marks;
        QVariantList values;
        for (qint64 id : part) {
            marks << QStringLiteral("?");
            values << id;
        }
        QSqlQuery q = db.newQuery();
        if (!db.exec(QStringLiteral("DELETE FROM tmp_MDRoom WHERE Aut_ID IN (%1)").arg(marks.join(QStringLiteral(", "))),
                     values, &q)) {
            if (error)
                *error = db.lastError();
            // Leaves without a commit, so slices already deleted are rolled back too.
            return std::nullopt;
        }
        // Counts rows really deleted; an id that is already gone adds 0.
        deleted += q.numRowsAffected();
        q.finish();
    }
    if (!tx.isActive() || !tx.commit()) {
        if (error)
            *error = db.lastError();
        return std::nullopt;
    }
    return deleted;
}

} // namespace zq::dinein
