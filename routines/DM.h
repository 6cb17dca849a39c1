#pragma once
#include "Db.h"

namespace zq::core {

// The data module: the shared database connection and the two station files.
class TDM {
public:
    zq::Db DBCon;     // the database of this station (VaskDB101 / VaskDBSample)
    zq::Db OEMCon;    // tmp/Temp.db: branding (DBOEM)
    zq::Db ConDit;    // Report/sysDit.db: grid layouts (dit_Grid)
};

// The one data module of the program, created before the main window.
extern TDM *DM;

} // namespace zq::core
