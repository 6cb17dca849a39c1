#include "AdminModules.h"

void registerMaintenanceModules() {}
