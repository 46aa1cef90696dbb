// The outer array in the plan, and the noise factors' response table in the analysis.
#pragma once

#include <string>

#include <nlohmann/json_fwd.hpp>

#include "analysis/noise.h"
#include "output/table.h"

namespace oa {

// The outer runs and their noise conditions, for the plan; "" without an outer array (and in
// CSV, which holds the inner plan alone).
std::string outerPlanReport(const Experiment& e, Format format);

// The noise factors' section of the analysis text.
std::string noiseText(const Experiment& e, const NoiseAnalysis& noise);

// The same for JSON: the outer array, each outer run's conditions and mean, and each noise
// factor's level means and delta (the keys of the inner factors' response table).
nlohmann::ordered_json noiseJson(const Experiment& e, const NoiseAnalysis& noise);

}  // namespace oa
