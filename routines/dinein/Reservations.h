#pragma once
#include "Money.h"
#include "ReservationSweep.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace zq {
class Db;
class Clock;
} // namespace zq

namespace zq::core {
struct Options;
}

namespace zq::dinein {

struct OrderLine;

// C_Order.Status.
enum ReservationStatus : int {
    ReservationUnarranged = 0,   // "未安排": tables not yet held
    ReservationArranged = 1,     // "安排": its tables are held in state 3
    ReservationVoid = 2,         // read like 3
    ReservationCancelled = 3,    // "作废"
};

// A table of a reservation (C_OrderRoom).
struct ReservationRoom {
    QString R_ID;
    QString R_Name;   // the table's TZContent
};

// A banquet host (C_OrderMan).
struct ReservationHost {
    QString BName;
    QString Remark;
};

// A dish ordered in advance (C_OrderMenu); the columns mean what the bill
// line's columns of the same names mean.
struct ReservationDish {
    qint64 B_ChuPinAut_ID = 0;
    int No = 0;
    qint64 B_CRoomAut_ID = 0;
    QString R_ID;
    QString C_ID, C_Name, Unit;
    Money SPrice;
    int disFA = 0;
    Money disCount = Money::fromInt(1);
    QString disMemo, JGWay;
    Money JPrice, AddPrice;
    Money Amount = Money::fromInt(1);
    Money YTotal, Total;
    QString TypeName;
    QDateTime XDate;
    QString Operator;
    qint64 tcEAut_ID = 0;
    QString TCEName, Remark, Remark1;
    int UnitRate = 1;

    // A line of the order window taken over with the number no.
    static ReservationDish fromOrderLine(const OrderLine &line, int no);
};

// One reservation (not a refund row) with its three lists.
struct Reservation {
    qint64 autId = 0;   // 0 until saved
    QString CNo, C_ID;
    QString CType;      // "订台" or "订席"
    QString CName, Tel;
    int CAut_ID = 0;    // client; read by the opening, not written here
    int MNum = 0;       // guests
    int RNum = 0;       // tables wanted
    QDateTime ODate;    // entered
    QDateTime DDate;    // arrival
    qint64 B_EmployeeAut_ID = 0;
    QString E_ID, E_Name;
    QString Remark;
    Money DPay;         // deposit
    int Status = ReservationUnarranged;
    bool isFinish = false;
    QString BNo;        // the bill opened from it
    QString operatorName;
    qint64 GathUID = 0;
    QString GathName;
    bool isPayGath = false;   // "计消费"
    bool isReturn = false;    // the deposit was refunded

    QList<ReservationRoom> rooms;
    QList<ReservationDish> dishes;
    QList<ReservationHost> hosts;

    bool isVoid() const { return Status == ReservationVoid || Status == ReservationCancelled; }
    // Finished or void: read only.
    bool locked() const { return isFinish || isVoid(); }
    // Whether a table code is listed already (letter case ignored).
    bool hasRoom(const QString &code) const;
};

// Who enters the reservation.
struct ReservationOperator {
    qint64 id = 0;      // B_User.U_ID
    QString name;
};

// What a reservation takes over from a chosen client (B_Client).
struct ReservationClient {
    QString name;
    QString tel;
    qint64 employeeId = 0;   // B_EmployeeAut_ID
};

struct ReservationNewResult {
    bool ok = false;
    QString error;
    Reservation reservation;
};

struct ReservationSaveResult {
    enum class Outcome {
        Saved,
        BadNumber,        // guests, tables or deposit not a number >= 0 ("1470")
        GuestMissing,     // "1107"
        TooEarly,         // arrival earlier than now + 0.02 day ("1118")
        NoTables,         // "1119"
        DepositRefunded,  // "计消费" ticked or the deposit changed after its refund ("1471")
        Locked,           // finished or void meanwhile ("1472")
        Gone,             // the reservation is no longer there ("1473")
        Failed,           // database error; nothing was written ("1030")
    };
    Outcome outcome = Outcome::Failed;
    QString error;
    qint64 autId = 0;
    bool rearranged = false;      // its held tables were freed and it was swept again
    int tablesFreed = 0;
    core::SweepResult sweep;      // the sweep run after a rearrangement

