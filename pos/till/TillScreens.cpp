/*
 * Each accessor returns a reference to its own static maker, so assigning through it installs the
 * window for later callers.
 */
#include "TillScreens.h"

namespace zq::pos {

TillScreens::Maker &TillScreens::billScreen()
{
    static Maker maker;
    return maker;
}

TillScreens::Maker &TillScreens::shiftForm()
{
    static Maker maker;
    return maker;
}

TillScreens::Maker &TillScreens::voidForm()
{
    static Maker maker;
    return maker;
}

TillScreens::Maker &TillScreens::summaryForm()
{
    static Maker maker;
    return maker;
}

} // namespace zq::pos
