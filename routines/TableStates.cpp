/*
 * Changes the occupancy state of dining tables in B_CRoom together with the bills seated on them
 * in XFDTRoom, one transaction per call. SetTableState locks and reads the table row through
 * Run::locate, compares it with the state the caller saw, then hands over to setState, release or
 * flags. These share one result in Run: it starts as Changed with a refresh, and the helpers lower
 * it where the rules leave the table alone. A helper that returns false has set Failed or
 * Conflict. Failed leaves without a commit so the guard rolls back, while the other outcomes
 * commit.
 */
#include "TableStates.h"

#include "Clock.h"
#include "Dates.h"
#include "Db.h"

#include <QSet>
#include <QSqlQuery>
#include <QVariant>

namespace zq::core {

QString tableStateText(int state)
{
    switch (state) {
    case TableIdle: return QStringLiteral("空台");
    case TableOpened: return QStringLiteral("已开台");
    case TableReserved: return QStringLiteral("预订");
    case TableOrdered: return QStringLiteral("已点菜");
    case TableAllServed: return QStringLiteral("菜上齐");
    case TableCheckedOut: return QStringLiteral("已结账");
    case TableBanquetSecondary: return QStringLiteral("开席");
    case TableBillRequested: return QStringLiteral("买单");
    default: return {};
    }
}

namespace {

using Outcome = TableStateResult::Outcome;

// Text columns here are NOT NULL: an absent bill number is stored as ''.
QString notNull(const QString &s)
{
    // A null QString would be bound as SQL NULL, which a NOT NULL column refuses and which no "BNo
    // = ?" comparison matches. An empty string does both jobs.
    return s.isNull() ? QStringLiteral("") : s;
}

// Holds no iType, so users put their own "iType = 1, " in front. isGroup and GR_ID are not reset
// here either: release() adds them itself, whereas setState() and idleAssignments() leave the
// banquet link as it is.
const QString kFreeColumns = QStringLiteral(
    "BNo = '', isCheck = 0, isFCheck = 0, isMorning = 0, isMessage = 0, isMoveGo = 0, isClear = 0, isLock = 0");

// The row as locate() read it. updateTable() uses autId to find it again and iType to prove it has
// not changed, so a copy must not be kept past the transaction.
struct TableRow {
    qint64 autId = 0;
    int iType = 0;
    QString bno;
};

// One SetTableState run: the located row, read under the write lock, and the
// writes made from it.
class Run {
public:
    Run(Db &db, const Clock &clock) : m_db(db), m_clock(clock) {}

    TableStateResult result;

    // Returns false so that callers can write "return fail();" in a bool method. Call it straight
    // after the failing statement, because it takes the text from lastError().
    bool fail()
    {
        result.outcome = Outcome::Failed;
        result.error = m_db.lastError();
        return false;
    }

    // 0 rows: NotFound, several: Ambiguous, both as the result's outcome.
    bool locate(const QString &code, TableRow &row)
    {
        QList<TableRow> found;
        // forUpdate() adds the dialect's row lock to the read, so the state stays valid until the
        // transaction ends. The decisions in setState(), release() and flags() rest on that.
        if (!m_db.eachRow(QStringLiteral("SELECT Aut_ID, iType, BNo FROM B_CRoom WHERE lower(R_ID) = lower(?)")
                              + m_db.dialect().forUpdate(),
                          {code}, [&](const QSqlQuery &q) {
                              found.append({q.value(0).toLongLong(), q.value(1).toInt(), q.value(2).toString()});
                          }))
            return fail();
        if (found.size() != 1) {
            result.outcome = found.isEmpty() ? Outcome::NotFound : Outcome::Ambiguous;
            return false;
        }
        row = found.first();
        // stateAfter starts equal to stateBefore, so branches that write no new iType need not
        // touch it.
        result.stateBefore = row.iType;
        result.stateAfter = row.iType;
        result.billBefore = row.bno;
        return true;
    }

