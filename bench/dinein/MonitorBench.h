#pragma once
#include "Generator.h"
#include "Meter.h"

#include <QList>
#include <QString>

#include <functional>

namespace zq {
class Clock;
}

namespace bench {

// One timed routine of the kitchen and floor monitor.
struct MonitorRoutine {
    QString name;
    std::function<QString(int i, Sample *sample)> once;
    std::function<void()> prepare;
};

// The monitor on the year with its open bills: a refresh of a floor and of a
// kitchen station as the first tick does it (four windows filled and loaded,
// the waiting-tables panel read), and one completion of each kind. Before the
// runs (untimed) the lines of closed bills are served and produced, as the day
// opening leaves them; each completion is put back (untimed) after its run.
class MonitorBench {
public:
    MonitorBench(zq::Db &db, const zq::Clock &clock, Meter &meter, const Workload &w);
    QList<MonitorRoutine> routines();

private:
    QString prepare();

    zq::Db &m_db;
    const zq::Clock &m_clock;
    Meter &m_meter;
    const Workload &m_w;
    QString m_kitchen;                           // the department with the most open work
    QList<QPair<qint64, qint64>> m_lines;        // (bill, line): open lines with 2 or more left
    QString m_error;
};

} // namespace bench
