/*
 * Appends entries to the stored-value ledger P_VIPMoney and keeps B_Client.YMoney equal to the
 * ledger's sum. Post, Recharge and OpenCards share one path: open a transaction, lock the client
 * rows (unless the caller of Post holds them), build LedgerRow values, insert them, recompute
 * YMoney, commit. Post and Recharge take time-based numbers through insertNumbered, which moves on
 * until a whole set fits; OpenCards uses the card number and calls insertRows directly.
 * BillReversal only computes entries, which reach the ledger when a caller hands them to Post.
 * Database failures come back as false, an empty optional or a DbError status.
 */
#include "StoredValue.h"

#include "Dates.h"
#include "Db.h"
#include "RowBatch.h"

#include <QSet>
#include <QSqlQuery>

#include <algorithm>
#include <functional>

namespace zq::dinein {

namespace {

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

// How far a number may move from its time before the writer gives up: far more
// entries than one second could hold.
constexpr int kMaxSecondsMoved = 3600;

// Numbers already in the ledger among candidates. The term M_ID <> '' lets
// SQLite use the partial unique index.
std::optional<QSet<QString>> takenNumbers(Db &db, const QStringList &candidates)
{
    // An empty set means every candidate was free when read; an empty optional means the query
    // failed, which the caller must not take for free.
    QSet<QString> taken;
    QVariantList values;
    for (const QString &c : candidates)
        values << c;
    for (const auto &list : batch::inLists(values)) {
        if (!db.eachRow(QStringLiteral("SELECT M_ID FROM P_VIPMoney WHERE M_ID <> '' AND M_ID IN %1").arg(list.marks), list.params,
                        [&taken](const QSqlQuery &q) { taken.insert(q.value(0).toString()); }))
            return std::nullopt;
    }
    return taken;
}

// One ledger row to write.
struct LedgerRow {
    QString vip;
    QString ccip;
    QString mId;
    QString kind;
    Money amount;
    // Left empty by Post and OpenCards, which stores NULL; only Recharge gives each row a running
    // balance.
    std::optional<Money> balance; // YMoney
    QString remark;
    // Bill number for a payment, recharge number for a bonus row, card number for an opening row,
    // empty for the recharge row itself.
    QString xfid;
    QVariant xfDate;
};

// Writes rows that need unique numbers. A number taken meanwhile by a station
// that has not committed yet is only seen here as a conflict: then nothing of
// this set stays and false goes back in *placed, so the caller takes the next
// second.
bool insertRows(Db &db, const QVector<LedgerRow> &rows, const QVariant &whenDb, const QString &operatorName,
                bool *placed)
{
    const QString n = batch::numericType();
    // Ten column types, in the same order as the ten values added below and as v.column1 to
    // v.column10 in the INSERT; a new ledger field has to be added in all three places.
    batch::RowBatch batchRows({batch::integerType(), QString(), QString(), QString(), QString(), n, n, QString(),
                               QString(), db.dialect().dateTimeType()});
    for (const LedgerRow &r : rows)
        batchRows.add({int(batchRows.size()), r.vip, r.ccip, r.mId, r.kind, r.amount.toDb(),
                       r.balance ? r.balance->toDb() : QVariant(), r.remark, r.xfid, r.xfDate});
    QVariantList written;
    for (const auto &chunk : batchRows.chunks()) {
        // The two question marks for MDate and Operator stand before the chunk's values in the
        // statement, so whenDb and operatorName must lead the parameters. RETURNING yields one
        // Aut_ID per row really inserted; a row skipped by the conflict clause yields nothing.
        if (!db.eachRow(QStringLiteral("INSERT INTO P_VIPMoney (VIP, CCIP, F_Name, F_ID, M_ID, CZTT, CMoney, YMoney,"
                                       " Remark, XFID, XFDate, MDate, Operator)"
                                       " SELECT v.column2, v.column3, '', '', v.column4, v.column5, v.column6,"
                                       " v.column7, v.column8, v.column9, v.column10, ?, ?"
                                       " FROM %1 WHERE v.column1 IS NOT NULL ORDER BY v.column1"
                                       // No conflict target: the head office's card server keeps
                                       // its own form of the entry-number index.
                                       " ON CONFLICT DO NOTHING RETURNING Aut_ID")
                            .arg(chunk.values),
                        QVariantList{whenDb, operatorName} + chunk.params,
                        [&written](const QSqlQuery &q) { written << q.value(0); }))
            return false;
    }
    *placed = written.size() == rows.size();
    // Example: three rows with one number taken give two ids, 2 == 3 is false, and the two
    // inserted rows are deleted below.
    if (*placed)
        return true;
    for (const auto &list : batch::inLists(written)) {
        if (!db.exec(QStringLiteral("DELETE FROM P_VIPMoney WHERE Aut_ID IN %1").arg(list.marks), list.params))
            return false;
    }
    // True with *placed false tells the caller that nothing failed and another number may be
    // tried; false is kept for database errors.
    return true;
}

// Writes rows numbered by number(t) for the first second t from when on whose
// numbers are all free. The numbers of several seconds are looked up at once:
// entries made faster than one a second (a busy server, a batch) would
// otherwise cost a look-up for every second already used.
bool insertNumbered(Db &db, const std::function<QVector<LedgerRow>(const QDateTime &)> &rowsAt, const QDateTime &when,
                    const QString &operatorName, QString *usedNumber, QString *error)
{
    constexpr int kSecondsPerLook = 32;
    // MDate keeps the requested time even when the entry number moves to a later second.
    const QVariant whenDb = dates::toDb(when);
    QDateTime t = when;
    for (int moved = 0; moved <= kMaxSecondsMoved;) {
        // The last window is cut so that the seconds tried are when plus 0 to 3600: after 112 full
        // windows moved is 3584, and 3601 - 3584 leaves 17.
        const int span = qMin(kSecondsPerLook, kMaxSecondsMoved + 1 - moved);
        QVector<QVector<LedgerRow>> window;
        QStringList numbers;
        for (int k = 0; k < span; ++k) {
            window.append(rowsAt(t.addSecs(k)));
            for (const LedgerRow &r : std::as_const(window.last()))
                numbers << r.mId;
        }
        const auto taken = takenNumbers(db, numbers);
        if (!taken) {
            setError(error, QStringLiteral("P_VIPMoney: ") + db.lastError());
            return false;
        }
        for (const QVector<LedgerRow> &rows : std::as_const(window)) {
            // A second counts as free only if all its numbers are: with -1 free and -2 taken the
            // whole set moves on, so the rows of one call share one second.
            const bool free = std::none_of(rows.begin(), rows.end(),
                                           [&taken](const LedgerRow &r) { return taken->contains(r.mId); });
            if (!free)
                continue;
            // A number taken meanwhile by another station shows as not placed:
            // the next second is tried.
            bool placed = false;
            if (!insertRows(db, rows, whenDb, operatorName, &placed)) {
                setError(error, QStringLiteral("P_VIPMoney: ") + db.lastError());
                return false;
            }
            if (placed) {
                if (usedNumber && !rows.isEmpty())
                    *usedNumber = rows.first().mId;
                return true;
            }
        }
        moved += span;
        t = t.addSecs(span);
    }
    setError(error, QStringLiteral("P_VIPMoney: no free entry number near %1").arg(StoredValue::rechargeNumber(when)));
    return false;
}

// Takes a copy, so the caller's list keeps its order. The fixed order is what stops two
// transactions that lock the same members from each waiting for the other.
QStringList distinctSorted(QStringList codes)
{
    codes.removeDuplicates();
    std::sort(codes.begin(), codes.end());
    return codes;
}

} // namespace

QString StoredValue::paymentKind()
{
    return QStringLiteral("消费");
}

QString StoredValue::rechargeKind()
{
    return QStringLiteral("充值");
}

QString StoredValue::openingKind()
{
    return QStringLiteral("制卡面值");
}

QString StoredValue::bonusRemark()
{
    return QStringLiteral("充值赠送");
}

QString StoredValue::entryNumber(const QDateTime &when, int n)
{
    return rechargeNumber(when) + QLatin1Char('-') + QString::number(n);
}

// Goes down to the second, without milliseconds, so two recharges in one second start from the
// same number and insertNumbered has to separate them.
QString StoredValue::rechargeNumber(const QDateTime &when)
{
    return when.toString(QStringLiteral("yyyyMMddHHmmss"));
}

// The count is of rows found; a code without a client is no error here.
std::optional<int> StoredValue::LockMembers(Db &db, const QStringList &memberCodes, QString *error)
{
    int found = 0;
    for (const QString &code : distinctSorted(memberCodes)) {
        if (!db.eachRow(QStringLiteral("SELECT Aut_ID FROM B_Client WHERE C_ID = ?") + db.dialect().forUpdate(), {code},
                        [&found](const QSqlQuery &) { ++found; })) {
            setError(error, QStringLiteral("B_Client: ") + db.lastError());
            return std::nullopt;
        }
    }
    return found;
}

// YMoney is recomputed from the ledger instead of being adjusted by the amount just written, so
// running this twice changes nothing. COALESCE gives 0 for a member without ledger rows, where SUM
// alone would give NULL.
bool StoredValue::SyncBalances(Db &db, const QStringList &memberCodes, QString *error)
{
    QVariantList codes;
    for (const QString &code : distinctSorted(memberCodes))
        codes << code;
    for (const auto &list : batch::inLists(codes)) {
        if (!db.exec(QStringLiteral("UPDATE B_Client SET YMoney = (SELECT COALESCE(SUM(CMoney), 0) FROM P_VIPMoney"
                                    " WHERE VIP = B_Client.C_ID) WHERE C_ID IN %1")
                         .arg(list.marks),
                     list.params)) {
            setError(error, QStringLiteral("B_Client: ") + db.lastError());
            return false;
        }
    }
    return true;
}

std::optional<Money> StoredValue::Balance(Db &db, const QString &memberCode, QString *error)
{
    const auto sum = db.scalar(QStringLiteral("SELECT COALESCE(SUM(CMoney), 0) FROM P_VIPMoney WHERE VIP = ?"),
                               {memberCode});
    if (!sum) {
        setError(error, QStringLiteral("P_VIPMoney: ") + db.lastError());
        return std::nullopt;
    }
    return Money::fromDb(*sum);
}

bool StoredValue::Post(Db &db, const QVector<CardEntry> &entries, const QString &kind, const QString &billNo,
                       const QDateTime &when, const QString &operatorName, QString *error, Locks locks)
{
    setError(error, QString());
    if (entries.isEmpty())
        return true;
    Transaction tx(db);
    if (!tx.isActive()) {
        setError(error, QStringLiteral("begin: ") + db.lastError());
        return false;
    }
    QStringList members;
    for (const CardEntry &e : entries)
        members << e.memberCode;
    if (locks == Locks::Take && !LockMembers(db, members, error))
        return false;
    const auto rowsAt = [&](const QDateTime &t) {
        QVector<LedgerRow> rows;
        // rows.size() is still the count before the append, so entries get 1, 2, 3 in order.
        for (const CardEntry &e : entries)
            rows.append({e.memberCode, e.memberCode, entryNumber(t, int(rows.size()) + 1), kind, e.amount,
                         std::nullopt, QString(), billNo, QVariant()});
        return rows;
    };
    if (!insertNumbered(db, rowsAt, when, operatorName, nullptr, error))
        return false;
    if (!SyncBalances(db, members, error))
        return false;
    if (!tx.commit()) {
        setError(error, QStringLiteral("commit: ") + db.lastError());
        return false;
    }
    return true;
}

// Payments and their reversals share the kind and the bill number, so the sum is what the bill
// still holds. Example: -50 paid and +50 given back sum to 0 and give no entry; a second close of
// -30 makes it -30 and gives one entry of +30. This works only if the caller posts the entries
// with paymentKind() and the same billNo.
std::optional<QVector<CardEntry>> StoredValue::BillReversal(Db &db, const QString &billNo, QString *error)
{
    setError(error, QString());
    QVector<CardEntry> out;
    // An empty number would gather every entry without a bill (top-ups).
    if (billNo.isEmpty())
        return out;
    if (!db.eachRow(QStringLiteral("SELECT VIP, SUM(CMoney) FROM P_VIPMoney WHERE XFID = ? AND VIP IS NOT NULL"
                                   " AND CZTT = ? GROUP BY VIP ORDER BY VIP"),
                    {billNo, paymentKind()}, [&out](const QSqlQuery &q) {
                        // Only what the bill took goes back: a sum at or above 0
                        // has nothing left to give back.
                        const Money sum = Money::fromDb(q.value(1));
                        if (sum.sign() < 0)
                            out.append({q.value(0).toString(), -sum});
                    })) {
        setError(error, QStringLiteral("P_VIPMoney: ") + db.lastError());
        return std::nullopt;
    }
    return out;
}

RechargeResult StoredValue::Recharge(Db &db, const RechargeRequest &request, const QDateTime &when)
{
    RechargeResult r;
    using Status = RechargeResult::Status;
    if (request.amount.sign() <= 0) {
        r.status = Status::BadAmount;
        return r;
    }
    // Keeps an error text already written by Balance, insertNumbered or SyncBalances, and builds
    // one from lastError() only when r.error is empty.
    auto dbFail = [&](const QString &what) {
        r.status = Status::DbError;
        if (r.error.isEmpty())
            r.error = what + QStringLiteral(": ") + db.lastError();
        return r;
    };
    Transaction tx(db);
    if (!tx.isActive())
        return dbFail(QStringLiteral("begin"));
    // The member's row is the lock every writer of his ledger takes first.
    const auto member = db.firstRow(QStringLiteral("SELECT Aut_ID, CCIP, (SELECT COUNT(*) FROM B_Client c2 WHERE"
                                                   " c2.C_ID = B_Client.C_ID) FROM B_Client WHERE C_ID = ?")
                                        + db.dialect().forUpdate(),
                                    {request.memberCode});
    if (!member)
        return dbFail(QStringLiteral("B_Client"));
    // An empty row means no such client. A count other than 1 means the code is shared, and since
    // the ledger knows the member only by this code, the money could not be assigned to one of
    // them.
    if (member->isEmpty() || member->value(2).toInt() != 1 || request.memberCode.isEmpty()) {
        r.status = Status::NoMember;
        return r;
    }
    const QString cardText = member->value(1).toString();
    // Read after the lock, so no other recharge can slip between this sum and the rows built on
    // it.
    const auto balance = Balance(db, request.memberCode, &r.error);
    if (!balance)
        return dbFail(QStringLiteral("P_VIPMoney"));
    // The highest Aut_ID wins among the rules that fit, not the highest threshold: with rule 1
    // from 100 and rule 2 from 50, a recharge of 200 gets rule 2. No fitting rule gives an empty
    // row, which is no error.
    const auto rule = db.firstRow(QStringLiteral("SELECT CLName, SMoney FROM P_VIPMoneyCL WHERE CMoney <= ?"
                                                 " ORDER BY Aut_ID DESC LIMIT 1"),
                                  {request.amount.toDb()});
    if (!rule)
        return dbFail(QStringLiteral("P_VIPMoneyCL"));
    r.balanceBefore = *balance;
    const Money afterRecharge = *balance + request.amount;
    const bool withBonus = !rule->isEmpty();
    if (withBonus) {
        r.bonusName = rule->value(0).toString();
        r.bonus = Money::fromDb(rule->value(1));
    }
    // Example: balance 20, recharge 100, bonus 10: the recharge row shows 120 and the bonus row
    // 130, matching the order in which they are written.
    r.balanceAfter = afterRecharge + r.bonus;
    // Only the numbers depend on t; the balances were fixed under the lock. The bonus row points
    // back to its recharge through XFID, so the link moves along when the number does.
    const auto rowsAt = [&](const QDateTime &t) {
        const QString number = rechargeNumber(t);
        QVector<LedgerRow> rows{{request.memberCode, cardText, number, rechargeKind(), request.amount, afterRecharge,
                                 request.remark, QString(), QVariant()}};
        if (withBonus)
            rows.append({request.memberCode, cardText, number + QStringLiteral("-1"), r.bonusName, r.bonus,
                         r.balanceAfter, bonusRemark(), number, QVariant()});
        return rows;
    };
    if (!insertNumbered(db, rowsAt, when, request.operatorName, &r.entryNumber, &r.error))
        return dbFail(QStringLiteral("P_VIPMoney"));
    if (!SyncBalances(db, {request.memberCode}, &r.error))
        return dbFail(QStringLiteral("B_Client"));
    if (!tx.commit())
        return dbFail(QStringLiteral("commit"));
    r.status = Status::Done;
    return r;
}

bool StoredValue::OpenCards(Db &db, const QVector<OpeningEntry> &cards, const QDateTime &when,
                            const QString &operatorName, QString *error)
{
    setError(error, QString());
    if (cards.isEmpty())
        return true;
    Transaction tx(db);
    if (!tx.isActive()) {
        setError(error, QStringLiteral("begin: ") + db.lastError());
        return false;
    }
    QStringList members;
    for (const OpeningEntry &c : cards)
        members << c.memberCode;
    if (!LockMembers(db, members, error))
        return false;
    // The card number is the entry number: it does not move, a second opening
    // of one card is refused by the index.
    const QVariant whenDb = dates::toDb(when);
    QVector<LedgerRow> rows;
    rows.reserve(cards.size());
    for (const OpeningEntry &c : cards)
        rows.append({c.memberCode, c.cardText, c.memberCode, openingKind(), c.faceValue, std::nullopt, QString(),
                     c.memberCode, whenDb});
    bool placed = false;
    if (!insertRows(db, rows, whenDb, operatorName, &placed)) {
        setError(error, QStringLiteral("P_VIPMoney: ") + db.lastError());
        return false;
    }
    // insertRows has already deleted the rows that went in, and no later number is tried, unlike
    // in insertNumbered.
    if (!placed) {
        setError(error, QStringLiteral("P_VIPMoney: a card number is already in the ledger"));
        return false;
    }
    if (!SyncBalances(db, members, error))
        return false;
    if (!tx.commit()) {
        setError(error, QStringLiteral("commit: ") + db.lastError());
        return false;
    }
    return true;
}

} // namespace zq::dinein
