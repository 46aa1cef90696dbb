// Shuffling the runs.

#include "plan/run_order.h"

#include <numeric>
#include <random>

namespace oa {

namespace {

// A draw from 0..bound-1, uniform: values from the generator's top partial block are redrawn.
std::uint64_t draw(std::mt19937_64& rng, std::uint64_t bound) {
    const std::uint64_t limit = std::mt19937_64::max() - (std::mt19937_64::max() % bound + 1) % bound;
    for (;;) {
        const std::uint64_t r = rng();
        if (r <= limit) return r % bound;
    }
}

}  // namespace

std::vector<int> randomRunOrder(int runs, std::uint64_t seed) {
    std::vector<int> order(static_cast<std::size_t>(runs));
    std::iota(order.begin(), order.end(), 0);
    std::mt19937_64 rng(seed);
    for (int i = runs - 1; i > 0; --i) {
        const auto j = static_cast<std::size_t>(draw(rng, static_cast<std::uint64_t>(i) + 1));
        std::swap(order[static_cast<std::size_t>(i)], order[j]);
    }
    return order;
}

std::uint64_t freshSeed() {
    std::random_device device;
    // Short enough to type back in.
    return device() % 1000000;
}

}  // namespace oa
