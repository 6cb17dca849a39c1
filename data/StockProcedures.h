#pragma once
#include <QList>
#include <QString>

namespace zq::stockprocs {

// One stock move of an audited bill: the BillMaster column naming the store and
// the sign its quantities are added with (a reversal uses the opposite sign).
struct StoreMove {
    QString storeColumn;
    int sign = 1;
};

// The moves an audit of a kind makes, unit by unit (Amount_k into Amountk of
// S_StoreSum). Kinds 0 and 1 move nothing.
QList<StoreMove> movesOf(int kind);

// Registers the stock procedures with zq::Procedures (done by Procedures itself):
//   MP_AddStoreSum(BNo, operator name, mode)   kinds 0..8
//   MP_LXAddStoreSum(BNo, operator name, mode) kinds 10 and 11
//     mode 1 audits and posts, mode 2 reverses; no row when done, else one
//     refusal row whose first column says why. A database error is an error.
//   MP_StoreSum(goods Aut_ID, store Aut_ID)
//     the row Amount_1, Amount_2, Amount_3 of S_StoreSum, or no row.
void registerStockProcedures();

} // namespace zq::stockprocs
