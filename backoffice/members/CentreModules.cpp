#include "MemberModules.h"

namespace zq::members {

void registerReportCentre()
{
}

} // namespace zq::members
