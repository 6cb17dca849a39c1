#include "MemberModules.h"

namespace zq::members {
void registerClientModules() {}
} // namespace zq::members
