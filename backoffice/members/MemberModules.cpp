#include "MemberModules.h"

namespace zq::members {
void registerMemberModules()
{
    registerClientModules();
    registerValueModules();
    registerReportWindows();
    registerReportCentre();
}
} // namespace zq::members
