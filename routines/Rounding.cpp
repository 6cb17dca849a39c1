/*
 * Rounds or cuts an amount to one decimal or to whole units according to the mode number; the enum
 * overload casts its mode and calls the int one, so one switch decides for both.
 */
#include "Rounding.h"

namespace zq::core {

Money FormatAmount(int mode, Money amount)
{
    switch (mode) {
    case int(RoundingMode::RoundToTenth):
        return amount.roundedTo(1, zq::Rounding::HalfUp);
    case int(RoundingMode::CutToTenth):
        return amount.roundedTo(1, zq::Rounding::Down);
    case int(RoundingMode::RoundToUnit):
        return amount.roundedTo(0, zq::Rounding::HalfUp);
    case int(RoundingMode::CutToUnit):
        return amount.roundedTo(0, zq::Rounding::Down);
    default:
        return amount;
    }
}

Money FormatAmount(RoundingMode mode, Money amount)
{
    return FormatAmount(int(mode), amount);
}

} // namespace zq::core
