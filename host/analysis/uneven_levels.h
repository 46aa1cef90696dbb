// Factors whose levels differ from their column's: dummy levels (a level repeated in the
// column's extra levels, so the levels are run unequally often) and merged columns (k * k
// levels from a column pair and the columns carrying its interaction).
#pragma once

#include <vector>

#include "analysis/effects.h"
#include "experiment.h"
#include "libraries.h"

namespace oa {

// Also a factor in column H (plan/interactions.h), which the library does not number: its level
// means and S are the host's own, from the per-run values.
inline bool unevenLevels(const Factor& f) {
    return !f.levelOf.empty() || !f.merged.empty() || f.column == kHalvesColumn;
}

// The S of the interaction of column H with column 1 (Hx1, levels - 1 df), formed from the
// totals of each half, each level of column 1 and each of their cells, times `weight`.
double halvesInteractionS(const ArrayShape& shape, const std::vector<int>& matrix, const std::vector<double>& runValues,
                          double weight);

// The cell means of two factors, [level of the first][level of the second] (own levels), from the
// per-run values: the interaction table of factors the library cannot tabulate (column H).
std::vector<std::vector<double>> cellMeans(const Factor& first, const Factor& second, const ArrayShape& shape,
                                           const std::vector<int>& matrix, const std::vector<double>& values);

// The factor's own level means (and effects: mean minus grand mean, on the shifted values).
// Dummy levels: the mean of the runs at each own level, from the per-run responses. Merged:
// the two-column cell means of its column pair (getInteractValue); cell (a, b) is level a*k+b.
void ownLevelMeans(const Libraries& libs, const Experiment& e, const ArrayShape& shape, const Factor& f,
                   const ShiftedResponse& y, std::vector<double>& means, std::vector<double>& effects);

struct TermSize {
    int df = 0;
    double s = 0.0;
    double rest = 0.0;  // the part of its column's S the factor leaves to the error (dummy levels)
};

// A factor's degrees of freedom and S. One column: its S (columnS, from getSValue). Merged:
// k*k - 1 df and the sum of its columns' S. Dummy levels: own levels - 1 df and the S between
// its own levels with their unequal counts, sum of n_l (mean_l - mean)^2 over the per-run
// values, times `weight` (the replicates per run when every value is analysed); the rest of
// the column's S (between the column's levels that share an own level) stays in the error
// term and is returned as `rest`.
TermSize factorTerm(const Libraries& libs, const Experiment& e, const ArrayShape& shape, const Factor& f,
                    const std::vector<double>& columnS, const std::vector<double>& runValues, double weight);

// How many runs the factor has at each of its own levels (a column's k levels for a factor
// that fills its column); `matrix` is the array's Level matrix.
std::vector<int> levelCounts(const Factor& f, const ArrayShape& shape, const std::vector<int>& matrix);

}  // namespace oa
