#pragma once
#include "BillAmounts.h"
#include "Money.h"
#include "Options.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QTime>
#include <QVector>

#include <optional>

namespace zq {
class Db;
class Clock;
} // namespace zq

namespace zq::dinein {

// One bill line as checkout computes it (the arithmetic columns of XFDetail).
using CheckoutLine = core::BillLine;

// A priced time period of a consumption mode; only the times of day count.
struct RoomPeriod {
    QTime start, end;
    bool nextDay = false; // the period ends on the next day ("次日")
    Money price;          // hourly price within the period
};

// One charged room-time segment (an XFTime row).
struct RoomSegment {
    QDateTime from, to;
    Money hours; // two decimals
    Money price;
    Money total;
};

// What checkout needs of a bill, its consumption mode and its discount plan.
struct CheckoutBill {
    qint64 billId = 0;
    QString billNo;
    bool finished = false;
    QDateTime opened; // X_Date
    int guests = 0;   // MNum
    Money deposit;    // Pay
    bool waiveServer = false, waiveTea = false, waiveProcessing = false, waiveMinimum = false;

    // Consumption mode (B_XF).
    Money teaPerGuest;  // PerMoney
    Money minimumSpend; // ZDXF
    Money roomPrice;    // RoomMoney
    Money serviceRate;  // FWL, percent

    // Discount plan: none chosen leaves the line factors alone.
    bool hasPlan = false;
    Money planFactor = Money::fromInt(1);  // whole-bill factor of the plan
    QHash<qint64, Money> dishFactors;      // dish Aut_ID -> factor (vwm_DisFA)

    QVector<CheckoutLine> lines;           // Aut_ID order
    QVector<RoomPeriod> periods;
    QVector<RoomSegment> storedSegments;   // XFTime rows already stored: used as they are
    Money coupons;                         // sum of the cash coupons
};

// The options checkout reads.
struct CheckoutOptions {
    bool JYDiscount = false; // discount on the receivable instead of by dish
    int RoomTime = 0;        // RoomHourRounding
    int RoomMinuter = 0;     // minutes per billing unit of a period segment; 0 read as 1
    core::RoundingMode MoLinMode = core::RoundingMode::None;

    static CheckoutOptions from(const core::Options &o);
};

// The header columns checkout writes, and the room time behind them.
struct CheckoutTotals {
    Money TeaRate, XFTotal, ZDXFMoney, PerRoom, JGMoney, serverRate, ServerMoney, TeaMoney;
    Money UseTime, RoomTotal;
    Money net, gross;            // subtotals before minimum and deposit
    Money Total, YTotal, GathTotal, GathRate, disTotal, disCount;
    QVector<RoomSegment> segments; // stored or computed
    bool segmentsStored = false;
};

// What a change mode makes of the amount received against the receivable.
struct CheckoutChange {
    Money change;     // given back, or kept as a tip in mode 2
    Money writtenOff; // shortfall written off in mode 1
};

// The arithmetic of checking out a dine-in bill. The steps are plain functions
// over CheckoutBill so they can be checked without a database; load/write and
// Recalculate bring them to a stored bill.
//
// Two rules beyond the plain order of the steps: the deposit is money already
// paid, so the whole-bill discount works on the amount before the deposit is
// taken off; and lines that carry their own price or discount (isTJ) or are never
// discounted (isZJ) are left out of the whole-bill discount, so no line is
// discounted twice.
class CheckoutCalc {
public:
    // Line factors, sale prices and amounts under the plan (nothing without a plan).
    static void applyPlan(CheckoutBill &bill, const CheckoutOptions &opt);
    // Tea, service and processing charges and the mode's copies into the header.
    static void headerCharges(const CheckoutBill &bill, CheckoutTotals &t);
    // Room hours and charge: stored rows, whole hours, or the period walk.
    static void roomTime(const CheckoutBill &bill, const CheckoutOptions &opt, const QDateTime &now,
                         CheckoutTotals &t);
    // Net and gross subtotals.
    static void subtotals(const CheckoutBill &bill, CheckoutTotals &t);
    // Minimum spend and deposit, rounded; GathTotal, GathRate, disTotal.
    static void minimumAndDeposit(const CheckoutBill &bill, const CheckoutOptions &opt, CheckoutTotals &t);
    // The whole-bill factor (JYDiscount) on the receivable, deposit and own-priced lines left out.
    static void wholeBillDiscount(const CheckoutBill &bill, const CheckoutOptions &opt, CheckoutTotals &t);
    // Cash coupons off the receivable; may go below zero.
    static void takeCoupons(const CheckoutBill &bill, const CheckoutOptions &opt, CheckoutTotals &t);

    // Every step in order. Lines of bill are updated.
    static CheckoutTotals compute(CheckoutBill &bill, const CheckoutOptions &opt, const QDateTime &now);

    // The time from opened to now cut by the periods (sorted by start time) into
    // segments; time outside the periods is charged at roomPrice.
    static QVector<RoomSegment> walkPeriods(const QDateTime &opened, const QDateTime &now,
                                            QVector<RoomPeriod> periods, Money roomPrice, int roomMinuter);
    // One segment: whole hours at the full price, the rest in started billing units.
    static RoomSegment makeSegment(const QDateTime &from, const QDateTime &to, Money price, int roomMinuter);

    // Change and write-off by change mode (0 change, 1 shortfall written off, 2 tip).
    static CheckoutChange change(int mode, Money receivable, Money received);

    // The bill of that number with its mode, plan, lines, periods, stored room time
    // and stored coupons. nullopt with *error on a database error; a bill that does
    // not exist gives a CheckoutBill with billId 0.
    static std::optional<CheckoutBill> load(Db &db, const QString &billNo, QString *error = nullptr);
    // Writes the lines and the header of a computed bill in one transaction.
    static bool write(Db &db, const CheckoutBill &bill, const CheckoutTotals &t, QString *error = nullptr);

    struct Result {
        bool ok = false;
        QString error;
        bool found = false;
        bool finished = false; // closed: left alone
        CheckoutBill bill;
        CheckoutTotals totals;
    };
    // Load, compute and write. coupons replaces the stored coupon sum (the window
    // holds coupons it has not written yet).
    static Result Recalculate(Db &db, const Clock &clock, const CheckoutOptions &opt, const QString &billNo,
                              std::optional<Money> coupons = std::nullopt);
};

} // namespace zq::dinein
