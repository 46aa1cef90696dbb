// The analysis as the terminal shows it.
#pragma once

#include <string>

#include "analysis/analysis.h"
#include "analysis/study_analysis.h"
#include "plan/study.h"

namespace oa {

// One response's analysis: the parts responseSections gives.
std::string analysisText(const Experiment& e, const Results& r, const Analysis& a);

// The analyses of the responses after the first, each under its heading. Empty for a file with
// one response.
std::string furtherResponsesText(const std::vector<ResponseAnalysis>& responses);

// A study's analysis as oa analyse prints it: the parts studySections gives, in its order.
std::string studyText(const Study& study, const StudyAnalysis& a);

}  // namespace oa
