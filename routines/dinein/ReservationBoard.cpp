/*
 * Reads the reservation board from the database and turns rows into plain structs, with a few pure
 * helpers for captions, meal windows, filtering and guest search. A caller builds a BoardWindow,
 * hands it to cells, reservations or dishes, and gets one list per query through readRows. Table
 * counts and legend colours do not depend on a window and are gathered row by row into arrays
 * indexed by state - 1. The database methods share m_error, which is written on a database error
 * and not cleared by a later success, so it tells something only right after a call that failed.
 */
#include "ReservationBoard.h"

#include "Clock.h"
#include "Dates.h"
#include "Db.h"
#include "ReadRows.h"

#include <QSqlQuery>

namespace zq::dinein {

QString boardStateText(int state)
{
    switch (state) {
    case BoardFree: return QStringLiteral("空台");
    case BoardOpened: return QStringLiteral("已开台");
    case BoardReserved: return QStringLiteral("预订");
    case BoardArranged: return QStringLiteral("已安排");
    case BoardExpired: return QStringLiteral("已过期");
    case BoardCancelled: return QStringLiteral("已取消");
    case BoardFinished: return QStringLiteral("完成");
    default: return QString();
    }
}

bool boardStateOpensReservation(int state)
{
    // An open bill's cell (2) names a bill, a finished reservation lives on as its bill.
    return state == BoardReserved || state == BoardArranged || state == BoardExpired || state == BoardCancelled;
}

// Both ends are put on the same day, so a period past midnight cannot be expressed: 22:00 to 01:00
// gives an end before its start, and DDate >= from AND DDate <= to then matches nothing.
BoardWindow BoardWindow::onDay(const QDate &day, const QTime &from, const QTime &to)
{
    return BoardWindow{QDateTime(day, from), QDateTime(day, to)};
}

// Reservations::mealTime compares the first four captions literally, so a caption renamed here
// must be renamed there too. The whole-day entry has no counterpart in mealTime.
QList<MealPeriod> mealPeriods()
{
    return {{QStringLiteral("早市餐饮"), QTime(7, 0), QTime(9, 0)},
            {QStringLiteral("中餐"), QTime(11, 0), QTime(13, 0)},
            {QStringLiteral("晚餐"), QTime(17, 0), QTime(19, 0)},
            {QStringLiteral("夜市餐饮"), QTime(20, 0), QTime(22, 0)},
            {QStringLiteral("整天"), QTime(0, 0), QTime(23, 59)}};
}

// Looks at status alone; a finished reservation is judged by its status like the others.
bool passesFilter(const BoardReservation &r, ReservationFilter f)
{
    switch (f) {
    case ReservationFilter::All: return true;
    case ReservationFilter::Arranged: return r.status == 1;
    case ReservationFilter::Unarranged: return r.status == 0;
    case ReservationFilter::Void: return r.status == 2 || r.status == 3;
    }
    // Reached only by a value outside the enum; the reservation is then shown rather than hidden.
    return true;
}

int locateGuest(const QList<BoardReservation> &list, const QString &name, int from)
{
    const QString wanted = name.trimmed();
    // Without this an empty search text would match the first reservation that has no guest name.
    if (wanted.isEmpty())
        return -1;
    // A negative start counts as 0 and a start past the end finds nothing. The search does not
    // wrap: to find the next match pass the last index + 1, so after a hit at 4 go on from 5. The
    // whole name must match, but only the wanted text is trimmed.
    for (int i = qMax(0, from); i < list.size(); ++i)
        if (list.at(i).guest.compare(wanted, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

ReservationBoard::ReservationBoard(Db &db, const Clock &clock) : m_db(db), m_clock(clock) {}

std::optional<QList<BoardCell>> ReservationBoard::cells(const BoardWindow &w, int typeId)
{
    // One row per distinct occupation of the window; a table occupied several
    // times keeps every occupation, so it is never taken for free. A reservation
    // still waiting for its tables once its arrival has passed shows as expired.
    QString sql = QStringLiteral(
        "WITH D AS (SELECT DISTINCT lower(V.R_ID) AS RKey, V.CNo AS CNo, V.DDate AS DDate, "
        "  CASE WHEN V.IType = 3 AND V.DDate < ? THEN 5 ELSE V.IType END AS IType "
        "  FROM vwm_StatusRoom V WHERE V.DDate >= ? AND V.DDate <= ?) "
        "SELECT R.R_ID, T.TName, R.TZContent, COALESCE(D.IType, 1), D.CNo, R.TAut_ID, R.isMessage, R.isCheck, "
        "R.isFCheck, R.isMorning, R.isMoveGo, R.isLock, R.isClear, R.isGroup, R.MNum "
        "FROM B_CRoom R LEFT JOIN D ON D.RKey = lower(R.R_ID) "
        "LEFT JOIN B_CRoomType T ON T.Aut_ID = R.TAut_ID");
    // The values follow the placeholders in the SQL text: the current time for the expiry CASE
    // comes first, then the two window ends. The type filter stands last in the text, so its value
    // is appended last.
    QVariantList params{dates::toDb(m_clock.now()), dates::toDb(w.from), dates::toDb(w.to)};
    if (typeId) {
        sql += QStringLiteral(" WHERE R.TAut_ID = ?");
        params << typeId;
    }
    // Sorting by arrival within a table keeps the occupations of one table next to each other and
    // in time order.
    sql += QStringLiteral(" ORDER BY R.R_ID, D.DDate, D.CNo");
    return readRows<BoardCell>(m_db, sql, params, &m_error, [](const QSqlQuery &q) {
        BoardCell c;
        c.code = q.value(0).toString();
        c.typeName = q.value(1).toString();
        c.name = q.value(2).toString();
        // A table without an occupation has no D row; COALESCE turns its state into 1, which is
        // BoardFree, and its cno reads as an empty string.
        c.state = q.value(3).toInt();
        c.cno = q.value(4).toString();
        c.typeId = q.value(5).toInt();
        // The order of these pointers must match the flag columns of the SELECT: isMessage is
        // column 6 and isGroup, the eighth, is column 13. A NULL flag converts to 0 and reads as
        // false.
        bool *flags[] = {&c.isMessage, &c.isCheck, &c.isFCheck, &c.isMorning, &c.isMoveGo, &c.isLock, &c.isClear,
                         &c.isGroup};
        for (int i = 0; i < 8; ++i)
            *flags[i] = q.value(6 + i).toInt() != 0;
        c.seats = q.value(14).toInt();
        return c;
    });
}

std::optional<QList<BoardReservation>> ReservationBoard::reservations(const BoardWindow &w)
{
    // IOType is NULL or not -1 for a reservation; the NULL test is needed because NULL <> -1 is
    // not true in SQL and would drop those rows. The subquery joins the table codes into one text,
    // so a reservation with three tables still gives one row.
    const QString sql = QStringLiteral(
        "SELECT C.Aut_ID, C.CNo, C.CType, C.CName, C.Tel, C.E_Name, C.Remark, "
        "(SELECT %1 FROM C_OrderRoom R WHERE R.C_OrderAut_ID = C.Aut_ID), C.BNo, C.C_ID, C.MNum, C.RNum, "
        "C.DDate, C.ODate, C.DPay, C.Status, C.isFinish, C.isReturn, C.isPayGath "
        "FROM C_Order C WHERE (C.IOType IS NULL OR C.IOType <> -1) AND C.DDate >= ? AND C.DDate <= ? "
        "ORDER BY C.DDate, C.Aut_ID")
                            .arg(m_db.dialect().stringAgg(QStringLiteral("R.R_ID"), QStringLiteral("','")));
    return readRows<BoardReservation>(m_db, sql, {dates::toDb(w.from), dates::toDb(w.to)}, &m_error,
                                      [](const QSqlQuery &q) {
        BoardReservation r;
        r.autId = q.value(0).toLongLong();
        r.cno = q.value(1).toString();
        r.type = q.value(2).toString();
        r.guest = q.value(3).toString();
        r.tel = q.value(4).toString();
        r.salesman = q.value(5).toString();
        r.remark = q.value(6).toString();
        r.tables = q.value(7).toString();
        r.billNo = q.value(8).toString();
        r.handNo = q.value(9).toString();
        r.guests = q.value(10).toInt();
        r.tableCount = q.value(11).toInt();
        r.arrival = dates::fromDb(q.value(12));
        r.entered = dates::fromDb(q.value(13));
        r.deposit = Money::fromDb(q.value(14));
        r.status = q.value(15).toInt();
        r.finished = q.value(16).toInt() != 0;
        r.depositReturned = q.value(17).toInt() != 0;
        r.depositOnBill = q.value(18).toInt() != 0;
        return r;
    });
}

std::optional<QList<DishTotal>> ReservationBoard::dishes(const BoardWindow &w)
{
    // Dishes are summed per code, name, unit and JGWay, so the same dish in two units gives two
    // lines. The inner join is there for the arrival date, which only the order row holds.
    const QString sql = QStringLiteral(
        "SELECT M.C_ID, M.C_Name, M.Unit, M.JGWay, SUM(M.Amount) FROM C_OrderMenu M "
        "INNER JOIN C_Order C ON C.Aut_ID = M.C_OrderAut_ID WHERE C.DDate >= ? AND C.DDate <= ? "
        "GROUP BY M.C_ID, M.C_Name, M.Unit, M.JGWay ORDER BY M.C_ID, M.C_Name, M.Unit, M.JGWay");
    return readRows<DishTotal>(m_db, sql, {dates::toDb(w.from), dates::toDb(w.to)}, &m_error,
                               [](const QSqlQuery &q) {
        return DishTotal{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                         Money::fromDb(q.value(4))};
    });
}

QVector<int> ReservationBoard::tableStateCounts(int *all)
{
    // Index state - 1 holds the tables of a state: four tables in state 3 give counts[2] = 4.
    // States without a table have no row in the result and keep the 0 set here.
    QVector<int> counts(BoardStateCount, 0);
    int total = 0;
    const bool ok = m_db.eachRow(QStringLiteral("SELECT iType, count(*) FROM B_CRoom GROUP BY iType"), {},
                                 [&](const QSqlQuery &q) {
        const int s = q.value(0).toInt();
        const int n = q.value(1).toInt();
        // Added before the range check, so tables with a NULL or unknown state still count in the
        // total, which can therefore exceed the sum of the seven counts.
        total += n;
        if (s >= 1 && s <= BoardStateCount)
            counts[s - 1] = n;
    });
    if (!ok)
        m_error = m_db.lastError();
    if (all)
        *all = total;
    return counts;
}

std::array<std::optional<qint64>, BoardStateCount> ReservationBoard::legendColours()
{
    std::array<std::optional<qint64>, BoardStateCount> out;
    // A missing table is not an error: every entry stays nullopt and m_error is left alone.
    if (!m_db.tableExists(QStringLiteral("RoomColor")))
        return out;
    const bool ok = m_db.eachRow(QStringLiteral("SELECT PName, UColor, DColor FROM RoomColor"), {},
                                 [&](const QSqlQuery &q) {
        const QString name = q.value(0).toString().trimmed().toUpper();
        bool isNumber = false;
        // Only names made of P and a number in range are taken: "p3 " is trimmed and uppercased to
        // P3 and fills index 2. Without a leading P isNumber stays false and the row is skipped.
        const int state = name.startsWith(QLatin1Char('P')) ? name.mid(1).toInt(&isNumber) : 0;
        if (!isNumber || state < 1 || state > BoardStateCount)
            return;
        // A NULL user colour converts to 0 and so falls back to the default colour; if that is
        // NULL too, the entry stays nullopt.
        const qint64 user = q.value(1).toLongLong();
        if (user != 0)
            out[state - 1] = user;
        else if (!q.value(2).isNull())
            out[state - 1] = q.value(2).toLongLong();
    });
    if (!ok)
        m_error = m_db.lastError();
    return out;
}

bool ReservationBoard::setLegendColour(int state, qint64 storedColour)
{
    // These two refusals leave m_error as it was, so false does not by itself mean a database
    // error.
    if (state < 1 || state > BoardStateCount || !m_db.tableExists(QStringLiteral("RoomColor")))
        return false;
    QSqlQuery q = m_db.newQuery();
    if (!m_db.exec(QStringLiteral("UPDATE RoomColor SET UColor = ? WHERE PName = ?"),
                   {storedColour, QStringLiteral("P%1").arg(state)}, &q)) {
        m_error = m_db.lastError();
        return false;
    }
    // Only an existing row is updated, none is inserted; with no row for the state the result is
    // false. Storing 0 makes legendColours return to the default colour.
    return q.numRowsAffected() > 0;
}

} // namespace zq::dinein
