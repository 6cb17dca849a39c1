#pragma once
#include "Money.h"

#include <QList>
#include <QString>

#include <array>

namespace zq::stockprocs {

// One stock move of an audited bill: the BillMaster column naming the store and
// the sign its quantities are added with (a reversal uses the opposite sign).
struct StoreMove {
    QString storeColumn;
    int sign = 1;
};

// The moves an audit of a kind makes: each line's base quantity (Amount_1 +
// Amount_2 x Rate_2 + Amount_3 x Rate_3) into Amount1 of S_StoreSum. Kinds 0
// and 1 move nothing.
QList<StoreMove> movesOf(int kind);

// Stock is summed in the goods' base unit: quantities in the three units
// brought to it (a larger unit times its rate, each product rounded to four
// places; a missing rate counts 0).
Money baseQuantity(Money a1, Money a2, Money a3, Money rate2, Money rate3);

// The two rates a bill line's larger units convert with, as SQL over BillDetail D
// LEFT JOIN B_ChuPin G (columns R2, R3): the line's own, or the goods' when the
// line has none.
QString lineRates();

// A stock row (Amount1..3 of S_StoreSum) as it is kept: everything in Amount1,
// in base units. What an older row still holds in a larger unit moves into
// Amount1 at the goods' rate; a unit without a rate keeps its quantity.
std::array<Money, 3> stockInBase(Money a1, Money a2, Money a3, Money rate2, Money rate3);

// Registers the stock procedures with zq::Procedures (done by Procedures itself):
//   MP_AddStoreSum(BNo, operator name, mode)   kinds 0..8
//   MP_LXAddStoreSum(BNo, operator name, mode) kinds 10 and 11
//     mode 1 audits and posts, mode 2 reverses; no row when done, else one
//     refusal row whose first column says why. A database error is an error.
//   MP_StoreSum(goods Aut_ID, store Aut_ID)
//     the row Amount_1, Amount_2, Amount_3 of S_StoreSum as stockInBase gives
//     it (the stock in base units in Amount_1), or no row.
void registerStockProcedures();

} // namespace zq::stockprocs
