#pragma once
#include "Money.h"

#include <QList>
#include <QString>

namespace zq {
class Db;
class Clock;
} // namespace zq

namespace zq::core {
struct Options;
}

namespace zq::dinein {

// "知会厨部": remarks that came up after ordering, for the whole bill and for
// chosen dishes, sent to the kitchen in one go.
struct NoticeBill {
    qint64 id = 0;
    QString BNo, R_ID, X_ID, Remark, MRemark;
    bool isFinish = false;
};

struct NoticeLine {
    qint64 id = 0;
    int No = 0;
    QString C_ID, C_Name, Unit, JGWay, Remark, TypeName;
    Money Amount;
    bool isPrint = false, isFinish = false;
    int PrintType = 0;
    qint64 B_ChuPinAut_ID = 0;
};

struct NoticeData {
    enum class Status { Ok, NoBill, Closed, DbError };
    Status status = Status::DbError;
    QString error;
    NoticeBill bill;
    QList<NoticeLine> lines;   // by Aut_ID
    bool ok() const { return status == Status::Ok; }
    // "1403" no bill, "1404" closed, "1037" database error; empty when Ok.
    QString messageId() const;
};

// A dish put on the notice list with its new remark and kind.
struct NoticeEntry {
    qint64 lineId = 0;
    QString remark;     // Remark ("新品注")
    QString typeName;   // TypeName (LineKind)
};

struct NoticeRequest {
    qint64 billId = 0;
    QString billRemark;          // the bill's new MRemark (may be empty)
    QList<NoticeEntry> lines;    // the notice list
};

struct NoticeResult {
    enum class Status { Done, Refused, DbError };
    Status status = Status::DbError;
    QString messageId;       // "1446" a text too long for its column, "1449" a line's kind changed;
                             // "1403".."1406" lost race; "1037"
    QString error;
    bool remarkQueued = false;   // the remark notice row went into S_PrintList
    int linesMarked = 0;
    bool ok() const { return status == Status::Done; }
    bool lostRace() const;
};

class KitchenNotices {
public:
    // operatorName: written on the remark notice.
    KitchenNotices(Db &db, const Clock &clock, const core::Options &options, const QString &operatorName);

    // The bill by number and its lines. A closed bill is loaded too (status Closed).
    static NoticeData load(Db &db, const QString &billNo);

    // One write transaction: locks the bill (open) and the listed lines (still its
    // own), stores MRemark, queues the remark notice when the list is empty and the
    // remark is not, and marks the listed lines notice pending (PrintType 1) with
    // their remark. A listed line keeps its kind (TypeName): another kind than the
    // stored one is refused. Anything that fails writes nothing at all.
    NoticeResult send(const NoticeRequest &request);

private:
    Db &m_db;
    const Clock &m_clock;
    const core::Options &m_options;
    QString m_operator;
};

} // namespace zq::dinein
