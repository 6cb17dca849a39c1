#pragma once
#include "Money.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

namespace zq {
class Clock;
class Db;
} // namespace zq

namespace zq::dinein {

// One table button (B_CRoom) or one seating of a shared table (XFDTRoom).
struct RoomStatus {
    QString code;       // R_ID
    QString typeName;   // table type name; a seating: its card number X_ID
    QString name;       // TZContent
    int state = 0;      // iType
    QString billNo;     // BNo
    int typeId = 0;     // TAut_ID
    bool isMessage = false, isCheck = false, isFCheck = false, isMorning = false, isMoveGo = false,
         isLock = false, isClear = false, isGroup = false;
    QString seats;      // MNum
    QString group;      // GR_ID; a seating: its label NR_ID
};

struct RoomType {
    int autId = 0;
    QString name;
};

// One filter at a time: a table type or a state (0 = none).
struct TableFilter {
    int typeId = 0;
    int state = 0;
};

// Details of the selected table (left panel).
struct TableInfo {
    QString typeName, code, name, seats, xWay, xType;
    zq::Money perMoney, minSpend, serviceRate;
};

// The open bill of the selected table.
struct OpenBill {
    int autId = 0;
    QString billNo, guest, card, openUser;
    int guests = 0;
};

// One line of a bill, as the map's line grid shows it.
struct BillLineRow {
    // No, C_ID, C_Name, Unit, SPrice, JPrice, AddPrice, Amount, SongAmount, TuiAmount,
    // FeiAmount, ChuPinAmount, NoCPAmount, TypeName, XDate (HH:mm), JGWay, Operator,
    // isPrint, isTaoCan; amounts as exact decimal text.
    QStringList cells;
    bool inSet = false;     // a dish inside a set meal
    bool setLine = false;   // the set meal itself
};

// A legend colour row of RoomColor, as stored (Windows colour values 0x00BBGGRR).
struct StoredStateColour {
    qint64 user = 0;                 // the user's choice; 0 = none
    std::optional<qint64> preset;    // the installation's default
};

// What a "清台" on an opened table did.
enum class ClearResult { Released, HasSeatings, NotEmpty, Stale, Failed };

// Bills of a period for the bill page.
struct BillRow {
    QString billNo, card, tableCode, tableName, guest;
    QDateTime opened;
    int guests = 0;
    zq::Money deposit, ordered, total, discount, gathered, change;
    bool finished = false;
};

// The tables with their type names, ordered by code; nullopt on a database error (*error).
std::optional<QList<RoomStatus>> readTables(Db &db, const TableFilter &filter, QString *error = nullptr);
// Every table with its occupation within hoursEitherSide of at as its state
// (0 = none). Every occupation counts, however many a table has, except a
// cancelled or void reservation (6); a finished one (7) counts as in use (2);
// of several the strongest is given: 2, then 4, 5, 3. Without the reservation
// view no table is occupied.
std::optional<QList<RoomStatus>> readTablesAround(Db &db, const QDateTime &at, const Money &hoursEitherSide,
                                                  QString *error = nullptr);
// The table types in their order; empty on a database error.
QList<RoomType> readRoomTypes(Db &db);

// Reads and changes of the table map.
class TableMapService {
public:
    TableMapService(zq::Db &db, const zq::Clock &clock);

    std::optional<QList<RoomStatus>> tables(const TableFilter &filter);
    QList<RoomType> roomTypes();
    // Tables per state 1..8 (index state-1) and all tables, unfiltered.
    QVector<int> stateCounts(int *all);
    // The RoomColor rows in order, at most eight (states 1..8); empty where the
    // installation has no such table or on a database error.
    QList<StoredStateColour> stateColours();
    // Keeps the user's colour of a state; false without a RoomColor table.
    bool setUserColour(int state, qint64 storedColour);

    std::optional<TableInfo> tableInfo(const QString &code);
    QList<RoomStatus> openSeatings(const QString &code);
    std::optional<OpenBill> bill(const QString &billNo);
    // Lines of a bill in order; empty for no bill, nullopt on a database error.
    std::optional<QList<BillLineRow>> billLines(int billAutId);
    // Bills opened between from and to; finished 0/1 narrows, -1 takes all.
    std::optional<QList<BillRow>> bills(const QDateTime &from, const QDateTime &to, int finished);

    // "清台" of a checked-out table (6), or of an opened table (2) that has no
    // open seating and no line: its empty bill is deleted. A table that still
    // names a bill already closed is freed whatever occupied state it shows (the
    // bill stays). Decided on the state the map showed.
    ClearResult clearTable(const QString &code, int seenState, const QString &billNo);
    bool releaseSeating(const QString &code, const QString &billNo);
    bool cancelReservation(const QString &code, const QString &reservationId);

    QString lastError() const { return m_error; }

private:
    ClearResult releaseClosedBill(const QString &code, int seenState, const QString &billNo);

    zq::Db &m_db;
    const zq::Clock &m_clock;
    QString m_error;
};

} // namespace zq::dinein
