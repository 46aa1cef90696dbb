// The analysis as JSON, for scripts and other programs.
#pragma once

// The whole JSON header, unlike the other output headers' json_fwd.hpp: every file that
// includes this one goes on to build on the document analysisJson returns.
#include <nlohmann/json.hpp>

#include "analysis/analysis.h"

namespace oa {

nlohmann::ordered_json analysisJson(const Experiment& e, const Results& r, const Analysis& a);

}  // namespace oa
