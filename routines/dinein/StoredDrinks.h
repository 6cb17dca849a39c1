#pragma once
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace zq {
class Db;
class Clock;
} // namespace zq

namespace zq::dinein {

// A guest's account of drinks left with the restaurant (C_JSCF).
struct DrinkAccount {
    qint64 id = 0;   // Aut_ID; 0 until saved
    QString JID, JMan, Tel, JMemo, operatorName;
    QDateTime JDate;
};

// One item stored under an account (C_JSCFDetail).
struct DrinkItem {
    qint64 id = 0;   // Aut_ID; 0 until saved
    qint64 accountId = 0;
    QString JSContent;
    QDateTime CFDate;
    int KDateNum = 15;
    QString COperator;
    QString Status;
    QDateTime QZDate;   // invalid while stored
    QString QOperator, Remark;
    bool stored() const;
};

struct DrinkResult {
    enum class Status { Done, Refused, DbError };
    Status status = Status::DbError;
    // "1068" an item for an unsaved account; "1511" the item was taken out
    // already; "1512" an account that still holds stored items; "1513" days to
    // hold that are not a whole number >= 0; "1514" the account or item is gone;
    // "1030" a database error while saving (error holds it).
    QString messageId;
    QString error;
    QList<qint64> ids;   // saveAccounts / saveItems: Aut_ID of each row given, in order
    bool ok() const { return status == Status::Done; }
};

// Guests' stored drinks: accounts and their items. Each save is one
// transaction; taking an item out changes it only while it is still stored.
class StoredDrinks {
public:
    static const QString Stored;   // "存放"
    static const QString Taken;    // "已取"

    StoredDrinks(Db &db, const Clock &clock);

    std::optional<QList<DrinkAccount>> accounts(QString *error = nullptr);
    std::optional<QList<DrinkItem>> items(qint64 accountId, QString *error = nullptr);
    // One item; nullopt when it is gone or on a database error (*error).
    std::optional<DrinkItem> item(qint64 itemId, QString *error = nullptr);

    // The loaded accounts whose JMan contains name and whose JID contains number
    // (an empty text sets no condition).
    static QList<DrinkAccount> search(const QList<DrinkAccount> &loaded, const QString &name, const QString &number);

    // A new account, not saved: its number is drawn now from the rule "C_JSCF"
    // (a number given up leaves a gap). nullopt on a database error (*error).
    std::optional<DrinkAccount> newAccount(const QString &operatorId, const QString &operatorName,
                                           QString *error = nullptr);
    // A new item of a saved account, stored now and held 15 days; "1068" when the
    // account is not saved yet.
    DrinkResult newItem(const DrinkAccount &account, DrinkItem *item) const;

    // Days to hold as typed: a whole number >= 0.
    static std::optional<int> parseKeepDays(const QString &text);

    // Writes the accounts (new ones inserted, the others' JID, JMan, Tel and
    // JMemo) and deletes the accounts of deletedIds with their items, in one
    // transaction. An account that still holds a stored item is not deleted:
    // "1512" and nothing at all is written.
    DrinkResult saveAccounts(const QList<DrinkAccount> &rows, const QList<qint64> &deletedIds);
    // Writes the items of one account (new ones inserted, the others' content,
    // days and storing operator; never their state) and deletes deletedIds, in
    // one transaction. Anything refused writes nothing.
    DrinkResult saveItems(qint64 accountId, const QList<DrinkItem> &rows, const QList<qint64> &deletedIds);

    // Takes a stored item out now (a time already filled stays): only while its
    // Status is still "存放", else "1511" (or "1514" when it is gone).
    DrinkResult takeOut(qint64 itemId, const QString &qOperator, const QString &remark);

private:
    Db &m_db;
    const Clock &m_clock;
};

} // namespace zq::dinein
