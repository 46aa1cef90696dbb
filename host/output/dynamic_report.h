// A dynamic characteristic in the outputs: the signal in the plan, the runs' figures (beta, the
// decomposition, eta and S), the two-step recommendation for the slope, the response against
// the signal run by run as SVG, and the same as JSON. The analyses of eta and S themselves are
// the usual ones (analysis_tables.*, plots.*).
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "analysis/study_analysis.h"
#include "output/html_report.h"
#include "output/plots.h"
#include "output/table.h"

namespace oa {

// The signal, its ideal function and the result columns, under the plan; empty for a static
// response.
std::string signalPlanReport(const Experiment& e, Format format);

// The runs' figures, then the two-step recommendation for the slope; as text, the runs'
// figures (before the analyses of eta and S) and the recommendation (after them).
std::vector<Block> dynamicModel(const Experiment& e, const StudyAnalysis& a);
std::string dynamicRunsText(const Experiment& e, const StudyAnalysis& a);
std::string dynamicTwoStepText(const Experiment& e, const StudyAnalysis& a);
nlohmann::ordered_json dynamicJson(const Experiment& e, const StudyAnalysis& a);
// The signal as the plan's and the analysis's JSON give it, with the result columns' headings.
nlohmann::ordered_json signalJson(const Signal& s);

// The response against the signal, one small panel per run with its fitted line
// (dynamic_runs.svg), and the main effects of the sensitivity (main_effects_sensitivity.svg).
std::vector<Plot> dynamicPlots(const Experiment& e, const StudyAnalysis& a);

// The report's section: the analysis of S, the runs' figures, the two-step recommendation and
// the plots.
ReportSection dynamicReportSection(const Experiment& e, const StudyAnalysis& a);

}  // namespace oa
