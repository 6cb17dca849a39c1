#pragma once
#include "Generator.h"
#include "Meter.h"

namespace zq {
class Clock;
}
namespace zq::core {
struct Options;
}

namespace bench {

// Saving and releasing a 10-line order on one of the open bills, round robin.
// The dishes are looked up as the window does while they are touched, one by
// one as the waiter goes (not timed); the save is timed. Returns an empty text,
// or what went wrong; meter measures the save into *sample.
class OrderSaveBench {
public:
    OrderSaveBench(zq::Db &db, const zq::Clock &clock, const zq::core::Options &options, const Workload &w);
    QString once(int i, Meter &meter, Sample *sample);

private:
    zq::Db &m_db;
    const zq::Clock &m_clock;
    const zq::core::Options &m_options;
    QStringList m_billNos;
    QList<qint64> m_billIds;
    QStringList m_dishCodes;
    QString m_error;
};

} // namespace bench
