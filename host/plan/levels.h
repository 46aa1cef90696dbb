// Factors whose number of levels differs from their column's: dummy levels (fewer levels than
// the column, the extra ones repeating a real level) and merged columns (k * k levels from a
// column pair and the columns carrying its interaction in a k-level array).
#pragma once

#include <string>
#include <vector>

#include "experiment.h"
#include "plan/interactions.h"

namespace oa {

// Fits every factor's labels to the array: a factor with fewer labels than the column takes
// its dummy level (the `dummy` key, else its own levels in turn) in the levels beyond its own; labels
// that repeat map onto one level; a merged factor's columns must form an interaction set and
// its labels number k * k. Afterwards labels has one entry per level of the column(s) and
// levelOf maps them to the factor's own levels. Refuses, naming the fix, what cannot be done.
void fitLevels(Experiment& e, const ColumnInteractions& t);

// The factor's own levels: its distinct labels in the order given.
std::vector<std::string> ownLevels(const Factor& f);

// The factor's label at each of the k levels of one column, as fitLevels sets them: the labels
// as written, the dummy level in the levels beyond
// them (the `dummy` key in each; without one, the factor's labels again in turn: a, b, a, b),
// and only the first k when more are written than the column has levels. For a factor
// with no more own levels than the column, its own levels listed first.
std::vector<std::string> columnLabels(const Factor& f, int k);

// The factor's level (from 0) in every run: its own level, through levelOf, of the level of
// its column, or for a merged factor of its column pair (first column's level * k + second's).
std::vector<int> ownLevelPerRun(const Factor& f, const ArrayShape& shape, const std::vector<int>& matrix);

}  // namespace oa
