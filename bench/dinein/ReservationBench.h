#pragma once
#include "Db.h"
#include "Money.h"

#include <QList>
#include <QString>

namespace zq {
class Clock;
}

namespace bench {

// The reservation sweep on the generator's year of reservations (orderHour 2,
// orderOverMinuter 30).
class ReservationBench {
public:
    ReservationBench(zq::Db &db, const zq::Clock &clock);
    // Untimed: the first `count` of today's waiting reservations back to "not
    // arranged" and their tables free, no conflict rows: the next sweep takes
    // them (the others stay held). count < 0: all of them.
    QString reset(int count);
    // One sweep; `taking` true checks that it held tables.
    QString sweep(bool taking);

private:
    zq::Db &m_db;
    const zq::Clock &m_clock;
    QList<qint64> m_today;
    zq::Money m_hours = zq::Money::fromInt(2), m_minutes = zq::Money::fromInt(30);
};

} // namespace bench
