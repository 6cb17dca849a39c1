#pragma once
#include "Money.h"

#include <QString>

namespace zq {
class Db;
class Clock;
} // namespace zq

namespace zq::monitor {

// A bill line read afresh before it is completed.
struct DishCheck {
    enum class Outcome {
        Found,
        NotOne,     // deleted (or duplicated) meanwhile: "定位数据有错误，找到大于1的数据集合"
        DbError,
    };
    Outcome outcome = Outcome::DbError;
    QString message;     // for NotOne and DbError
    qint64 billId = 0;
    QString dishName;
    Money left;          // Amount - TuiAmount - FeiAmount - ChuPinAmount
    bool produced = false;   // isChuPin

    bool found() const { return outcome == Outcome::Found; }
    // A floor station opens the quantity pad (maximum = left) only when more than 1 is
    // left; otherwise it serves what is left at once.
    bool needsPad() const { return left > Money::fromInt(1); }
};
DishCheck checkDish(Db &db, qint64 lineId);

// What the quantity pad does with its text on "确定".
struct PadEntry {
    enum class Outcome {
        Accept,     // value is > 0 and not above the maximum: the pad closes confirmed
        Stay,       // empty, not above 0 or above the maximum: the pad stays, no message
        NotANumber, // message says so; the pad stays
    };
    Outcome outcome = Outcome::Stay;
    Money value;
    QString message;     // NotANumber: numbered message "1412"
};
// maximum: what is left of the line (no limit when it is 0).
PadEntry checkPadEntry(const QString &text, const Money &maximum);

struct Completion {
    enum class Outcome {
        Completed,
        NothingDone,   // another station was first (message), or nothing was chosen
        Failed,        // message; "--" stops
    };
    Outcome outcome = Outcome::Failed;
    QString messageId;        // numbered message of language.ini, when the message is one
    QString message;          // for the message box; empty when nothing is to be said
    bool reload = false;      // the window reads its bill again
    bool tableServed = false; // floor: the table went to "菜上齐" with this completion
    bool printSlip = false;   // kitchen: the slip of this dish is due

    bool completed() const { return outcome == Outcome::Completed; }
};

// Floor station: adds quantity to the stored ChuPinAmount of the line in one
// conditional update, only while that much is still left (open or closed bill);
// when another station served it first nothing is written, the message says so
// and the window reloads.
Completion serveDish(Db &db, const Clock &clock, qint64 billId, qint64 lineId, const Money &quantity);

// Kitchen station: the cook confirms the dish; isChuPin and CPCS are set only where
// isChuPin is still 0. The second cook gets a message and no slip.
Completion confirmDish(Db &db, qint64 lineId, const QString &cook);

} // namespace zq::monitor
