#pragma once
#include "Money.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTime>
#include <QVariantMap>

#include <optional>

namespace zq {
class Db;
}

namespace zq::dinein {

// The cashier a summary is limited to: his operator id (B_User.U_ID) and name.
// Bills count when either matches what the close wrote (GathUID, GathName).
struct TakingsCashier {
    qint64 userId = 0;
    QString name;
};

// The period of a summary. Both ends are whole seconds and both count: a bill
// closed at the very second shown as the end belongs to the period.
struct TakingsQuery {
    QDateTime from;
    QDateTime to;
    std::optional<TakingsCashier> cashier;
};

// The eleven figures of "收款情况统计".
struct TakingsFigures {
    int allBills = 0;      // 点单总数: closed + open
    int closedBills = 0;   // 已结单数
    int openBills = 0;     // 未结单数
    Money deposits;        // 订金金额: deposits less refunds
    Money closedTotal;     // 结单金额
    Money openTotal;       // 未结金额
    Money chargedTotal;    // 挂账金额
    Money tips;            // 小费总价
    Money givenUp;         // 让利总价: written off on closed bills
    Money voided;          // 跑单作废: Total of bills with KType 1
    Money takings;         // 实收金额: received less change, plus tips and deposits

    // "label1" to "label11" as the print formats read them.
    QVariantMap reportVariables() const;
};

// One line of "收款方式".
struct TakingsPayment {
    QString wayId;  // P_ID
    QString name;   // PName
    Money rate;
    Money yTotal;   // in the way's currency
    Money pTotal;   // in the house currency
};

// A bill of "开单明细列表".
struct TakingsBill {
    qint64 id = 0;
    bool finished = false; // isFinish
    QString manualNo;      // X_ID
    QDateTime opened;      // X_Date
    Money xfTotal, total;  // XFTotal, Total
    QDateTime paidAt;      // GathDate
    Money gathTotal, noGath, change; // GathTotal, NoGath, Return
    QString billNo;        // BNo
    bool charged = false;  // isGD
    Money pay, serverMoney, teaMoney, jgMoney, zdxfMoney, roomTotal;
    bool freeTea = false, freeServer = false, freeJG = false, freeZDXF = false; // isMTea, isMServer, isMJG, isMZDXF
    QString gathRemark;
    QString tableCode;     // R_ID
    int kType = 0;
    int changeMode = 0;    // iGathType
};

} // namespace zq::dinein

// Every member moves by memcpy; a month's list grows without copying each bill.
Q_DECLARE_TYPEINFO(zq::dinein::TakingsBill, Q_RELOCATABLE_TYPE);

namespace zq::dinein {

struct TakingsSummary {
    TakingsFigures figures;
    QList<TakingsPayment> payments;
    QList<TakingsBill> bills;
};

// A business shift as "收银班次" offers it.
struct TakingsShift {
    int id = 0;
    QString name;
    QTime begin, end;     // to the minute
    bool nextDay = false; // B_Type "次日": the shift ends on the next day
};

// "收银金额统计": the takings of a period. Bills count by the time they were
// paid (GathDate) and, while open, by the time they were opened (X_Date), so a
// bill opened and paid in the period counts once, as closed. Walk-outs count
// nowhere; voided bills only in 跑单作废. The payment ways and the figures read
// the same closed bills, so the ways add up to the takings less the deposits:
// the change handed back comes off the first way, a tip stays in it.
class Takings {
public:
    static std::optional<TakingsSummary> Run(Db &db, const TakingsQuery &query, QString *error = nullptr);

    // The choice over the bill list; the figures stay.
    enum class BillFilter { All, Closed, Open, Charged, Voided, Tip, Change };
    static bool Matches(const TakingsBill &bill, BillFilter filter);
    static QList<TakingsBill> Filter(const QList<TakingsBill> &bills, BillFilter filter);

    // "日期:[...]到[...] 时间:...--... 收银员:..." above the figures.
    static QString Heading(const TakingsQuery &query);

    // The business shifts (B_BC) in table order.
    static std::optional<QList<TakingsShift>> Shifts(Db &db, QString *error = nullptr);
    // The operators the summary can be limited to (U_ID, UName).
    static std::optional<QList<TakingsCashier>> Cashiers(Db &db, QString *error = nullptr);
};

} // namespace zq::dinein
