#pragma once
#include "Generator.h"
#include "Meter.h"

#include "CheckoutCalc.h"

namespace zq {
class Clock;
}
namespace zq::core {
struct Options;
}

namespace bench {

// Checkout of a freshly opened 20-line bill paid by cash and stored-value card:
// recalculation, payment rows, two amounts, the close and the table states.
// Opening the table and saving the order are set-up and not timed; the tables
// are released by the close (isClearRoom) so each is opened again later.
class CheckoutCloseBench {
public:
    CheckoutCloseBench(zq::Db &db, const zq::Clock &clock, const zq::core::Options &options);
    // Runs one checkout; meter measures the timed part into *sample. Returns an
    // empty text, or what went wrong.
    QString once(int i, Meter &meter, Sample *sample);

private:
    QString prepare();

    zq::Db &m_db;
    const zq::Clock &m_clock;
    const zq::core::Options &m_options;
    zq::dinein::CheckoutOptions m_calcOptions;
    QStringList m_tables;
    QStringList m_dishCodes;
    qint64 m_plan = 0;
    QString m_member;
    QString m_error;
};

} // namespace bench
