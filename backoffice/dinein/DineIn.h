#pragma once

namespace zq::dinein {
// Registers the dine-in windows with the module dispatcher and the launchers.
void registerDineInModules();
} // namespace zq::dinein
