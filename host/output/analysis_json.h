// The analysis as JSON, for scripts and other programs.
#pragma once

#include <string>

#include <nlohmann/json_fwd.hpp>

#include "analysis/analysis.h"
#include "analysis/study_analysis.h"

namespace oa {

// One response's analysis.
nlohmann::ordered_json analysisJson(const Experiment& e, const Results& r, const Analysis& a);

// The document `oa analyse --format json` prints: the main response's analysis, the noise
// factors and the further responses with the two-step recommendation.
std::string studyAnalysisJson(const Experiment& e, const StudyAnalysis& a);

}  // namespace oa
