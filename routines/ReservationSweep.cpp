#include "ReservationSweep.h"

namespace zq::core {

SweepResult SweepReservations(Db &, const Clock &, const Money &, const Money &)
{
    SweepResult r;
    return r;
}

} // namespace zq::core
