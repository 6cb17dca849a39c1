#include "PosReceipts.h"
