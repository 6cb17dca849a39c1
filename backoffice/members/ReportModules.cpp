#include "MemberModules.h"

namespace zq::members {

void registerReportWindows()
{
}

} // namespace zq::members
