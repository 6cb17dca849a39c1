/*
 * Keeps accounts of stored drinks in C_JSCF and their items in C_JSCFDetail. newAccount and
 * newItem fill structs for editing without writing those rows; saveAccounts and saveItems write
 * them later, and an account needs its Aut_ID from a save before items can go under it. Deleting
 * an account and saving its items lock the same account row, so the two cannot interleave. Moving
 * an item from Stored to Taken is left to takeOut, a conditional update of its own.
 */
#include "StoredDrinks.h"

#include "BillNumbers.h"
#include "Clock.h"
#include "Dates.h"
#include "Db.h"
#include "ReadRows.h"

#include <QSqlQuery>

namespace zq::dinein {

// These texts are the values of the Status column itself, matched in SQL and in stored(). Changing
// one would leave rows already written unmatched.
const QString StoredDrinks::Stored = QStringLiteral("存放");
const QString StoredDrinks::Taken = QStringLiteral("已取");

bool DrinkItem::stored() const
{
    return Status == StoredDrinks::Stored;
}

namespace {

DrinkResult refused(const QString &id)
{
    DrinkResult r;
    r.status = DrinkResult::Status::Refused;
    r.messageId = id;
    return r;
}

// Call it straight after the failing statement, since the text comes from the connection's last
// error. In a return statement the result is built before the caller's Transaction is destroyed,
// so ending the transaction cannot replace that text first.
DrinkResult failed(Db &db)
{
    DrinkResult r;
    r.status = DrinkResult::Status::DbError;
    r.messageId = QStringLiteral("1030");
    r.error = db.lastError();
    return r;
}

// The order is tied to the indexes 0 to 9 in readItem; add or move a column in both places.
const QString kItemColumns = QStringLiteral(
    "Aut_ID, C_JSCFAut_ID, JSContent, CFDate, KDateNum, COperator, Status, QZDate, QOperator, Remark");

DrinkItem readItem(const QSqlQuery &q)
{
    DrinkItem i;
    i.id = q.value(0).toLongLong();
    i.accountId = q.value(1).toLongLong();
    i.JSContent = q.value(2).toString();
    i.CFDate = dates::fromDb(q.value(3));
    i.KDateNum = q.value(4).toInt();
    i.COperator = q.value(5).toString();
    i.Status = q.value(6).toString();
    i.QZDate = dates::fromDb(q.value(7));
    i.QOperator = q.value(8).toString();
    i.Remark = q.value(9).toString();
    return i;
}

// Locks an account row for the rest of the transaction; false when it is gone
// (*found) or on a database error.
bool lockAccount(Db &db, qint64 id, bool *found)
{
    QSqlQuery q = db.newQuery();
    if (!db.exec(QStringLiteral("SELECT Aut_ID FROM C_JSCF WHERE Aut_ID = ?") + db.dialect().forUpdate(), {id}, &q))
        return false;
    *found = q.next();
    // A missing row still counts as success here: the return value reports the query, *found
    // reports the row.
    return true;
}

} // namespace

StoredDrinks::StoredDrinks(Db &db, const Clock &clock) : m_db(db), m_clock(clock)
{
}

std::optional<QList<DrinkAccount>> StoredDrinks::accounts(QString *error)
{
    return readRows<DrinkAccount>(
        m_db, QStringLiteral("SELECT Aut_ID, JID, JMan, Tel, JMemo, JDate, operator FROM C_JSCF ORDER BY Aut_ID"), {},
        error, [](const QSqlQuery &q) {
            DrinkAccount a;
            a.id = q.value(0).toLongLong();
            a.JID = q.value(1).toString();
            a.JMan = q.value(2).toString();
            a.Tel = q.value(3).toString();
            a.JMemo = q.value(4).toString();
            a.JDate = dates::fromDb(q.value(5));
            // The column is called operator, a C++ keyword, hence the different field name.
            a.operatorName = q.value(6).toString();
            return a;
        });
}

std::optional<QList<DrinkItem>> StoredDrinks::items(qint64 accountId, QString *error)
{
    return readRows<DrinkItem>(
        m_db, QStringLiteral("SELECT %1 FROM C_JSCFDetail WHERE C_JSCFAut_ID = ? ORDER BY Aut_ID").arg(kItemColumns),
        {accountId}, error, readItem);
}

std::optional<DrinkItem> StoredDrinks::item(qint64 itemId, QString *error)
{
    return readFirst<DrinkItem>(m_db, QStringLiteral("SELECT %1 FROM C_JSCFDetail WHERE Aut_ID = ?").arg(kItemColumns),
                                {itemId}, error, readItem);
}

// Filters the list in memory without a query, keeping its order. Both conditions must hold and
// case is ignored: name "an" with number "a10" keeps JMan "Dan" with JID "A107", but not JID
// "A207".
QList<DrinkAccount> StoredDrinks::search(const QList<DrinkAccount> &loaded, const QString &name, const QString &number)
{
    QList<DrinkAccount> out;
    for (const DrinkAccount &a : loaded) {
        if ((name.isEmpty() || a.JMan.contains(name, Qt::CaseInsensitive))
            && (number.isEmpty() || a.JID.contains(number, Qt::CaseInsensitive)))
            out << a;
    }
    return out;
}

std::optional<DrinkAccount> StoredDrinks::newAccount(const QString &operatorId, const QString &operatorName,
                                                     QString *error)
{
    const auto number = core::BillNumbers::NextBillNumber(m_db, m_clock, QStringLiteral("C_JSCF"),
                                                          QStringLiteral("JID"), 0, operatorId);
    if (!number.ok) {
        if (error)
            *error = number.error;
        return std::nullopt;
    }
    // The id stays 0, which is what makes saveAccounts insert this account instead of updating
    // one.
    DrinkAccount a;
    a.JID = number.number;
    a.JDate = m_clock.now();
    a.operatorName = operatorName;
    return a;
}

DrinkResult StoredDrinks::newItem(const DrinkAccount &account, DrinkItem *item) const
{
    if (account.id == 0)
        return refused(QStringLiteral("1068"));
    *item = DrinkItem();
    // The item was reset just before, so a reused struct loses its old id and saveItems will
    // insert it. COperator stays empty for the caller to fill. On refusal *item is left untouched.
    item->accountId = account.id;
    item->CFDate = m_clock.now();
    item->KDateNum = 15;
    item->Status = Stored;
    DrinkResult r;
    r.status = DrinkResult::Status::Done;
    return r;
}

std::optional<int> StoredDrinks::parseKeepDays(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // Checked by hand because toInt would also accept a sign. " 15 " gives 15 and "0" gives 0,
    // while "-1", "+5" and "1.5" give nullopt.
    for (QChar c : t)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    bool ok = false;
    const int n = t.toInt(&ok);
    // Digits alone can still overflow int: "3000000000" passes the loop but fails in toInt, so it
    // gives nullopt.
    return ok ? std::optional<int>(n) : std::nullopt;
}

// Deletions run before the inserts and updates, all under one transaction, so each early return
// leaves without a commit.
DrinkResult StoredDrinks::saveAccounts(const QList<DrinkAccount> &rows, const QList<qint64> &deletedIds)
{
    Transaction tx(m_db);
    if (!tx.isActive())
        return failed(m_db);
    for (qint64 id : deletedIds) {
        bool found = false;
        if (!lockAccount(m_db, id, &found))
            return failed(m_db);
        if (!found)
            continue;   // deleted elsewhere already
        // Counted after the lock is taken: a concurrent saveItems needs the same row lock, so it
        // cannot add an item between this count and the deletes.
        const auto left = m_db.scalar(
            QStringLiteral("SELECT COUNT(*) FROM C_JSCFDetail WHERE C_JSCFAut_ID = ? AND Status = ?"), {id, Stored});
        // An empty result means the query failed, which must not be mistaken for a count of zero.
        if (!left)
            return failed(m_db);
        // One refusal also undoes the deletes done for earlier ids in this call.
        if (left->toInt() > 0)
            return refused(QStringLiteral("1512"));
        // Items all taken out go with their account.
        if (!m_db.exec(QStringLiteral("DELETE FROM C_JSCFDetail WHERE C_JSCFAut_ID = ?"), {id})
            || !m_db.exec(QStringLiteral("DELETE FROM C_JSCF WHERE Aut_ID = ?"), {id}))
            return failed(m_db);
    }
    DrinkResult r;
    for (const DrinkAccount &a : rows) {
        if (a.id == 0) {
            QSqlQuery q = m_db.newQuery();
            // RETURNING hands back the new Aut_ID in the same statement, so a row must be fetched
            // for the insert to count as successful.
            if (!m_db.exec(QStringLiteral("INSERT INTO C_JSCF (JID, JMan, Tel, JMemo, JDate, operator) "
                                          "VALUES (?, ?, ?, ?, ?, ?) RETURNING Aut_ID"),
                           {a.JID, a.JMan, a.Tel, a.JMemo, dates::toDb(a.JDate), a.operatorName}, &q)
                || !q.next())
                return failed(m_db);
            r.ids << q.value(0).toLongLong();
        } else {
            // JDate and operator are left out, so an edit keeps the account's original date and
            // operator.
            if (!m_db.exec(QStringLiteral("UPDATE C_JSCF SET JID = ?, JMan = ?, Tel = ?, JMemo = ? WHERE Aut_ID = ?"),
                           {a.JID, a.JMan, a.Tel, a.JMemo, a.id}))
                return failed(m_db);
            r.ids << a.id;
        }
    }
    if (!tx.commit())
        return failed(m_db);
    // The status starts as DbError and becomes Done only once the commit has succeeded.
    r.status = DrinkResult::Status::Done;
    return r;
}

DrinkResult StoredDrinks::saveItems(qint64 accountId, const QList<DrinkItem> &rows, const QList<qint64> &deletedIds)
{
    if (accountId == 0)
        return refused(QStringLiteral("1068"));
    // Checked before the transaction opens, so a bad row costs no lock. 0 days is accepted, -1 is
    // refused.
    for (const DrinkItem &i : rows)
        if (i.KDateNum < 0)
            return refused(QStringLiteral("1513"));
    Transaction tx(m_db);
    if (!tx.isActive())
        return failed(m_db);
    // Held for the transaction, so the account cannot be deleted under its new items.
    bool found = false;
    if (!lockAccount(m_db, accountId, &found))
        return failed(m_db);
    if (!found)
        return refused(QStringLiteral("1514"));
    for (qint64 id : deletedIds) {
        // Matching the account as well keeps an id belonging to another account from being
        // deleted. An id already gone matches nothing and is no error.
        if (!m_db.exec(QStringLiteral("DELETE FROM C_JSCFDetail WHERE Aut_ID = ? AND C_JSCFAut_ID = ?"), {id, accountId}))
            return failed(m_db);
    }
    DrinkResult r;
    for (const DrinkItem &i : rows) {
        if (i.id == 0) {
            QSqlQuery q = m_db.newQuery();
            // A new row is written as Stored whatever i.Status holds.
            if (!m_db.exec(QStringLiteral("INSERT INTO C_JSCFDetail (C_JSCFAut_ID, JSContent, CFDate, KDateNum, COperator, "
                                          "Status) VALUES (?, ?, ?, ?, ?, ?) RETURNING Aut_ID"),
                           {accountId, i.JSContent, dates::toDb(i.CFDate), i.KDateNum, i.COperator, Stored}, &q)
                || !q.next())
                return failed(m_db);
            r.ids << q.value(0).toLongLong();
        } else {
            // Never the state: a take-out written meanwhile stays.
            if (!m_db.exec(QStringLiteral("UPDATE C_JSCFDetail SET JSContent = ?, KDateNum = ?, COperator = ? "
                                          "WHERE Aut_ID = ? AND C_JSCFAut_ID = ?"),
                           {i.JSContent, i.KDateNum, i.COperator, i.id, accountId}))
                return failed(m_db);
            r.ids << i.id;
        }
    }
    if (!tx.commit())
        return failed(m_db);
    r.status = DrinkResult::Status::Done;
    return r;
}

DrinkResult StoredDrinks::takeOut(qint64 itemId, const QString &qOperator, const QString &remark)
{
    // One conditional statement: of two stations taking the same item out, one wins.
    QSqlQuery q = m_db.newQuery();
    // COALESCE keeps a QZDate already present and fills in the current time otherwise.
    if (!m_db.exec(QStringLiteral("UPDATE C_JSCFDetail SET Status = ?, QZDate = COALESCE(QZDate, ?), QOperator = ?, "
                                  "Remark = ? WHERE Aut_ID = ? AND Status = ?"),
                   {Taken, dates::toDb(m_clock.now()), qOperator, remark, itemId, Stored}, &q))
        return failed(m_db);
    // The affected row count tells who won. If two stations take item 7, the first changes 1 row
    // and gets Done; the second no longer finds it Stored, changes 0 rows and goes on to the check
    // below.
    if (q.numRowsAffected() == 1) {
        DrinkResult r;
        r.status = DrinkResult::Status::Done;
        r.ids << itemId;
        return r;
    }
    // Zero rows changed can mean taken already or deleted, so a second query tells them apart: a
    // count of 1 gives "1511", 0 gives "1514".
    const auto exists = m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM C_JSCFDetail WHERE Aut_ID = ?"), {itemId});
    if (!exists)
        return failed(m_db);
    return refused(exists->toInt() > 0 ? QStringLiteral("1511") : QStringLiteral("1514"));
}

} // namespace zq::dinein
