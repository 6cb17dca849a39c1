#include "DineIn.h"

namespace zq::dinein {

void registerDineInModules()
{
}

} // namespace zq::dinein
