/*
 * Moves an open bill off its table, either whole onto an idle table or as chosen lines merged into
 * the bill of an occupied one. Both entry points check the target code, open a transaction, lock
 * both tables and only then read the target row, whose state decides between wholeBill and merge.
 * Those two lock and check the bills before their first change, then rewrite bill, lines, tables
 * and log together. leaveTable settles the source table once its bill has gone. The entry points
 * commit only a successful result, so a refusal or failure returns without a commit.
 */
#include "TableMoves.h"

#include "BillGuard.h"
#include "Clock.h"
#include "Dates.h"
#include "Db.h"
#include "EventLog.h"
#include "KitchenQueue.h"
#include "Options.h"
#include "TableStates.h"

#include <QMap>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>

namespace zq::dinein {

using core::TableStates;

namespace {

// Log kind for a whole bill that changes table, whichever entry point moved it; kMergeKind marks
// merged lines, a moved deposit and the voided source bill.
const QString kTransferKind = QStringLiteral("转台");
const QString kMergeKind = QStringLiteral("并台");
// The lines dialog's own texts for its failures.
const QString kTargetTaken = QStringLiteral("此房号不存在或在已经在使用中，不可以转台");
// Also used by moveLines for failures before the target's state is known, when it is not yet
// decided whether the move is a merge.
const QString kMergeFailed = QStringLiteral("并入保存出错！");
const QString kLinesTransferFailed = QStringLiteral("转台保存出错,请检查！");

// Spliced into an UPDATE of B_CRoom. It holds no placeholders, so the caller's bound values keep
// their positions, and its iType = 1 is the value wholeBill tests when it claims a table.
const QString kFreeTable = QStringLiteral(
    "iType = 1, BNo = '', isGroup = 0, GR_ID = '', isCheck = 0, isFCheck = 0, isMorning = 0, isMessage = 0,"
    " isMoveGo = 0, isClear = 0, isLock = 0");

// Table codes match regardless of case, as the lower() comparisons in the SQL do. Otherwise "a05"
// could be accepted as a target for "A05", the same table.
bool sameCode(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString movedInText(const QString &source)
{
    return QStringLiteral("由 [") + source + QStringLiteral("]转台转入");
}

// A refusal carries a message id, a ready text, or both, and unlike failed() it does not mark the
// transaction. wholeBill and merge therefore refuse only before they have changed a row.
MoveResult refused(const QString &messageId, const QString &text = QString())
{
    MoveResult r;
    r.status = MoveResult::Status::Refused;
    r.messageId = messageId;
    r.text = text;
    return r;
}

// A lost race or a database error found by the guard.
MoveResult fromGuard(const GuardedBill &g, const QString &failId, const QString &failText)
{
    // Anything but a database error is a refusal under the guard's own message; failId and
    // failText serve the database error alone, together with the error text the guard recorded.
    if (g.outcome != GuardedBill::Outcome::DbError)
        return refused(g.messageId());
    MoveResult r;
    r.status = MoveResult::Status::Failed;
    r.messageId = failId;
    r.text = failText;
    r.error = g.error;
    return r;
}

// A group number alone is not enough: the line must also be a set's head or refer to a set. TNo 3
// with isTaoCan 0 and B_TaoCanAut_ID 17 counts; a line with a null TNo never does, even with
// isTaoCan 1.
bool isSetLine(const QSqlRecord &line)
{
    return !line.value(QStringLiteral("TNo")).isNull()
        && (line.value(QStringLiteral("isTaoCan")).toInt() != 0 || !line.value(QStringLiteral("B_TaoCanAut_ID")).isNull());
}

} // namespace

// Snapshot of one table row. autId 0 means that no single row was found, so callers test it before
// relying on the other fields.
struct TableMoves::Table {
    qint64 autId = 0;
    QString code, name, typeName, billNo;
    int state = 0;
    bool isGroup = false;
};

TableMoves::TableMoves(Db &db, const Clock &clock, const core::Options &options, const QString &operatorName)
    : m_db(db), m_clock(clock), m_options(options), m_operator(operatorName)
{
}

// Only idle and secondary banquet tables have a wording of their own; every other state, reserved
// and checked out included, reads as in use.
QString TableMoves::stateText(int state)
{
    switch (state) {
    case core::TableIdle: return QStringLiteral("空闲");
    case core::TableBanquetSecondary: return QStringLiteral("开席");
    default: return QStringLiteral("使用");
    }
}

// Read without a lock, so a listed table may be taken before the user confirms; transferTable
// checks the state again under lock. An empty list means no idle table, nullopt a database error.
std::optional<QList<RoomStatus>> TableMoves::idleTables(QString *error)
{
    auto all = readTables(m_db, {}, error);
    if (!all)
        return std::nullopt;
    QList<RoomStatus> idle;
    for (const RoomStatus &t : std::as_const(*all))
        if (t.state == core::TableIdle)
            idle << t;
    return idle;
}

QList<RoomType> TableMoves::roomTypes()
{
    return readRoomTypes(m_db);
}

std::optional<QList<RoomStatus>> TableMoves::targetTables(const QString &sourceTable, const QString &typeName,
                                                          QString *error)
{
    auto all = readTables(m_db, {}, error);
    if (!all)
        return std::nullopt;
    // These are the states moveLines can act on: idle takes the whole bill, the other four take a
    // merge. Keep this set and that switch in step, or the list offers tables that are then
    // refused.
    static const QSet<int> usable{core::TableIdle, core::TableOpened, core::TableOrdered, core::TableAllServed,
                                  core::TableBillRequested};
    QList<RoomStatus> out;
    for (const RoomStatus &t : std::as_const(*all)) {
        if (sameCode(t.code, sourceTable) || !usable.contains(t.state))
            continue;
        // An empty type name lets every type through.
        if (!typeName.isEmpty() && t.typeName != typeName)
            continue;
        out << t;
    }
    // The stable sort keeps the code order from readTables within each state: A01 opened (2), A02
    // idle (1) and A03 opened (2) come out as A02, A01, A03.
    std::stable_sort(out.begin(), out.end(), [](const RoomStatus &a, const RoomStatus &b) { return a.state < b.state; });
    return out;
}

// The bill must still be unfinished and still belong to the given table. If it has been closed or
// moved since the map was drawn, the result is an empty list, not an error.
std::optional<QList<MoveLine>> TableMoves::billLines(const QString &sourceTable, const QString &billNo, QString *error)
{
    QList<MoveLine> lines;
    const bool ok = m_db.eachRow(
        QStringLiteral("SELECT D.Aut_ID, D.C_ID, D.C_Name, D.Amount, D.Total, D.isTaoCan, D.B_TaoCanAut_ID, D.TNo"
                       " FROM XFDetail D INNER JOIN XFMaster M ON M.Aut_ID = D.XFMasterAut_ID"
                       " WHERE M.BNo = ? AND lower(M.R_ID) = lower(?) AND M.isFinish = 0 ORDER BY D.Aut_ID"),
        {billNo, sourceTable}, [&lines](const QSqlQuery &q) {
            MoveLine l;
            l.autId = q.value(0).toLongLong();
            l.code = q.value(1).toString();
            l.name = q.value(2).toString();
            l.amount = Money::fromDb(q.value(3));
            l.total = Money::fromDb(q.value(4));
            l.setHead = q.value(5).toInt() != 0;
            l.setMember = !q.value(6).isNull();
            // 0 stands for a line without a set group. A head or member whose TNo is null keeps
            // its flag but also gets 0, matching isSetLine, which does not group such a line
            // either.
            l.setNo = (l.setHead || l.setMember) && !q.value(7).isNull() ? q.value(7).toInt() : 0;
            lines << l;
        });
    if (!ok) {
        if (error)
            *error = m_db.lastError();
        return std::nullopt;
    }
    return lines;
}

// The table row as it stands under the caller's lock; an empty table when no
// single row has the code, nullopt on a database error.
std::optional<TableMoves::Table> TableMoves::lockedTable(const QString &code)
{
    QList<Table> found;
    // Takes no lock itself and relies on the caller's lockTables. The LEFT JOIN keeps a table
    // whose type row is missing, with an empty type name.
    if (!m_db.eachRow(QStringLiteral("SELECT R.Aut_ID, R.R_ID, R.TZContent, T.TName, R.BNo, R.iType, R.isGroup"
                                     " FROM B_CRoom R LEFT JOIN B_CRoomType T ON T.Aut_ID = R.TAut_ID"
                                     " WHERE lower(R.R_ID) = lower(?)"),
                      {code}, [&found](const QSqlQuery &q) {
                          Table t;
                          t.autId = q.value(0).toLongLong();
                          t.code = q.value(1).toString();
                          t.name = q.value(2).toString();
                          t.typeName = q.value(3).toString();
                          t.billNo = q.value(4).toString();
                          t.state = q.value(5).toInt();
                          t.isGroup = q.value(6).toInt() != 0;
                          found << t;
                      }))
        return std::nullopt;
    // Two rows whose codes differ only in case count as no table, because neither could be chosen
    // with certainty.
    return found.size() == 1 ? found.first() : Table{};
}

MoveResult TableMoves::failed(const QString &messageId, const QString &text)
{
    MoveResult r;
    r.status = MoveResult::Status::Failed;
    r.messageId = messageId;
    r.text = text;
    r.error = m_db.lastError();
    // A failure can come after several rows have been changed, so the transaction is barred from
    // committing. The error text is read before this call.
    m_db.setRollbackOnly();
    return r;
}

// The bill leaves table code: its seating goes; the bills still seated keep the
// table (the one left takes it over alone, several hand the table row to the
// first); a table left without bills is freed.
bool TableMoves::leaveTable(const QString &code, const QString &billNo)
{
    // The seating is deleted first so that the query below finds only the bills that stay. A table
    // that is not shared simply has no such row.
    if (!m_db.exec(QStringLiteral("DELETE FROM XFDTRoom WHERE BNo = ? AND lower(R_ID) = lower(?)"), {billNo, code}))
        return false;
    const auto table = lockedTable(code);
    if (!table)
        return false;
    // Without a single table row there is nothing to free or hand over, and that is not an error.
    if (table->autId == 0)
        return true;
    struct Seating {
        qint64 id;
        QString billNo;
        int state;
    };
    QList<Seating> left;
    // The order by NR_ID decides which remaining bill becomes the main one.
    if (!m_db.eachRow(QStringLiteral("SELECT Aut_ID, BNo, iType FROM XFDTRoom WHERE lower(R_ID) = lower(?) ORDER BY NR_ID"),
                      {code}, [&left](const QSqlQuery &q) {
                          left.append({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toInt()});
                      }))
        return false;
    // Runs whether or not the leaving bill was the main one. With seatings for bills 101 and 102,
    // the departure of 101 puts 102 and its state into the table row and deletes the last seating,
    // so the table holds a single bill again.
    if (left.size() == 1) {
        return m_db.exec(QStringLiteral("UPDATE B_CRoom SET BNo = ?, iType = ? WHERE Aut_ID = ?"),
                         {left.first().billNo, left.first().state, table->autId})
            && m_db.exec(QStringLiteral("DELETE FROM XFDTRoom WHERE Aut_ID = ?"), {left.first().id});
    }
    // The table row names another bill or none, so it is not this bill's to free or reassign.
    if (table->billNo != billNo)
        return true;
    // The table is freed only here, when no seating remains and its row still names the leaving
    // bill.
    if (left.isEmpty())
        return m_db.exec(QStringLiteral("UPDATE B_CRoom SET ") + kFreeTable + QStringLiteral(" WHERE Aut_ID = ?"),
                         {table->autId});
    // The main bill left a table still shared by several: the first seating becomes its main bill.
    return m_db.exec(QStringLiteral("UPDATE B_CRoom SET BNo = ?, iType = ? WHERE Aut_ID = ?"),
                     {left.first().billNo, left.first().state, table->autId})
        && m_db.exec(QStringLiteral("UPDATE XFDTRoom SET MBNo = ? WHERE lower(R_ID) = lower(?)"),
                     {left.first().billNo, code});
}

MoveResult TableMoves::transferTable(const QString &sourceTable, const QString &billNo, const QString &targetTable,
                                     const QString &remark)
{
    const QString target = targetTable.trimmed();
    if (target.isEmpty())
        return refused(QStringLiteral("1057"));
    if (sameCode(target, sourceTable))
        return refused(QStringLiteral("1432"));
    // Every later step runs inside this transaction; the two checks above need no database.
    Transaction tx(m_db);
    if (!tx.isActive())
        return failed(QStringLiteral("1105"), QString());
    QString error;
    if (!BillGuard::lockTables(m_db, {sourceTable, target}, &error)) {
        MoveResult r = failed(QStringLiteral("1105"), QString());
        // Replaces the connection's last error, set by failed(), with the text lockTables
        // reported.
        r.error = error;
        return r;
    }
    // Read only after the lock is held; a state read earlier could be outdated by the time the
    // bill is moved.
    const auto t = lockedTable(target);
    if (!t)
        return failed(QStringLiteral("1105"), QString());
    if (t->autId == 0 || t->state != core::TableIdle)
        return refused(QStringLiteral("1104"));
    MoveResult r = wholeBill(sourceTable, billNo, *t, remark, true);
    // A failed commit turns a finished move into a failure, so the caller never sees Done for
    // changes that were not kept.
    if (r.ok() && !tx.commit())
        return failed(QStringLiteral("1105"), QString());
    return r;
}

MoveResult TableMoves::moveLines(const QString &sourceTable, const QString &billNo, const QString &targetTable,
                                 const QList<qint64> &lineIds)
{
    const QString target = targetTable.trimmed();
    if (target.isEmpty())
        return refused(QString(), QStringLiteral("请选择目标房台号！"));
    if (sameCode(target, sourceTable))
        return refused(QStringLiteral("1432"));
    Transaction tx(m_db);
    if (!tx.isActive())
        return failed(QString(), kMergeFailed);
    QString error;
    if (!BillGuard::lockTables(m_db, {sourceTable, target}, &error)) {
        MoveResult r = failed(QString(), kMergeFailed);
        r.error = error;
        return r;
    }
    const auto t = lockedTable(target);
    if (!t)
        return failed(QString(), kMergeFailed);
    MoveResult r;
    if (t->autId == 0)
        return refused(QStringLiteral("1057"));
    switch (t->state) {
    case core::TableIdle:
        // An idle target has no bill to merge into, so the whole bill moves and lineIds is
        // ignored, even when only some lines were chosen.
        r = wholeBill(sourceTable, billNo, *t, QString(), false);
        break;
    case core::TableOpened:
    case core::TableOrdered:
    case core::TableAllServed:
    case core::TableBillRequested:
        // An empty choice matters only for a merge, which is why it is checked here and not before
        // the switch.
        if (lineIds.isEmpty())
            return refused(QStringLiteral("1435"));
        r = merge(sourceTable, billNo, *t, lineIds);
        break;
    case core::TableCheckedOut:
        return refused(QStringLiteral("1431"));
    // Reserved tables, secondary banquet tables and unknown states end here, as they offer no bill
    // of their own to merge into.
    default:
        return refused(QString(), kTargetTaken);
    }
    if (r.ok() && !tx.commit())
        return failed(QString(), r.merged ? kMergeFailed : kLinesTransferFailed);
    return r;
}

// Inside the caller's transaction, both tables locked and the target seen idle.
MoveResult TableMoves::wholeBill(const QString &sourceTable, const QString &billNo, const Table &target,
                                 const QString &remark, bool fromTransfer)
{
    // transferTable reports failures by message id, the lines dialog by text, so exactly one of
    // the two is filled.
    const QString failId = fromTransfer ? QStringLiteral("1105") : QString();
    const QString failText = fromTransfer ? QString() : kLinesTransferFailed;
    const GuardedBill g = BillGuard::lockBillByNo(m_db, billNo, BillGuard::Want::Open);
    if (!g.ok())
        return fromGuard(g, failId, failText);
    // The bill may have been moved since the map was drawn; going on would clear a table it no
    // longer occupies.
    if (!sameCode(g.tableCode, sourceTable))
        return refused(QStringLiteral("1430"));

    const auto source = lockedTable(sourceTable);
    if (!source)
        return failed(failId, failText);
    // True when the table row itself names this bill. A further bill of a shared table must not
    // take along the table's state, its group flag or the banquet's secondary tables.
    const bool mainBill = source->autId != 0 && source->billNo == billNo;
    // A seating takes its own state along; the main bill the table's.
    const auto seatingState = m_db.scalar(
        QStringLiteral("SELECT iType FROM XFDTRoom WHERE BNo = ? AND lower(R_ID) = lower(?)"), {billNo, sourceTable});
    if (!seatingState)
        return failed(failId, failText);
    int state = !seatingState->isNull() ? seatingState->toInt() : (mainBill ? source->state : 0);
    // These states make no sense for a table that receives an open bill, so it becomes opened
    // instead. The 0 arises when the bill has neither a seating nor the table row.
    if (state == core::TableIdle || state == core::TableReserved || state == core::TableCheckedOut
        || state == core::TableBanquetSecondary || state == 0)
        state = core::TableOpened;

    // Taken only while still idle.
    const auto taken = m_db.scalar(QStringLiteral("UPDATE B_CRoom SET BNo = ?, iType = ?, isGroup = ?, GR_ID = '',"
                                                  " isCheck = 0, isFCheck = 0, isMorning = 0, isMessage = 0,"
                                                  " isMoveGo = 0, isClear = 0, isLock = 0"
                                                  " WHERE Aut_ID = ? AND iType = 1 RETURNING Aut_ID"),
                                   {billNo, state, mainBill && source->isGroup ? 1 : 0, target.autId});
    if (!taken)
        return failed(failId, failText);
    // No returned id means the WHERE clause matched nothing: the target is no longer idle and no
    // row has changed, so this is a refusal and not a failure.
    if (taken->isNull())
        return fromTransfer ? refused(QStringLiteral("1104")) : refused(QString(), kTargetTaken);

    // The banquet's secondary tables and its XFRoom rows follow the main table.
    if (mainBill
        && !m_db.exec(QStringLiteral("UPDATE B_CRoom SET GR_ID = ? WHERE lower(GR_ID) = lower(?) AND BNo = ? AND Aut_ID <> ?"),
                      {target.code, sourceTable, billNo, target.autId}))
        return failed(failId, failText);
    struct Room {
        qint64 id;
        QString code;
    };
    QList<Room> rooms;
    if (!m_db.eachRow(QStringLiteral("SELECT Aut_ID, R_ID FROM XFRoom WHERE XFMasterAut_ID = ? OR BNo = ?"),
                      {g.id, billNo}, [&rooms](const QSqlQuery &q) { rooms.append({q.value(0).toLongLong(), q.value(1).toString()}); }))
        return failed(failId, failText);
    for (const Room &room : std::as_const(rooms)) {
        // The row of the table itself takes the target's name and type too; the numbered seatings
        // below change only their code.
        if (sameCode(room.code, sourceTable)) {
            if (!m_db.exec(QStringLiteral("UPDATE XFRoom SET R_ID = ?, R_Name = ?, TName = ? WHERE Aut_ID = ?"),
                           {target.code, target.name, target.typeName, room.id}))
                return failed(failId, failText);
            continue;
        }
        // Extra seatings of the table: "A05-2" becomes "C01-2".
        const QString prefix = sourceTable + QLatin1Char('-');
        // Only a numeric suffix after the dash is renamed. With source A05, "A05-2" qualifies,
        // while "A05-X" and "A051" keep their codes.
        bool number = false;
        if (room.code.startsWith(prefix, Qt::CaseInsensitive)) {
            room.code.mid(prefix.size()).toInt(&number);
            if (number
                && !m_db.exec(QStringLiteral("UPDATE XFRoom SET R_ID = ? WHERE Aut_ID = ?"),
                              {target.code + room.code.mid(sourceTable.size()), room.id}))
                return failed(failId, failText);
        }
    }

    // Runs after the target has taken the bill and the banquet tables have been regrouped, and may
    // free the source row. The state and group flag used above come from the snapshot read before.
    if (source->autId != 0 && !leaveTable(sourceTable, billNo))
        return failed(failId, failText);

    const QString moved = movedInText(sourceTable);
    // A transfer stores the user's remark, or the generated text if there is none, and keeps the
    // generated text in MRemark as well. The lines dialog has no remark of its own, so it writes
    // the generated text and leaves MRemark alone.
    const bool billMoved = fromTransfer
        ? m_db.exec(QStringLiteral("UPDATE XFMaster SET R_ID = ?, R_Name = ?, Remark = ?, MRemark = ? WHERE Aut_ID = ?"),
                    {target.code, target.name, remark.isEmpty() ? moved : remark, moved, g.id})
        : m_db.exec(QStringLiteral("UPDATE XFMaster SET R_ID = ?, R_Name = ?, Remark = ? WHERE Aut_ID = ?"),
                    {target.code, target.name, moved, g.id});
    if (!billMoved)
        return failed(failId, failText);
    if (!core::EventLog::WriteLogRow(m_db, m_clock, m_operator, target.code, billNo, kTransferKind, moved))
        return failed(failId, failText);

    MoveResult r;
    // The kitchen learns the new table with the move, or the move does not happen.
    if (m_options.ZDTDL) {
        core::KitchenQueue queue(m_db, m_clock, m_options, m_operator);
        // Called once the bill row names the new table, since the queue is given only the bill's
        // id.
        const auto notice = queue.QueueTableChangeNotice(g.id);
        if (!notice.ok) {
            MoveResult f = failed(QStringLiteral("1434"), QString());
            f.error = notice.error;
            return f;
        }
        // A successful call may still have queued nothing, so the flag is passed on separately
        // from the result.
        r.noticeQueued = notice.queued;
    }
    r.status = MoveResult::Status::Done;
    r.targetTable = target.code;
    r.targetBillNo = billNo;
    return r;
}

// Inside the caller's transaction, both tables locked; the target holds a bill.
MoveResult TableMoves::merge(const QString &sourceTable, const QString &billNo, const Table &target,
                             const QList<qint64> &lineIds)
{
    const GuardedBill head = BillGuard::lockBillByNo(m_db, billNo, BillGuard::Want::Open);
    if (!head.ok())
        return fromGuard(head, QString(), kMergeFailed);
    if (!sameCode(head.tableCode, sourceTable))
        return refused(QStringLiteral("1430"));
    // The chosen lines are checked against the source bill and locked before the target bill is
    // touched.
    const GuardedBill g = BillGuard::lockLines(m_db, head.id, lineIds, BillGuard::Want::Open);
    if (!g.ok())
        return fromGuard(g, QString(), kMergeFailed);
    const GuardedBill into = BillGuard::lockBillByNo(m_db, target.billNo, BillGuard::Want::Open);
    // The table looked occupied but its bill is missing or closed, which is answered like a
    // checked-out table.
    if (into.outcome == GuardedBill::Outcome::NoBill || into.outcome == GuardedBill::Outcome::Closed)
        return refused(QStringLiteral("1431"));
    if (!into.ok())
        return fromGuard(into, QString(), kMergeFailed);
    // Two tables can name the same bill, as a banquet's do. Merging it into itself would leave no
    // line staying and void the very bill that holds the dishes.
    if (into.id == g.id)
        return refused(QStringLiteral("1432"));

    // Every line of the source under lock: a set meal goes whole, and what stays decides the void.
    QList<QSqlRecord> all;
    {
        QSqlQuery q = m_db.newQuery();
        if (!m_db.exec(QStringLiteral("SELECT * FROM XFDetail WHERE XFMasterAut_ID = ? ORDER BY Aut_ID")
                           + m_db.dialect().forUpdate(),
                       {g.id}, &q))
            return failed(QString(), kMergeFailed);
        while (q.next())
            all << q.record();
    }
    QSet<qint64> chosen(lineIds.begin(), lineIds.end());
    QSet<int> sets;
    // First pass: collect the group number of every set touched by a chosen line, so the second
    // pass can take in the set's other lines wherever they stand in the order.
    for (const QSqlRecord &l : std::as_const(all))
        if (chosen.contains(l.value(QStringLiteral("Aut_ID")).toLongLong()) && isSetLine(l))
            sets.insert(l.value(QStringLiteral("TNo")).toInt());
    QList<QSqlRecord> moving;
    int staying = 0;
    for (const QSqlRecord &l : std::as_const(all)) {
        const bool inSet = isSetLine(l) && sets.contains(l.value(QStringLiteral("TNo")).toInt());
        if (chosen.contains(l.value(QStringLiteral("Aut_ID")).toLongLong()) || inSet)
            moving << l;
        else
            ++staying;
    }
    const bool emptied = staying == 0;

    if (emptied) {
        // A reopened bill's payments and coupons would be lost with the void.
        const auto paid = m_db.scalar(QStringLiteral("SELECT (SELECT COUNT(*) FROM XFPayList WHERE XFMasterAut_ID = ?"
                                                     " AND (COALESCE(PTotal, 0) <> 0 OR COALESCE(YTotal, 0) <> 0))"
                                                     " + (SELECT COUNT(*) FROM XFTicket WHERE XFMasterAut_ID = ? OR BNo = ?)"),
                                      {g.id, g.id, billNo});
        if (!paid)
            return failed(QString(), kMergeFailed);
        // A partial merge skips this check because the source bill stays open and keeps its
        // payments and coupons.
        if (paid->toInt() > 0)
            return refused(QStringLiteral("1433"));
    }

    // Set meals take the next free group numbers of the target bill.
    const auto maxSet = m_db.scalar(QStringLiteral("SELECT MAX(TNo) FROM XFDetail WHERE XFMasterAut_ID = ?"), {into.id});
    if (!maxSet)
        return failed(QString(), kMergeFailed);
    // QSet has no defined order; sorting gives the sets their new numbers in the sequence they had
    // on the source bill.
    QList<int> setOrder = sets.values();
    std::sort(setOrder.begin(), setOrder.end());
    QMap<int, int> renumber;
    // With a highest number of 4 on the target, source sets 2 and 5 become 5 and 6. A target
    // without numbered lines starts at 1. Keeping the old numbers could fuse two different sets.
    int next = maxSet->isNull() ? 0 : maxSet->toInt();
    for (int s : std::as_const(setOrder))
        renumber.insert(s, ++next);

    // The source bill's commission employee takes the moved lines.
    const QVariant employee = g.bill.value(QStringLiteral("tcB_EmployeeAut_ID"));
    QVariant employeeName;
    // Null and 0 both mean no employee; the lines then keep the employee fields they already have.
    const bool withEmployee = !employee.isNull() && employee.toLongLong() != 0;
    if (withEmployee) {
        const auto name = m_db.scalar(QStringLiteral("SELECT E_Name FROM B_Employee WHERE Aut_ID = ?"), {employee});
        if (!name)
            return failed(QString(), kMergeFailed);
        // An employee id without a matching row gives an empty name, not a null one.
        employeeName = name->isNull() ? QVariant(QStringLiteral("")) : *name;
    }

    const QString remark = sourceTable + QStringLiteral(" 并入");
    bool unserved = false;
    for (const QSqlRecord &l : std::as_const(moving)) {
        const qint64 id = l.value(QStringLiteral("Aut_ID")).toLongLong();
        // A line outside any set keeps its TNo unchanged. All lines of a set get the same new
        // number and so stay together.
        const QVariant setNo = isSetLine(l) ? QVariant(renumber.value(l.value(QStringLiteral("TNo")).toInt()))
                                            : l.value(QStringLiteral("TNo"));
        const bool ok = withEmployee
            ? m_db.exec(QStringLiteral("UPDATE XFDetail SET XFMasterAut_ID = ?, Remark = ?, TNo = ?, tcEAut_ID = ?,"
                                       " TCEName = ? WHERE Aut_ID = ? AND XFMasterAut_ID = ?"),
                        {into.id, remark, setNo, employee, employeeName, id, g.id})
            : m_db.exec(QStringLiteral("UPDATE XFDetail SET XFMasterAut_ID = ?, Remark = ?, TNo = ?"
                                       " WHERE Aut_ID = ? AND XFMasterAut_ID = ?"),
                        {into.id, remark, setNo, id, g.id});
        if (!ok)
            return failed(QString(), kMergeFailed);
        if (!core::EventLog::WriteLogRow(m_db, m_clock, m_operator, sourceTable, into.billNo, kMergeKind,
                                         QStringLiteral("出品 ") + l.value(QStringLiteral("C_Name")).toString()
                                             + QStringLiteral(" 由 ") + sourceTable + QStringLiteral(" 并入")))
            return failed(QString(), kMergeFailed);
        // What remains to be served: an Amount of 5 with ChuPinAmount 3, FeiAmount 0 and TuiAmount
        // 1 leaves 1, so the line is still open.
        const Money left = Money::fromDb(l.value(QStringLiteral("Amount"))) - Money::fromDb(l.value(QStringLiteral("ChuPinAmount")))
            - Money::fromDb(l.value(QStringLiteral("FeiAmount"))) - Money::fromDb(l.value(QStringLiteral("TuiAmount")));
        unserved = unserved || left.sign() > 0;
    }

    MoveResult r;
    // When lines stay behind, the source bill keeps its deposit and stays open, and its table is
    // not touched.
    if (emptied) {
        // The deposit joins the target's; the voided bill keeps none.
        const Money pay = Money::fromDb(g.bill.value(QStringLiteral("Pay")));
        // Only a zero deposit is skipped. The COALESCE lets a target without any deposit start
        // from 0, where adding to null would give null.
        if (!pay.isZero()) {
            if (!m_db.exec(QStringLiteral("UPDATE XFMaster SET Pay = COALESCE(Pay, 0) + ? WHERE Aut_ID = ?"), {pay.toDb(), into.id})
                || !core::EventLog::WriteLogRow(m_db, m_clock, m_operator, target.code, into.billNo, kMergeKind,
                                                QStringLiteral("订金 ") + pay.toPlainString() + QStringLiteral(" 由 ")
                                                    + sourceTable + QStringLiteral(" 账单 ") + billNo + QStringLiteral(" 并入")))
                return failed(QString(), kMergeFailed);
        }
        // The lines have already moved and the deposit has been added to the target, so zeroing
        // the totals and Pay here keeps the money from being counted on both bills.
        if (!m_db.exec(QStringLiteral("UPDATE XFMaster SET isFinish = 1, GathTotal = 0, GathRate = 0, GathRemark = ?,"
                                      " GathDate = ?, Total = 0, XFTotal = 0, KType = 1, NoGath = 0, Return = 0, Pay = 0"
                                      " WHERE Aut_ID = ?"),
                       {QStringLiteral("并出到 ") + target.code + QStringLiteral(" 此单作废！！！"),
                        dates::toDb(m_clock.now()), g.id})
            || !core::EventLog::WriteLogRow(m_db, m_clock, m_operator, sourceTable, billNo, kMergeKind,
                                            QStringLiteral("全部出品已经并入 ") + target.code
                                                + QStringLiteral(" 此单作废！！！")))
            return failed(QString(), kMergeFailed);
        // The release is made for this bill number; leaveTable then removes its seating and hands
        // a shared table to the bills still there.
        const auto released = TableStates::SetTableState(m_db, m_clock, sourceTable, core::OpRelease, 0, billNo);
        if (!released.ok() || !leaveTable(sourceTable, billNo))
            return failed(QString(), kMergeFailed);
        r.sourceVoided = true;
        r.payMoved = pay;
    }
    // An opened or all-served target has dishes to serve again.
    if (target.state == core::TableOpened || (target.state == core::TableAllServed && unserved)) {
        // Ordered and bill-requested targets keep their state, as does an all-served one when
        // nothing merged is left to serve. An opened target always changes, even if the merged
        // dishes were already served.
        const auto ordered = TableStates::SetTableState(m_db, m_clock, target.code, core::OpSetState,
                                                        core::TableOrdered, into.billNo);
        if (!ordered.ok())
            return failed(QString(), kMergeFailed);
    }
    // The result is provisional until moveLines commits; merged also tells it which text to show
    // if that commit fails.
    r.status = MoveResult::Status::Done;
    r.merged = true;
    r.targetTable = target.code;
    r.targetBillNo = into.billNo;
    return r;
}

} // namespace zq::dinein
