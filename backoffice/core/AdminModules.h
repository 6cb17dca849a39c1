#pragma once

// Registers the administration windows (rights, options, menu designer, data
// maintenance, backup and restore); each group lives in its own file.
void registerAdminModules();
void registerRightsModules();
void registerOptionModules();
void registerMaintenanceModules();
