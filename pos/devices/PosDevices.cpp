#include "CustomerDisplay.h"
