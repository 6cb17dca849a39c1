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
// the receivable show, timed runs times on the year's dishes. The bill screen
// fills this in; until then it reports that it is not timed (false, *error
// says why) and main prints the save's figures alone. Widgets need a
// QApplication: main then makes one (QT_QPA_PLATFORM=offscreen) instead of its
// QCoreApplication.
bool clickBench(zq::Db &db, const Workload &w, int runs, ClickFigures &out, QString *error);

} // namespace snaptill
