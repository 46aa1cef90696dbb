// The analysis as JSON, for scripts and other programs.
#pragma once

#include <nlohmann/json.hpp>

#include "analysis/analysis.h"

namespace oa {

nlohmann::ordered_json analysisJson(const Experiment& e, const Results& r, const Analysis& a);

}  // namespace oa
