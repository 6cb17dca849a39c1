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
// The recipe run (9008).
void registerRecipeRunModules();
// The stock views (5003, 9001, 9002).
void registerStockViewModules();
// The material usage and analysis reports (9005, 9006, 9007).
void registerStockUsageModules();
} // namespace zq::masterdata
