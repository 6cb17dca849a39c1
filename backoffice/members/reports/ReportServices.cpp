#include "ReportServices.h"