    bool ok() const { return outcome == Outcome::Saved; }
    QString messageId() const;    // "1029" when saved
};

struct ReservationDeleteResult {
    enum class Outcome {
        Deleted,
        NotUnarranged,    // Status is not 0 ("1474")
        Finished,         // a bill was opened from it ("1475")
        DepositHeld,      // its deposit is neither 0 nor refunded ("1476")
        Gone,             // "1473"
        Failed,           // database error; nothing changed ("1032")
    };
    Outcome outcome = Outcome::Failed;
    QString error;

    bool ok() const { return outcome == Outcome::Deleted; }
    QString messageId() const;    // empty when deleted
};

struct ReservationCancelResult {
    enum class Outcome {
        Cancelled,
        NotUnarranged,    // arranged, void or finished: nothing written ("1477")
        Gone,             // "1473"
        Failed,           // database error; nothing changed ("1032")
    };
    Outcome outcome = Outcome::Failed;
    QString error;
    int statusBefore = 0;   // Status read under the write lock

    bool ok() const { return outcome == Outcome::Cancelled; }
    QString messageId() const;    // empty when cancelled
};

// Reservation entry: reading, numbering, saving, deleting and cancelling a
// reservation. Every write is one transaction; decisions are taken on the row
// read under the write lock, so a second station that saw an older state
// changes nothing.
class Reservations {
public:
    // Arrival must be at least this far ahead of now to save (0.02 day).
    static constexpr qint64 MinLeadSecs = 1728;

    // The reservation (refund rows excluded) with that serial and its lists;
    // nullopt when there is none or on a database error (*error set).
    static std::optional<Reservation> load(Db &db, const QString &cno, QString *error = nullptr);
    static std::optional<Reservation> loadById(Db &db, qint64 autId, QString *error = nullptr);

    // A new reservation: serial from the rule "C_Order", entered now, arriving
    // today at 12:00, "订台", entered and taken by the operator.
    static ReservationNewResult newReservation(Db &db, const Clock &clock, const ReservationOperator &op);

    // A client by Aut_ID; nullopt when there is none or on a database error (*error).
    static std::optional<ReservationClient> findClient(Db &db, qint64 clientId, QString *error = nullptr);
    // The name (TZContent) of the one table with that code; nullopt when there
    // is not exactly one (or on a database error, *error).
    static std::optional<QString> tableName(Db &db, const QString &code, QString *error = nullptr);

    // Typed guests / tables: empty is 0, else a whole number >= 0.
    static std::optional<int> parseCount(const QString &text);
    // Typed deposit: empty is 0, else a number >= 0 with at most four decimals.
    static std::optional<Money> parseMoney(const QString &text);

    // The arrival time of a meal period of the menu "市别" on the arrival's day:
    // "早市餐饮" 08:00, "中餐" 12:00, "晚餐" 19:00, "夜市餐饮" 22:00.
    static QDateTime mealTime(const QDateTime &arrival, const QString &meal);

    // Saves the reservation and its three lists in one transaction (new or
    // existing; a table listed twice is written once). On success r.autId is
    // set. An arranged reservation whose tables or arrival changed frees the
    // tables it holds, goes back to Status 0 and is swept at once with the
    // options' orderHour and orderOverMinuter.
    static ReservationSaveResult save(Db &db, const Clock &clock, const core::Options &options, Reservation &r);

    // "删除(F8)": the reservation with its tables, dishes and hosts, only while
    // Status is 0, it is not finished and its deposit is 0 or refunded.
    static ReservationDeleteResult remove(Db &db, qint64 autId);

    // "取消预定" of the board: Status 0 -> 3, only from 0 and while not finished.
    static ReservationCancelResult cancel(Db &db, qint64 autId);
};

} // namespace zq::dinein
