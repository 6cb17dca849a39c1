#include "FrmBaseClient.h"
#include "MemberModules.h"

namespace zq::members {
void registerClientModules()
{
    registerClientWindows();
}
} // namespace zq::members
