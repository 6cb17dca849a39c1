/*
 * Inserts dining tables and reservations directly and reads back the columns a test wants to
 * compare. A test adds tables, fills a Reservation (booking sets the usual fields), stores it with
 * addReservation and later looks at table and statusOf. Storing a reservation links it to its
 * tables in C_OrderRoom but leaves B_CRoom alone. A table that should already stand as reserved
 * therefore has to be added with that state and the id addReservation returned.
 */
#pragma once
// Reservations, their tables and dining tables for the reservation tests.
#include "Dates.h"
#include "DbValues.h"

#include <QDateTime>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace resvfix {

using zqtest::insertId;

// A dining table in a state; bno is the bill number, or a reservation's id while reserved.
inline bool addTable(zq::Db &db, const QString &code, int state = 1, const QString &bno = QString())
{
    return db.exec(QStringLiteral("INSERT INTO B_CRoom (R_ID, TZContent, iType, BNo) VALUES (?, ?, ?, ?)"),
                   {code, code, state, bno.isNull() ? QStringLiteral("") : bno});
}

struct Reservation {
    QDateTime arrival;
    QStringList tables;
    int status = 0;
    int isFinish = 0;
    // Left unset, the column gets a null integer, which is distinct from 0.
    std::optional<int> ioType;   // -1: a deposit-refund row
    QString cno;
    QString name = QStringLiteral("王先生");
    QString tel;
    QString handNo;              // C_ID
    QString deposit = QStringLiteral("0");
    int isPayGath = 0;
    int isReturn = 0;
    QDateTime entered;           // ODate; null: the arrival
    QString refundOf;            // CBNo of a refund row
    QString gathName;
};

inline Reservation booking(const QDateTime &arrival, const QStringList &tables, int status = 0)
{
    // The other fields keep their defaults; entered stays null, so the order date equals the
    // arrival.
    Reservation r;
    r.arrival = arrival;
    r.tables = tables;
    r.status = status;
    return r;
}

// The reservation row and its tables; its Aut_ID (0 on failure).
inline qint64 addReservation(zq::Db &db, const Reservation &r)
{
    // The deposit travels as text and is cast in SQL to four decimals, so no floating-point
    // rounding happens on this side. The type text follows ioType: -1 writes the refund kind, any
    // other value or none the booking kind.
    const qint64 id = insertId(
        db,
        QStringLiteral("INSERT INTO C_Order (CNo, C_ID, CType, CName, Tel, ODate, DDate, DPay, Status, isFinish, isPayGath,"
                       " isReturn, IOType, CBNo, GathName) VALUES (?, ?, ?, ?, ?, ?, ?, CAST(? AS NUMERIC(19,4)), ?, ?, ?,"
                       " ?, ?, ?, ?)"),
        {r.cno.isNull() ? QStringLiteral("") : r.cno, r.handNo.isNull() ? QStringLiteral("") : r.handNo,
         r.ioType == -1 ? QStringLiteral("退订") : QStringLiteral("订台"), r.name, r.tel.isNull() ? QStringLiteral("") : r.tel,
         zq::dates::toDb(r.entered.isNull() ? r.arrival : r.entered), zq::dates::toDb(r.arrival), r.deposit, r.status,
         r.isFinish, r.isPayGath, r.isReturn, r.ioType ? QVariant(*r.ioType) : QVariant(QMetaType::fromType<int>()),
         r.refundOf.isNull() ? QStringLiteral("") : r.refundOf, r.gathName.isNull() ? QStringLiteral("") : r.gathName});
    if (!id)
        return 0;
    // A failed link makes the result 0, but nothing here rolls back the reservation row or the
    // links written before it.
    for (const QString &t : r.tables)
        if (!db.exec(QStringLiteral("INSERT INTO C_OrderRoom (C_OrderAut_ID, R_ID) VALUES (?, ?)"), {id, t}))
            return 0;
    return id;
}

struct TableRow {
    int state = 0;
    QString bno;
};

inline TableRow table(zq::Db &db, const QString &code)
{
    // A code without a row gives state 0 and an empty number, the same as a stored row with those
    // values.
    TableRow t;
    const auto row = db.firstRow(QStringLiteral("SELECT iType, BNo FROM B_CRoom WHERE R_ID = ?"), {code});
    if (row && !row->isEmpty())
        t = {row->value(0).toInt(), row->value(1).toString()};
    return t;
}

inline int statusOf(zq::Db &db, qint64 id)
{
    return zqtest::intOf(db, QStringLiteral("SELECT Status FROM C_Order WHERE Aut_ID = ?"), {id});
}

} // namespace resvfix
