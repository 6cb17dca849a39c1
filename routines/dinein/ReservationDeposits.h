#pragma once
#include "Money.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace zq {
class Db;
class Clock;
} // namespace zq

namespace zq::dinein {

// A reservation whose deposit may be refunded.
struct RefundableReservation {
    qint64 id = 0;
    Money deposit;
    QString cno;
    QString handNo;     // C_ID
    QString name;
    QDateTime entered;  // ODate
    QString tel;
    bool finished = false;
    QString gathName;
};

// A refund row (CType "退订", IOType -1).
struct DepositRefund {
    qint64 id = 0;      // 0 while not saved
    QString cno;        // its own serial
    QString refundOf;   // CBNo: the reservation's CNo
    qint64 reservationId = 0;
    Money amount;       // DPay
    QString name;
    QString tel;
    QString handNo;
    QString remark;
    QDateTime entered;  // ODate
    QString operatorName;
};

// Filters of the reservation search; empty texts do not narrow. The dates
// include the whole of both days.
struct RefundFilter {
    QString cno, handNo, name, tel;
    QDate from, to;
};

struct DepositOperator {
    qint64 userId = 0;
    QString name;
};

struct DepositResult {
    enum class Outcome {
        Done,
        Refused,   // a rule refused it: messageId / message say why; nothing written
        Failed,    // database error (error); nothing written
    };
    Outcome outcome = Outcome::Failed;
    QString messageId;
    QString error;
    DepositRefund refund;

    bool ok() const { return outcome == Outcome::Done; }
};

// Deposits of reservations: refunded at most once, by at most the deposit, and
// never when the deposit counts toward the bill ("计消费").
class ReservationDeposits {
public:
    // Reservations whose deposit can be refunded, entered between the dates.
    static std::optional<QList<RefundableReservation>> searchReservations(Db &db, const RefundFilter &filter,
                                                                           QString *error = nullptr);
    // Refund rows entered between the dates, newest first.
    static std::optional<QList<DepositRefund>> searchRefunds(Db &db, const QDate &from, const QDate &to,
                                                             QString *error = nullptr);
    // A new, unsaved refund of the reservation: its serial (drawn now), the whole
    // deposit, the guest's name and telephone.
    static DepositResult draftRefund(Db &db, const Clock &clock, qint64 reservationId, const DepositOperator &op);
    // Writes the refund and marks the reservation refunded, in one transaction,
    // only while the reservation is neither refunded nor settled on its bill and
    // 0 < amount <= its deposit.
    static DepositResult saveRefund(Db &db, const Clock &clock, const DepositRefund &refund,
                                    const DepositOperator &op);
    // Deletes the refund row and reopens the reservation's deposit, in one
    // transaction, only while the row exists.
    static DepositResult undoRefund(Db &db, qint64 refundId);
};

} // namespace zq::dinein
