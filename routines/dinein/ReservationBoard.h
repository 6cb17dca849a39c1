#pragma once
#include "Money.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVector>

#include <array>
#include <optional>

namespace zq {
class Clock;
class Db;
} // namespace zq

namespace zq::dinein {

// What a table shows on the reservation board for a window of time.
enum BoardState : int {
    BoardFree = 1,       // 空台: no occupation in the window
    BoardOpened = 2,     // 已开台: an open bill
    BoardReserved = 3,   // 预订: a reservation not arranged yet
    BoardArranged = 4,   // 已安排
    BoardExpired = 5,    // 已过期: not arranged and its arrival has passed
    BoardCancelled = 6,  // 已取消
    BoardFinished = 7,   // 完成: its bill was opened
};
constexpr int BoardStateCount = 7;
// Caption of a board state ("空台" ...); empty for an unknown value.
QString boardStateText(int state);
// Whether a cell in this state stands for a reservation one can open.
bool boardStateOpensReservation(int state);

// A window of time on one day; both ends belong to it. A to-time before the
// from-time makes an empty window.
struct BoardWindow {
    QDateTime from, to;
    static BoardWindow onDay(const QDate &day, const QTime &from, const QTime &to);
};

// The meal periods of the "饭市类别" menu, in its order.
struct MealPeriod {
    QString caption;
    QTime from, to;
};
QList<MealPeriod> mealPeriods();

// One cell of the board: a table with one of its occupations in the window (a
// table occupied several times has one cell per occupation), or the table alone
// when it is free.
struct BoardCell {
    QString code;        // R_ID
    QString typeName;    // TName of its type
    QString name;        // TZContent
    int state = BoardFree;
    QString cno;         // the reservation's CNo; an open bill's BNo (state 2)
    int typeId = 0;      // TAut_ID
    bool isMessage = false, isCheck = false, isFCheck = false, isMorning = false, isMoveGo = false,
         isLock = false, isClear = false, isGroup = false;
    int seats = 0;       // MNum
};

// A reservation of the list (refund rows are never listed).
struct BoardReservation {
    qint64 autId = 0;
    QString cno, type, guest, tel, salesman, remark, tables, billNo, handNo;
    int guests = 0, tableCount = 0;
    QDateTime arrival, entered;
    zq::Money deposit;
    int status = 0;          // 0 not arranged, 1 arranged, 2/3 void
    bool finished = false;   // a bill was opened from it
    bool depositReturned = false;
    bool depositOnBill = false;
};

// The list's status filter: 全部, 安排, 未安排, 作废.
enum class ReservationFilter { All, Arranged, Unarranged, Void };
bool passesFilter(const BoardReservation &r, ReservationFilter f);
// Index of the first reservation from `from` on whose guest is name, ignoring
// case; -1 when there is none or name is empty.
int locateGuest(const QList<BoardReservation> &list, const QString &name, int from = 0);

// Dishes ordered for the reservations of a window, summed by dish, unit and way.
struct DishTotal {
    QString code, name, unit, way;
    zq::Money quantity;
};

// Reads of the reservation board. Every value is bound.
class ReservationBoard {
public:
    ReservationBoard(zq::Db &db, const zq::Clock &clock);

    // Every table (of typeId, 0 = all) with its occupations in the window,
    // ordered by code and arrival; nullopt on a database error.
    std::optional<QList<BoardCell>> cells(const BoardWindow &w, int typeId = 0);
    // Reservations arriving in the window, in every status, by arrival.
    std::optional<QList<BoardReservation>> reservations(const BoardWindow &w);
    // Dishes of every reservation arriving in the window, void ones included.
    std::optional<QList<DishTotal>> dishes(const BoardWindow &w);
    // Tables per current table state 1..7 (index state-1), and all tables.
    QVector<int> tableStateCounts(int *all);

    // The stored legend colours of board states 1..7 (RoomColor P1..P7: the
    // user's when not 0, else the default); nullopt where none is stored.
    std::array<std::optional<qint64>, BoardStateCount> legendColours();
    // Keeps the user's colour of a board state's panel; false when nothing was written.
    bool setLegendColour(int state, qint64 storedColour);

    QString lastError() const { return m_error; }

private:
    zq::Db &m_db;
    const zq::Clock &m_clock;
    QString m_error;
};

} // namespace zq::dinein
