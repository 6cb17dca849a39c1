#pragma once
#include "Meter.h"

#include <QString>

namespace bench {

// The cash office on a year of bills: the takings summary of one day and of one
// month (a different day or month each run), and the business-day opening after
// a day of 1,000 bills. Prints its own lines, each run of the opening on its own.
//
// The opening is timed inside a transaction of the bench that is rolled back
// afterwards: the bench first closes the open bills and writes the day's 1,000
// bills there (untimed), the opening joins it, and the rollback leaves the
// database as it was for the next run and the next session. Its commit (one
// write of the changed pages) is therefore not in the figure. Before it, the
// closed bills' lines are marked as the year's openings left them and, on
// SQLite, XFDetail is analyzed again.
class TakingsBench {
public:
    TakingsBench(zq::Db &db, Meter &meter) : m_db(db), m_meter(meter) {}
    // label: the engine and settings shown beside every figure.
    bool run(const QString &label, QString *error);

private:
    bool dayOfBills(int run, QString *error);

    zq::Db &m_db;
    Meter &m_meter;
};

} // namespace bench
