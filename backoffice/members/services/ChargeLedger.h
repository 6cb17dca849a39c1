#pragma once
#include "Money.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

namespace zq {
class Db;
class Clock;
} // namespace zq

namespace zq::members {

// A C_GuaZhang row as the charge-account windows show it.
struct ChargeEntry {
    qint64 id = 0;
    qint64 clientId = 0;   // B_ClientAut_ID
    QString clientCode;    // C_ID
    qint64 billId = 0;     // BillAut_ID
    QString number;        // BNo
    QDateTime started;     // BDate
    QDateTime when;        // GDate
    QString kind;          // GType ("期初" for a statement's opening row)
    Money in, out, balance; // IMoney, OMoney, SMoney
    QString ticket;
    Money ticketMoney;
    QString person;        // GMan
    QString way;
    QString operatorName;
    QString memo;
};

// A client that owes (or is owed) something.
struct ChargeClient {
    qint64 id = 0;
    QString code, name;
    Money balance;   // GZTotal
    Money limit;     // GZMoney
    QString linkMan, tel, mobile;
};

// Repayments and adjustments of the charge accounts, and their statement.
class ChargeLedger {
public:
    static QString repaymentKind(); // "回款"
    static QString adjustmentKind(); // "调整"
    static QString chargeKind();    // "挂账"
    static QString openingKind();   // "期初"

    // Clients whose GZTotal is not 0, by code.
    static std::optional<QVector<ChargeClient>> ClientsWithBalance(Db &db, QString *error = nullptr);
    // ΣIMoney − ΣOMoney of the client's entries.
    static std::optional<Money> Balance(Db &db, qint64 clientId, QString *error = nullptr);
    // The payment ways a repayment may name (B_PayWay.PName, by code).
    static std::optional<QStringList> PaymentWays(Db &db, QString *error = nullptr);
    static std::optional<ChargeEntry> Entry(Db &db, qint64 entryId, QString *error = nullptr);

    // The statement for the days begin..end: the newest entry before begin
    // 00:00 as the opening row ("期初", its balance, no amounts), then the
    // entries with begin 00:00 <= GDate < (end + 1) 00:00, in order of entry.
    static std::optional<QVector<ChargeEntry>> Statement(Db &db, qint64 clientId, const QDate &begin,
                                                         const QDate &end, QString *error = nullptr);

    struct EntryRequest {
        qint64 clientId = 0;
        QString amountText;    // OMoney of a repayment, IMoney of an adjustment, as typed
        QString way;           // repayment
        QString ticket;        // repayment
        QString ticketMoneyText; // repayment; empty is 0
        QString person;        // GMan
        QString memo;
        QString operatorName;
        QString operatorId;    // for numbering rules that carry the operator
        QDateTime started;     // BDate; invalid: now
    };
    struct EntryResult {
        QString messageId;   // "1029" saved; "1030" failed; or the refusal
        QString error;
        qint64 entryId = 0;
        QString number;
        Money balanceBefore, balanceAfter;
        bool ok() const { return messageId == QStringLiteral("1029"); }
    };
    // Repayment: "1108" without a way, "1683" unless the amount is a number
    // above 0, "1684" for a bad invoice amount. The client is locked, the
    // balance taken inside the transaction, the number drawn, the entry written
    // with SMoney = the balance after it, GZTotal set to that balance.
    static EntryResult Repay(Db &db, const Clock &clock, const EntryRequest &request);
    // Adjustment: "1181" without a note, "1685" unless the amount is a number;
    // otherwise as a repayment.
    static EntryResult Adjust(Db &db, const Clock &clock, const EntryRequest &request);
};

} // namespace zq::members
