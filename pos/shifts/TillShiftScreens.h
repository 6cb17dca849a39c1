#pragma once

namespace zq::pos {
// Installs the cashier shift form, the void form and the period summary as
// the windows the start screen and the bill screen open.
void installShiftScreens();
}
