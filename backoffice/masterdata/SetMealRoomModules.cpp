#include "MasterDataModules.h"

namespace zq::masterdata {

void registerSetMealRoomModules()
{
}

} // namespace zq::masterdata
