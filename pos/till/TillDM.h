#pragma once
#include "DM.h"

namespace zq::pos {

// Snaptill's data module: the station's database and tmp/Temp.db (branding).
// It is the suite's data module too (zq::core::DM points at it), so the shared
// forms work on the same connection. The card server has its own connection
// (pos/cardserver).
class TDM : public zq::core::TDM {
};

// The one data module of the program, created before the start screen.
extern TDM *DM;

} // namespace zq::pos
