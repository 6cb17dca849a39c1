#include "PosBillScreen.h"