    // Updates the located row only while it still holds the state read; a row
    // that changed under us is a lost race, reported as a conflict.
    bool updateTable(const TableRow &row, const QString &assignments, QVariantList values)
    {
        // The two WHERE values go last because placeholders are bound by position and those in the
        // assignments come first in the statement. Callers therefore pass values for their
        // assignments only.
        values << row.autId << row.iType;
        const auto updated = m_db.scalar(
            QStringLiteral("UPDATE B_CRoom SET %1 WHERE Aut_ID = ? AND iType = ? RETURNING Aut_ID").arg(assignments),
            values);
        if (!updated)
            return fail();
        // RETURNING yields a value only when a row was updated. A null here means the statement
        // ran but matched nothing, for example a row read in state 2 that now holds 4. That
        // differs from a missing optional, which is a database error.
        if (updated->isNull()) {
            result.outcome = Outcome::Conflict;
            return false;
        }
        return true;
    }

    // Leaves BNo and the flags untouched. stateAfter is set after the write succeeded, so a
    // conflict still reports the old state.
    bool setTableType(const TableRow &row, int state)
    {
        if (!updateTable(row, QStringLiteral("iType = ?"), {state}))
            return false;
        result.stateAfter = state;
        return true;
    }

    // C_Order may be absent from a database, and a query on it would then fail the whole
    // transaction. The answer is looked up once per Run: -1 means not asked yet, 0 absent, 1
    // present.
    bool reservationTable()
    {
        if (m_hasOrders < 0)
            m_hasOrders = m_db.tableExists(QStringLiteral("C_Order")) ? 1 : 0;
        return m_hasOrders == 1;
    }

    // XFDTRoom rows of bill on the table.
    std::optional<int> seatingCount(const QString &code, const QString &bill)
    {
        auto v = m_db.scalar(
            QStringLiteral("SELECT COUNT(*) FROM XFDTRoom WHERE BNo = ? AND lower(R_ID) = lower(?)"), {bill, code});
        if (!v) {
            fail();
            return std::nullopt;
        }
        return v->toInt();
    }

    // Matching no row is not an error here. Callers first ask seatingCount() whether the bill has
    // a seating on this table.
    bool setSeatingState(const QString &code, const QString &bill, int state)
    {
        return m_db.exec(QStringLiteral("UPDATE XFDTRoom SET iType = ? WHERE BNo = ? AND lower(R_ID) = lower(?)"),
                         {state, bill, code})
            || fail();
    }

