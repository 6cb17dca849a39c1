#include "ClickBench.h"

namespace snaptill {

bool clickBench(zq::Db &, const Workload &, int, ClickFigures &out, QString *error)
{
    out = ClickFigures();
    *error = QStringLiteral("the bill screen is not part of this build yet");
    return false;
}

} // namespace snaptill
