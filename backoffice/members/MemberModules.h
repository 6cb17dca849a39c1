#pragma once

namespace zq::members {
// Registers the member windows (client file, cards, stored value, points,
// charge accounts) with the module dispatcher and sets the hooks the dine-in
// windows call.
void registerMemberModules();

// The two halves, each in its own file.
void registerClientModules();
void registerValueModules();
} // namespace zq::members
