#pragma once
#include "Money.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace zq {
class Db;
class Clock;
} // namespace zq

namespace zq::dinein {

// A dine-in bill as the bill audit lists it (an XFMaster row).
struct AuditBill {
    qint64 id = 0;
    QString billNo;      // BNo
    QString manualNo;    // X_ID: manual bill or card number
    QString customer;    // C_Name
    QString memberCode;  // V_ID
    QString tableCode;   // R_ID; "@-@" for a bill without table
    QString tableName;   // R_Name
    QDateTime opened;    // X_Date
    int guests = 0;      // MNum
    Money total;         // Total
    Money paid;          // GathTotal
    bool finished = false; // isFinish
    bool charged = false;  // isGD
    bool costed = false;   // isCal
    bool voided = false;   // isZF
    int kType = 0;         // KType: 0 normal, 1 void, 2 walk-out
    QString cashier;       // GathName
    QDateTime closedAt;    // GathDate
    QString note;          // GathRemark

    // List colour: open red; closed by KType: 0 black, 2 maroon, any other blue.
    enum class Colour { Open, Closed, WalkOut, Void };
    Colour colour() const;
};

// The in-memory content filter of the list. Texts match as plain parts of the
// field ('%' and '_' are ordinary characters), without regard to letter case.
struct AuditFilter {
    enum class State { All, Closed, Open };
    QString billNo, manualNo, customer, memberCode;
    State state = State::All;
    bool charged = false; // "挂账": only charged bills; otherwise charged bills are hidden

    bool matches(const AuditBill &bill) const;
};

// "单据核查": the bills of a period, and the three operations on one bill that
// change its state without payment: walk-out (跑单), void (作废) and reopening
// (结单补救). Each operation runs in one write transaction that locks the bill
// (BillGuard), re-checks it, writes it with its log row and its tables, and
// for a reopening undoes what the close wrote on the member's card, points and
// coupons, so that a re-close charges and counts once.
class BillAudit {
public:
    enum class Action { WalkOut, Void, Reopen };

    // The bills opened from `from` up to and including the minute of `to`.
    static std::optional<QList<AuditBill>> Load(Db &db, const QDateTime &from, const QDateTime &to,
                                                QString *error = nullptr);
    static QList<AuditBill> Filter(const QList<AuditBill> &bills, const AuditFilter &filter);

    enum class Status {
        Done,
        Charged,   // isGD: plain message by action
        Costed,    // isCal: plain message by action
        NotOpen,   // walk-out or void of a closed bill: "1420"
        NotClosed, // reopening an open bill: "1421"
        NoNote,    // "1110" (walk-out, void) or "1117" (reopening)
        LostRace,  // the bill changed meanwhile (BillGuard's "1403"-"1405")
        DbError    // "1037": rolled back, nothing written
    };
    struct Result {
        Status status = Status::DbError;
        QString messageId; // numbered message, or empty
        QString message;   // plain message, or empty
        QString error;     // database error text
        // Reopening: the bill's table was not idle and kept its state ("1422").
        bool tableKept = false;
        bool ok() const { return status == Status::Done; }
    };

    // The refusals the window can tell from the listed bill before it asks
    // anything: charged, costed, or not in the state the action needs.
    static Result Precheck(const AuditBill &bill, Action action);

    struct Request {
        qint64 billId = 0;
        Action action = Action::WalkOut;
        QString note;          // the written note (GathRemark and the log)
        QString operatorName;  // of the log row and the card ledger
        bool isClearRoom = false; // option: release the tables of a closed bill at once
    };
    static Result Apply(Db &db, const Clock &clock, const Request &request);

    // Caption of the action ("跑单处理", "作废处理", "结单补救"): the log row's kind.
    static QString actionText(Action action);
};

} // namespace zq::dinein
