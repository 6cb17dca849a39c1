#include "AdminModules.h"

void registerOptionModules() {}
