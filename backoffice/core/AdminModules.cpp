/*
 * Registers the rights, option and maintenance windows, in that order.
 */
#include "AdminModules.h"

void registerAdminModules()
{
    registerRightsModules();
    registerOptionModules();
    registerMaintenanceModules();
}
