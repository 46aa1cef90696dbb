// The analysis as JSON, for scripts and other programs: text, so that nlohmann's headers stay in
// output/'s JSON writers (their trees are in analysis_json_parts.h).
#pragma once

#include <string>

#include "analysis/study_analysis.h"

namespace oa {

// The document `oa analyse --format json` prints: the main response's analysis, the noise
// factors and the further responses with the two-step recommendation.
std::string studyAnalysisJson(const Experiment& e, const StudyAnalysis& a);

}  // namespace oa
