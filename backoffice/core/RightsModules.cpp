#include "AdminModules.h"

void registerRightsModules() {}
