/*
 * Loads, creates, saves, deletes and cancels reservations, each an order row in C_Order with three
 * child lists for tables, dishes and hosts. newReservation only prepares a draft with a drawn
 * number; save inserts it or updates a stored row, and rewrites the lists in full. The changing
 * methods open a Transaction, lock the order row through lockRow, judge its stored state and
 * commit last, so any earlier return leaves the database as it was. Changing the tables or arrival
 * of an arranged reservation frees its held tables, and a sweep after the commit may arrange it
 * again. Results carry an outcome that messageId turns into a message number.
 */
#include "Reservations.h"

#include "BillNumbers.h"
#include "Clock.h"
#include "Dates.h"
#include "Db.h"
#include "OrderEntry.h"
#include "Options.h"
#include "TableStates.h"

#include <QSet>
#include <QSqlQuery>
#include <QVariant>

namespace zq::dinein {

namespace {

// reservationFrom reads these columns by position, from Aut_ID at 0 to isReturn at 23. A column
// added in the middle shifts all the indexes after it.
const char kOrderColumns[] =
    "Aut_ID, CNo, C_ID, CType, CName, Tel, CAut_ID, MNum, RNum, ODate, DDate, B_EmployeeAut_ID, E_ID, E_Name, "
    "Remark, DPay, Status, isFinish, BNo, operator, GathUID, GathName, isPayGath, isReturn";

// Refund rows share the table; they are never reservations.
const char kNotRefund[] = "(IOType IS NULL OR IOType <> -1)";

// An id of 0 or below means "none" and is stored as NULL, typed as a 64-bit integer so that the
// parameter keeps its type. Reading turns NULL back into 0, so the value survives a round trip.
QVariant idOrNull(qint64 id)
{
    return id > 0 ? QVariant(id) : QVariant(QMetaType(QMetaType::LongLong));
}

// Whole seconds: what the database keeps.
QDateTime toSeconds(const QDateTime &dt)
{
    // An invalid time is handed back unchanged so that callers can still test it. Otherwise the
    // milliseconds are dropped, 18:30:45.700 becoming 18:30:45, so that a time in memory compares
    // equal to the one read back.
    if (!dt.isValid())
        return dt;
    return QDateTime(dt.date(), QTime(dt.time().hour(), dt.time().minute(), dt.time().second()));
}

// Fills the order row only; the rooms, dishes and hosts stay empty until readLists runs.
Reservation reservationFrom(const QSqlQuery &q)
{
    Reservation r;
    r.autId = q.value(0).toLongLong();
    r.CNo = q.value(1).toString();
    r.C_ID = q.value(2).toString();
    r.CType = q.value(3).toString();
    r.CName = q.value(4).toString();
    r.Tel = q.value(5).toString();
    r.CAut_ID = q.value(6).toInt();
    r.MNum = q.value(7).toInt();
    r.RNum = q.value(8).toInt();
    r.ODate = dates::fromDb(q.value(9));
    r.DDate = dates::fromDb(q.value(10));
    r.B_EmployeeAut_ID = q.value(11).toLongLong();
    r.E_ID = q.value(12).toString();
    r.E_Name = q.value(13).toString();
    r.Remark = q.value(14).toString();
    r.DPay = Money::fromDb(q.value(15));
    r.Status = q.value(16).toInt();
    r.isFinish = q.value(17).toInt() != 0;
    r.BNo = q.value(18).toString();
    r.operatorName = q.value(19).toString();
    r.GathUID = q.value(20).toLongLong();
    r.GathName = q.value(21).toString();
    r.isPayGath = q.value(22).toInt() != 0;
    r.isReturn = q.value(23).toInt() != 0;
    return r;
}

// Runs three queries joined by &&, so the first failure stops the rest and false can leave the
// lists partly filled. Callers drop the reservation in that case.
bool readLists(Db &db, Reservation &r)
{
    // The lists are emptied first, as the callbacks below only append.
    r.rooms = {};
    r.dishes = {};
    r.hosts = {};
    const QVariantList id{r.autId};
    return db.eachRow(QStringLiteral("SELECT R_ID, R_Name FROM C_OrderRoom WHERE C_OrderAut_ID = ? ORDER BY Aut_ID"),
                      id,
                      [&r](const QSqlQuery &q) { r.rooms.append({q.value(0).toString(), q.value(1).toString()}); })
        && db.eachRow(
            QStringLiteral("SELECT B_ChuPinAut_ID, No, B_CRoomAut_ID, R_ID, C_ID, C_Name, Unit, SPrice, disFA, "
                           "disCount, disMemo, JGWay, JPrice, AddPrice, Amount, YTotal, Total, TypeName, XDate, "
                           "Operator, tcEAut_ID, TCEName, Remark, Remark1, UnitRate "
                           "FROM C_OrderMenu WHERE C_OrderAut_ID = ? ORDER BY Aut_ID"),
            id,
            [&r](const QSqlQuery &q) {
                ReservationDish d;
                d.B_ChuPinAut_ID = q.value(0).toLongLong();
                d.No = q.value(1).toInt();
                d.B_CRoomAut_ID = q.value(2).toLongLong();
                d.R_ID = q.value(3).toString();
                d.C_ID = q.value(4).toString();
                d.C_Name = q.value(5).toString();
                d.Unit = q.value(6).toString();
                d.SPrice = Money::fromDb(q.value(7));
                d.disFA = q.value(8).toInt();
                d.disCount = Money::fromDb(q.value(9));
                d.disMemo = q.value(10).toString();
                d.JGWay = q.value(11).toString();
                d.JPrice = Money::fromDb(q.value(12));
                d.AddPrice = Money::fromDb(q.value(13));
                d.Amount = Money::fromDb(q.value(14));
                d.YTotal = Money::fromDb(q.value(15));
                d.Total = Money::fromDb(q.value(16));
                d.TypeName = q.value(17).toString();
                d.XDate = dates::fromDb(q.value(18));
                d.Operator = q.value(19).toString();
                d.tcEAut_ID = q.value(20).toLongLong();
                d.TCEName = q.value(21).toString();
                d.Remark = q.value(22).toString();
                d.Remark1 = q.value(23).toString();
                // A missing rate must read as 1, not as the 0 that a NULL converts to in the other
                // number columns.
                d.UnitRate = q.value(24).isNull() ? 1 : q.value(24).toInt();
                r.dishes.append(d);
            })
        && db.eachRow(QStringLiteral("SELECT BName, Remark FROM C_OrderMan WHERE C_OrderAut_ID = ? ORDER BY Aut_ID"),
                      id, [&r](const QSqlQuery &q) {
                          r.hosts.append({q.value(0).toString(), q.value(1).toString()});
                      });
}

// Both load methods end here. The condition is a fixed fragment with one placeholder and the key
// is bound to it. nullopt means either not found or a database error; *error is written only in
// the second case, so a caller that must tell them apart should pass an empty string and look at
// it afterwards.
std::optional<Reservation> loadWhere(Db &db, const QString &where, const QVariant &key, QString *error)
{
    std::optional<Reservation> found;
    const QString sql = QStringLiteral("SELECT %1 FROM C_Order WHERE %2 AND %3 ORDER BY Aut_ID")
                            .arg(QLatin1String(kOrderColumns), where, QLatin1String(kNotRefund));
    bool ok = db.eachRow(sql, {key}, [&found](const QSqlQuery &q) {
        // Should several rows match, the one with the lowest Aut_ID is kept, as the query sorts by
        // it.
        if (!found)
            found = reservationFrom(q);
    });
    // The lists are read after the first query has run through, and only when there is a
    // reservation to fill.
    if (ok && found)
        ok = readLists(db, *found);
    if (!ok) {
        if (error)
            *error = db.lastError();
        return std::nullopt;
    }
    return found;
}

// The tables of a reservation, each once, in order, empty codes left out.
QList<ReservationRoom> distinctRooms(const QList<ReservationRoom> &rooms)
{
    // Codes are compared trimmed and without regard to case, and the first spelling and name win:
    // "A1", " a1 " and "" give the single entry "A1".
    QList<ReservationRoom> out;
    QSet<QString> seen;
    for (const ReservationRoom &room : rooms) {
        const QString code = room.R_ID.trimmed();
        if (code.isEmpty() || seen.contains(code.toLower()))
            continue;
        seen.insert(code.toLower());
        out.append({code, room.R_Name});
    }
    return out;
}

// The reservation row as stored, read under the write lock.
struct StoredRow {
    // Holds just the columns that save, remove and cancel need for their decisions; these count,
    // not the values the caller passes in.
    int status = 0;
    bool finished = false;
    bool refunded = false;
    bool payGath = false;
    Money deposit;
    QDateTime arrival;
};

// nullopt on a database error; *found false when the reservation is gone.
std::optional<StoredRow> lockRow(Db &db, qint64 autId, bool *found)
{
    // The lock lasts until the surrounding transaction ends, so this must be called inside one;
    // otherwise the state could change between the check and the write. If no row matches, the
    // returned defaults mean nothing and *found has to be tested first.
    StoredRow row;
    *found = false;
    if (!db.eachRow(QStringLiteral("SELECT Status, isFinish, isReturn, isPayGath, DPay, DDate FROM C_Order "
                                   "WHERE Aut_ID = ? AND ")
                        + QLatin1String(kNotRefund) + db.dialect().forUpdate(),
                    {autId}, [&](const QSqlQuery &q) {
                        *found = true;
                        row.status = q.value(0).toInt();
                        row.finished = q.value(1).toInt() != 0;
                        row.refunded = q.value(2).toInt() != 0;
                        row.payGath = q.value(3).toInt() != 0;
                        row.deposit = Money::fromDb(q.value(4));
                        row.arrival = dates::fromDb(q.value(5));
                    }))
        return std::nullopt;
    return row;
}

// Takes the tables as a separate argument because save passes the cleaned list, not r.rooms. It
// only inserts: old rows must be gone beforehand, and on false the rows already written are left
// for the caller's transaction to roll back.
bool writeLists(Db &db, qint64 autId, const Reservation &r, const QList<ReservationRoom> &rooms)
{
    for (const ReservationRoom &room : rooms)
        if (!db.exec(QStringLiteral("INSERT INTO C_OrderRoom (C_OrderAut_ID, R_ID, R_Name) VALUES (?, ?, ?)"),
                     {autId, room.R_ID, room.R_Name}))
            return false;
    // The values follow the column list one by one, 26 in all. Ids of 0 become NULL through
    // idOrNull, and amounts go through Money's own database form.
    for (const ReservationDish &d : r.dishes)
        if (!db.exec(QStringLiteral("INSERT INTO C_OrderMenu (C_OrderAut_ID, B_ChuPinAut_ID, No, B_CRoomAut_ID, "
                                    "R_ID, C_ID, C_Name, Unit, SPrice, disFA, disCount, disMemo, JGWay, JPrice, "
                                    "AddPrice, Amount, YTotal, Total, TypeName, XDate, Operator, tcEAut_ID, "
                                    "TCEName, Remark, Remark1, UnitRate) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                                    "?, ?, ?)"),
                     {autId, idOrNull(d.B_ChuPinAut_ID), d.No, idOrNull(d.B_CRoomAut_ID), d.R_ID, d.C_ID, d.C_Name,
                      d.Unit, d.SPrice.toDb(), idOrNull(d.disFA), d.disCount.toDb(), d.disMemo, d.JGWay,
                      d.JPrice.toDb(), d.AddPrice.toDb(), d.Amount.toDb(), d.YTotal.toDb(), d.Total.toDb(),
                      d.TypeName, dates::toDb(d.XDate), d.Operator, idOrNull(d.tcEAut_ID), d.TCEName, d.Remark,
                      d.Remark1, d.UnitRate}))
            return false;
    for (const ReservationHost &h : r.hosts)
        if (!db.exec(QStringLiteral("INSERT INTO C_OrderMan (C_OrderAut_ID, BName, Remark) VALUES (?, ?, ?)"),
                     {autId, h.BName, h.Remark}))
            return false;
    return true;
}

// Used before the lists are written anew in save, and before the order row itself is deleted in
// remove, so that no list row is left without its order.
bool deleteLists(Db &db, qint64 autId)
{
    return db.exec(QStringLiteral("DELETE FROM C_OrderRoom WHERE C_OrderAut_ID = ?"), {autId})
        && db.exec(QStringLiteral("DELETE FROM C_OrderMenu WHERE C_OrderAut_ID = ?"), {autId})
        && db.exec(QStringLiteral("DELETE FROM C_OrderMan WHERE C_OrderAut_ID = ?"), {autId});
}

// Frees every table still held (state 3) for the reservation; nullopt on a
// database error.
std::optional<int> freeHeldTables(Db &db, const Clock &clock, qint64 autId)
{
    // A held table carries the reservation's Aut_ID as text in its BNo column, which is why the
    // number is converted before it is bound.
    const QString id = QString::number(autId);
    QStringList codes;
    // The table rows are locked in code order, and the codes are collected first so that no query
    // is still being read while the states change.
    if (!db.eachRow(QStringLiteral("SELECT R_ID FROM B_CRoom WHERE iType = 3 AND BNo = ? ORDER BY R_ID")
                        + db.dialect().forUpdate(),
                    {id}, [&codes](const QSqlQuery &q) { codes << q.value(0).toString(); }))
        return std::nullopt;
    int freed = 0;
    for (const QString &code : std::as_const(codes)) {
        const auto t = core::TableStates::SetTableState(db, clock, code, core::OpSetState, core::TableIdle,
                                                        QString(), core::TableReserved);
        if (t.outcome == core::TableStateResult::Outcome::Failed) {
            // The error is copied into the database object because the caller builds its result
            // from db.lastError().
            db.setError(t.error);
            return std::nullopt;
        }
        // Only tables that really changed are counted; any other outcome short of Failed is passed
        // over, so the count can be lower than the number of codes.
        if (t.outcome == core::TableStateResult::Outcome::Changed)
            ++freed;
    }
    return freed;
}

} // namespace

// Uses the same rule as distinctRooms, trimmed and ignoring case, so a code found here would also
// be dropped there as a duplicate.
bool Reservation::hasRoom(const QString &code) const
{
    for (const ReservationRoom &r : rooms)
        if (r.R_ID.trimmed().compare(code.trimmed(), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Copies the dish, price and quantity fields of a line from order entry and gives it the position
// no. The table, disFA, AddPrice, YTotal, the remarks and UnitRate are not set and keep the
// defaults of ReservationDish.
ReservationDish ReservationDish::fromOrderLine(const OrderLine &line, int no)
{
    ReservationDish d;
    d.B_ChuPinAut_ID = line.B_ChuPinAut_ID;
    d.No = no;
    d.C_ID = line.C_ID;
    d.C_Name = line.C_Name;
    d.Unit = line.Unit;
    d.SPrice = line.SPrice;
    d.disCount = line.disCount;
    d.JGWay = line.JGWay;
    d.JPrice = line.JPrice;
    d.Amount = line.Amount;
    d.Total = line.Total;
    d.TypeName = line.TypeName;
    d.XDate = line.XDate;
    d.Operator = line.Operator;
    d.tcEAut_ID = line.tcEAut_ID;
    d.TCEName = line.TCEName;
    return d;
}

QString ReservationSaveResult::messageId() const
{
    switch (outcome) {
    case Outcome::Saved: return QStringLiteral("1029");
    case Outcome::BadNumber: return QStringLiteral("1470");
    case Outcome::GuestMissing: return QStringLiteral("1107");
    case Outcome::TooEarly: return QStringLiteral("1118");
    case Outcome::NoTables: return QStringLiteral("1119");
    case Outcome::DepositRefunded: return QStringLiteral("1471");
    case Outcome::Locked: return QStringLiteral("1472");
    case Outcome::Gone: return QStringLiteral("1473");
    // Failed leaves the switch and shares the number after it with any value that has no case of
    // its own.
    case Outcome::Failed: break;
    }
    return QStringLiteral("1030");
}

QString ReservationDeleteResult::messageId() const
{
    switch (outcome) {
    // Success has no message of its own, so the caller gets an empty id and has nothing to show.
    case Outcome::Deleted: return {};
    case Outcome::NotUnarranged: return QStringLiteral("1474");
    case Outcome::Finished: return QStringLiteral("1475");
    case Outcome::DepositHeld: return QStringLiteral("1476");
    case Outcome::Gone: return QStringLiteral("1473");
    case Outcome::Failed: break;
    }
    return QStringLiteral("1032");
}

// Works like the delete result: empty on success, and the same number as a failed delete for a
// database error.
QString ReservationCancelResult::messageId() const
{
    switch (outcome) {
    case Outcome::Cancelled: return {};
    case Outcome::NotUnarranged: return QStringLiteral("1477");
    case Outcome::Gone: return QStringLiteral("1473");
    case Outcome::Failed: break;
    }
    return QStringLiteral("1032");
}

std::optional<Reservation> Reservations::load(Db &db, const QString &cno, QString *error)
{
    // An empty serial finds nothing and leaves *error untouched; without the test it could match a
    // stored row whose CNo is empty.
    if (cno.isEmpty())
        return std::nullopt;
    return loadWhere(db, QStringLiteral("CNo = ?"), cno, error);
}

std::optional<Reservation> Reservations::loadById(Db &db, qint64 autId, QString *error)
{
    return loadWhere(db, QStringLiteral("Aut_ID = ?"), autId, error);
}

// Writes no order row: autId is not set here, which is how save later knows that it must insert.
// Only the serial comes from the database, and if it cannot be drawn its error is passed on with
// no draft filled in.
ReservationNewResult Reservations::newReservation(Db &db, const Clock &clock, const ReservationOperator &op)
{
    ReservationNewResult res;
    const core::BillNumberResult n =
        core::BillNumbers::NextBillNumber(db, clock, QStringLiteral("C_Order"), QStringLiteral("CNo"), 0,
                                          QString::number(op.id));
    if (!n.ok) {
        res.error = n.error;
        return res;
    }
    Reservation &r = res.reservation;
    r.CNo = n.number;
    const QDateTime now = toSeconds(clock.now());
    r.ODate = now;
    // Noon of the current day is only a proposal. For a draft made at 15:00 it already lies in the
    // past, and save checks the arrival against the clock.
    r.DDate = QDateTime(now.date(), QTime(12, 0));
    r.operatorName = op.name;
    r.CType = QStringLiteral("订台");
    r.GathUID = op.id;
    r.GathName = op.name;
    res.ok = true;
    return res;
}

// nullopt stands for an unknown client as well as for a database error; only the second sets
// *error.
std::optional<ReservationClient> Reservations::findClient(Db &db, qint64 clientId, QString *error)
{
    std::optional<ReservationClient> found;
    if (!db.eachRow(QStringLiteral("SELECT C_Name, Tel, B_EmployeeAut_ID FROM B_Client WHERE Aut_ID = ?"), {clientId},
                    [&found](const QSqlQuery &q) {
                        found = ReservationClient{q.value(0).toString(), q.value(1).toString(),
                                                  q.value(2).toLongLong()};
                    })) {
        if (error)
            *error = db.lastError();
        return std::nullopt;
    }
    return found;
}

std::optional<QString> Reservations::tableName(Db &db, const QString &code, QString *error)
{
    QStringList names;
    if (!db.eachRow(QStringLiteral("SELECT TZContent FROM B_CRoom WHERE lower(R_ID) = lower(?)"), {code.trimmed()},
                    [&names](const QSqlQuery &q) { names << q.value(0).toString(); })) {
        if (error)
            *error = db.lastError();
        return std::nullopt;
    }
    // Exactly one table must match. No match, or two codes that differ only in case, gives nullopt
    // without an error text, so that a name is never picked at random.
    if (names.size() != 1)
        return std::nullopt;
    return names.first();
}

// Empty text counts as 0. " 12 " gives 12, while "-1", "2.5", letters or a number too large for an
// int give nullopt.
std::optional<int> Reservations::parseCount(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return 0;
    bool ok = false;
    const int n = t.toInt(&ok);
    if (!ok || n < 0)
        return std::nullopt;
    return n;
}

// Same rule as parseCount for amounts: empty text is zero, and text that does not parse or is
// negative gives nullopt.
std::optional<Money> Reservations::parseMoney(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return Money();
    const auto m = Money::parse(t);
    if (!m || *m < Money())
        return std::nullopt;
    return m;
}

// Replaces the time of day and keeps the date: an arrival at 18:25 with 中餐 becomes 12:00 on the
// same day. A caption not listed here, such as 整天, leaves the arrival as it is.
QDateTime Reservations::mealTime(const QDateTime &arrival, const QString &meal)
{
    QTime t;
    if (meal == QStringLiteral("早市餐饮"))
        t = QTime(8, 0);
    else if (meal == QStringLiteral("中餐"))
        t = QTime(12, 0);
    else if (meal == QStringLiteral("晚餐"))
        t = QTime(19, 0);
    else if (meal == QStringLiteral("夜市餐饮"))
        t = QTime(22, 0);
    else
        return arrival;
    return QDateTime(arrival.date(), t);
}

// Works in three stages: checks on the input alone, then the stored row and its lists inside one
// transaction, then the sweep after the commit. r is changed only once the commit has succeeded,
// so after a refusal or failure the caller still holds the draft as entered.
ReservationSaveResult Reservations::save(Db &db, const Clock &clock, const core::Options &options, Reservation &r)
{
    using Outcome = ReservationSaveResult::Outcome;
    ReservationSaveResult res;
    auto refuse = [&res](Outcome o) {
        res.outcome = o;
        return res;
    };
    // parseCount and parseMoney already turn negatives away, but r may have been filled some other
    // way.
    if (r.MNum < 0 || r.RNum < 0 || r.DPay < Money())
        return refuse(Outcome::BadNumber);
    if (r.CName.trimmed().isEmpty())
        return refuse(Outcome::GuestMissing);
    // Both sides are cut to whole seconds. Otherwise an arrival exactly MinLeadSecs ahead would be
    // refused just because the clock stands some milliseconds into the current second.
    const QDateTime arrival = toSeconds(r.DDate);
    if (!arrival.isValid() || arrival < toSeconds(clock.now()).addSecs(MinLeadSecs))
        return refuse(Outcome::TooEarly);
    // Cleaned before the test, so a list holding only blank codes counts as having no tables.
    const QList<ReservationRoom> rooms = distinctRooms(r.rooms);
    if (rooms.isEmpty())
        return refuse(Outcome::NoTables);

    // Must be called right after the failing step, since it takes whatever db.lastError() holds at
    // that moment.
    auto failed = [&res, &db]() {
        res.outcome = Outcome::Failed;
        res.error = db.lastError();
        return res;
    };
    Transaction tx(db);
    if (!tx.isActive())
        return failed();

    // An id above 0 means a stored reservation to update; anything else takes the insert branch
    // below, which replaces this value with the new id.
    qint64 id = r.autId;
    bool rearrange = false;
    if (id > 0) {
        bool found = false;
        const auto stored = lockRow(db, id, &found);
        if (!stored)
            return failed();
        if (!found)
            return refuse(Outcome::Gone);
        // A reservation that was opened as a bill, voided or cancelled can no longer be edited.
        // The stored state decides here, as r may have been loaded before it changed.
        if (stored->finished || stored->status == ReservationVoid || stored->status == ReservationCancelled)
            return refuse(Outcome::Locked);
        // A refunded deposit is settled: it can neither count on the bill nor change.
        if (stored->refunded && ((r.isPayGath && !stored->payGath) || r.DPay != stored->deposit))
            return refuse(Outcome::DepositRefunded);
        // Only an arranged reservation can need rearranging; in the unarranged state the sweep has
        // still to assign it, so new tables or a new time are simply stored.
        if (stored->status == ReservationArranged) {
            QSet<QString> before;
            if (!db.eachRow(QStringLiteral("SELECT R_ID FROM C_OrderRoom WHERE C_OrderAut_ID = ?"), {id},
                            [&before](const QSqlQuery &q) { before.insert(q.value(0).toString().trimmed().toLower()); }))
                return failed();
            QSet<QString> after;
            for (const ReservationRoom &room : rooms)
                after.insert(room.R_ID.toLower());
            // Sets are compared, so order and letter case do not matter: A1, A2 changed to a2, A1
            // is no change. A different arrival counts as one even with the same tables.
            rearrange = before != after || toSeconds(stored->arrival) != arrival;
        }
        if (rearrange) {
            // Freed before the lists are rewritten, so the tables given up are not left held for a
            // reservation that no longer names them.
            const auto freed = freeHeldTables(db, clock, id);
            if (!freed)
                return failed();
            res.tablesFreed = *freed;
        }
        // Status, isFinish, isReturn and BNo belong to the sweep, the opening and
        // the refunds: only a rearrangement touches Status here.
        if (!db.exec(QStringLiteral("UPDATE C_Order SET CType = ?, C_ID = ?, CName = ?, Tel = ?, MNum = ?, RNum = ?, "
                                    "DDate = ?, B_EmployeeAut_ID = ?, E_ID = ?, E_Name = ?, Remark = ?, DPay = ?, "
                                    "isPayGath = ?")
                         + (rearrange ? QStringLiteral(", Status = 0") : QString())
                         + QStringLiteral(" WHERE Aut_ID = ?"),
                     {r.CType, r.C_ID, r.CName.trimmed(), r.Tel, r.MNum, r.RNum, dates::toDb(arrival),
                      idOrNull(r.B_EmployeeAut_ID), r.E_ID, r.E_Name, r.Remark, r.DPay.toDb(), r.isPayGath ? 1 : 0,
                      id})
            || !deleteLists(db, id))
            return failed();
    } else {
        // The INSERT writes isReturn as 0, so a new reservation that claims a refunded deposit is
        // refused instead of silently losing the mark.
        if (r.isReturn)
            return refuse(Outcome::DepositRefunded);
        QSqlQuery q;
        // Missing values are filled in here: an empty CType becomes 订台, an invalid entry time
        // becomes the current one, and the operator is cut to ten characters. Status, isFinish and
        // isReturn start at 0. The new id comes back as a row, so a statement without one counts
        // as failed.
        if (!db.exec(QStringLiteral("INSERT INTO C_Order (CNo, C_ID, CType, CName, Tel, MNum, RNum, ODate, DDate, "
                                    "B_EmployeeAut_ID, E_ID, E_Name, Remark, DPay, Status, isFinish, operator, "
                                    "GathUID, GathName, isPayGath, isReturn) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, ?, ?, ?, ?, 0) "
                                    "RETURNING Aut_ID"),
                     {r.CNo, r.C_ID, r.CType.isEmpty() ? QStringLiteral("订台") : r.CType, r.CName.trimmed(), r.Tel,
                      r.MNum, r.RNum, dates::toDb(r.ODate.isValid() ? r.ODate : toSeconds(clock.now())),
                      dates::toDb(arrival), idOrNull(r.B_EmployeeAut_ID), r.E_ID, r.E_Name, r.Remark,
                      r.DPay.toDb(), r.operatorName.left(10), idOrNull(r.GathUID), r.GathName,
                      r.isPayGath ? 1 : 0},
                     &q)
            || !q.next())
            return failed();
        id = q.value(0).toLongLong();
    }
    // The lists need the id, which exists only now for a new reservation. Any failure up to and
    // including the commit leaves both the order and its old lists unchanged.
    if (!writeLists(db, id, r, rooms) || !tx.commit())
        return failed();

    // The caller's object now takes what was stored: the id, so that the next save updates, the
    // cleaned tables and the arrival without milliseconds.
    r.autId = id;
    r.rooms = rooms;
    r.DDate = arrival;
    if (rearrange) {
        r.Status = ReservationUnarranged;
        res.rearranged = true;
        // Runs after the commit, on the stored row with Status 0, and its result is handed on in
        // res.sweep. Whatever it reports, the reservation itself stays saved.
        res.sweep = core::SweepReservations(db, clock, options.orderHour, options.orderOverMinuter);
        // The sweep may have held the tables again at once.
        if (const auto s = db.scalar(QStringLiteral("SELECT Status FROM C_Order WHERE Aut_ID = ?"), {id}))
            r.Status = s->toInt();
    }
    res.autId = id;
    res.outcome = Outcome::Saved;
    return res;
}

// Deletes for good, unlike cancel, which keeps the row with another status. The row is locked
// first, so it cannot be arranged or opened between the checks and the delete.
ReservationDeleteResult Reservations::remove(Db &db, qint64 autId)
{
    using Outcome = ReservationDeleteResult::Outcome;
    ReservationDeleteResult res;
    auto failed = [&res, &db]() {
        res.outcome = Outcome::Failed;
        res.error = db.lastError();
        return res;
    };
    Transaction tx(db);
    if (!tx.isActive())
        return failed();
    bool found = false;
    const auto stored = lockRow(db, autId, &found);
    if (!stored)
        return failed();
    // The order of the tests decides which reason the user sees: a finished reservation is
    // reported as such even when its deposit is held too. All refusals fall through to the last
    // return without a commit, and nothing has been written by then.
    if (!found)
        res.outcome = Outcome::Gone;
    else if (stored->finished)
        res.outcome = Outcome::Finished;
    else if (stored->status != ReservationUnarranged)
        res.outcome = Outcome::NotUnarranged;
    else if (!stored->deposit.isZero() && !stored->refunded)
        res.outcome = Outcome::DepositHeld;
    else {
        // The child lists go first and the order row last, all under the one commit.
        if (!deleteLists(db, autId) || !db.exec(QStringLiteral("DELETE FROM C_Order WHERE Aut_ID = ?"), {autId})
            || !tx.commit())
            return failed();
        res.outcome = Outcome::Deleted;
    }
    return res;
}

// Sets the status to 3 and keeps the row, its lists and its deposit. No tables are freed here,
// since only an unarranged reservation gets through.
ReservationCancelResult Reservations::cancel(Db &db, qint64 autId)
{
    using Outcome = ReservationCancelResult::Outcome;
    ReservationCancelResult res;
    auto failed = [&res, &db]() {
        res.outcome = Outcome::Failed;
        res.error = db.lastError();
        return res;
    };
    Transaction tx(db);
    if (!tx.isActive())
        return failed();
    bool found = false;
    const auto stored = lockRow(db, autId, &found);
    if (!stored)
        return failed();
    if (!found) {
        res.outcome = Outcome::Gone;
        return res;
    }
    // Filled before the test below, so that a caller who is refused can tell which status stood in
    // the way. When the reservation is gone it keeps its default.
    res.statusBefore = stored->status;
    if (stored->finished || stored->status != ReservationUnarranged) {
        res.outcome = Outcome::NotUnarranged;
        return res;
    }
    // The UPDATE repeats the conditions checked on the locked row, so the status changes only from
    // 0 to 3 and never on a finished reservation. No row updated gives a NULL value and is
    // reported as NotUnarranged, not as an error.
    const auto updated = db.scalar(QStringLiteral("UPDATE C_Order SET Status = 3 WHERE Aut_ID = ? AND Status = 0 "
                                                  "AND isFinish = 0 RETURNING Aut_ID"),
                                   {autId});
    if (!updated)
        return failed();
    if (updated->isNull()) {
        res.outcome = Outcome::NotUnarranged;
        return res;
    }
    if (!tx.commit())
        return failed();
    res.outcome = Outcome::Cancelled;
    return res;
}

} // namespace zq::dinein
