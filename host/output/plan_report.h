// The list of arrays, the run-by-run plan and the blank results sheet.
#pragma once

#include <string>
#include <vector>

#include "analysis/analysis.h"
#include "output/table.h"
#include "plan/interactions.h"

namespace oa {

std::string arraysReport(const std::vector<std::string>& titles, const std::vector<ArrayShape>& shapes,
                         Format format);
std::string planReport(const Experiment& e, const ArrayShape& shape, const PlanTable& plan, Format format);
// Which factors share their column with two-factor interactions of the others (text and
// markdown; nothing for an array whose interactions are spread, or fewer than three factors).
std::string confoundingNote(const Experiment& e, const ColumnInteractions& t, Format format);
std::string resultsTemplate(const Experiment& e, const PlanTable& plan, int replicates);

}  // namespace oa
