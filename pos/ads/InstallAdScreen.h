#pragma once

namespace zq::pos {
// Installs the advertising screen as the one the start screen opens.
void installAdScreen();
}
