/*
 * Runs the member, report and specials registrations in turn from one call.
 */
#include "MemberModules.h"

namespace zq::members {
void registerMemberModules()
{
    registerClientModules();
    registerValueModules();
    registerReportWindows();
    registerReportCentre();
    registerSpecialsModules();
}
} // namespace zq::members
