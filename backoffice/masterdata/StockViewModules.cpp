#include "MasterDataModules.h"

namespace zq::masterdata {

void registerStockViewModules()
{
}

} // namespace zq::masterdata
