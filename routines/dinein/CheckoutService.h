#pragma once
#include "CheckoutCalc.h"
#include "CheckoutClose.h"
#include "Money.h"

#include <QDateTime>
#include <QList>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace zq {
class Db;
} // namespace zq

namespace zq::dinein {

// Rows as a query gave them: the field names in column order and the values as
// read. Checkout's named data sets are made of these, so the print templates
// that read them see the fields and values as stored.
struct RowSet {
    QStringList fields;
    QList<QVariantList> rows;

    // The column of a field (case-insensitive); -1 when there is none.
    int column(const QString &field) const;
    // A field of a row; null when either is missing.
    QVariant value(int row, const QString &field) const;
};

// The bill a table holds (B_CRoom.BNo) and the table's state.
struct TableBill {
    QString billNo;
    int state = 0;
};

// The discount waivers of a bill ("免项").
struct Waivers {
    bool tea = false;        // isMTea
    bool server = false;     // isMServer
    bool processing = false; // isMJG
    bool minimum = false;    // isMZDXF
};

// What checkout reads of a dine-in bill and the header changes it makes while
// the bill is open. The recalculation, the close and the charge are
// CheckoutCalc, CheckoutClose and ChargeAccount; payment rows and coupons come
// from CheckoutClose and Coupons. Nothing here shows a window.
//
// Every write is one statement conditional on the bill still being open, so
// that a bill closed at another station meanwhile is reported (NotWritten) and
// never changed.
class CheckoutService {
public:
    // Consumption modes (B_XF: Aut_ID, XWay, XType, ZDXF, FWL, PerMoney,
    // RoomMoney) and discount plans (disFA: Aut_ID, disName, discount), Aut_ID order.
    static std::optional<RowSet> Modes(Db &db, QString *error = nullptr);
    static std::optional<RowSet> Plans(Db &db, QString *error = nullptr);
    // The dish-category discounts of a plan (ID, TName, Discount), ID order.
    static std::optional<RowSet> PlanDetail(Db &db, qint64 planId, QString *error = nullptr);

    // The bill a table holds now and its state; empty when none (or unreadable).
    static TableBill BillOfTable(Db &db, const QString &tableCode);
    // The state that counts for a bill: a banquet holds several tables under one
    // number, and the bill's own table (case-insensitive) decides; without it
    // the first of them (Aut_ID order); 0 without any.
    static int TableStateOfBill(Db &db, const QString &billNo, const QString &billTable);

    // Every column of the header of that number; an empty record when there is
    // none (an empty number never matches); nullopt on a database error.
    static std::optional<QSqlRecord> Header(Db &db, const QString &billNo, QString *error = nullptr);
    // The bill's lines (every column, Aut_ID order); with hideReturned the lines
    // whose whole quantity was returned or voided are left out.
    static std::optional<RowSet> Lines(Db &db, qint64 billId, bool hideReturned, QString *error = nullptr);
    // Room time as stored (XFMasterAut_ID, BBTime, TTime, HAmount, HPrice,
    // HTotal, HRemark), the two times as date-times.
    static std::optional<RowSet> StoredRoomTime(Db &db, qint64 billId, QString *error = nullptr);
    // The tables of a banquet bill (XFRoom, every column).
    static std::optional<RowSet> BanquetTables(Db &db, qint64 billId, QString *error = nullptr);
    // The bill's event log (LDate, Operator, sType, Log, Aut_ID); none for an empty number.
    static std::optional<RowSet> Log(Db &db, const QString &billNo, QString *error = nullptr);
    // The member of a code as checkout shows him (Aut_ID, C_ID, C_Name, YMoney,
    // RecordTotal, XFTotal, ZhXFDate, disFAAut_ID).
    static std::optional<RowSet> Member(Db &db, const QString &code, QString *error = nullptr);
    // The bill's client (Aut_ID, C_ID, C_Name, GZMoney, UseState, GZTotal,
    // RecordTotal, XFTotal, ZhXFDate, isGZ, photoimg); an empty record when none.
    static std::optional<QSqlRecord> Client(Db &db, qint64 clientId, QString *error = nullptr);
    // The client's charge-account rows as stored (Aut_ID, GDate, BNo, GType,
    // IMoney, OMoney, SMoney), Aut_ID order. ChargeAccount::Ledger reads the same
    // rows as values; the data set keeps them as the database hands them out.
    static std::optional<RowSet> ClientLedger(Db &db, qint64 clientId, QString *error = nullptr);

    enum class Write {
        Written,
        NotWritten, // the bill is closed (meanwhile, at another station), or the line is not on it
        NotFound,   // the member or client named is not there (exactly one for a member code)
        DbError
    };
    struct WriteResult {
        Write status = Write::DbError;
        QString error;
        bool ok() const { return status == Write::Written; }
    };

    // Opening an open bill: the time and the cashier answerable for its
    // discount, and the default mode (none when 0) where the bill has none.
    static WriteResult MarkOpened(Db &db, qint64 billId, const QDateTime &now, const QString &operatorName,
                                  qint64 defaultModeId);
    // The member onto the bill: name, code and commission employee; his plan
    // when he has one, else the bill keeps its own.
    static WriteResult SetMember(Db &db, qint64 billId, const CardMember &member);
    // SetMember for the one member with that code; NotFound when the code is
    // empty or not exactly one member has it.
    static WriteResult AssignMember(Db &db, qint64 billId, const QString &code);
    // The client onto the bill (CAut_ID, name, commission employee, his plan when
    // he has one); NotFound when there is no such client.
    static WriteResult AssignClient(Db &db, qint64 billId, qint64 clientId);
    // Member or client off the bill, back to the default plan (none when 0).
    static WriteResult ClearMember(Db &db, qint64 billId, qint64 defaultPlanId);
    static WriteResult ClearClient(Db &db, qint64 billId, qint64 defaultPlanId);
    // A plan with the manager's reason (disMemo).
    static WriteResult SetPlan(Db &db, qint64 billId, qint64 planId, const QString &reason);
    // A consumption mode with the service rate it carries.
    static WriteResult SetMode(Db &db, qint64 billId, qint64 modeId, Money serviceRate);
    static WriteResult SetWaivers(Db &db, qint64 billId, const Waivers &waivers);

    // "单品折扣": the line takes its own factor (isTJ, so plan discounts leave it
    // alone), the reason and the amount it comes to, at once.
    static WriteResult DiscountLine(Db &db, qint64 billId, qint64 lineId, const QString &reason, Money factor,
                                    Money total);
    // That amount: the billable quantity at the sale price, times the factor.
    static Money DiscountedTotal(const CheckoutLine &line, Money factor);
};

} // namespace zq::dinein
