#include "MasterDataModules.h"

namespace zq::masterdata {

void registerRecipeRunModules()
{
}

} // namespace zq::masterdata
