#include "MasterDataModules.h"

namespace zq::masterdata {

void registerStockUsageModules()
{
}

} // namespace zq::masterdata
