#pragma once

namespace zq::masterdata {
// Registers the master-data windows (the dish browser, module 2004) with the
// module dispatcher and the dish editor (1004) with the edit launchers.
void registerMasterDataModules();
} // namespace zq::masterdata
