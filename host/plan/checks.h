// The experiment's factors and interactions checked against the array they are placed in.
#pragma once

#include <vector>

#include "experiment.h"

namespace oa {

// Checks the factors and interactions against the array: columns within 1..columns and
// one label per level. Throws InputError naming the line.
void checkExperiment(const Experiment& experiment, const ArrayShape& shape);

// Checks that each interaction's columns carry that interaction in the Level matrix
// (runs x columns, run by run, levels from 1): a column carries the interaction of columns a
// and b when its level in every run is fixed by the levels of a and b together. Names the
// columns that do when the user's choice is wrong.
void checkInteractionColumns(const Experiment& experiment, const ArrayShape& shape,
                             const std::vector<int>& matrix);

}  // namespace oa
