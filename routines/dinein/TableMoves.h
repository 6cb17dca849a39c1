#pragma once
#include "Money.h"
#include "TableMapService.h"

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

// One line of a bill as the move dialog lists it.
struct MoveLine {
    qint64 autId = 0;
    QString code;      // C_ID
    QString name;      // C_Name
    Money amount;      // Amount
    Money total;       // Total
    bool setHead = false;     // isTaoCan
    bool setMember = false;   // B_TaoCanAut_ID set
    int setNo = 0;            // TNo of a set-meal line, 0 otherwise
};

// What a move did, or why it did not.
struct MoveResult {
    enum class Status {
        Done,
        Refused,   // see messageId / text; nothing written
        Failed,    // database error (or a notice that could not be queued); rolled back
    };
    Status status = Status::Failed;
    QString messageId;   // numbered message, when there is one
    QString text;        // otherwise the plain text to show
    QString error;       // database error
    QString targetTable; // where the bill (or the moved lines) now are
    QString targetBillNo;
    bool merged = false;         // lines went into the target's open bill
    bool sourceVoided = false;   // a merge took every line: the source bill was voided
    bool noticeQueued = false;   // table-change notice for the kitchen (option ZDTDL)
    Money payMoved;              // deposit added to the target by a voiding merge

    bool ok() const { return status == Status::Done; }
};

// Whole-bill transfer to an idle table ("转台") and the move of lines into
// another table's open bill ("单品移台"). Each move is one write transaction that
// locks both tables, the bill(s) and the lines, and is decided on what it read
// under those locks.
class TableMoves {
public:
    TableMoves(Db &db, const Clock &clock, const core::Options &options, const QString &operatorName);

    // Idle tables (state 1), by code, for the transfer dialog.
    std::optional<QList<RoomStatus>> idleTables(QString *error = nullptr);
    QList<RoomType> roomTypes();
    // Tables the lines can go to: every other table that is idle or holds an open
    // bill (states 1, 2, 4, 5, 8), of typeName when given, by state then code.
    std::optional<QList<RoomStatus>> targetTables(const QString &sourceTable, const QString &typeName,
                                                  QString *error = nullptr);
    // The open bill billNo's lines while it is on sourceTable, in order.
    std::optional<QList<MoveLine>> billLines(const QString &sourceTable, const QString &billNo,
                                             QString *error = nullptr);
    // Text of the state column: "空闲", "使用" or "开席".
    static QString stateText(int state);

    // Moves the open bill billNo from sourceTable to the idle targetTable. remark
    // becomes the bill's Remark when not empty.
    MoveResult transferTable(const QString &sourceTable, const QString &billNo, const QString &targetTable,
                             const QString &remark);

    // Moves lineIds of the open bill billNo (on sourceTable) into the open bill
    // of targetTable; a set-meal line takes its whole set along. When the target
    // holds no bill, the whole bill moves there instead.
    MoveResult moveLines(const QString &sourceTable, const QString &billNo, const QString &targetTable,
                         const QList<qint64> &lineIds);

private:
    struct Table;
    std::optional<Table> lockedTable(const QString &code);
    MoveResult wholeBill(const QString &sourceTable, const QString &billNo, const Table &target,
                         const QString &remark, bool fromTransfer);
    MoveResult merge(const QString &sourceTable, const QString &billNo, const Table &target,
                     const QList<qint64> &lineIds);
    bool leaveTable(const QString &code, const QString &billNo);
    MoveResult failed(const QString &messageId, const QString &text);

    Db &m_db;
    const Clock &m_clock;
    const core::Options &m_options;
    QString m_operator;
};

} // namespace zq::dinein
