/*
 * Keeps the one current customer screen in a file-wide pointer, cleared when that screen dies, and
 * the maker that builds it.
 */
#include "CustomerScreen.h"

namespace zq::pos {

namespace {
CustomerScreen *g_current = nullptr;
}

CustomerScreen::~CustomerScreen()
{
    if (g_current == this)
        g_current = nullptr;
}

CustomerScreen *CustomerScreen::current()
{
    return g_current;
}

void CustomerScreen::setCurrent(CustomerScreen *screen)
{
    g_current = screen;
}

CustomerScreen::Maker &CustomerScreen::maker()
{
    static Maker m;
    return m;
}

} // namespace zq::pos
