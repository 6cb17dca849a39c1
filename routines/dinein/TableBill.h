#pragma once
#include "Money.h"

#include <QList>
#include <QSqlRecord>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace zq {
class Db;
class Clock;
} // namespace zq

namespace zq::core {
struct Options;
}

namespace zq::dinein {

QString lineKindReturned();   // "退单"

// A bill as the table bill window shows it: header, lines and banquet tables.
struct TableBillView {
    QString tableCode;
    int tableState = 0;        // iType of the table when looked up by table
    QString billNo;
    QSqlRecord header;         // empty: no bill
    QList<QSqlRecord> lines;   // XFDetail, Aut_ID order
    QList<QSqlRecord> tables;  // XFRoom of the bill
    QString error;             // set when a read failed

    bool ok() const { return error.isEmpty(); }
    bool hasBill() const { return !header.isEmpty(); }
    bool closed() const;
    qint64 billId() const;
};

// The header figures the window keeps up to date while it is open; stored only
// by a header save. Neither room time nor rounding is in them.
struct LiveTotals {
    Money JGMoney, ServerMoney, TeaMoney, Total;
};

// What a header save changes: only the fields set here are written.
struct HeaderChanges {
    std::optional<QString> X_ID, Remark, C_Name, V_ID;
    std::optional<QString> MNum;                 // as typed; must be a whole number >= 0
    std::optional<qint64> CAut_ID;
    std::optional<QVariant> tcB_EmployeeAut_ID;  // null clears
    std::optional<QVariant> disFAAut_ID;         // null clears
    bool isEmpty() const;
};

// The line editor's fields. Unit and price are not changed on set-meal lines, the
// quantity only on a set meal's head.
struct LineEdit {
    qint64 billId = 0;
    qint64 lineId = 0;
    QString unit;
    QString amount;        // as typed
    QString salePrice;     // as typed; taken only on lines with isPrice
    QString way;           // a JGWay text of B_JGWay, or empty for none
    qint64 salesperson = 0;  // Aut_ID in B_Employee, 0 for none
    QString remark;
};

// A client or member as the header takes him.
struct HeaderClient {
    qint64 id = 0;
    QString code, name;
    QVariant employeeId;   // B_EmployeeAut_ID (may be null)
    QVariant planId;       // disFAAut_ID (may be null)
};

// What the line editor offers for one line.
struct LineEditorData {
    QSqlRecord line;                         // empty: no such line
    QStringList units;                       // the dish's non-empty units
    QList<Money> unitPrices;                 // their list prices
    QStringList ways;                        // B_JGWay texts
    QList<QPair<qint64, QString>> employees; // Aut_ID, E_Name
    QString error;
    bool ok() const { return error.isEmpty(); }
};

struct TableBillResult {
    enum class Status {
        Done,
        Refused,             // see messageId; nothing written
        NeedsAuthorisation,  // retry with a manager's authorisation; nothing written
        DbError,             // rolled back; messageId "1037"
    };
    Status status = Status::DbError;
    QString messageId;       // numbered message for Refused / DbError
    QString error;
    int linesDeleted = 0;
    int ticketsQueued = 0;
    bool ok() const { return status == Status::Done; }
};

// Services of the table bill window. Every change is one write transaction that
// locks the bill (and its lines) with BillGuard, decides on the rows read under
// the lock, writes its S_Log row with it and refuses a closed bill.
class TableBillService {
public:
    TableBillService(Db &db, const Clock &clock, const core::Options &options, const QString &operatorName);

    // By table: the bill its B_CRoom row holds (BNo) and its state. By number: that bill.
    TableBillView loadByTable(const QString &tableCode);
    TableBillView loadByBillNo(const QString &billNo, const QString &tableCode = QString());

    // The client of that Aut_ID; nullopt when there is none or on error.
    std::optional<HeaderClient> client(qint64 id, QString *error = nullptr);
    // The line with what its editor lists.
    LineEditorData lineEditorData(qint64 lineId);

    // Live totals of a header (with guests as typed) and its lines: the minimum
    // spend applies before the deposit, as the recalculation does.
    static LiveTotals liveTotals(const QSqlRecord &header, qint64 guests, const QList<QSqlRecord> &lines);
    // A whole number of guests >= 0; nullopt for anything else.
    static std::optional<qint64> parseGuests(const QString &text);

    // The header's own columns (only those changed) and the live totals computed
    // under the lock from the lines as they stand.
    TableBillResult saveHeader(qint64 billId, const HeaderChanges &changes);

    // "厨房打印": isPrint 1.
    TableBillResult release(qint64 billId, qint64 lineId);
    // "取消删除": a released line needs the manager's authorisation (kind 2) in
    // reason and gets a change ticket when ZFZHCB is set; a set-meal head goes with
    // its members, a member alone is refused ("1143").
    TableBillResult deleteLine(qint64 billId, qint64 lineId, const QString &reason = QString());
    // Whether deleting the line as loaded asks for authorisation.
    static bool deleteNeedsAuthorisation(const QSqlRecord &line);
    // Line editor "保存" for a line of kind "点单" (kinds go through LineTakeOff).
    // A set meal's head takes a new quantity and rescales its members; a line
    // whose kitchen tickets were made and that gets more dishes sends the
    // increase to the kitchen (KitchenQueue::QueueKitchenAddition).
    TableBillResult saveLine(const LineEdit &edit);
    // "指定折扣": factor 0..1 as typed, memo required, reason = the authorisation.
    TableBillResult discountLine(qint64 billId, qint64 lineId, const QString &factor, const QString &memo,
                                 const QString &reason);
    // Line editor "类别": "赠单" / "退单" give or return the whole rest of the line
    // (LineTakeOff) with the manager's authorisation (kind 0 / 1) in reason; back
    // to "点单" is refused ("1451"). The line's kind unchanged: nothing to do.
    TableBillResult changeKind(qint64 billId, qint64 lineId, const QString &kind, const QString &reason);
    // The way of a line without its banquet marks.
    static QString wayOf(const QSqlRecord &line);
    // The kind the line editor shows: the stored one, or "赠单" / "退单" for an
    // ordered line whose whole quantity was given or returned (LineTakeOff keeps TypeName).
    static QString lineKind(const QSqlRecord &line);
    // "清台" of a closed bill: its table released (operation 11).
    TableBillResult clearTable(const QString &billNo);

    // A set-meal head line (isTaoCan 1) and a member line (the set meal in B_TaoCanAut_ID).
    static bool isSetHead(const QSqlRecord &line);
    static bool isSetMember(const QSqlRecord &line);

private:
    TableBillView load(TableBillView v);
    // Appends the ids of a set-meal head's member lines.
    bool setMembers(qint64 billId, const QSqlRecord &head, QList<qint64> *ids);

    Db &m_db;
    const Clock &m_clock;
    const core::Options &m_options;
    QString m_operator;
};

} // namespace zq::dinein
