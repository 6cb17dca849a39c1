#pragma once
#include "Coupons.h"
#include "Money.h"
#include "TableStates.h"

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

using core::TableStateResult;

// One payment row of a bill (XFPayList): one per payment way.
struct PaymentRow {
    qint64 id = 0;     // Aut_ID; the payment button carries it
    QString wayId;     // P_ID
    QString name;      // PName
    Money rate = Money::fromInt(1);
    Money yTotal;      // amount in the way's own currency
    Money pTotal;      // yTotal x rate, in the house currency
    QString remark;    // member code of a card payment, else empty

    // The way named "储值卡" is paid from a member's stored value.
    bool isCard() const;
};

// A member found by the text read from his card: its inner code B_Client.CCIP,
// or the card number C_ID of a card without one (MemberCards::paymentCardCondition).
struct CardMember {
    qint64 clientId = 0;
    QString code;       // C_ID
    QString name;       // C_Name
    qint64 employeeId = 0; // B_EmployeeAut_ID, 0 when none
    qint64 planId = 0;     // disFAAut_ID, 0 when none
    Money balance;         // the stored value the ledger gives (sum of P_VIPMoney.CMoney)
};

// Payment and closing of a dine-in bill. Nothing here shows a window: results
// carry the numbered or plain message the window shows.
//
// Close writes the header, the payment rows, one stored-value ledger row per card
// payment (lowering the card's balance with it), the bill's coupons and their
// use, the member's points and the states of the bill's tables in one
// transaction: a crash leaves either an open bill on an occupied table or a
// closed bill on a checked-out one. The cash drawer and the receipt come after a
// committed close only.
class CheckoutClose {
public:
    // The bill's payment rows in Aut_ID order. A bill without rows first gets one
    // per payment way (B_PayWay, Aut_ID order) with P_ID, PName and Rate.
    static std::optional<QVector<PaymentRow>> EnsurePaymentRows(Db &db, qint64 billId, QString *error = nullptr);
    // The rows as stored, without creating any.
    static std::optional<QVector<PaymentRow>> LoadPaymentRows(Db &db, qint64 billId, QString *error = nullptr);

    // An amount typed for a row: YTotal := text, PTotal := Rate x YTotal (two
    // decimals, half up), Remark := memberCode. False, row unchanged, when the
    // text is not a number.
    static bool EnterAmount(PaymentRow &row, const QString &text, const QString &memberCode = QString());
    // Sum of PTotal.
    static Money Received(const QVector<PaymentRow> &rows);
    // Every amount back to zero (what each recalculation does in the window); the
    // member codes go too, so a cleared card row is no card payment.
    static void ClearAmounts(QVector<PaymentRow> &rows);

    // The member whose card text this is; nullopt when not exactly one (or on a
    // database error, with *error set).
    static std::optional<CardMember> FindCardMember(Db &db, const QString &cardText, QString *error = nullptr);
    // A member's stored value as its ledger gives it.
    static std::optional<Money> CardBalance(Db &db, const QString &memberCode, QString *error = nullptr);
    // What a card payment takes of a bill: the receivable, or the balance when it
    // is lower (*belowReceivable then true: message "1180"); never below zero.
    static Money CardAmount(Money balance, Money receivable, bool *belowReceivable = nullptr);

    // "买单" with GathMD: state 8 (bill requested) for the bill's table.
    static TableStateResult RequestBill(Db &db, const Clock &clock, const QString &tableCode, const QString &billNo);

    struct CloseRequest {
        qint64 billId = 0;
        QVector<PaymentRow> payments;  // every row of the bill, as the window holds them
        QVector<CouponRow> coupons;    // the coupon rows the window holds
        int changeMode = 0;            // iGathType: 0 change, 1 shortfall written off, 2 tip
        QString gathRemark;            // GathRemark (the write-off reason)
        bool isTicket = false;         // invoice fields of the payment page
        QString ticketNo;
        Money ticketTotal;
        QString operatorId;            // GathUID
        QString operatorName;          // GathName, Operator of the ledger rows
        int shiftId = 0;               // ClassID
        bool shiftOnThisMachine = true; // IsShiftOnThisMachine; false: "1156"
        bool isClearRoom = false;      // option isClearRoom: the tables are released as well
    };

    enum class Status {
        Closed,
        NoPlan,          // "折扣为空，不可以结账"
        NoMode,          // "消费为空，不可以结账"
        NoShift,         // "1156"
        Unbalanced,      // "1077": receivable <> received - change + written off
        CardOverBalance, // "1180": a card payment above what the card's ledger holds
        CardUnknown,     // a card payment whose member code is no member's
        NoBill,
        AlreadyClosed,   // closed meanwhile (another station): nothing written
        DbError,         // "1037": rolled back, nothing written
        CardNegative,    // a card payment below zero (it would put money on the card)
        CouponUsed       // a coupon of the bill was used by another bill meanwhile: nothing written
    };

