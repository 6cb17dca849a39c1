#include "PosBill.h"
