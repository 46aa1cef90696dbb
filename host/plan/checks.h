// The experiment's factors and interactions checked against the array they are placed in.
#pragma once

#include <vector>

#include "experiment.h"
#include "plan/interactions.h"

namespace oa {

// Checks the factors and interactions against the array: columns within 1..columns and
// one label per level. Throws InputError naming the line.
void checkExperiment(const Experiment& experiment, const ArrayShape& shape);

// Checks that each interaction's columns carry that interaction in the array's interaction
// table (a column carries the interaction of columns a and b when its level in every run is
// fixed by the levels of a and b together) and hold all of it. Names the columns that do when
// the user's choice is wrong, and says so when no set of columns holds the whole interaction.
void checkInteractionColumns(const Experiment& experiment, const ColumnInteractions& interactions);

}  // namespace oa
