/*
 * Defines the shared data module pointer, null until the program sets it.
 */
#include "DM.h"

namespace zq::core {
TDM *DM = nullptr;
}
