/*
 * Writes the rows of a test evening through small inserters. fillBoardRestaurant adds room types,
 * tables, reservations and bills in that order, and each step runs only while those before it
 * succeeded. addBoardReservation returns the new row's id, which addBoardDish needs to hang a dish
 * on it; the filler itself adds no dishes. Times come from boardAt on one fixed day, so nothing
 * depends on the real clock.
 */
#pragma once
// A small restaurant with reservations of one evening, for the reservation
// board's tests. The clock of the tests stands at 18:00 on kBoardDay.
#include "Dates.h"
#include "Db.h"
#include "DbValues.h"

#include <QDateTime>
#include <QStringList>

namespace zqtest {

inline const QDate kBoardDay(2024, 5, 6);
// A dayOffset of 1 moves the date only: boardAt(19, 30, 0, 1) is 19:30 on 7 May 2024.
inline QDateTime boardAt(int h, int m, int s = 0, int dayOffset = 0)
{
    return QDateTime(kBoardDay.addDays(dayOffset), QTime(h, m, s));
}

// Filled by position in fillBoardRestaurant, so reordering the fields changes what those lists
// mean.
struct BoardReservationRow {
    QString cno, guest;
    QDateTime arrival;
    int status = 0;
    int finished = 0;
    QStringList tables;
    QVariant ioType;   // null: a reservation; -1: a refund row
};

// Adds a reservation with its tables; its Aut_ID, 0 on failure.
inline qint64 addBoardReservation(zq::Db &db, const BoardReservationRow &r)
{
    // insertId appends RETURNING itself, so the statement must end without one. An unset ioType
    // goes in as a null of type int. RNum is the number of tables given.
    const qint64 id = insertId(db, QStringLiteral("INSERT INTO C_Order (CNo, CName, Tel, DDate, ODate, Status, isFinish, "
                                                  "IOType, DPay, MNum, RNum) VALUES (?, ?, '13800000000', ?, ?, ?, ?, ?, 200, 8, ?)"),
                               {r.cno, r.guest, zq::dates::toDb(r.arrival), zq::dates::toDb(boardAt(9, 0)), r.status,
                                r.finished, r.ioType.isNull() ? QVariant(QMetaType(QMetaType::Int)) : r.ioType,
                                int(r.tables.size())});
    // A failed order insert gives id 0, which is returned whether or not there are tables. The
    // code of a table serves as both its R_ID and its R_Name.
    for (const QString &t : r.tables)
        if (!id || !db.exec(QStringLiteral("INSERT INTO C_OrderRoom (C_OrderAut_ID, R_ID, R_Name) VALUES (?, ?, ?)"),
                            {id, t, t}))
            return 0;
    return id;
}

inline bool addBoardDish(zq::Db &db, qint64 reservation, const QString &code, const QString &name,
                         const QString &way, const QString &amount)
{
    return db.exec(QStringLiteral("INSERT INTO C_OrderMenu (C_OrderAut_ID, C_ID, C_Name, Unit, JGWay, Amount, SPrice) "
                                  "VALUES (?, ?, ?, '例', ?, ?, 38)"),
                   {reservation, code, name, way, money(amount).toDb()});
}

// Tables A01-A05 (hall), V01-V02 and B01-B02 (rooms); reservations of the
// evening in every status, a refund row, an open banquet bill on B01 with B02
// and a closed bill on V02, plus a reservation of tomorrow.
inline bool fillBoardRestaurant(zq::Db &db)
{
    // The ids are written out because the tables below refer to types 1 and 2.
    bool ok = db.exec(QStringLiteral("INSERT INTO B_CRoomType (Aut_ID, TypeID, TName) VALUES (1, '01', '大厅'), (2, '02', '包间')"));
    struct T { const char *code; int type; int state; const char *bill; };
    // With ids counting from 1, the bills "3" and "7" match C003 and C007, the third and seventh
    // reservations below, which hold A03 and A05. A row put in before them would break that match.
    const T tables[] = {{"A01", 1, 1, ""}, {"A02", 1, 1, ""}, {"A03", 1, 3, "3"}, {"A04", 1, 1, ""},
                        {"A05", 1, 3, "7"}, {"B01", 2, 2, "XF01"}, {"B02", 2, 7, "XF01"}, {"V01", 2, 6, "XF00"},
                        {"V02", 2, 8, "XF02"}};
    for (const T &t : tables)
        ok = ok && db.exec(QStringLiteral("INSERT INTO B_CRoom (R_ID, TZContent, TAut_ID, iType, BNo, MNum) VALUES (?, ?, ?, ?, ?, 6)"),
                           {QString::fromUtf8(t.code), QStringLiteral("台") + QString::fromUtf8(t.code), t.type, t.state,
                            QString::fromUtf8(t.bill)});
    // A02 and A05 have two reservations each, at different times. C009 repeats the table and hour
    // of C001 one day later, so only the date tells them apart.
    const BoardReservationRow rows[] = {
        {"C001", "李先生", boardAt(19, 30), 0, 0, {"A01"}, {}},
        {"C002", "王女士", boardAt(17, 30), 0, 0, {"A02"}, {}},
        {"C003", "张先生", boardAt(17, 0), 1, 0, {"A03"}, {}},
        {"C004", "赵先生", boardAt(19, 0), 3, 0, {"A04"}, {}},
        {"C005", "陈女士", boardAt(12, 0), 3, 1, {"V01"}, {}},
        {"C006", "刘先生", boardAt(20, 0), 0, 0, {"A05"}, {}},
        {"C007", "Li Lei", boardAt(21, 0), 1, 0, {"A05"}, {}},
        {"C008", "孙女士", boardAt(18, 30), 2, 0, {"A02"}, {}},
        {"T001", "王女士", boardAt(18, 0), 0, 0, {"A04"}, -1},
        {"C009", "周先生", boardAt(19, 30, 0, 1), 0, 0, {"A01"}, {}},
    };
    for (const BoardReservationRow &r : rows)
        ok = ok && addBoardReservation(db, r) != 0;
    ok = ok && db.exec(QStringLiteral("INSERT INTO XFMaster (BNo, X_Date, R_ID, isFinish) VALUES ('XF01', ?, 'B01', 0), "
                                      "('XF02', ?, 'V02', 1)"),
                       {zq::dates::toDb(boardAt(17, 45)), zq::dates::toDb(boardAt(17, 50))});
    // Looks up the bill's id by its number, so XF01 must already be inserted.
    ok = ok && db.exec(QStringLiteral("INSERT INTO XFRoom (XFMasterAut_ID, R_ID) SELECT Aut_ID, 'B02' FROM XFMaster "
                                      "WHERE BNo = 'XF01'"));
    return ok;
}

} // namespace zqtest
