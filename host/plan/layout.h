// The array behind an experiment and its run-by-run plan, as the design library lays it out.
#pragma once

#include <string>
#include <vector>

#include "experiment.h"
#include "libraries.h"
#include "results.h"

namespace oa {

// The array's shape from the design library; an unknown array is bad input that lists
// the valid titles.
ArrayShape arrayShape(const Libraries& libs, const Experiment& experiment);
// The same for a title typed on the command line.
ArrayShape arrayShapeNamed(const Libraries& libs, const std::string& title);

// The array's Level matrix (runs x columns), copied out of the library.
std::vector<int> levelMatrix(const Libraries& libs, const std::string& array, const ArrayShape& shape);

// The run-by-run plan as laid out by the design library's getPlanTable.
struct PlanTable {
    Plan plan;                                   // level indices, for checking results
    std::vector<std::vector<std::string>> rows;  // rows[j][i]: label of factor i in run j
};
PlanTable layOutPlan(const Libraries& libs, const Experiment& experiment, const ArrayShape& shape);

}  // namespace oa