    // These four return true when the run may be committed, even if the outcome is Unchanged or
    // Conflict. They expect a row that locate() has just filled within the same transaction.
    bool setState(const QString &code, const TableRow &row, int state, const QString &bill);
    bool reserve(const QString &code, const TableRow &row, const QString &bill);
    bool release(const QString &code, const TableRow &row, const QString &bill);
    bool flags(const TableRow &row, int op, const QString &bill);

private:
    Db &m_db;
    const Clock &m_clock;
    int m_hasOrders = -1;
};

// Applies a target state by rules that depend on it: idle is unconditional, opening needs a free
// or reserved table, and the serving and payment states go through the bill's seatings first.
// State 7 falls to the default and changes nothing, since OpenBanquetTables assigns it.
bool Run::setState(const QString &code, const TableRow &row, int state, const QString &bill)
{
    switch (state) {
    case TableIdle:
        if (!updateTable(row, QStringLiteral("iType = 1, ") + kFreeColumns, {}))
            return false;
        result.stateAfter = TableIdle;
        return true;
    case TableOpened:
        // A table already opened is refused as well: with iType 2 or 4 the caller gets Conflict
        // and the existing BNo survives. The method still returns true there, so that the isMoveGo
        // reset is committed.
        if (row.iType == TableIdle || row.iType == TableReserved) {
            if (!updateTable(row, QStringLiteral("iType = 2, BNo = ?, isMoveGo = 0"), {bill}))
                return false;
            result.stateAfter = TableOpened;
            return true;
        }
        // Somebody else holds the table: keep its state and bill.
        if (!updateTable(row, QStringLiteral("isMoveGo = 0"), {}))
            return false;
        result.outcome = Outcome::Conflict;
        return true;
    case TableReserved:
        return reserve(code, row, bill);
    case TableOrdered:
    case TableAllServed:
    case TableBillRequested: {
        // Without a bill number there is no seating to look for, so the state goes straight to the
        // table row.
        if (bill.isEmpty())
            return setTableType(row, state);
        auto n = seatingCount(code, bill);
        if (!n)
            return false;
        // No seating means the table is not shared by this bill, and the table row alone carries
        // the state. The row's BNo is not compared in this case.
        if (*n == 0)
            return setTableType(row, state);
        if (!setSeatingState(code, bill, state))
            return false;
        // The table row follows the main bill of a shared table only.
        if (row.bno == bill)
            return setTableType(row, state);
        // The seating did change, but the table row did not, and the outcome speaks for the table
        // row. With seatings A and B and the row holding A, ordering for B sets B's seating to 4
        // and ends here.
        result.outcome = Outcome::Unchanged;
        return true;
    }
    case TableCheckedOut: {
        if (bill.isEmpty())
            return setTableType(row, state);
        auto n = seatingCount(code, bill);
        if (!n)
            return false;
        if (*n > 0) {
            if (!setSeatingState(code, bill, state))
                return false;
            // Runs after this bill's own seating was set to 6, so it counts just the seatings
            // still unpaid. With A and B seated and A checking out, A is already 6 and B at 2
            // gives a count of 1: the table row keeps its state. Counting before the update would
            // include A itself.
            auto open = m_db.scalar(
                QStringLiteral("SELECT COUNT(*) FROM XFDTRoom WHERE lower(R_ID) = lower(?) AND iType <> 6"), {code});
            if (!open)
                return fail();
            if (open->toInt() > 0) {
                result.outcome = Outcome::Unchanged;
                return true;
            }
        }
        // Reached when the bill has no seating here or all seatings are at 6. The row must still
        // hold this bill, otherwise a late checkout would mark a table that has passed to another
        // one.
        if (row.bno == bill)
            return setTableType(row, state);
        result.outcome = Outcome::Unchanged;
        return true;
    }
    default:
        result.outcome = Outcome::Unchanged;
        return true;
    }
}

// Puts a reservation on a table. An idle table takes it and its order gets Status 1, a table
// already reserved stays as it is, and in any other state a conflict row is written to tmp_MDRoom,
// from where Anomalies::conflicts reads it.
bool Run::reserve(const QString &code, const TableRow &row, const QString &bill)
{
    result.showAnomalies = true;
    bool isId = false;
    // For a reservation the bill text is expected to be the Aut_ID of a C_Order row. Text that is
    // not a number, the empty string included, leaves isId false and skips the order lookup, but
    // the table can still be reserved.
    const qint64 orderId = bill.toLongLong(&isId);
    int orders = 0;
    QVariant arrival;
    if (isId && reservationTable()
        && !m_db.eachRow(QStringLiteral("SELECT DDate FROM C_Order WHERE Aut_ID = ?"), {orderId},
                         [&](const QSqlQuery &q) {
                             if (++orders == 1)
                                 arrival = q.value(0);
                         }))
        return fail();
    if (row.iType == TableIdle) {
        if (!updateTable(row, QStringLiteral("iType = 3, BNo = ?"), {bill}))
            return false;
        result.stateAfter = TableReserved;
        // The order is marked only if the lookup found it; orders stays 0 when C_Order is absent
        // or the text is no number. This follows the table update, so an order is not marked for a
        // table that was lost to a conflict.
        if (orders == 1
            && !m_db.exec(QStringLiteral("UPDATE C_Order SET Status = 1 WHERE Aut_ID = ?"), {orderId}))
            return fail();
        return true;
    }
    if (row.iType == TableReserved) {
        result.outcome = Outcome::Unchanged;
        return true;
    }
    // The table is in use: one conflict row per reservation, however often the sweep runs.
    const auto added = m_db.scalar(QStringLiteral("INSERT INTO tmp_MDRoom (MDTime, R_ID, orderDate, NowStatus, Remark, BNo) "
                                                  "VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT (BNo) DO NOTHING RETURNING Aut_ID"),
                                   {dates::toDb(m_clock.now()), code,
                                    arrival.isNull() ? QVariant() : dates::toDb(dates::fromDb(arrival)),
                                    QStringLiteral("使用中"), QStringLiteral("预订安排房台矛盾"), bill});
    if (!added)
        return fail();
    // RETURNING gives nothing when DO NOTHING applied, so a repeated sweep reports Conflict with
    // conflictRecorded false. Only the first run for a bill number sets it to true.
    result.conflictRecorded = !added->isNull();
    result.outcome = Outcome::Conflict;
    return true;
}

// Takes a bill off a table. Its seatings go first; what remains on the table then decides whether
// the row passes to another bill, stays shared, or is freed along with the bill's banquet
// secondaries.
bool Run::release(const QString &code, const TableRow &row, const QString &bill)
{
    // The seatings of the bill (on any table) go; those of other bills on this
    // table stay. One look first, so that a table without seatings costs no delete.
    struct Seating {
        qint64 id;
        QString bno;
        int state;
        bool onTable, ofBill;
    };
    QList<Seating> seatings;
    // The comparisons are done in SQL so that onTable follows the same case-insensitive rule as
    // locate(). The OR brings in the bill's seatings on other tables too, which are needed to
    // decide on the delete below.
    if (!m_db.eachRow(
            QStringLiteral("SELECT Aut_ID, BNo, iType, CASE WHEN lower(R_ID) = lower(?) THEN 1 ELSE 0 END,"
                           " CASE WHEN BNo = ? THEN 1 ELSE 0 END FROM XFDTRoom WHERE lower(R_ID) = lower(?) OR BNo = ?"),
            {code, bill, code, bill}, [&](const QSqlQuery &q) {
                seatings.append({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toInt(),
                                 q.value(3).toInt() != 0, q.value(4).toInt() != 0});
            }))
        return fail();
    // Points into seatings, so that list must not be modified while left is in use.
    QList<const Seating *> left;
    bool ofBill = false;
    for (const Seating &s : seatings) {
        ofBill = ofBill || s.ofBill;
        if (s.onTable && !s.ofBill)
            left.append(&s);
    }
    // Deletes by bill number alone, so the bill also leaves the other tables where it is seated.
    // The rows of those tables in B_CRoom are not updated here.
    if (ofBill && !m_db.exec(QStringLiteral("DELETE FROM XFDTRoom WHERE BNo = ?"), {bill}))
        return fail();

    if (!left.isEmpty()) {
        if (left.size() == 1) {
            // The table returns to a single bill: the remaining seating's.
            const Seating &s = *left.first();
            // Seatings exist to tell several bills on one table apart. With A at 4 and B at 2,
            // releasing A removes A's seating, writes BNo = B and iType = 2 to the table row, and
            // then drops B's seating as no longer needed. With two or more left, the row stays as
            // it is.
            if (!updateTable(row, QStringLiteral("BNo = ?, iType = ?"), {s.bno, s.state}))
                return false;
            if (!m_db.exec(QStringLiteral("DELETE FROM XFDTRoom WHERE Aut_ID = ?"), {s.id}))
                return fail();
            result.stateAfter = s.state;
        } else {
            result.outcome = Outcome::Unchanged;
        }
        result.refresh = false;
        return true;
    }

    // Banquet secondaries of this table, but only those held by this bill.
    if (!bill.isEmpty()
        && !m_db.exec(QStringLiteral("UPDATE B_CRoom SET iType = 1, isGroup = 0, GR_ID = '', ") + kFreeColumns
                          + QStringLiteral(" WHERE lower(GR_ID) = lower(?) AND BNo = ? AND Aut_ID <> ?"),
                      {code, bill, row.autId}))
        return fail();

    // The table row belongs to a different bill, so it stays occupied. The deletions above are
    // still committed.
    if (row.bno != bill) {
        result.outcome = Outcome::Unchanged;
        return true;
    }
    // Giving up a reservation also sets Status 3 on its order. This must be decided from the state
    // read at the start, since the update below turns the row idle.
    if (row.iType == TableReserved && !bill.isEmpty()) {
        bool isId = false;
        const qint64 orderId = bill.toLongLong(&isId);
        if (isId && reservationTable()
            && !m_db.exec(QStringLiteral("UPDATE C_Order SET Status = 3 WHERE Aut_ID = ?"), {orderId}))
            return fail();
    }
    if (!updateTable(row, QStringLiteral("iType = 1, isGroup = 0, GR_ID = '', ") + kFreeColumns, {}))
        return false;
    result.stateAfter = TableIdle;
    return true;
}

// Sets single markers on the table row without touching iType or BNo. The bill matters for
// OpMessage alone. The write still goes through updateTable(), so a changed iType gives Conflict
// here too.
bool Run::flags(const TableRow &row, int op, const QString &bill)
{
    QString set;
    QVariantList values;
    switch (op) {
    // isCheck and isFCheck exclude each other: setting one clears the other in the same statement.
    case OpCheck: set = QStringLiteral("isCheck = 1, isFCheck = 0"); break;
    case OpFCheck: set = QStringLiteral("isFCheck = 1, isCheck = 0"); break;
    case OpMorningOn: set = QStringLiteral("isMorning = 1"); break;
    case OpMorningOff: set = QStringLiteral("isMorning = 0"); break;
    case OpMoveGoOn: set = QStringLiteral("isMoveGo = 1"); break;
    case OpMoveGoOff: set = QStringLiteral("isMoveGo = 0"); break;
    case OpLockOn: set = QStringLiteral("isLock = 1"); break;
    case OpLockOff: set = QStringLiteral("isLock = 0"); break;
    case OpClearOn: set = QStringLiteral("isClear = 1"); break;
    case OpClearOff: set = QStringLiteral("isClear = 0"); break;
    case OpMessage: {
        // The guest-message table belongs to an optional module; without it there is no message.
        int pending = 0;
        if (m_db.tableExists(QStringLiteral("Y_KFMessage"))) {
            auto v = m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM Y_KFMessage WHERE BNo = ? AND isCD = 0"), {bill});
            if (!v)
                return fail();
            // The flag is recomputed from the unhandled messages (isCD = 0) and not merely
            // switched on, so the same operation also clears it: three pending rows store 1, none
            // stores 0.
            pending = v->toInt() > 0 ? 1 : 0;
        }
        set = QStringLiteral("isMessage = ?");
        values << pending;
        break;
    }
    // Codes without an operation end here without a write, and the caller still commits.
    default:
        result.outcome = Outcome::Unchanged;
        return true;
    }
    return updateTable(row, set, values);
}

} // namespace

QString TableStates::idleAssignments()
{
    return QStringLiteral("iType = 1, ") + kFreeColumns;
}

TableStateResult TableStates::SetTableState(Db &db, const Clock &clock, const QString &tableCode, int op, int state,
                                            const QString &billNumber, std::optional<int> seenState)
{
    const QString billNo = notNull(billNumber);
    Run run(db, clock);
    // Success is assumed at the start, and the helpers change the outcome only where it differs.
    // flags(), for instance, never sets Changed itself.
    run.result.outcome = Outcome::Changed;
    run.result.refresh = true;

    Transaction tx(db);
    if (!tx.isActive()) {
        run.fail();
        return run.result;
    }
    TableRow row;
    if (!run.locate(tableCode, row)) {
        run.result.refresh = false;
        if (run.result.outcome == Outcome::Failed)
            return run.result;   // the guard rolls back
        // Nothing was written, yet the transaction is committed. Leaving without it would let the
        // guard roll back, and when the caller's transaction was joined, an unknown table code
        // would then undo the caller's work as well.
        tx.commit();
        return run.result;
    }
    // Compared after the lock was taken, so the state cannot move between this check and the
    // write. A caller that saw 1 while the row now holds 2 gets Conflict, with stateBefore telling
    // it the current state.
    if (seenState && *seenState != row.iType) {
        run.result.outcome = Outcome::Conflict;
        run.result.refresh = false;
        tx.commit();
        return run.result;
    }

    bool ok = true;
    if (op == OpSetState)
        ok = run.setState(tableCode, row, state, billNo);
    else if (op == OpRelease)
        ok = run.release(tableCode, row, billNo);
    else
        ok = run.flags(row, op, billNo);

    // A false result with Conflict passes on to the commit, because a lost race is an answer and
    // not a database error.
    if (!ok && run.result.outcome == Outcome::Failed)
        return run.result;
    // Replaces whatever outcome the run had reached, since its writes did not take effect.
    if (!tx.commit()) {
        run.fail();
        return run.result;
    }
    return run.result;
}

// Claims the tables of a banquet in three steps: lock and read all listed rows, decide in memory
// which entries get a table, then write them in a single UPDATE. An entry that gets none is
// reported in skipped and does not fail the call; an empty list succeeds with both lists empty.
BanquetResult TableStates::OpenBanquetTables(Db &db, const QString &billNumber, const QString &mainTableCode,
                                             const QList<BanquetTable> &tables)
{
    const QString billNo = notNull(billNumber);
    const QString mainTable = notNull(mainTableCode);
    BanquetResult r;
    Transaction tx(db);
    if (!tx.isActive()) {
        r.error = db.lastError();
        return r;
    }
    if (!tables.isEmpty()) {
        // Every listed table under its lock in one statement: a row per list entry
        // and table its code names, locked in the order of the list.
        QStringList listRows;
        QVariantList listValues;
        for (qsizetype i = 0; i < tables.size(); ++i) {
            // The list position travels with the code so that result rows can be matched to
            // entries and sorted. The cast gives the placeholder an integer type; sorted as text,
            // 10 would come before 2.
            listRows << QStringLiteral("(CAST(? AS INTEGER), ?)");
            listValues << qint64(i) << tables.at(i).tableCode;
        }
        struct Match {
            qsizetype entry;
            qint64 id;
            int state;
        };
        QList<Match> matches;
        // The inner join drops codes that name no table, so such an entry gets no Match. A code
        // shared by two tables yields two rows with the same entry number.
        if (!db.eachRow(QStringLiteral("SELECT L.column1, B.Aut_ID, B.iType FROM (VALUES %1) AS L"
                                       " INNER JOIN B_CRoom B ON lower(B.R_ID) = lower(L.column2) ORDER BY L.column1")
                                .arg(listRows.join(QStringLiteral(", ")))
                            + db.dialect().forUpdate(),
                        listValues, [&](const QSqlQuery &q) {
                            matches.append({q.value(0).toLongLong(), q.value(1).toLongLong(), q.value(2).toInt()});
                        })) {
            r.error = db.lastError();
            return r;
        }

        // Decided entry by entry as the rows stand after the entries before: a
        // table is taken once, by the first entry naming it.
        QList<int> rowsOf(tables.size(), 0);
        // Points into matches, which must stay unchanged from here on. An entry without a row
        // keeps nullptr.
        QList<const Match *> matchOf(tables.size(), nullptr);
        for (const Match &m : matches) {
            if (m.entry < 0 || m.entry >= tables.size())
                continue;
            ++rowsOf[m.entry];
            matchOf[m.entry] = &m;
        }
        QSet<qint64> claimed;
        QList<bool> taken(tables.size(), false);
        QStringList ids, states, groups;
        QVariantList idValues, stateValues, groupValues;
        for (qsizetype i = 0; i < tables.size(); ++i) {
            const Match *m = matchOf.at(i);
            // The row count must be tested first: for a count of 0, m is null and the later
            // conditions would dereference it. With entries T1, T1, T2, where T1 is idle and T2 is
            // at 4, the first T1 is taken, the second is already claimed, and T2 is not free, so
            // skipped holds T1 and T2.
            if (rowsOf.at(i) != 1 || claimed.contains(m->id) || (m->state != TableIdle && m->state != TableReserved))
                continue;
            claimed.insert(m->id);
            taken[i] = true;
            ids << QStringLiteral("?");
            idValues << m->id;
            states << QStringLiteral("WHEN ? THEN CAST(? AS INTEGER)");
            stateValues << m->id << (tables.at(i).isMaster ? int(TableOpened) : int(TableBanquetSecondary));
            // The master gets no WHEN branch, so the ELSE below keeps its GR_ID.
            if (!tables.at(i).isMaster) {
                groups << QStringLiteral("WHEN ? THEN ?");
                groupValues << m->id << mainTable;
            }
        }

        // The master becomes "opened", every other table a secondary of mainTable.
        // The rows were read under their lock, so each is still free or reserved.
        if (!ids.isEmpty()) {
            // When the master is the one table taken there are no group branches, and a CASE
            // without WHEN does not parse. Assigning the column to itself leaves it unchanged.
            const QString group = groups.isEmpty()
                ? QStringLiteral("GR_ID")
                : QStringLiteral("CASE Aut_ID %1 ELSE GR_ID END").arg(groups.join(QLatin1Char(' ')));
            if (!db.exec(QStringLiteral("UPDATE B_CRoom SET isGroup = 1, BNo = ?, iType = CASE Aut_ID %1 END,"
                                        " GR_ID = %2 WHERE Aut_ID IN (%3) AND iType IN (1, 3)")
                             .arg(states.join(QLatin1Char(' ')), group, ids.join(QStringLiteral(", "))),
                         QVariantList{billNo} + stateValues + groupValues + idValues)) {
                r.error = db.lastError();
                return r;
            }
        }
        for (qsizetype i = 0; i < tables.size(); ++i)
            (taken.at(i) ? r.taken : r.skipped) << tables.at(i).tableCode;
    }
    if (!tx.commit()) {
        r.error = db.lastError();
        // The claims were not committed, so no table may be reported as taken.
        r.taken.clear();
        return r;
    }
    r.ok = true;
    return r;
}

TableStateResult TableStates::CheckTableAllServed(Db &db, const Clock &clock, const QString &tableCode,
                                                  const QString &billNumber, int billAutId)
{
    const QString billNo = notNull(billNumber);
    Run run(db, clock);
    // Unlike SetTableState this starts from Unchanged with no refresh, and a change must be proven
    // by the updates at the end.
    run.result.outcome = Outcome::Unchanged;
    Transaction tx(db);
    if (!tx.isActive()) {
        run.fail();
        return run.result;
    }
    // Set-meal head lines (isTaoCan) are no dishes: nobody serves them.
    auto left = db.scalar(QStringLiteral("SELECT COUNT(*) FROM XFDetail WHERE XFMasterAut_ID = ? AND isTaoCan = 0 AND "
                                         "ROUND(COALESCE(Amount, 0) - COALESCE(FeiAmount, 0) - COALESCE(TuiAmount, 0)"
                                         " - COALESCE(ChuPinAmount, 0), 4) > 0"),
                          {billAutId});
    if (!left) {
        run.fail();
        return run.result;
    }
    if (left->toInt() > 0) {
        tx.commit();
        return run.result;
    }
    // Aut_ID and BNo must name the same unfinished bill. A bill without dish lines passes the
    // check above, so this one still has to confirm that the bill exists.
    auto open = db.scalar(QStringLiteral("SELECT COUNT(*) FROM XFMaster WHERE Aut_ID = ? AND BNo = ? AND isFinish = 0"),
                          {billAutId, billNo});
    if (!open) {
        run.fail();
        return run.result;
    }
    TableRow row;
    // locate() runs only for an open bill; otherwise stateBefore and stateAfter keep 0. A code
    // that matches no table or several ends here too, with the outcome locate() set.
    if (open->toInt() == 0 || !run.locate(tableCode, row)) {
        if (run.result.outcome == Outcome::Failed)
            return run.result;
        tx.commit();
        return run.result;
    }
    // Only a table or seating that still holds this bill ordered or opened: a
    // bill requested (8), checked out (6) or another bill's table keeps its state.
    auto seating = db.scalar(QStringLiteral("UPDATE XFDTRoom SET iType = 5 WHERE BNo = ? AND lower(R_ID) = lower(?)"
                                            " AND iType IN (2, 4) RETURNING Aut_ID"),
                             {billNo, tableCode});
    if (!seating) {
        run.fail();
        return run.result;
    }
    auto table = db.scalar(QStringLiteral("UPDATE B_CRoom SET iType = 5 WHERE Aut_ID = ? AND BNo = ? AND iType IN (2, 4)"
                                          " RETURNING Aut_ID"),
                           {row.autId, billNo});
    if (!table) {
        run.fail();
        return run.result;
    }
    // Either write counts as a change. On a shared table whose row holds another bill, the seating
    // alone moves to 5: the outcome is Changed, while stateAfter still shows the state of the
    // table row.
    if (!seating->isNull() || !table->isNull()) {
        run.result.outcome = Outcome::Changed;
        run.result.refresh = true;
    }
    if (!table->isNull())
        run.result.stateAfter = TableAllServed;
    if (!tx.commit()) {
        run.fail();
        return run.result;
    }
    return run.result;
}

std::optional<bool> TableStates::IsTableCardUsed(Db &db, const QString &cardNo, QString *error)
{
    auto v = db.scalar(QStringLiteral("SELECT COUNT(*) FROM XFMaster WHERE X_ID = ?"), {cardNo});
    // COUNT always returns a row, so a missing value means the query failed. It must not be read
    // as "card is free", hence nullopt and not false.
    if (!v) {
        if (error)
            *error = db.lastError();
        return std::nullopt;
    }
    return v->toInt() > 0;
}

} // namespace zq::core
