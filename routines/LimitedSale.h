#pragma once
#include "Money.h"

#include <QString>

namespace zq {
class Db;
}

namespace zq::core {

struct LimitedSaleResult {
    enum class Outcome { Accepted, Refused, Failed };
    Outcome outcome = Outcome::Failed;
    // Refused: the quantity that is still left to sell; otherwise the quantity asked.
    Money quantity;
    QString error;
};

// The sold counter of dishes sold in a limited quantity per business day.
class LimitedSale {
public:
    // A dish that is not exactly one limited row (isXL 1, C_ID = dishCode) is
    // accepted untouched. Otherwise the quantity is refused when it exceeds
    // XlAmount - ysAmount, else added to ysAmount (isGQ set once the limit is
    // reached). Runs in a write transaction that joins the caller's.
    // testOnly: the same answer, nothing written.
    static LimitedSaleResult CheckLimitedSale(Db &db, const QString &dishCode, const Money &quantity,
                                              bool testOnly = false);

    // The count of a sale being stored, by one conditional statement: the
    // quantity is added to ysAmount only while that much is left (isGQ set once
    // the limit is reached), so two stations can never both sell the last
    // portions. Refused: the quantity left. A dish that is not exactly one
    // limited row is accepted untouched. Runs in the caller's transaction.
    static LimitedSaleResult CountSale(Db &db, const QString &dishCode, const Money &quantity);
};

} // namespace zq::core
