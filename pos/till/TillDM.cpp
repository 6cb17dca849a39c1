/*
 * Defines the shared data module pointer, null until it is assigned.
 */
#include "TillDM.h"

namespace zq::pos {
TDM *DM = nullptr;
}
