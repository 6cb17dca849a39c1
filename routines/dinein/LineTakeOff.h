#pragma once
#include "Money.h"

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

// Dishes of a line given away (SongAmount), returned (TuiAmount) or voided
// (FeiAmount) after ordering, with a manager's authorisation. The follow bill
// and the table bill's line editor both come here.
enum class TakeOffKind { Gift = 0, Return = 1, Void = 2 };

struct TakeOffRequest {
    qint64 billId = 0;
    qint64 lineId = 0;
    TakeOffKind kind = TakeOffKind::Gift;
    // The new value of the kind's column; nullopt: the whole rest of the line
    // (Amount less the other two taken-off quantities), as read under the lock.
    std::optional<Money> quantity;
    QString reason;        // Remark1: the authorising manager and the reason
    QString operatorName;  // the S_Log row's operator
};

struct TakeOffResult {
    enum class Status {
        Done,
        Unchanged,  // the entry equals the stored value: nothing written
        Refused,    // see messageId; nothing written
        DbError,    // rolled back; messageId "1037", see error
    };
    Status status = Status::DbError;
    QString messageId;     // "1081" out of range, "1407" lowering a line whose prices were zeroed,
                           // "1403".."1406" lost race (the window reloads)
    QString error;
    Money before, after;   // the column's value before and after
    bool ticketQueued = false;  // change ticket (option ZFZHCB), returns and voids that grew
    bool noticeQueued = false;  // return notice (option BFTDL), same
    bool ok() const { return status == Status::Done || status == Status::Unchanged; }
};

class LineTakeOff {
public:
    // What the input dialog offers as the maximum for a line as loaded:
    // Amount less the other two taken-off quantities, never below 0.
    static Money maximum(Money amount, Money song, Money tui, Money fei, TakeOffKind kind);
    static QString columnName(TakeOffKind kind);   // SongAmount / TuiAmount / FeiAmount

    // One write transaction: locks bill (open) and line (still its own), checks
    // 0 <= quantity <= the maximum read under the lock, sets the column, zeroes
    // JPrice, AddPrice, SPrice and YPrice when nothing billable is left, writes
    // Remark1 and the S_Log row, and for a return or void that grew queues the
    // change ticket (ZFZHCB, carrying the increase) and the return notice (BFTDL).
    // A ticket or notice that cannot be queued rolls the whole change back.
    static TakeOffResult Apply(Db &db, const Clock &clock, const core::Options &options, const TakeOffRequest &request);
};

} // namespace zq::dinein
