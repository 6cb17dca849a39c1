#pragma once
#include "Money.h"

#include <QList>
#include <QString>

#include <optional>

namespace zq {
class Db;
class Clock;
} // namespace zq

namespace zq::dinein {

// One bill of the serving tracker: served against ordered quantity.
struct ServingBill {
    qint64 autId = 0;
    QString billNo;      // BNo
    QString tableCode;   // R_ID
    QString tableName;   // R_Name
    QString cardNo;      // X_ID
    Money ordered;       // XAmount: Amount - FeiAmount - TuiAmount over the dish lines
    Money served;        // SAmount: ChuPinAmount over the dish lines
};

// A dish line as the serving detail and the output list show it.
struct ServingLine {
    qint64 autId = 0;
    qint64 billId = 0;
    int no = 0;
    QString tableCode;   // R_ID of the bill
    QString code, name, unit, jgWay, cook;   // C_ID, C_Name, Unit, JGWay, CPCS
    Money amount, song, tui, fei, served, notServed;  // Amount, SongAmount, TuiAmount, FeiAmount, ChuPinAmount, NoCPAmount
    bool produced = false;                            // isChuPin

    // What is still to carry to the table: returns and voids are not served.
    Money left() const { return amount - fei - tui - served; }
};

// One dish carried out now, and how many.
struct ServeItem {
    qint64 lineId = 0;
    Money quantity;
};

struct ServeResult {
    enum class Status {
        Done,
        Refused,   // see messageId and lineName; nothing written
        DbError,   // rolled back; messageId "1037", see error
    };
    Status status = Status::DbError;
    QString messageId;   // "1410" more than is left, "1411" not above 0, "1413" nothing left,
                         // "1403".."1406" lost race (the window reloads)
    QString lineName;    // the dish a refusal is about
    QString error;
    bool tableAllServed = false;   // the bill's table (or seating) went to "菜上齐"
    bool ok() const { return status == Status::Done; }
};

struct CompleteResult {
    enum class Status {
        Done,
        Refused,   // messageId "1414": produced meanwhile (by another station); "1406": line gone
        DbError,
    };
    Status status = Status::DbError;
    QString messageId;
    QString error;
    bool ok() const { return status == Status::Done; }
};

// The serving tracker, the serving detail and the output list; also what the
// kitchen monitor calls to serve and to confirm dishes. Set-meal head lines
// (isTaoCan) are no dishes: they are never listed, served or counted.
class Serving {
public:
    enum class BillList {
        Unfinished,   // "未完成": bills with a dish line not fully served (open or closed)
        Finished,     // "已完成": open bills with a dish line fully served
        AllOpen,      // "全部": every open bill
    };
    // The tracker's tiles, in bill order; nullopt on a database error (*error).
    static std::optional<QList<ServingBill>> bills(Db &db, BillList which, QString *error = nullptr);

    // The serving detail's left list: the bill's dish lines with something left to serve.
    static std::optional<QList<ServingLine>> linesToServe(Db &db, qint64 billId, QString *error = nullptr);

    // The output list: every dish line not yet produced, with its bill's table
    // code, by bill and line.
    static std::optional<QList<ServingLine>> dishesToProduce(Db &db, QString *error = nullptr);

    // A quantity as typed: nullopt for anything but a decimal number ("1412").
    static std::optional<Money> parseQuantity(const QString &text);

    // "确定上菜": one write transaction that locks the open bill and the lines and
    // adds each quantity to the stored ChuPinAmount (NoCPAmount := what is then
    // left), refusing the whole set when a quantity is not above 0 or more than is
    // left as read under the lock; then moves the table to "菜上齐" when nothing
    // of the bill is left to serve.
    static ServeResult Serve(Db &db, const Clock &clock, qint64 billId, const QList<ServeItem> &items);
    // Serve for a bill open or closed: the monitor's floor station still carries
    // out the dishes of a bill paid before they were served. The table moves only
    // for an open bill.
    static ServeResult ServeAnyBill(Db &db, const Clock &clock, qint64 billId, const QList<ServeItem> &items);
    // "直接上菜": serves all that is left of one line ("1413" when nothing is).
    static ServeResult ServeRest(Db &db, const Clock &clock, qint64 billId, qint64 lineId);
    // After the detail closes: the table goes to "菜上齐" when the open bill has
    // nothing left to serve (a closed or vanished bill changes nothing).
    static ServeResult SettleTable(Db &db, const Clock &clock, qint64 billId);

    // "完成出品": marks the dish produced by cook, only while it is not yet.
    static CompleteResult CompleteDish(Db &db, qint64 lineId, const QString &cook);
};

} // namespace zq::dinein
