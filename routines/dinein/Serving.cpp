/*
 * Tracks how much of each bill line has been served and which dishes are produced, and lists what
 * is outstanding. Serving runs in one transaction: the bill and its lines are locked through
 * BillGuard, every item is checked against the locked rows, the quantities are written, the table
 * state is settled and only then is the work committed. A result other than Done leaves the
 * transaction uncommitted. Producing a dish is separate from this: it sets its own mark with a
 * single conditional statement and touches neither quantities nor table state.
 */
#include "Serving.h"

#include "BillGuard.h"
#include "Db.h"
#include "RowBatch.h"
#include "TableStates.h"

#include <QHash>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>

namespace zq::dinein {

namespace {

// What is left to serve of a line, rounded so that SQLite's binary fractions
// never leave a crumb; without alias written exactly as in the partial index
// IX_XFDetail_ToServe, so that the tracker's refresh can use it.
QString leftExpr(const QString &alias = QString())
{
    // The alias has to bring its own dot, as in "D.", because it is put directly before each
    // column name.
    return QStringLiteral("ROUND(COALESCE(%1Amount, 0) - COALESCE(%1FeiAmount, 0) - COALESCE(%1TuiAmount, 0)"
                          " - COALESCE(%1ChuPinAmount, 0), 4)")
        .arg(alias);
}

// Reads by column name, so a query must select kLineColumns, including the alias BillTable.
ServingLine lineFrom(const QSqlQuery &q)
{
    ServingLine l;
    l.autId = q.value(QStringLiteral("Aut_ID")).toLongLong();
    l.billId = q.value(QStringLiteral("XFMasterAut_ID")).toLongLong();
    l.no = q.value(QStringLiteral("No")).toInt();
    l.tableCode = q.value(QStringLiteral("BillTable")).toString();
    l.code = q.value(QStringLiteral("C_ID")).toString();
    l.name = q.value(QStringLiteral("C_Name")).toString();
    l.unit = q.value(QStringLiteral("Unit")).toString();
    l.jgWay = q.value(QStringLiteral("JGWay")).toString();
    l.cook = q.value(QStringLiteral("CPCS")).toString();
    l.amount = Money::fromDb(q.value(QStringLiteral("Amount")));
    l.song = Money::fromDb(q.value(QStringLiteral("SongAmount")));
    l.tui = Money::fromDb(q.value(QStringLiteral("TuiAmount")));
    l.fei = Money::fromDb(q.value(QStringLiteral("FeiAmount")));
    l.served = Money::fromDb(q.value(QStringLiteral("ChuPinAmount")));
    l.notServed = Money::fromDb(q.value(QStringLiteral("NoCPAmount")));
    l.produced = q.value(QStringLiteral("isChuPin")).toInt() != 0;
    return l;
}

// Needs XFDetail as D and XFMaster as M in the query. The table code comes from the bill, not from
// the line.
const QString kLineColumns = QStringLiteral(
    "D.Aut_ID, D.XFMasterAut_ID, D.No, M.R_ID AS BillTable, D.C_ID, D.C_Name, D.Unit, D.JGWay, D.CPCS, D.Amount,"
    " D.SongAmount, D.TuiAmount, D.FeiAmount, D.ChuPinAmount, D.NoCPAmount, D.isChuPin");

// An empty list means that no line matched; nullopt is kept for a database error.
std::optional<QList<ServingLine>> readLines(Db &db, const QString &sql, const QVariantList &params, QString *error)
{
    QList<ServingLine> out;
    if (!db.eachRow(sql, params, [&out](const QSqlQuery &q) { out.append(lineFrom(q)); })) {
        if (error)
            *error = db.lastError();
        return std::nullopt;
    }
    return out;
}

// Only builds the answer. Once something has been written, the caller must also mark the
// transaction for rollback.
ServeResult refused(const QString &messageId, const QString &lineName = QString())
{
    ServeResult r;
    r.status = ServeResult::Status::Refused;
    r.messageId = messageId;
    r.lineName = lineName;
    return r;
}

ServeResult dbError(const QString &error)
{
    ServeResult r;
    r.status = ServeResult::Status::DbError;
    r.messageId = QStringLiteral("1037");
    r.error = error;
    return r;
}

// Meant for a guard that is not ok: a database error keeps its text, other outcomes become a
// refusal with the guard's own message.
ServeResult fromGuard(const GuardedBill &g)
{
    if (g.outcome == GuardedBill::Outcome::DbError)
        return dbError(g.error);
    return refused(g.messageId());
}

// The table goes to "菜上齐" when nothing of the open bill is left to serve; in
// the caller's transaction, after the bill was locked.
bool settle(Db &db, const Clock &clock, const GuardedBill &g, ServeResult &r)
{
    const auto t = core::TableStates::CheckTableAllServed(db, clock, g.tableCode, g.billNo, int(g.id));
    if (!t.ok()) {
        // Replaces the whole result, so a Done set earlier is lost and commitOr will not commit.
        r = dbError(t.error);
        return false;
    }
    // Other successful outcomes leave this false and still count as success.
    r.tableAllServed = t.outcome == core::TableStateResult::Outcome::Changed;
    return true;
}

// Adds the quantities to the lines of g (locked, in the order of items), each by
// one conditional statement that never lets the served quantity pass what is left.
ServeResult serveLocked(Db &db, const Clock &clock, const GuardedBill &g, const QList<ServeItem> &items)
{
    // Indexed by id because items may name lines in a different order, or one line more than once.
    QHash<qint64, QSqlRecord> rows;
    for (const QSqlRecord &rec : g.lines)
        rows.insert(rec.value(QStringLiteral("Aut_ID")).toLongLong(), rec);

    // Everything is checked before the first write; one line may come twice.
    QHash<qint64, Money> asked;
    for (const ServeItem &item : items) {
        const QSqlRecord rec = rows.value(item.lineId);
        const QString name = rec.value(QStringLiteral("C_Name")).toString();
        // Lines with isTaoCan set are not served themselves; the lists and sums of this code pass
        // over them too.
        if (rec.value(QStringLiteral("isTaoCan")).toInt() != 0)
            return refused(QStringLiteral("1413"), name);
        if (item.quantity.sign() <= 0)
            return refused(QStringLiteral("1411"), name);
        // With 5 ordered, FeiAmount 1, TuiAmount 1 and 1 already served, 2 are left.
        const Money left = Money::fromDb(rec.value(QStringLiteral("Amount")))
            - Money::fromDb(rec.value(QStringLiteral("FeiAmount"))) - Money::fromDb(rec.value(QStringLiteral("TuiAmount")))
            - Money::fromDb(rec.value(QStringLiteral("ChuPinAmount")));
        if (left.sign() <= 0)
            return refused(QStringLiteral("1413"), name);
        // Adds up the items for the same line. With 2 left, two items of 1.5 each fit alone, but
        // the second brings the total to 3 and the whole call is refused with "1410" before a
        // write.
        const Money total = asked.value(item.lineId) + item.quantity;
        if (total > left)
            return refused(QStringLiteral("1410"), name);
        asked.insert(item.lineId, total);
    }

    // Both assignments and the condition see the row as it was before the update, so NoCPAmount
    // becomes the old remainder less the quantity. With 5 ordered, FeiAmount 1 and 1 served, 3 are
    // left; serving 2 writes ChuPinAmount 3 and NoCPAmount 1. RETURNING gives an id only if the
    // condition held, which is how a refusal is noticed.
    const QString update =
        QStringLiteral("UPDATE XFDetail SET ChuPinAmount = ROUND(COALESCE(ChuPinAmount, 0) + CAST(? AS NUMERIC(19,4)), 4),"
                       " NoCPAmount = %1 - CAST(? AS NUMERIC(19,4))"
                       " WHERE Aut_ID = ? AND XFMasterAut_ID = ? AND isTaoCan = 0 AND %1 >= CAST(? AS NUMERIC(19,4))"
                       " RETURNING Aut_ID")
            .arg(leftExpr());
    for (const ServeItem &item : items) {
        const QVariant q = item.quantity.toDb();
        // The quantity is bound three times: for the sum, for the new remainder and for the
        // condition.
        const auto done = db.scalar(update, {q, q, item.lineId, g.id, q});
        if (!done) {
            // Earlier items of this call may be written already; they must not survive the failure
            // of a later one.
            db.setRollbackOnly();
            return dbError(db.lastError());
        }
        // The lines are locked: a refusal here means another writer got past the lock.
        if (done->isNull()) {
            db.setRollbackOnly();
            return refused(QStringLiteral("1406"), rows.value(item.lineId).value(QStringLiteral("C_Name")).toString());
        }
    }
    ServeResult r;
    r.status = ServeResult::Status::Done;
    // The table is judged after the last quantity is written, in the same transaction, so it sees
    // the new remainders. If that fails, the quantities are undone as well.
    if (!settle(db, clock, g, r))
        db.setRollbackOnly();
    return r;
}

// A failed commit turns Done into a database error, so a caller never sees Done for quantities
// that were not kept.
ServeResult commitOr(Transaction &tx, Db &db, ServeResult r)
{
    if (r.status != ServeResult::Status::Done)
        return r;   // the guard rolls back
    if (!tx.commit())
        return dbError(db.lastError());
    return r;
}

// Declared ahead because Serve and ServeAnyBill call it before its definition in the reopened
// unnamed namespace.
ServeResult serveBill(Db &db, const Clock &clock, qint64 billId, const QList<ServeItem> &items, BillGuard::Want want);

} // namespace

std::optional<QList<ServingBill>> Serving::bills(Db &db, BillList which, QString *error)
{
    // Reads the last error when called, so it must directly follow the statement that failed.
    auto failed = [&db, error]() -> std::optional<QList<ServingBill>> {
        if (error)
            *error = db.lastError();
        return std::nullopt;
    };
    // First the bills, then their sums by key: one statement for both lets a
    // planner that misjudges the partial index walk every line of the year.
    QString idSql;
    switch (which) {
    case BillList::Unfinished:
        // There is no test of isFinish here: a closed bill with something left on a line is listed
        // too.
        idSql = QStringLiteral("SELECT DISTINCT XFMasterAut_ID FROM XFDetail WHERE %1 > 0 AND isTaoCan = 0").arg(leftExpr());
        break;
    case BillList::Finished:
        // Open bills only: once the day opening has marked old lines served,
        // every closed bill of the year would qualify.
        idSql = QStringLiteral("SELECT DISTINCT D.XFMasterAut_ID FROM XFMaster M INNER JOIN XFDetail D"
                               " ON D.XFMasterAut_ID = M.Aut_ID WHERE M.isFinish = 0 AND %1 <= 0 AND D.isTaoCan = 0")
                    .arg(leftExpr(QStringLiteral("D.")));
        break;
    case BillList::AllOpen:
        // An open bill without dishes yet is listed too, at 0/0.
        idSql = QStringLiteral("SELECT Aut_ID FROM XFMaster WHERE isFinish = 0");
        break;
    }
    QVariantList ids;
    if (!db.eachRow(idSql, {}, [&ids](const QSqlQuery &q) { ids << q.value(0).toLongLong(); }))
        return failed();
    // If no bill qualified, the loop does not run and the answer is an empty list, not nullopt.
    QList<ServingBill> out;
    for (const auto &list : batch::inLists(ids)) {
        // The LEFT JOIN keeps a bill without lines; its missing isTaoCan is NULL, so both CASE
        // expressions fall to ELSE and the sums are 0. Ordered is net: 5 with FeiAmount 1 and
        // TuiAmount 1 counts as 3.
        const QString sql =
            QStringLiteral("SELECT M.Aut_ID, M.BNo, M.R_ID, M.R_Name, M.X_ID,"
                           " SUM(CASE WHEN C.isTaoCan = 0 THEN COALESCE(C.Amount, 0) - COALESCE(C.FeiAmount, 0)"
                           " - COALESCE(C.TuiAmount, 0) ELSE 0 END) AS XAmount,"
                           " SUM(CASE WHEN C.isTaoCan = 0 THEN COALESCE(C.ChuPinAmount, 0) ELSE 0 END) AS SAmount"
                           " FROM XFMaster M LEFT JOIN XFDetail C ON M.Aut_ID = C.XFMasterAut_ID WHERE M.Aut_ID IN %1"
                           " GROUP BY M.Aut_ID, M.BNo, M.R_ID, M.R_Name, M.X_ID")
                .arg(list.marks);
        // Values are read by position, so the order of the selected columns and these indexes must
        // change together.
        if (!db.eachRow(sql, list.params, [&out](const QSqlQuery &q) {
                ServingBill b;
                b.autId = q.value(0).toLongLong();
                b.billNo = q.value(1).toString();
                b.tableCode = q.value(2).toString();
                b.tableName = q.value(3).toString();
                b.cardNo = q.value(4).toString();
                b.ordered = Money::fromDb(q.value(5));
                b.served = Money::fromDb(q.value(6));
                out.append(b);
            }))
            return failed();
    }
    // Rows come back in no fixed order within a batch, so the order by bill id is made once over
    // the joined batches.
    std::sort(out.begin(), out.end(), [](const ServingBill &x, const ServingBill &y) { return x.autId < y.autId; });
    return out;
}

std::optional<QList<ServingLine>> Serving::linesToServe(Db &db, qint64 billId, QString *error)
{
    // An unknown bill and a bill with nothing left both give an empty list. Aut_ID settles the
    // order of lines that share a No.
    return readLines(db,
                     QStringLiteral("SELECT %1 FROM XFDetail D INNER JOIN XFMaster M ON M.Aut_ID = D.XFMasterAut_ID"
                                    " WHERE D.XFMasterAut_ID = ? AND D.isTaoCan = 0 AND %2 > 0 ORDER BY D.No, D.Aut_ID")
                         .arg(kLineColumns, leftExpr(QStringLiteral("D."))),
                     {billId}, error);
}

std::optional<QList<ServingLine>> Serving::dishesToProduce(Db &db, QString *error)
{
    // Covers the lines of every bill and looks only at isChuPin: a line whose quantity is fully
    // served stays listed until CompleteDish marks it.
    return readLines(db,
                     QStringLiteral("SELECT %1 FROM XFDetail D INNER JOIN XFMaster M ON M.Aut_ID = D.XFMasterAut_ID"
                                    " WHERE D.isChuPin = 0 AND D.isTaoCan = 0 ORDER BY D.XFMasterAut_ID, D.Aut_ID")
                         .arg(kLineColumns),
                     {}, error);
}

// The sign is not tested here; serveLocked refuses zero and negative quantities with "1411".
std::optional<Money> Serving::parseQuantity(const QString &text)
{
    return Money::parse(text.trimmed());
}

ServeResult Serving::Serve(Db &db, const Clock &clock, qint64 billId, const QList<ServeItem> &items)
{
    // Differs from ServeAnyBill only in what the guard is asked to accept.
    return serveBill(db, clock, billId, items, BillGuard::Want::Open);
}

ServeResult Serving::ServeAnyBill(Db &db, const Clock &clock, qint64 billId, const QList<ServeItem> &items)
{
    return serveBill(db, clock, billId, items, BillGuard::Want::Any);
}

namespace {
ServeResult serveBill(Db &db, const Clock &clock, qint64 billId, const QList<ServeItem> &items, BillGuard::Want want)
{
    // Nothing to serve is Done at once, without looking up the bill or settling its table.
    if (items.isEmpty()) {
        ServeResult r;
        r.status = ServeResult::Status::Done;
        return r;
    }
    // Must be open before the guard locks, so that lock, checks and writes belong to one
    // transaction.
    Transaction tx(db);
    if (!tx.isActive())
        return dbError(db.lastError());
    // An item list may repeat a line. Each id is locked once here, while serveLocked adds up the
    // quantities.
    QList<qint64> ids;
    for (const ServeItem &item : items)
        if (!ids.contains(item.lineId))
            ids << item.lineId;
    const GuardedBill g = BillGuard::lockLines(db, billId, ids, want);
    if (!g.ok())
        return fromGuard(g);
    return commitOr(tx, db, serveLocked(db, clock, g, items));
}
} // namespace

ServeResult Serving::ServeRest(Db &db, const Clock &clock, qint64 billId, qint64 lineId)
{
    Transaction tx(db);
    if (!tx.isActive())
        return dbError(db.lastError());
    // The remainder is worked out from the row read under this lock, so another station cannot
    // change it between reading and writing.
    const GuardedBill g = BillGuard::lockLines(db, billId, {lineId}, BillGuard::Want::Open);
    if (!g.ok())
        return fromGuard(g);
    const QSqlRecord &rec = g.lines.first();
    const Money left = Money::fromDb(rec.value(QStringLiteral("Amount"))) - Money::fromDb(rec.value(QStringLiteral("FeiAmount")))
        - Money::fromDb(rec.value(QStringLiteral("TuiAmount"))) - Money::fromDb(rec.value(QStringLiteral("ChuPinAmount")));
    // Answered here because serveLocked would see a quantity of 0 and refuse it with "1411"
    // instead of "1413".
    if (left.sign() <= 0)
        return refused(QStringLiteral("1413"), rec.value(QStringLiteral("C_Name")).toString());
    // Goes through the same checks as a typed quantity, so a line with isTaoCan set is still
    // refused there.
    return commitOr(tx, db, serveLocked(db, clock, g, {ServeItem{lineId, left}}));
}

ServeResult Serving::SettleTable(Db &db, const Clock &clock, qint64 billId)
{
    Transaction tx(db);
    if (!tx.isActive())
        return dbError(db.lastError());
    // Asks for any bill, because a finished one is not an error here and is dealt with below.
    const GuardedBill g = BillGuard::lockBill(db, billId, BillGuard::Want::Any);
    ServeResult r;
    r.status = ServeResult::Status::Done;
    if (g.outcome == GuardedBill::Outcome::DbError)
        return dbError(g.error);
    // A missing or finished bill has nothing to settle: the answer is Done and the table keeps its
    // state.
    if (g.outcome == GuardedBill::Outcome::NoBill || g.bill.value(QStringLiteral("isFinish")).toInt() != 0) {
        tx.commit();
        return r;
    }
    // settle has already put the error into r; returning without a commit drops the transaction.
    if (!settle(db, clock, g, r))
        return r;
    return commitOr(tx, db, r);
}

CompleteResult Serving::CompleteDish(Db &db, qint64 lineId, const QString &cook)
{
    CompleteResult r;
    // The test of isChuPin = 0 decides between stations: if two complete the same dish, only the
    // first gets an id back, and the cook it wrote is not overwritten. A null cook is replaced by
    // an empty text, since Qt binds a null string as SQL NULL.
    const auto done = db.scalar(QStringLiteral("UPDATE XFDetail SET isChuPin = 1, CPCS = ?"
                                               " WHERE Aut_ID = ? AND isChuPin = 0 AND isTaoCan = 0 RETURNING Aut_ID"),
                                {cook.isNull() ? QStringLiteral("") : cook, lineId});
    if (!done) {
        r.messageId = QStringLiteral("1037");
        r.error = db.lastError();
        return r;
    }
    if (!done->isNull()) {
        r.status = CompleteResult::Status::Done;
        return r;
    }
    // Lost: tell a dish produced elsewhere from one that is gone.
    const auto still = db.scalar(QStringLiteral("SELECT COUNT(*) FROM XFDetail WHERE Aut_ID = ?"), {lineId});
    if (!still) {
        r.messageId = QStringLiteral("1037");
        r.error = db.lastError();
        return r;
    }
    r.status = CompleteResult::Status::Refused;
    // The count also finds a line with isTaoCan set, which the update passes over; it gets "1414"
    // like a dish already produced. Only a line that no longer exists gets "1406".
    r.messageId = still->toInt() > 0 ? QStringLiteral("1414") : QStringLiteral("1406");
    return r;
}

} // namespace zq::dinein
