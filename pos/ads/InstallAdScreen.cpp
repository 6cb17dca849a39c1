/*
 * Hands the customer screen interface a maker that builds the advertising widget when called.
 */
#include "InstallAdScreen.h"

#include "AppPaths.h"
#include "FrmBaseAD.h"

namespace zq::pos {

void installAdScreen()
{
    CustomerScreen::maker() = []() -> QWidget * { return new TFrmBaseAD(zq::appDir()); };
}

} // namespace zq::pos
