#pragma once
#include "Money.h"

#include <QDateTime>
#include <QString>
#include <QVector>

#include <optional>

namespace zq {
class Db;
}

namespace zq::dinein {

// One entry of the stored-value ledger (a P_VIPMoney row) before it is written.
struct CardEntry {
    QString memberCode; // VIP and CCIP: the member's C_ID
    Money amount;       // CMoney: negative takes from the card, positive gives back
};

// The opening face value of a card made in a batch.
struct OpeningEntry {
    QString memberCode; // VIP, M_ID and XFID: the card number (the member's C_ID)
    QString cardText;   // CCIP
    Money faceValue;    // CMoney
};

// A recharge and the bonus that goes with it.
struct RechargeRequest {
    QString memberCode; // the member's C_ID
    Money amount;       // must be above 0
    QString remark;
    QString operatorName;
};

struct RechargeResult {
    enum class Status { Done, BadAmount, NoMember, DbError };
    Status status = Status::DbError;
    QString error;
    QString entryNumber;   // M_ID of the recharge row (the bonus row carries it + "-1")
    Money balanceBefore;   // the ledger's sum when the member was locked
    Money bonus;           // 0 when no rule applied
    QString bonusName;     // the rule's CLName
    Money balanceAfter;    // balanceBefore + amount + bonus
    bool ok() const { return status == Status::Done; }
};

// The stored-value ledger P_VIPMoney and the balance YMoney that follows it. It is
// the only code that writes the ledger. Every writer locks the members it touches
// first (in code order), reads their balance as the ledger's sum, writes its rows
// and sets B_Client.YMoney to the new sum, inside the caller's transaction or one
// of its own. On SQLite the write transaction serialises writers; on PostgreSQL
// the member row's lock does, and a time-stamped entry number another station has
// taken moves the entry to the next free second.
class StoredValue {
public:
    // The kind of a payment from a card and of its reversal (CZTT).
    static QString paymentKind();
    // The kind of a recharge row and of an opening row.
    static QString rechargeKind();
    static QString openingKind();
    // Remark of a bonus row.
    static QString bonusRemark();

    // Entry number of the n-th entry (from 1) written at when: "yyyyMMddHHmmss-n".
    static QString entryNumber(const QDateTime &when, int n);
    // Number of a recharge written at when: "yyyyMMddHHmmss".
    static QString rechargeNumber(const QDateTime &when);

    // Appends one row per entry, in order, numbered 1, 2, ... with entryNumber(t,
    // n), all of kind and bill (XFID) billNo, MDate when, Operator operatorName;
    // t is when, or the next second whose numbers are all free. Then each
    // member's YMoney := the sum of his ledger. Joins the caller's transaction
    // (and makes one of its own otherwise). The members' rows are locked first,
    // unless the caller says its transaction holds those locks already.
    enum class Locks { Take, Held };
    static bool Post(Db &db, const QVector<CardEntry> &entries, const QString &kind, const QString &billNo,
                     const QDateTime &when, const QString &operatorName, QString *error = nullptr,
                     Locks locks = Locks::Take);

    // What undoes the card payments of bill billNo: per member (in code order) the
    // opposite of the sum of the bill's ledger rows for him, only where the bill
    // took from the card; none where that sum is 0, so a bill reopened twice is
    // given back once per close, and never more than the bill took.
    static std::optional<QVector<CardEntry>> BillReversal(Db &db, const QString &billNo, QString *error = nullptr);

    // A recharge: the "充值" row and, when a bonus rule applies (the newest rule of
    // P_VIPMoneyCL whose CMoney is not above the amount), its bonus row, in one
    // transaction; the rows' YMoney come from the locked balance.
    static RechargeResult Recharge(Db &db, const RechargeRequest &request, const QDateTime &when);

    // The opening rows of cards made in a batch ("制卡面值"), then each card's
    // YMoney := the sum of its ledger. The members must exist (the caller has
    // written them in its transaction).
    static bool OpenCards(Db &db, const QVector<OpeningEntry> &cards, const QDateTime &when,
                          const QString &operatorName, QString *error = nullptr);

    // The sum of a card's ledger; nullopt on a database error.
    static std::optional<Money> Balance(Db &db, const QString &memberCode, QString *error = nullptr);

    // Locks the members' rows (in code order) for the rest of the transaction and
    // gives how many of the codes name a client; nullopt on a database error.
    static std::optional<int> LockMembers(Db &db, const QStringList &memberCodes, QString *error = nullptr);

    // B_Client.YMoney := the ledger's sum for each of the members.
    static bool SyncBalances(Db &db, const QStringList &memberCodes, QString *error = nullptr);
};

} // namespace zq::dinein
