#pragma once
#include "Generator.h"

#include "ReservationBoard.h"

namespace zq {
class Clock;
}

namespace bench {

// Loading the reservation board for one meal window: the cells of every table,
// the reservations and the dish summary of the window, the legend's counts and
// colours. The windows go round the four meals of the fortnight around today.
class BoardBench {
public:
    BoardBench(zq::Db &db, const zq::Clock &clock);
    // Untimed: when the database holds no reservations yet, makes a year of them
    // (about 100 a day, 1-3 tables and 3 dishes each, a few dozen due today).
    QString prepare();
    QString once(int i);

private:
    zq::Db &m_db;
    const zq::Clock &m_clock;
    zq::dinein::ReservationBoard m_board;
};

} // namespace bench
