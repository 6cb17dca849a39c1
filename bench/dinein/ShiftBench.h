#pragma once
#include "Meter.h"

#include <QString>

namespace zq {
class Clock;
class Db;
} // namespace zq

namespace bench {

// A cashier shift of 300 closed bills of one day (their payment rows as the
// generator made them): the figures the handover window shows, and the handover
// itself, which sums them again inside its write transaction.
class ShiftBench {
public:
    static constexpr int kBills = 300;

    ShiftBench(zq::Db &db, const zq::Clock &clock);
    // Each returns an empty text, or what went wrong; meter measures the timed
    // part into *sample.
    QString figures(Meter &meter, Sample *sample);
    // The shift is opened again (untimed) before each handover.
    QString handover(Meter &meter, Sample *sample);

private:
    QString prepare();

    zq::Db &m_db;
    const zq::Clock &m_clock;
    int m_shift = 0;
    QString m_error;
};

} // namespace bench
