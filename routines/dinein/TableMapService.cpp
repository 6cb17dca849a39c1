/*
 * Reads the dining tables, their bills and their reservations for a table map, and frees tables
 * from it. The free functions turn B_CRoom rows into RoomStatus lists through one shared row
 * reader, and the service calls them with its own Db and adds counts, colours, bills and bill
 * lines. Table states are changed through TableStates::SetTableState, and clearing passes the
 * state the caller last saw, so a table that did not change as asked comes back as Stale. Clearing
 * looks for a closed bill first and only then treats the table as holding an empty, open one.
 * Several failures leave their text in m_error, while some plain lookups just return nothing.
 */
#include "TableMapService.h"

#include "Clock.h"
#include "Dates.h"
#include "Db.h"
#include "TableStates.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>

using namespace zq::core;

namespace zq::dinein {

namespace {

// Null reads as 0 and so as not set; any non-zero number, such as -1, counts as set.
bool flag(const QVariant &v)
{
    return v.toInt() != 0;
}

// The columns readRooms reads, in its order, with the state taken from stateColumn.
QString roomColumns(const QString &stateColumn)
{
    // readRooms takes these by position, 0 to 15, so a column inserted in the middle shifts every
    // later field without an error. The query around them must use the aliases R for B_CRoom and T
    // for B_CRoomType.
    return QStringLiteral("R.R_ID, T.TName, R.TZContent, %1, R.BNo, R.TAut_ID, R.isMessage, R.isCheck, "
                          "R.isFCheck, R.isMorning, R.isMoveGo, R.isLock, R.isClear, R.isGroup, R.MNum, R.GR_ID")
        .arg(stateColumn);
}

// An empty list means no rows matched; nullopt means the query failed. The error text is written
// only on failure, so an older text in it survives a successful read.
std::optional<QList<RoomStatus>> readRooms(Db &db, const QString &sql, const QVariantList &params, QString *error)
{
    QSqlQuery q = db.newQuery();
    if (!db.exec(sql, params, &q)) {
        if (error)
            *error = db.lastError();
        return std::nullopt;
    }
    QList<RoomStatus> out;
    while (q.next()) {
        RoomStatus r;
        r.code = q.value(0).toString();
        r.typeName = q.value(1).toString();
        r.name = q.value(2).toString();
        r.state = q.value(3).toInt();   // 0 where no state was found
        r.billNo = q.value(4).toString();
        r.typeId = q.value(5).toInt();
        r.isMessage = flag(q.value(6));
        r.isCheck = flag(q.value(7));
        r.isFCheck = flag(q.value(8));
        r.isMorning = flag(q.value(9));
        r.isMoveGo = flag(q.value(10));
        r.isLock = flag(q.value(11));
        r.isClear = flag(q.value(12));
        r.isGroup = flag(q.value(13));
        r.seats = q.value(14).toString();
        r.group = q.value(15).toString();
        out << r;
    }
    return out;
}

} // namespace

std::optional<QList<RoomStatus>> readTables(Db &db, const TableFilter &filter, QString *error)
{
    // The left join keeps a table whose type row is missing; its type name is then empty.
    QString sql = QStringLiteral("SELECT ") + roomColumns(QStringLiteral("R.iType"))
        + QStringLiteral(" FROM B_CRoom R LEFT JOIN B_CRoomType T ON T.Aut_ID = R.TAut_ID");
    QVariantList params;
    // Only one condition is used, and the type wins: with typeId 3 and state 2 the query asks for
    // type 3 alone. With both 0 every table is listed.
    if (filter.typeId) {
        sql += QStringLiteral(" WHERE R.TAut_ID = ?");
        params << filter.typeId;
    } else if (filter.state) {
        sql += QStringLiteral(" WHERE R.iType = ?");
        params << filter.state;
    }
    sql += QStringLiteral(" ORDER BY R.R_ID");
    return readRooms(db, sql, params, error);
}

std::optional<QList<RoomStatus>> readTablesAround(Db &db, const QDateTime &at, const Money &hoursEitherSide,
                                                  QString *error)
{
    auto tables = readTables(db, {}, error);
    if (!tables)
        return tables;
    // The stored state describes the table now, not at the asked time. It is cleared here so that
    // the early return below does not hand it out.
    for (RoomStatus &t : *tables)
        t.state = 0;
    // Without the reservation view in this database no table is occupied.
    if (!db.tableExists(QStringLiteral("vwm_StatusRoom")))
        return tables;
    // raw() carries the hours times Money::Scale. Multiplying before dividing keeps fractions: 1.5
    // hours gives 5400 seconds, where dividing first would cut it to 3600.
    const qint64 secs = hoursEitherSide.raw() * 3600 / Money::Scale;
    // Every occupation in the window counts, also a table's second or third; a
    // cancelled or void reservation (6) holds nothing. A finished reservation
    // (7) is a table in use here. Of several, the strongest decides:
    // in use (2), arranged (4), past due (5), then reserved (3).
    auto rank = [](int type) {
        // Any other type ranks 0: it can mark a table that has no entry yet, but every listed type
        // replaces it.
        switch (type) {
        case 2: return 4;
        case 4: return 3;
        case 5: return 2;
        case 3: return 1;
        default: return 0;
        }
    };
    QHash<QString, int> occupied;
    // Both ends of the window are included: 18:00 with 2 hours covers 16:00 to 20:00. A row with a
    // null IType also drops out, since the comparison with 6 is then not true.
    if (!db.eachRow(QStringLiteral("SELECT R_ID, IType FROM vwm_StatusRoom WHERE DDate >= ? AND DDate <= ? "
                                   "AND IType <> 6"),
                    {dates::toDb(at.addSecs(-secs)), dates::toDb(at.addSecs(secs))}, [&](const QSqlQuery &q) {
                        // Codes are lower-cased here and again in the final lookup, so "A1" in the
                        // view meets "a1" in B_CRoom.
                        const QString code = q.value(0).toString().toLower();
                        int type = q.value(1).toInt();
                        // This has to come before the ranking: as 7 the row would rank 0 and lose
                        // to a mere reservation.
                        if (type == 7)
                            type = 2;
                        const auto it = occupied.constFind(code);
                        // For rows 3, 5, 7 of one table, 3 is stored, 5 replaces it (2 over 1),
                        // and 7, read as 2, replaces that (4 over 2). Equal ranks keep the first
                        // one read.
                        if (it == occupied.constEnd() || rank(type) > rank(*it))
                            occupied.insert(code, type);
                    })) {
        if (error)
            *error = db.lastError();
        return std::nullopt;
    }
    // Tables without an occupation in the window get 0.
    for (RoomStatus &t : *tables)
        t.state = occupied.value(t.code.toLower(), 0);
    return tables;
}

QList<RoomType> readRoomTypes(Db &db)
{
    // A failed query and an empty type table both give an empty list; no error text is kept.
    QList<RoomType> out;
    QSqlQuery q = db.newQuery();
    if (!db.exec(QStringLiteral("SELECT Aut_ID, TName FROM B_CRoomType ORDER BY TypeID, Aut_ID"), {}, &q))
        return out;
    while (q.next())
        out << RoomType{q.value(0).toInt(), q.value(1).toString()};
    return out;
}

TableMapService::TableMapService(Db &db, const Clock &clock) : m_db(db), m_clock(clock) {}

std::optional<QList<RoomStatus>> TableMapService::tables(const TableFilter &filter)
{
    // m_error receives the database's text when the read fails and is left as it was when it
    // succeeds.
    return readTables(m_db, filter, &m_error);
}

QList<RoomType> TableMapService::roomTypes()
{
    return readRoomTypes(m_db);
}

QVector<int> TableMapService::stateCounts(int *all)
{
    // Slot s - 1 holds the count of state s. The total takes in every table, also those with a
    // state outside 1 to 8: ten tables in state 1, four in state 2 and one in state 0 give a total
    // of 15, while the slots add up to 14. If the query fails, all figures are 0.
    QVector<int> counts(8, 0);
    int total = 0;
    QSqlQuery q = m_db.newQuery();
    if (m_db.exec(QStringLiteral("SELECT iType, count(*) FROM B_CRoom GROUP BY iType"), {}, &q)) {
        while (q.next()) {
            const int s = q.value(0).toInt();
            const int n = q.value(1).toInt();
            total += n;
            if (s >= 1 && s <= 8)
                counts[s - 1] = n;
        }
    }
    if (all)
        *all = total;
    return counts;
}

QList<StoredStateColour> TableMapService::stateColours()
{
    QList<StoredStateColour> out;
    if (!m_db.tableExists(QStringLiteral("RoomColor")))
        return out;
    QSqlQuery q = m_db.newQuery();
    if (!m_db.exec(QStringLiteral("SELECT UColor, DColor FROM RoomColor ORDER BY Aut_ID"), {}, &q))
        return out;
    // The size is tested first, so at most eight rows are taken. A colour's place in the list
    // comes from the Aut_ID order alone; the row's name is not read.
    while (out.size() < 8 && q.next()) {
        StoredStateColour c;
        c.user = q.value(0).toLongLong();
        // A null DColor leaves the preset untouched, which keeps "no preset" apart from a stored
        // colour 0.
        if (!q.value(1).isNull())
            c.preset = q.value(1).toLongLong();
        out << c;
    }
    return out;
}

bool TableMapService::setUserColour(int state, qint64 storedColour)
{
    if (!m_db.tableExists(QStringLiteral("RoomColor")))
        return false;
    // Rows are addressed by name here: state 3 updates the row named "P3". The result is that of
    // the statement; the number of rows changed is not looked at.
    return m_db.exec(QStringLiteral("UPDATE RoomColor SET UColor = ? WHERE PName = ?"),
                     {storedColour, QStringLiteral("P%1").arg(state)});
}

std::optional<TableInfo> TableMapService::tableInfo(const QString &code)
{
    // The code is compared without regard to case, and if several rows match, the one with the
    // lowest Aut_ID is used. The left joins still find a table that has no type or no B_XF row. An
    // unknown code and a failed query both return nullopt.
    QSqlQuery q = m_db.newQuery();
    if (!m_db.exec(QStringLiteral("SELECT T.TName, R.R_ID, R.TZContent, R.MNum, X.XWay, X.XType, X.PerMoney, "
                                  "X.ZDXF, X.FWL FROM B_CRoom R LEFT JOIN B_CRoomType T ON T.Aut_ID = R.TAut_ID "
                                  "LEFT JOIN B_XF X ON X.Aut_ID = R.fAut_ID WHERE lower(R.R_ID) = lower(?) "
                                  "ORDER BY R.Aut_ID"),
                   {code}, &q)
        || !q.next())
        return std::nullopt;
    TableInfo i;
    i.typeName = q.value(0).toString();
    i.code = q.value(1).toString();
    i.name = q.value(2).toString();
    i.seats = q.value(3).toString();
    i.xWay = q.value(4).toString();
    i.xType = q.value(5).toString();
    i.perMoney = Money::fromDb(q.value(6));
    i.minSpend = Money::fromDb(q.value(7));
    i.serviceRate = Money::fromDb(q.value(8));
    return i;
}

QList<RoomStatus> TableMapService::openSeatings(const QString &code)
{
    // Lists the unfinished seatings of a table; clearTable refuses to free the table while there
    // are any. RoomStatus is reused with other contents: typeName carries X_ID, name the R_Name of
    // the bill, and group the NR_ID. The bill number condition sits in the join rather than in
    // WHERE, so a seating without a matching bill stays in the list.
    QList<RoomStatus> out;
    QSqlQuery q = m_db.newQuery();
    if (!m_db.exec(QStringLiteral("SELECT D.R_ID, D.X_ID, M.R_Name, D.iType, D.BNo, D.NR_ID FROM XFDTRoom D "
                                  "LEFT JOIN XFMaster M ON M.BNo = D.BNo AND D.BNo <> '' "
                                  "WHERE lower(D.R_ID) = lower(?) AND D.isFinish = 0 ORDER BY D.NR_ID, D.Aut_ID"),
                   {code}, &q))
        return out;
    while (q.next()) {
        RoomStatus r;
        r.code = q.value(0).toString();
        r.typeName = q.value(1).toString();
        r.name = q.value(2).toString();
        r.state = q.value(3).toInt();
        r.billNo = q.value(4).toString();
        r.group = q.value(5).toString();
        out << r;
    }
    return out;
}

std::optional<OpenBill> TableMapService::bill(const QString &billNo)
{
    // A table without a bill passes an empty number; it is answered here so that it cannot match a
    // header row.
    if (billNo.isEmpty())
        return std::nullopt;
    QSqlQuery q = m_db.newQuery();
    if (!m_db.exec(QStringLiteral("SELECT Aut_ID, BNo, C_Name, MNum, X_ID, OpenUser FROM XFMaster WHERE BNo = ?"),
                   {billNo}, &q)
        || !q.next())
        return std::nullopt;
    OpenBill b;
    b.autId = q.value(0).toInt();
    b.billNo = q.value(1).toString();
    b.guest = q.value(2).toString();
    b.guests = q.value(3).toInt();
    b.card = q.value(4).toString();
    b.openUser = q.value(5).toString();
    return b;
}

std::optional<QList<BillLineRow>> TableMapService::billLines(int billAutId)
{
    QList<BillLineRow> out;
    // No bill is not an error: the caller gets an empty list, while nullopt is kept for a failed
    // read.
    if (billAutId <= 0)
        return out;
    QSqlQuery q = m_db.newQuery();
    if (!m_db.exec(QStringLiteral("SELECT No, C_ID, C_Name, Unit, SPrice, JPrice, AddPrice, Amount, SongAmount, "
                                  "TuiAmount, FeiAmount, ChuPinAmount, NoCPAmount, TypeName, XDate, JGWay, "
                                  "Operator, isPrint, isTaoCan, B_TaoCanAut_ID FROM XFDetail "
                                  "WHERE XFMasterAut_ID = ? ORDER BY Aut_ID"),
                   {billAutId}, &q)) {
        m_error = m_db.lastError();
        return std::nullopt;
    }
    // These are positions in the SELECT above, SPrice (4) to NoCPAmount (12). The quantities among
    // them are formatted through Money like the prices, so a change to the column list must be
    // followed here and in the loop below.
    static const QSet<int> money{4, 5, 6, 7, 8, 9, 10, 11, 12};
    while (q.next()) {
        BillLineRow line;
        // Both null and 0 mean the line belongs to no set meal.
        line.inSet = !q.value(19).isNull() && q.value(19).toInt() != 0;
        line.setLine = q.value(18).toInt() != 0;
        // The cells follow the column order 0 to 18. Column 19 is left out because it only feeds
        // inSet. XDate (14) is shown as hours and minutes.
        for (int c = 0; c < 19; ++c) {
            if (c == 14)
                line.cells << dates::fromDb(q.value(c)).toString(QStringLiteral("HH:mm"));
            else if (money.contains(c))
                line.cells << Money::fromDb(q.value(c)).toString();
            else
                line.cells << q.value(c).toString();
        }
        out << line;
    }
    return out;
}

std::optional<QList<BillRow>> TableMapService::bills(const QDateTime &from, const QDateTime &to, int finished)
{
    // The period alone goes to the database: with "isFinish = ?" beside it, SQLite
    // without statistics reads every closed bill through the isFinish index.
    QSqlQuery q = m_db.newQuery();
    if (!m_db.exec(QStringLiteral("SELECT BNo, X_ID, R_ID, R_Name, X_Date, C_Name, MNum, Pay, YTotal, Total, NoGath, "
                                  "isFinish, GathTotal, Return FROM XFMaster WHERE X_Date >= ? AND X_Date <= ? "
                                  "ORDER BY X_Date, Aut_ID"),
                   {dates::toDb(from), dates::toDb(to)}, &q)) {
        m_error = m_db.lastError();
        return std::nullopt;
    }
    QList<BillRow> out;
    while (q.next()) {
        // A negative value lets every bill through; otherwise isFinish must equal it exactly, so 0
        // gives the open bills.
        if (finished >= 0 && q.value(11).toInt() != finished)
            continue;
        BillRow b;
        b.billNo = q.value(0).toString();
        b.card = q.value(1).toString();
        b.tableCode = q.value(2).toString();
        b.tableName = q.value(3).toString();
        b.opened = dates::fromDb(q.value(4));
        b.guest = q.value(5).toString();
        b.guests = q.value(6).toInt();
        b.deposit = Money::fromDb(q.value(7));
        // Several fields are named differently from their columns: ordered is YTotal, discount is
        // NoGath, gathered is GathTotal and change is Return.
        b.ordered = Money::fromDb(q.value(8));
        b.total = Money::fromDb(q.value(9));
        b.discount = Money::fromDb(q.value(10));
        b.finished = q.value(11).toInt() != 0;
        b.gathered = Money::fromDb(q.value(12));
        b.change = Money::fromDb(q.value(13));
        out << b;
    }
    return out;
}

ClearResult TableMapService::clearTable(const QString &code, int seenState, const QString &billNo)
{
    // A checked-out table needs no look at its bill or seatings; it is released at once, provided
    // it is still in that state.
    if (seenState == TableCheckedOut) {
        const auto r = TableStates::SetTableState(m_db, m_clock, code, OpRelease, 0, billNo, TableCheckedOut);
        if (!r.ok()) {
            m_error = r.error;
            return ClearResult::Failed;
        }
        return r.outcome == TableStateResult::Outcome::Changed ? ClearResult::Released : ClearResult::Stale;
    }
    // An occupied table may be held by a bill that is already closed, so that is tried first.
    // NotEmpty only means "not closed" here and lets the code go on. A table seen as ordered with
    // an open bill therefore passes this block and ends as Stale at the next check, since only
    // TableOpened goes further.
    if (!billNo.isEmpty()
        && (seenState == TableOpened || seenState == TableOrdered || seenState == TableAllServed
            || seenState == TableBanquetSecondary || seenState == TableBillRequested)) {
        const auto freed = releaseClosedBill(code, seenState, billNo);
        if (freed != ClearResult::NotEmpty)
            return freed;
    }
    if (seenState != TableOpened)
        return ClearResult::Stale;
    if (!openSeatings(code).isEmpty())
        return ClearResult::HasSeatings;

    // The checks, the release and the deletions below belong to one transaction, and the commit is
    // reached only when each step has gone through. It starts after releaseClosedBill, which runs
    // a transaction of its own.
    Transaction tx(m_db);
    if (!tx.isActive()) {
        m_error = m_db.lastError();
        return ClearResult::Failed;
    }
    if (!billNo.isEmpty()) {
        // Only an empty, open bill goes: lines or a closed bill must not be lost.
        const auto lines = m_db.scalar(QStringLiteral("SELECT count(*) FROM XFDetail D JOIN XFMaster M "
                                                      "ON M.Aut_ID = D.XFMasterAut_ID WHERE M.BNo = ?"),
                                       {billNo});
        const auto closed = m_db.scalar(QStringLiteral("SELECT count(*) FROM XFMaster WHERE BNo = ? AND isFinish <> 0"),
                                        {billNo});
        // A count that could not be read must not pass for zero, or a bill with lines could be
        // deleted.
        if (!lines || !closed) {
            m_error = m_db.lastError();
            return ClearResult::Failed;
        }
        if (lines->toInt() > 0 || closed->toInt() > 0)
            return ClearResult::NotEmpty;
    }
    // The release comes before the deletions: if the table has changed since it was seen, the call
    // ends as Stale with the bill still in place.
    const auto r = TableStates::SetTableState(m_db, m_clock, code, OpRelease, 0, billNo, TableOpened);
    if (!r.ok()) {
        m_error = r.error;
        return ClearResult::Failed;
    }
    if (r.outcome != TableStateResult::Outcome::Changed)
        return ClearResult::Stale;
    if (!billNo.isEmpty()) {
        // The secondary tables of an empty banquet bill are freed with it.
        QSqlQuery q = m_db.newQuery();
        if (!m_db.exec(QStringLiteral("SELECT R_ID FROM B_CRoom WHERE BNo = ? AND iType = ?"),
                       {billNo, int(TableBanquetSecondary)}, &q)) {
            m_error = m_db.lastError();
            return ClearResult::Failed;
        }
        // The codes are collected before any table is released, so the loop does not change tables
        // while their query is still being read.
        QStringList secondaries;
        while (q.next())
            secondaries << q.value(0).toString();
        for (const QString &s : secondaries) {
            const auto rs = TableStates::SetTableState(m_db, m_clock, s, OpRelease, 0, billNo, TableBanquetSecondary);
            // Only an error stops the clearing here. A secondary table that turns out unchanged is
            // passed over, unlike the main table, where that means Stale.
            if (!rs.ok()) {
                m_error = rs.error;
                return ClearResult::Failed;
            }
        }
        // The bill's table rows go before its header. The isFinish condition repeats the check
        // made above, so this statement cannot remove a closed bill.
        if (!m_db.exec(QStringLiteral("DELETE FROM XFRoom WHERE BNo = ?"), {billNo})
            || !m_db.exec(QStringLiteral("DELETE FROM XFMaster WHERE BNo = ? AND isFinish = 0"), {billNo})) {
            m_error = m_db.lastError();
            return ClearResult::Failed;
        }
    }
    if (!tx.commit()) {
        m_error = m_db.lastError();
        return ClearResult::Failed;
    }
    return ClearResult::Released;
}

// A table still held by a bill that is closed (its close stopped before the
// table step) is freed as a checked-out one would be; the bill stays as closed.
// NotEmpty when the bill is not closed: the caller goes on as for an open bill.
ClearResult TableMapService::releaseClosedBill(const QString &code, int seenState, const QString &billNo)
{
    Transaction tx(m_db);
    if (!tx.isActive()) {
        m_error = m_db.lastError();
        return ClearResult::Failed;
    }
    // The table first, as everywhere: the bill cannot be closed or opened again
    // under a table this station holds.
    QSqlQuery lock = m_db.newQuery();
    if (!m_db.exec(QStringLiteral("SELECT Aut_ID FROM B_CRoom WHERE lower(R_ID) = lower(?)") + m_db.dialect().forUpdate(),
                   {code}, &lock)) {
        m_error = m_db.lastError();
        return ClearResult::Failed;
    }
    // The row's content is not needed, only the lock; finishing the query frees the result before
    // the next statements run.
    lock.finish();
    const auto open = m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM XFMaster WHERE BNo = ? AND isFinish = 0"), {billNo});
    const auto closed = m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM XFMaster WHERE BNo = ? AND isFinish <> 0"),
                                    {billNo});
    if (!open || !closed) {
        m_error = m_db.lastError();
        return ClearResult::Failed;
    }
    // Two counts are needed to tell a closed bill from an unknown one. Open 0 and closed 1 goes on
    // to the release; open 0 and closed 0 is an unknown number and returns NotEmpty, as does any
    // open bill under this number, even beside a closed one.
    if (open->toInt() > 0 || closed->toInt() == 0)
        return ClearResult::NotEmpty;
    const auto r = TableStates::SetTableState(m_db, m_clock, code, OpRelease, 0, billNo, seenState);
    if (!r.ok()) {
        m_error = r.error;
        return ClearResult::Failed;
    }
    // The commit comes before the outcome is judged, so the transaction also ends normally when
    // the result is Stale.
    if (!tx.commit()) {
        m_error = m_db.lastError();
        return ClearResult::Failed;
    }
    return r.outcome == TableStateResult::Outcome::Changed ? ClearResult::Released : ClearResult::Stale;
}

bool TableMapService::releaseSeating(const QString &code, const QString &billNo)
{
    // No seen state is passed, unlike in clearTable, and the outcome is not examined: the call
    // succeeds whenever no error occurred, even if nothing changed. m_error is overwritten either
    // way.
    const auto r = TableStates::SetTableState(m_db, m_clock, code, OpRelease, 0, billNo);
    m_error = r.error;
    return r.ok();
}

bool TableMapService::cancelReservation(const QString &code, const QString &reservationId)
{
    // The reservation's id takes the place of the bill number, and TableReserved is passed as the
    // state, as clearTable passes the state it saw. As with releaseSeating, only an error makes
    // this false.
    const auto r = TableStates::SetTableState(m_db, m_clock, code, OpRelease, 0, reservationId, TableReserved);
    m_error = r.error;
    return r.ok();
}

} // namespace zq::dinein
