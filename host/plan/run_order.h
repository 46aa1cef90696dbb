// A random run order: the runs shuffled by a seeded generator, so that one seed always gives
// one order, on every platform.
#pragma once

#include <cstdint>
#include <vector>

namespace oa {

// The run indices 0..runs-1 in a random order drawn from `seed` (Fisher-Yates over a 64-bit
// Mersenne twister, with unbiased draws: the order depends on the seed alone).
std::vector<int> randomRunOrder(int runs, std::uint64_t seed);

// A seed for when the user gives none.
std::uint64_t freshSeed();

}  // namespace oa
