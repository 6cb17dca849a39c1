#pragma once
#include <QList>
#include <QString>

#include <optional>

namespace zq {
class Db;
class Clock;
} // namespace zq

namespace zq::core {

// State of a dining table (B_CRoom.iType, XFDTRoom.iType).
enum TableState : int {
    TableIdle = 1,
    TableOpened = 2,
    TableReserved = 3,
    TableOrdered = 4,
    TableAllServed = 5,
    TableCheckedOut = 6,
    TableBanquetSecondary = 7,
    TableBillRequested = 8,
};

// Operation codes of SetTableState. Codes 3, 4, 8 and above 15 change nothing.
enum TableStateOp : int {
    OpSetState = 0,
    OpCheck = 1,
    OpFCheck = 2,
    OpMorningOn = 5,
    OpMorningOff = 6,
    OpMessage = 7,
    OpMoveGoOn = 9,
    OpMoveGoOff = 10,
    OpRelease = 11,
    OpLockOn = 12,
    OpLockOff = 13,
    OpClearOn = 14,
    OpClearOff = 15,
};

// Legend text of a state ("空台" ...); empty for an unknown value.
QString tableStateText(int state);

struct TableStateResult {
    enum class Outcome {
        Changed,    // the operation was applied
        Unchanged,  // applied, but the rules left the table as it was (e.g. reserve a reserved table)
        Conflict,   // the table was not in a state the change needs, or not in the state the caller saw
        NotFound,   // no table has that code
        Ambiguous,  // several tables share the code; none was touched
        Failed,     // database error (see error); the caller's transaction is marked for rollback
    };
    Outcome outcome = Outcome::Failed;
    int stateBefore = 0;           // iType read under the write lock (0 when no row)
    int stateAfter = 0;
    QString billBefore;            // BNo read under the write lock
    bool conflictRecorded = false; // a reservation conflict row was added to tmp_MDRoom
    bool showAnomalies = false;    // reservation (0, 3): the anomaly window should be offered
    bool refresh = false;          // the open reservation board and table map should refresh
    QString error;

    bool ok() const { return outcome != Outcome::Failed; }
};

// One table of a banquet bill being opened (an XFRoom row).
struct BanquetTable {
    QString tableCode;
    bool isMaster = false;
};

struct BanquetResult {
    bool ok = false;
    QString error;
    QStringList taken;    // tables now held by the bill (main table 2, others 7)
    QStringList skipped;  // no such single table (extra seatings), or a table that is not free
};

// The table-state routines of the common library. Every change runs in one
// write transaction (joining the caller's when one is open) and is decided on
// the table row read under the write lock, so two stations cannot both win.
class TableStates {
public:
    // The assignments that make a table idle (iType 1, no bill, flags off), for
    // routines that free several tables in one statement.
    static QString idleAssignments();

    // Applies op to the table whose R_ID equals tableCode (case-insensitive).
    // state is used by OpSetState only; billNo may be empty. When seenState is
    // given, the table is changed only while it is still in that state; otherwise
    // the result is Conflict and nothing is written.
    static TableStateResult SetTableState(Db &db, const Clock &clock, const QString &tableCode, int op,
                                          int state, const QString &billNo,
                                          std::optional<int> seenState = std::nullopt);

    // Opening a banquet over several tables: each listed table that is exactly one
    // row in state 1 or 3 gets isGroup 1 and the bill number; the master table
    // state 2, every other state 7 with GR_ID = mainTable.
    static BanquetResult OpenBanquetTables(Db &db, const QString &billNo, const QString &mainTable,
                                           const QList<BanquetTable> &tables);

    // Moves the table to "all served" (5) when the open bill billAutId has no
    // dish line left to serve (set-meal head lines do not count): the table row
    // while it holds billNo in state 2 or 4, and the bill's seating of the table
    // (XFDTRoom) while it is in state 2 or 4. Unchanged when something is left,
    // the bill is closed, or the table holds another bill or is in another state.
    static TableStateResult CheckTableAllServed(Db &db, const Clock &clock, const QString &tableCode,
                                                const QString &billNo, int billAutId);

    // True when any bill, open or closed, carries cardNo in X_ID; nullopt on a
    // database error. The caller shows message "1095".
    static std::optional<bool> IsTableCardUsed(Db &db, const QString &cardNo, QString *error = nullptr);
};

} // namespace zq::core
