#pragma once
#include "Money.h"

#include <QDateTime>
#include <QList>
#include <QString>

namespace zq {
class Db;
class Clock;
} // namespace zq

namespace zq::dinein {

// A line of an open bill as the follow bill shows it.
struct FollowLine {
    qint64 id = 0;
    int No = 0;
    QString C_ID, C_Name, Unit;
    Money SPrice, YPrice, JPrice, AddPrice;
    Money Amount, SongAmount, TuiAmount, FeiAmount, ChuPinAmount, NoCPAmount;
    QString TypeName;
    QDateTime XDate;
    QString JGWay, Remark, Operator, Remark1;
    bool isPrint = false, isTaoCan = false, isPrice = false;
    qint64 B_TaoCanAut_ID = 0;   // set on the members of a set meal
    qint64 B_ChuPinAut_ID = 0;

    // Song + Tui + Fei: what the quantity may not fall below.
    Money takenOff() const { return SongAmount + TuiAmount + FeiAmount; }
};

// The bill's header as stored by its last recalculation.
struct FollowHeader {
    qint64 id = 0;
    QString BNo, R_ID, R_Name;
    QDateTime X_Date;
    Money XFTotal, ZDXFMoney, RoomTotal, Pay, ServerMoney, TeaMoney, JGMoney, Total;
    QString X_ID;
    int MNum = 0;
    bool isFinish = false;
};

struct FollowBillData {
    enum class Status { Ok, NoBill, Closed, DbError };
    Status status = Status::DbError;
    QString error;
    FollowHeader bill;
    QList<FollowLine> lines;   // by Aut_ID
    QString tableName;         // TZContent of the table asked for (empty when it has none)
    QString tableType;         // its type's name
    QString modeName;          // XType of the bill's consumption mode
    bool ok() const { return status == Status::Ok; }
    // "1403" no bill, "1404" closed, "1037" database error; empty when Ok.
    QString messageId() const;
};

// The changes of the follow bill that need no manager: guests, table card number,
// unit price, surcharge, quantity, release of a held line. Gifts, returns and
// voids go through LineTakeOff.
enum class FollowOp { Guests, CardNo, UnitPrice, Surcharge, Quantity, Release };

struct FollowChange {
    FollowOp op = FollowOp::Guests;
    qint64 billId = 0;
    qint64 lineId = 0;    // the line changed (not for Guests and CardNo)
    QString entry;        // the text typed (not for Release)
};

struct FollowResult {
    enum class Status {
        Done,
        Unchanged,  // the entry equals the stored value: nothing written
        Refused,    // see messageId; nothing written
        DbError,    // rolled back; messageId "1037", see error
    };
    Status status = Status::DbError;
    QString messageId;
    QString error;
    QString logText;      // the S_Log row's Log when Done
    bool ok() const { return status == Status::Done || status == Status::Unchanged; }
    // The bill or line changed meanwhile ("1403".."1406"): the window reloads.
    bool lostRace() const;
};

class FollowBill {
public:
    FollowBill(Db &db, const Clock &clock, const QString &operatorName);

    // The bill by number, its lines, the table by code and the bill's
    // consumption mode. A closed bill is loaded too (status Closed).
    static FollowBillData load(Db &db, const QString &billNo, const QString &tableCode);

    // The entry is checked before anything is written ("1441" not a number,
    // "1442" quantity not above 0, "1443" below the taken-off sum, "1444" a
    // negative price, "1445" guests not a whole number of 0 or more, "1446" a card
    // number too long, "1440" a unit price on a line without a price of its own).
    // Then one write transaction locks the bill (open) and the line (still its
    // own), decides on the rows as locked, writes the S_Log row and the change.
    FollowResult apply(const FollowChange &change);

    // The S_Log kind of an operation ("人数", "卡号", "改价", "加价", "改数量", "厨打").
    static QString kindText(FollowOp op);

private:
    Db &m_db;
    const Clock &m_clock;
    QString m_operator;
};

} // namespace zq::dinein
