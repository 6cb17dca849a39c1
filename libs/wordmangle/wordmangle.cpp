#include "Wordmangle.h"
