#pragma once
#include "Money.h"
#include "Options.h"

namespace zq::core {

// A bill total brought to the restaurant's rounding option (moLin): rounding
// goes half away from zero (12.35 -> 12.4, -12.25 -> -12.3), cutting goes
// toward zero (12.39 -> 12.3, -99.99 -> -99). Mode 0 and any unknown mode leave
// the amount as it is. Stored as is; the text form is amount.toPlainString().
Money FormatAmount(int mode, Money amount);
Money FormatAmount(RoundingMode mode, Money amount);

} // namespace zq::core
