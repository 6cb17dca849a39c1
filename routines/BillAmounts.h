#pragma once
#include "Money.h"
#include "Options.h"

#include <QDateTime>
#include <QHash>
#include <QVariant>
#include <QVector>

#include <optional>

namespace zq {
class Db;
} // namespace zq

namespace zq::core {

// One line of a dine-in bill: the XFDetail columns the recalculations read and write.
struct BillLine {
    qint64 id = 0;
    qint64 dish = 0;
    Money amount, song, tui, fei;
    Money dyPrice, yPrice, sPrice;
    Money disCount = Money::fromInt(1);
    Money addPrice, jPrice;
    Money yTotal, total;
    bool isTJ = false;          // own price or a line discount: plan discounts leave it alone
    bool isZJ = false;          // full price, never discounted
    bool notForMinimum = false; // dish flag isCYZDJ

    // The quantity charged: ordered less given, returned and scrapped.
    Money billable() const { return amount - song - tui - fei; }
};

// What a consumption mode (B_XF) charges.
struct ConsumptionCharges {
    Money teaPerGuest;  // PerMoney
    Money minimumSpend; // ZDXF
    Money roomPrice;    // RoomMoney, per hour
    Money serviceRate;  // FWL, percent
};

// The reading and the arithmetic that bill recalculation (BillRecalc) and
// checkout (CheckoutCalc) share. Each keeps its own rules: which price a line is
// sold at, how a plan reaches the lines, where the service rate comes from, what
// the whole-bill factor works on; the steps below are the same for both.
namespace bill {

// Reading. A database error gives false; Db::lastError() says why.

// The lines of a bill in Aut_ID order.
bool loadLines(Db &db, qint64 billId, QVector<BillLine> &lines);
// The same, read together with the factor the discount plan planId gives each
// line's dish (the plan's factor for the dish's category, as vwm_DisFA has it):
// planFactors[i] belongs to lines[i] and is nullopt when the plan gives that dish
// none or planId is NULL.
bool loadLinesWithPlanFactors(Db &db, qint64 billId, const QVariant &planId, QVector<BillLine> &lines,
                              QVector<std::optional<Money>> &planFactors);
// The charges of a consumption mode; none when there is no such mode.
bool loadConsumptionCharges(Db &db, const QVariant &modeId, ConsumptionCharges &charges);
// The whole-bill factor of a discount plan (disFA.discount); nullopt in *factor
// when there is no such plan.
bool loadPlanFactor(Db &db, const QVariant &planId, std::optional<Money> *factor);
// The plan's factors by dish Aut_ID; with onlyBill, only those of the dishes on
// that bill.
bool loadDishFactors(Db &db, const QVariant &planId, std::optional<qint64> onlyBill,
                     QHash<qint64, Money> &factors);

// Writing. Stores disCount, YTotal and Total of every line (by its id) in a few
// statements whatever the number of lines.
bool writeLineAmounts(Db &db, const QVector<BillLine> &lines);

// A stored factor; none (NULL) means not discounted.
Money factorOf(const QVariant &v);

// Arithmetic.

// a × b × c exactly, rounded once to four decimals, half to even.
Money mul3(Money a, Money b, Money c);

// price × quantity (rounded to four decimals) plus the line's surcharge.
Money lineAmount(Money price, Money quantity, Money addPrice);

// Room hours charged for the time between opening and now under the RoomTime
// option (0 whole hours, 1 a started hour past 0.02 h, 2 past half an hour,
// 3 in half hours). A whole number of hours is charged as such.
Money roomHours(const QDateTime &opened, const QDateTime &now, int roomTimeMode);

// Room time charged by the hour at one price.
struct RoomCharge {
    Money hours; // UseTime
    Money total; // RoomTotal
};
RoomCharge roomByTheHour(const QDateTime &opened, const QDateTime &now, int roomTimeMode, Money pricePerHour);

// What a bill charges on top of its lines; a waived charge is 0.
struct ChargeBasis {
    Money lineTotal;     // sum of the lines' Total: what service is charged on
    Money processing;    // sum of the lines' JPrice
    Money serviceRate;   // percent
    Money teaPerGuest;
    qint64 guests = 0;
    bool waiveServer = false, waiveTea = false, waiveProcessing = false;
};
struct Charges {
    Money processing; // JGMoney
    Money service;    // ServerMoney: rate / 100 × line total, rounded once
    Money tea;        // TeaMoney
};
Charges charges(const ChargeBasis &basis);

// The receivable before any whole-bill factor: net (Total) and gross (YTotal),
// each raised to the minimum spend, less the deposit, brought to the rounding
// option. A bill that waives the minimum is neither raised nor rounded.
// outsideMinimum is the part of net that does not count toward the minimum
// (dishes that are not part of it); it is charged on top of the minimum.
struct Due {
    Money net, gross;
};
Due minimumAndDeposit(Money net, Money gross, Money minimum, Money deposit, bool waiveMinimum,
                      Money outsideMinimum, RoundingMode mode);

} // namespace bill

} // namespace zq::core
