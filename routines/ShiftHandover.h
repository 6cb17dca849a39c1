#pragma once
#include "Money.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace zq {
class Clock;
class Db;
} // namespace zq

namespace zq::core {

// One cashier shift (S_PosClass).
struct ShiftRow {
    int id = 0;                 // Aut_ID, the shift number bills carry in ClassID
    int userId = 0;             // U_ID of the cashier
    QString userName;           // UName
    QString className;          // ClassName: the business shift chosen at the start
    QString posId;              // PosID: the station that started it
    QDateTime bDate, eDate;     // times of the business shift, copied at the start
    Money inMoney;              // the float
    QDateTime beginDate;        // start
    QDateTime endDate;          // handover; invalid while open
    std::optional<Money> gathTotal; // takings written at the handover; none without bills
    bool finished = false;      // isFinish
};

// Takings of a shift per payment way.
struct ShiftPayLine {
    QString wayId;   // P_ID
    QString name;    // PName
    Money amount;    // sum of YTotal; the first line less the change total
};

// What the bills of one shift add up to. Every bill stamped with the shift
// counts in billCount, takings and change, whatever became of it later (a bill
// voided after checkout still counts); only normal bills (KType 0) give payment
// lines.
struct ShiftFigures {
    int billCount = 0;
    Money takings;   // sum of GathTotal - Return
    Money change;    // sum of Return
    QList<ShiftPayLine> payLines; // by P_ID

    // The takings as the handover stores them: none when the shift took no bill.
    std::optional<Money> storedTakings() const;
    // Float plus takings: what the cashier hands in.
    Money amountDue(Money inMoney) const { return inMoney + takings; }
    // The lines of the window's memo ("收银情况") and of the ticket.
    QStringList memoLines() const;
};

// Starting and handing over cashier shifts, for every program with a till: each
// caller gathers its own input and keeps its own figures; nothing here shows a
// window or touches the machine settings (HDClass is the caller's, after the
// commit).
class ShiftHandover {
public:
    // --- reading ---------------------------------------------------------------
    // The shift of that number, open or not; nullopt when there is none (or on a
    // database error, with *error set).
    static std::optional<ShiftRow> Load(Db &db, int shiftId, QString *error = nullptr);
    // The operator's open shift (the first by number), nullopt when none.
    static std::optional<ShiftRow> OpenShiftOf(Db &db, const QString &operatorId, QString *error = nullptr);

    // The figures of a shift from the committed bills; nullopt on a database error.
    static std::optional<ShiftFigures> Figures(Db &db, int shiftId, QString *error = nullptr);

    // --- starting ----------------------------------------------------------------
    struct StartRequest {
        QString operatorId;     // B_User.U_ID as text
        QString operatorName;
        QString stationId;      // PosID (CashierShifts::StationIdentity)
        int businessShiftId = 0; // B_BC.Aut_ID; 0 when none is chosen
        QString amountText;     // the float as typed
    };
    enum class StartStatus {
        Started,
        NoBusinessShift, // "1152": none chosen, or gone meanwhile
        BadAmount,       // "1153": empty, not a number, or below zero
        Busy,            // "1159": the station or the cashier has an open shift
        DbError          // "1155"
    };
    struct StartResult {
        StartStatus status = StartStatus::DbError;
        QString messageId;
        QString error;
        int shiftId = 0;
        bool ok() const { return status == StartStatus::Started; }
    };
    // Appends the open shift. The unique indexes of S_PosClass decide between
    // two stations starting at once: the loser is told "1159", never given a
    // database error.
    static StartResult Start(Db &db, const Clock &clock, const StartRequest &request);

    // --- handing over ------------------------------------------------------------
    enum class HandoverStatus {
        HandedOver,
        AlreadyHandedOver, // nothing written: the shift was ended before (here or by a racing station)
        WrongStation,      // "1160": started on another station; nothing written
        NotFound,          // the shift is gone
        DbError            // "1157": rolled back
    };
    struct HandoverResult {
        HandoverStatus status = HandoverStatus::DbError;
        QString messageId;
        QString error;
        ShiftRow shift;        // as committed (or as found, when nothing was written)
        ShiftFigures figures;  // the figures GathTotal was written from
        bool ok() const { return status == HandoverStatus::HandedOver; }
    };
    // Ends the shift in one write transaction: the figures are summed there from
    // the committed bills (on PostgreSQL after every close in flight has
    // committed, and no close can commit until the handover has), and the row is
    // ended only while it is still open.
    static HandoverResult Handover(Db &db, const Clock &clock, int shiftId, const QString &stationId);

    // --- the ticket ----------------------------------------------------------------
    // The lines of the handover ticket: number, station, start, handover time,
    // float, amount due, a rule, then the memo lines.
    static QStringList TicketLines(const ShiftRow &shift, const ShiftFigures &figures, const QDateTime &handedOverAt);
    // The till's ticket also names who handed over: "收 银 员:[id]name" after the number.
    static QStringList TicketLines(const ShiftRow &shift, const ShiftFigures &figures, const QDateTime &handedOverAt,
                                   const QString &operatorId, const QString &operatorName);
};

} // namespace zq::core
