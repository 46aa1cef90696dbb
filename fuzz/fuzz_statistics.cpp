// getAverage, getSValue and getInteractValue with arbitrary titles, column indices and
// results (any bit pattern: NaN, infinities, huge and tiny values). Outputs are sized from
// the array's shape with guard cells after them; a refusal leaves every cell untouched and
// an accepted call writes nothing past its output.

#include <cmath>
#include <cstring>

#include "fuzz_support.h"
#include "orvane.h"

namespace {

constexpr double guard = -12345.678;
constexpr int guardCells = 4;

bool untouched(const std::vector<double>& v, std::size_t from) {
    for (std::size_t i = from; i < v.size(); ++i)
        if (std::memcmp(&v[i], &guard, sizeof guard) != 0) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    std::vector<char> title = drawTitle(in);
    const int c1 = in.ConsumeBool() ? in.ConsumeIntegralInRange(-2, 16) : in.ConsumeIntegral<int>();
    const int c2 = in.ConsumeBool() ? in.ConsumeIntegralInRange(-2, 16) : in.ConsumeIntegral<int>();

    int columns = 0, levels = 0, runs = 0;
    const bool known = getProperty(title.data(), columns, levels, runs);
    std::vector<double> results(known ? runs : 1);
    for (double& r : results) {
        const auto bits = in.ConsumeIntegral<std::uint64_t>();
        std::memcpy(&r, &bits, sizeof r);
    }
    const std::size_t averageCells = known ? static_cast<std::size_t>(levels) * columns : 0;
    const std::size_t sCells = known ? static_cast<std::size_t>(columns) : 0;
    const std::size_t pairCells = known ? static_cast<std::size_t>(levels) * levels : 0;

    std::vector<double> average(averageCells + guardCells, guard);
    std::fill(average.begin(), average.begin() + averageCells, 0.0);
    FUZZ_CHECK(getAverage(title.data(), results.data(), average.data()) == known);
    FUZZ_CHECK(untouched(average, averageCells));

    std::vector<double> s(sCells + guardCells, guard);
    FUZZ_CHECK(getSValue(title.data(), results.data(), s.data()) == known);
    FUZZ_CHECK(untouched(s, sCells));

    const bool pairValid = known && c1 != c2 && c1 >= 0 && c1 < columns && c2 >= 0 && c2 < columns;
    std::vector<double> pair(pairCells + guardCells, guard);
    std::fill(pair.begin(), pair.begin() + (pairValid ? pairCells : 0), 0.0);
    const int got = getInteractValue(title.data(), c1, c2, results.data(), pair.data());
    FUZZ_CHECK(got == (pairValid ? levels * levels : -1));
    FUZZ_CHECK(untouched(pair, pairValid ? pairCells : 0));

    // With finite results every mean is a finite number or an infinity from overflow, never
    // NaN unless the sums overflow to infinities of both signs.
    if (known) {
        bool finite = true;
        for (double r : results) finite = finite && std::isfinite(r) && std::fabs(r) < 1e300;
        if (finite)
            for (std::size_t i = 0; i < averageCells; ++i) FUZZ_CHECK(std::isfinite(average[i]));
    }
    return 0;
}
