#pragma once

namespace zq::masterdata {
// Registers the master-data windows (the dish browser, module 2004) with the
// module dispatcher and the dish editor (1004) with the edit launchers.
void registerMasterDataModules();
// Set meals and rooms with their tables and consumption ways; the other set-up
// lists (vendors, kitchens, stores, employees, gifts, departments, payment and
// processing ways, bill remarks). Each in its own file.
void registerSetMealRoomModules();
void registerOtherMasterModules();
// The eleven stock-bill lists and their editors.
void registerStockBillModules();
} // namespace zq::masterdata
