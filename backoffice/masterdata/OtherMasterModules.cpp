#include "MasterDataModules.h"

namespace zq::masterdata {

void registerOtherMasterModules()
{
}

} // namespace zq::masterdata
