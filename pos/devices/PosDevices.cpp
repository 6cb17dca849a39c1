#include "PosDevices.h"
