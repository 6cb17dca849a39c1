#pragma once
#include "Db.h"
#include "FastFoodYear.h"

#include <QString>

namespace snaptill {

struct ClickFigures {
    double medianMs = 0, p95Ms = 0, worstMs = 0;
    int runs = 0;
};

// The dish button clicked on an offscreen bill screen until the new line and
// the receivable show, timed runs times on the year's dishes (a new bill every
// ten clicks). Needs a QApplication; false with *error when it cannot time.
bool clickBench(zq::Db &db, const Workload &w, int runs, ClickFigures &out, QString *error);

} // namespace snaptill
