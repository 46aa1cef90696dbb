// Which two-factor interactions share a factor's column: the interaction of the factors in
// columns a and b lives in the columns the interaction table gives for a and b, so a factor in
// one of those columns is confounded with that interaction.
#pragma once

#include <utility>
#include <vector>

#include "experiment.h"
#include "plan/interactions.h"

namespace oa {

struct Confounded {
    int factor = 0;                            // index into Experiment::factors
    std::vector<std::pair<int, int>> with;     // the factor pairs whose interaction is in its column(s)
};

// Per factor (those with any), the pairs of other factors in single columns whose interaction
// lies in the factor's column(s). Empty when every main effect is clear, and always for an
// array whose interactions are spread over the columns.
std::vector<Confounded> confoundedFactors(const Experiment& e, const ColumnInteractions& t);

}  // namespace oa