    struct CloseResult {
        Status status = Status::DbError;
        QString messageId;   // numbered message, or empty
        QString message;     // plain message, or empty
        QString error;       // database error text
        // The amounts as closed: receivable (the header's Total), received, change, written off.
        Money receivable, received, change, writtenOff;
        QStringList couponsPassedOver;  // void or gone meanwhile: written, not marked
        QStringList couponsUsedElsewhere; // CouponUsed: the coupons to take off the bill
        bool ok() const { return status == Status::Closed; }
    };

    // The commit of "结账": checks plan, mode, shift and the payment equation
    // against the stored Total, then writes everything in one transaction, the
    // table states (SetCheckedOutTables) last. A bill already closed is refused,
    // and so is a bill whose coupon another bill has used: one coupon never
    // lowers two bills.
    static CloseResult Close(Db &db, const Clock &clock, const CloseRequest &request);

    // The table step of a close or charge: the bill's table and every table of
    // its banquet (XFRoom) to state 6, then released (op 11) when isClearRoom is
    // set. Joins the caller's transaction.
    static bool SetCheckedOutTables(Db &db, const Clock &clock, const QString &billNo, bool isClearRoom,
                                    QString *error = nullptr);
    // Inside the caller's transaction, before the bill's row is locked: locks the
    // tables the bill holds. Opening a table and saving an order lock the table
    // before the bill, so a close taking them in the same order cannot deadlock
    // with them.
    static bool LockBillTables(Db &db, qint64 billId, QString *error = nullptr);

    // Points and plan of a member after a paid bill: by the client's Aut_ID when
    // clientId is not 0, else by member code. Runs in the caller's transaction.
    static bool AddMemberPoints(Db &db, const Clock &clock, qint64 clientId, const QString &memberCode,
                                Money billTotal, QString *error = nullptr);
    // What AddMemberPoints gave for billTotal, taken back when a closed bill is
    // reopened: XFTotal - billTotal, RecordTotal - the points the rule gives for
    // it (rounded as there). Last visit and plan stay. Same member lookup; runs
    // in the caller's transaction.
    static bool TakeBackMemberPoints(Db &db, qint64 clientId, const QString &memberCode, Money billTotal,
                                     QString *error = nullptr);
};

// The cash drawer, opened after a committed close and by "开钱箱".
// mode (option OpenBox): "有钱箱接打印机" sends the drawer pulse (KickBytes: 1B 70 00
// 3C F0 unless a marker file chooses other bytes) to the port LPT1 (see the port
// layer's ports.ini); "外部程序" starts boxFile detached, without arguments;
// anything else does nothing.
//
// The port is opened and written on a thread of its own: a port that is missing
// or stuck (a printer that is off, a device nobody reads) never holds the caller
// longer than the time-out. While it waits on the program's main thread, the
// caller keeps painting and running timers, but takes no input. A pulse that
// did not get through in time is dropped (the drawer stays shut even if the port
// wakes up later); while it hangs, further pulses to that port are refused at
// once instead of piling up.
class CashDrawer {
public:
    static constexpr int DefaultTimeoutMs = 3000;

    // False with *message set when the port fails: "无法打开数据端口:LPT1" (missing),
    // "无法数据" (write failed), "数据端口没有响应:LPT1" (no answer in time).
    static bool Open(const QString &appPath, const QString &mode, const QString &boxFile, QString *message = nullptr,
                     int timeoutMs = DefaultTimeoutMs);

    enum class Pulse { Written, OpenFailed, WriteFailed, TimedOut };
    // The pulse itself, to a device path. A path under /dev/ is never created; a
    // path elsewhere (a capture file) is created when missing.
    static Pulse SendPulse(const QString &device, int timeoutMs = DefaultTimeoutMs);
    static Pulse SendPulse(const QString &device, const QByteArray &bytes, int timeoutMs = DefaultTimeoutMs);
    // The pulse bytes for the drawer model, chosen by a marker file in appPath
    // (the first present wins): Money1.txt and Money2.txt 1B 70 00 3C FF,
    // Money3.txt 1B 1B 70 07, Money4.txt 1B 70 00 64 64; none 1B 70 00 3C F0.
    static QByteArray KickBytes(const QString &appPath);
    // The device that stands for a port name (platform/Ports: <appPath>/ports.ini [ports] or
    // the default LPTn -> /dev/lp(n-1), COMn -> /dev/ttyS(n-1)).
    static QString PortDevice(const QString &appPath, const QString &port);
};

} // namespace zq::dinein
