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

// The stored-value ledger P_VIPMoney and the balance YMoney that follows it. Every
// writer of the ledger goes through Post, so the balance is always the ledger's sum.
class StoredValue {
public:
    // The kind of a payment from a card and of its reversal (CZTT).
    static QString paymentKind();

    // Entry number of the n-th entry (from 1) written at when: "yyyyMMddHHmmss-n".
    static QString entryNumber(const QDateTime &when, int n);

    // Appends one row per entry, in order, numbered 1, 2, ... with entryNumber(when,
    // n), all of kind and bill (XFID) billNo, MDate when, Operator operatorName;
    // then each member's YMoney := the sum of his ledger. Joins the caller's
    // transaction (and makes one of its own otherwise).
    static bool Post(Db &db, const QVector<CardEntry> &entries, const QString &kind, const QString &billNo,
                     const QDateTime &when, const QString &operatorName, QString *error = nullptr);

    // What undoes the card payments of bill billNo: per member (in code order) the
    // opposite of the sum of the bill's ledger rows for him; none where that sum
    // is 0, so a bill reopened twice is given back once per close.
    static std::optional<QVector<CardEntry>> BillReversal(Db &db, const QString &billNo, QString *error = nullptr);
};

} // namespace zq::dinein
