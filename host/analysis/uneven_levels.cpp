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
        return {k * k - 1, s.value(), 0.0};
    }
    if (f.levelOf.empty()) return {k - 1, columnS[static_cast<std::size_t>(f.column - 1)], 0.0};
    const std::vector<int> matrix = levelMatrix(libs, e.array, shape);
    const std::vector<int> own = ownLevelPerRun(f, shape, matrix);
    const int n = static_cast<int>(ownLevels(f).size());
    // What the column's levels add within each own level (the dummy level's repeats differing
    // among themselves) is the error's, formed directly rather than as column S less factor S.
    CompensatedSum rest;
    for (int g = 0; g < n; ++g) {
        std::vector<double> values;
        std::vector<int> columnLevel;
        for (std::size_t j = 0; j < runValues.size(); ++j) {
            if (own[j] != g) continue;
            values.push_back(runValues[j]);
            columnLevel.push_back(matrix[j * static_cast<std::size_t>(shape.columns) +
                                         static_cast<std::size_t>(f.column - 1)] - 1);
        }
        rest.add(betweenGroups(values, columnLevel, k));
    }
    return {n - 1, weight * betweenGroups(runValues, own, n), weight * rest.value()};
}

std::vector<int> levelCounts(const Factor& f, const ArrayShape& shape, const std::vector<int>& matrix) {
    const std::vector<int> own = ownLevelPerRun(f, shape, matrix);
    const std::size_t n = unevenLevels(f) ? ownLevels(f).size() : static_cast<std::size_t>(shape.levels);
    std::vector<int> count(n, 0);
    for (int l : own) ++count[static_cast<std::size_t>(l)];
    return count;
}

}  // namespace oa
