/*
 * Supplies the real local time through one shared, lazily built clock.
 */
#include "Clock.h"

namespace zq {

Clock::~Clock() = default;

Clock &Clock::system()
{
    static SystemClock clock;
    return clock;
}

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTime();
}

} // namespace zq
