#pragma once
#include "Meter.h"

#include <QString>
#include <QStringList>

namespace zq {
class Clock;
class Db;
} // namespace zq
namespace zq::core {
struct Options;
}

namespace bench {

// Saving a new reservation with 3 tables and 10 dishes ordered in advance, as
// the reservation window does on "保存(F4)". Until the generator makes them,
// the bench adds a year of reservations itself (untimed) so the save meets a
// full table.
class ReservationSaveBench {
public:
    ReservationSaveBench(zq::Db &db, const zq::Clock &clock, const zq::core::Options &options);
    // Untimed: the year of reservations when there is none, tables and dishes.
    void prepare();
    QString once(int i, Meter &meter, Sample *sample);

private:
    zq::Db &m_db;
    const zq::Clock &m_clock;
    const zq::core::Options &m_options;
    QStringList m_tables;
    QList<qint64> m_dishIds;
    QStringList m_dishCodes, m_dishNames;
    QString m_error;
};

} // namespace bench
