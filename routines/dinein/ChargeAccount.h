#pragma once
#include "Coupons.h"
#include "Money.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

namespace zq {
class Db;
class Clock;
} // namespace zq

namespace zq::dinein {

// One row of a client's charge-account ledger (C_GuaZhang).
struct LedgerEntry {
    qint64 id = 0;
    QDateTime when; // GDate
    QString billNo; // BNo
    QString kind;   // GType
    Money in, out, balance; // IMoney, OMoney, SMoney
};

// Charging a bill to the account of its client ("挂账"). The header, the ledger
// row, the client's charged total, the bill's coupons and the states of its
// tables are written in one transaction: a failure leaves nothing behind.
class ChargeAccount {
public:
    struct Request {
        qint64 billId = 0;    // XFMaster.Aut_ID; the header must be saved already
        QString operatorId;   // GathUID: the cashier who closed the bill
        QString operatorName; // GathName, and Operator of the ledger row
        int shiftId = 0;      // ClassID of the closed bill
        // The coupon rows the window holds for the bill; without a value the
        // rows already stored for the bill are taken.
        std::optional<QVector<CouponRow>> coupons;
        // Header fields the window holds until the charge, written with it;
        // without a value the header's stored ones stand.
        struct HeldFields {
            bool isTicket = false;
            QString ticketNo; // TicketNo, also Ticket of the ledger row
            Money ticketTotal; // TicketTotal, also TicketMoney of the ledger row
            QString gathRemark;
            int changeMode = 0; // iGathType
        };
        std::optional<HeldFields> held;
        bool isClearRoom = false; // option isClearRoom: the tables are released as well
    };

    enum class Status {
        Charged,
        NoClient,   // "请选择挂账客户！": the bill has no client on file
        NotAllowed, // "1326": the client may not charge (isGZ off)
        OverLimit,  // "1099": credit limit below balance + bill total
        NoBill,     // "1324": no such bill
        BillClosed, // "1325": the bill is already closed or charged
        DbError,
        CouponUsed  // a coupon of the bill was used by another bill meanwhile: nothing written
    };

    struct Result {
        Status status = Status::DbError;
        QString messageId; // numbered message for the window, or empty
        QString message;   // plain message for the window, or empty
        QString error;     // database error text
        Money balanceBefore; // SMoney of the client's last ledger row
        Money creditLimit;   // GZMoney; zero means none
        Money balanceAfter;  // SMoney of the new row = new GZTotal
        qint64 entryId = 0;  // Aut_ID of the new ledger row
        QStringList couponsPassedOver;
        QStringList couponsUsedElsewhere; // CouponUsed: the coupons to take off the bill
    };

    static Result Charge(Db &db, const Clock &clock, const Request &request);

    // The client's balance: SMoney of its last ledger row, 0 without rows.
    static std::optional<Money> Balance(Db &db, qint64 clientId, QString *error = nullptr);
    // The client's ledger in entry order.
    static std::optional<QVector<LedgerEntry>> Ledger(Db &db, qint64 clientId, QString *error = nullptr);
};

} // namespace zq::dinein
