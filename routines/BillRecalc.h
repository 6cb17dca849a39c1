#pragma once
#include "Money.h"

#include <QDateTime>
#include <QString>

namespace zq {
class Db;
class Clock;
} // namespace zq

namespace zq::core {

struct Options;

// Recomputes the amounts of one open dine-in bill from its lines and its
// consumption mode and writes them back, all in one transaction (joining the
// caller's when there is one). Nothing is shown; errors come back in the result.
class BillRecalc {
public:
    // The header amounts as written.
    struct Totals {
        Money XFTotal, YTotal, Total, disTotal, disCount;
        Money ZDXFMoney, serverRate, ServerMoney, TeaRate, TeaMoney, JGMoney;
        Money PerRoom, UseTime, RoomTotal, Pay, GathTotal, GathRate;
    };
    struct Result {
        bool ok = false;        // false: database error, see error; nothing was written, and a
                                // caller's open transaction is marked to roll back
        QString error;
        bool found = false;     // a bill with that number exists
        bool finished = false;  // it is closed and was left alone
        bool written = false;   // lines and header were recomputed
        int lineCount = 0;
        Totals totals;
    };

    BillRecalc(Db &db, const Clock &clock, const Options &options, const QString &operatorName);

    // An empty bill number does nothing (ok, not found).
    Result RecalcBill(const QString &billNo);

    // Room hours charged for the time between opening and now under the RoomTime
    // option (0 whole hours, 1 a started hour past 0.02 h, 2 past half an hour,
    // 3 in half hours). A whole number of hours is charged as such.
    static Money roomHours(const QDateTime &opened, const QDateTime &now, int roomTimeMode);

    // a × b × c exactly, rounded once to four decimals, half to even.
    static Money mul3(Money a, Money b, Money c);

private:
    Result fail(const QString &what) const;

    Db &m_db;
    const Clock &m_clock;
    const Options &m_options;
    QString m_operator;
};

} // namespace zq::core
