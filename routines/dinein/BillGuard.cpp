/*
 * Locks a bill and hands back its rows as they stand under the lock, so that a change decides on
 * current data. The entry points for a bill meet in lockHeader, which collects the bill's tables,
 * locks them, then locks the XFMaster row and compares its state with the one wanted. lockLines
 * goes one level deeper, to the XFDetail rows. The order tables, bill, lines must stay the same
 * throughout, or two stations could each hold what the other waits for. The caller must already
 * have a transaction open, since the locks last only as long as it does.
 */
#include "BillGuard.h"

#include "Db.h"

#include <QHash>
#include <QSqlQuery>
#include <QVariantList>

#include <algorithm>

namespace zq::dinein {

namespace {

void fail(GuardedBill &g, Db &db, const QString &what)
{
    g.outcome = GuardedBill::Outcome::DbError;
    g.error = what + QStringLiteral(": ") + db.lastError();
    db.setRollbackOnly();
}

// where is a fixed fragment with one placeholder; the value itself is always bound through key.
GuardedBill lockHeader(Db &db, const QString &where, const QVariant &key, BillGuard::Want want)
{
    GuardedBill g;
    // The outcome keeps its default DbError. There is no transaction to mark for rollback, so only
    // the text is set.
    if (db.transactionDepth() == 0) {
        g.error = QStringLiteral("a bill can only be locked inside a transaction");
        return g;
    }
    // The tables first (a close and an order take them before the bill), then the bill.
    QStringList tables;
    // The fragment appears twice, hence key is bound twice. The second part adds the XFRoom tables
    // with the same bill number; without the BNo <> '' test an unnumbered bill would collect the
    // rows of others without a number. UNION ALL may repeat a code, which lockTables skips.
    const QString tableSql =
        QStringLiteral("SELECT R_ID FROM XFMaster WHERE %1 UNION ALL SELECT R.R_ID FROM XFRoom R"
                       " WHERE R.BNo <> '' AND R.BNo = (SELECT BNo FROM XFMaster WHERE %1)")
            .arg(where);
    if (!db.eachRow(tableSql, {key, key}, [&tables](const QSqlQuery &q) { tables << q.value(0).toString(); })) {
        fail(g, db, QStringLiteral("XFRoom"));
        return g;
    }
    QString error;
    if (!BillGuard::lockTables(db, tables, &error)) {
        g.error = error;
        db.setRollbackOnly();
        return g;
    }
    const auto row = db.firstRow(QStringLiteral("SELECT * FROM XFMaster WHERE ") + where + db.dialect().forUpdate(), {key});
    // A missing result means the query failed, whereas an empty record means it ran and found no
    // row; only the first marks the rollback.
    if (!row) {
        fail(g, db, QStringLiteral("XFMaster"));
        return g;
    }
    if (row->isEmpty()) {
        g.outcome = GuardedBill::Outcome::NoBill;
        return g;
    }
    // Filled before the state is judged, so a Closed or Open refusal still carries the row.
    g.bill = *row;
    g.id = row->value(QStringLiteral("Aut_ID")).toLongLong();
    g.billNo = row->value(QStringLiteral("BNo")).toString();
    g.tableCode = row->value(QStringLiteral("R_ID")).toString();
    const bool finished = row->value(QStringLiteral("isFinish")).toInt() != 0;
    if (want == BillGuard::Want::Open && finished)
        g.outcome = GuardedBill::Outcome::Closed;
    else if (want == BillGuard::Want::Closed && !finished)
        g.outcome = GuardedBill::Outcome::Open;
    else
        g.outcome = GuardedBill::Outcome::Ok;
    return g;
}

} // namespace

QString GuardedBill::messageId() const
{
    switch (outcome) {
    case Outcome::Ok: return QString();
    case Outcome::NoBill: return QStringLiteral("1403");
    case Outcome::Closed: return QStringLiteral("1404");
    case Outcome::Open: return QStringLiteral("1405");
    case Outcome::LineGone: return QStringLiteral("1406");
    case Outcome::DbError: break;
    }
    return QStringLiteral("1037");
}

bool GuardedBill::isLostRace(const QString &messageId)
{
    return messageId == QLatin1String("1403") || messageId == QLatin1String("1404")
        || messageId == QLatin1String("1405") || messageId == QLatin1String("1406");
}

// Takes the list by value, because it is thinned out and sorted here.
bool BillGuard::lockTables(Db &db, QStringList codes, QString *error)
{
    if (db.transactionDepth() == 0) {
        if (error)
            *error = QStringLiteral("tables can only be locked inside a transaction");
        return false;
    }
    // SQLite: the write transaction holds the whole database already.
    if (db.dialect().isSqlite())
        return true;
    // A null QString equals an empty one, so this also drops the code of a NULL R_ID.
    codes.removeAll(QString());
    // One order for every station, so two changes never wait on each other in a circle.
    std::sort(codes.begin(), codes.end(),
              [](const QString &x, const QString &y) { return x.compare(y, Qt::CaseInsensitive) < 0; });
    // The sort ignores case, so equal codes are neighbours: "a1", "A1", "B2" runs two queries, and
    // lower() in the SQL finds the table under either spelling.
    QString last;
    for (const QString &code : std::as_const(codes)) {
        if (code.compare(last, Qt::CaseInsensitive) == 0)
            continue;
        last = code;
        if (!db.exec(QStringLiteral("SELECT Aut_ID FROM B_CRoom WHERE lower(R_ID) = lower(?)") + db.dialect().forUpdate(),
                     {code})) {
            if (error)
                *error = QStringLiteral("B_CRoom: ") + db.lastError();
            db.setRollbackOnly();
            return false;
        }
    }
    return true;
}

GuardedBill BillGuard::lockBill(Db &db, qint64 billId, Want want)
{
    return lockHeader(db, QStringLiteral("Aut_ID = ?"), billId, want);
}

GuardedBill BillGuard::lockBillByNo(Db &db, const QString &billNo, Want want)
{
    // An empty number would match unnumbered rows.
    if (billNo.isEmpty()) {
        GuardedBill g;
        g.outcome = GuardedBill::Outcome::NoBill;
        return g;
    }
    return lockHeader(db, QStringLiteral("BNo = ?"), billNo, want);
}

// An empty lineIds gives the result of lockBill with no lines. The rows are locked by ascending
// Aut_ID but returned as asked: ids 9, 4 are locked as 4, 9 and come back as 9, 4.
GuardedBill BillGuard::lockLines(Db &db, qint64 billId, const QList<qint64> &lineIds, Want want)
{
    GuardedBill g = lockBill(db, billId, want);
    if (!g.ok() || lineIds.isEmpty())
        return g;
    QStringList marks;
    QVariantList params{billId};
    for (qint64 id : lineIds) {
        marks << QStringLiteral("?");
        params << id;
    }
    QHash<qint64, QSqlRecord> found;
    QSqlQuery q = db.newQuery();
    if (!db.exec(QStringLiteral("SELECT * FROM XFDetail WHERE XFMasterAut_ID = ? AND Aut_ID IN (%1) ORDER BY Aut_ID")
                         .arg(marks.join(QLatin1Char(',')))
                     + db.dialect().forUpdate(),
                 params, &q)) {
        fail(g, db, QStringLiteral("XFDetail"));
        return g;
    }
    while (q.next())
        found.insert(q.value(QStringLiteral("Aut_ID")).toLongLong(), q.record());
    for (qint64 id : lineIds) {
        // The query is tied to this bill, so a line moved to another bill is missing just like a
        // deleted one. The lines gathered so far are cleared so that no caller works on a part of
        // them.
        if (!found.contains(id)) {
            g.outcome = GuardedBill::Outcome::LineGone;
            g.lines.clear();
            return g;
        }
        g.lines << found.value(id);
    }
    return g;
}

} // namespace zq::dinein
