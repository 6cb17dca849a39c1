#include "MemberModules.h"

namespace zq::members {
void registerValueModules() {}
} // namespace zq::members
