// The outer array in the plan, and the noise factors' response table in the analysis.
#pragma once

#include <string>

#include "analysis/noise.h"
#include "output/table.h"

namespace oa {

// The outer runs and their noise conditions, for the plan; "" without an outer array (and in
// CSV, which holds the inner plan alone).
std::string outerPlanReport(const Experiment& e, Format format);

// The noise factors' section of the analysis text.
std::string noiseText(const Experiment& e, const NoiseAnalysis& noise);

}  // namespace oa
