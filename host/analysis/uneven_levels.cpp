// Level means and sums of squares of dummy-level and merged factors.

#include "analysis/uneven_levels.h"

#include "analysis/numeric.h"
#include "library_calls.h"
#include "plan/layout.h"
#include "plan/levels.h"

namespace oa {

namespace {

// Per own level: the number of runs and the compensated total of the per-run values.
struct LevelTotals {
    std::vector<int> count;
    std::vector<CompensatedSum> total;
};

LevelTotals levelTotals(const Libraries& libs, const Experiment& e, const ArrayShape& shape, const Factor& f,
                        const std::vector<double>& values) {
    const std::vector<int> level = ownLevelPerRun(f, shape, levelMatrix(libs, e.array, shape));
    const std::size_t n = ownLevels(f).size();
    LevelTotals t{std::vector<int>(n, 0), std::vector<CompensatedSum>(n)};
    for (std::size_t j = 0; j < values.size(); ++j) {
        const auto l = static_cast<std::size_t>(level[j]);
        ++t.count[l];
        t.total[l].add(values[j]);
    }
    return t;
}

}  // namespace

void ownLevelMeans(const Libraries& libs, const Experiment& e, const ArrayShape& shape, const Factor& f,
                   const ShiftedResponse& y, std::vector<double>& means, std::vector<double>& effects) {
    means.clear();
    effects.clear();
    if (!f.merged.empty()) {
        const auto k = static_cast<std::size_t>(shape.levels);
        std::vector<double> shifted = y.values;  // the library takes a non-const pointer
        std::vector<double> out(k * k, 0.0);
        if (libs.getInteractValue(mutableText(e.array), f.merged[0] - 1, f.merged[1] - 1, shifted.data(),
                                  out.data()) != static_cast<int>(k * k))
            libraryFailed("getInteractValue", e.array);
        // The library's table has one row per level of the second column.
        for (std::size_t a = 0; a < k; ++a)
            for (std::size_t b = 0; b < k; ++b) {
                const double m = out[b * k + a];
                means.push_back(y.shift + m);
                effects.push_back(m - y.mean);
            }
        return;
    }
    const LevelTotals t = levelTotals(libs, e, shape, f, y.values);
    for (std::size_t l = 0; l < t.count.size(); ++l) {
        const double m = t.total[l].value() / t.count[l];
        means.push_back(y.shift + m);
        effects.push_back(m - y.mean);
    }
}

TermSize factorTerm(const Libraries& libs, const Experiment& e, const ArrayShape& shape, const Factor& f,
                    const std::vector<double>& columnS, const std::vector<double>& runValues, double weight) {
    const int k = shape.levels;
    if (!f.merged.empty()) {
        CompensatedSum s;
        for (int c : f.merged) s.add(columnS[static_cast<std::size_t>(c - 1)]);
        return {k * k - 1, s.value()};
    }
    if (f.levelOf.empty()) return {k - 1, columnS[static_cast<std::size_t>(f.column - 1)]};
    const LevelTotals t = levelTotals(libs, e, shape, f, runValues);
    CompensatedSum all;
    for (double v : runValues) all.add(v);
    const double grand = all.value() / static_cast<double>(runValues.size());
    CompensatedSum s;
    for (std::size_t l = 0; l < t.count.size(); ++l) {
        const double d = t.total[l].value() / t.count[l] - grand;
        s.add(t.count[l] * d * d);
    }
    return {static_cast<int>(t.count.size()) - 1, weight * s.value()};
}

}  // namespace oa
