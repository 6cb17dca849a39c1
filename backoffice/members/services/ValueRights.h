#pragma once

namespace zq::members {

// The bits of a module's rights mask that the member windows test.
namespace rights {
constexpr int Add = 4;
constexpr int Save = 8;
constexpr int Delete = 16;
constexpr int Print = 32;
constexpr int Export = 128;
// Whether mask holds the right bit.
constexpr bool has(int mask, int bit)
{
    return (mask & bit) == bit;
}
} // namespace rights

} // namespace zq::members
