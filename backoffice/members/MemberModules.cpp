#include "MemberModules.h"

namespace zq::members {
void registerMemberModules()
{
    registerClientModules();
    registerValueModules();
}
} // namespace zq::members
