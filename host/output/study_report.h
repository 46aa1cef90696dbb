// Everything a study's analysis shows as files: its plots and its report, the same for oa
// analyse, oa report and the workbench.
#pragma once

#include <string>
#include <vector>

#include "analysis/study_analysis.h"
#include "output/html_report.h"
#include "output/plots.h"
#include "plan/study.h"

namespace oa {

// The plots of the main response, then the runs' and the sensitivity's (a dynamic
// characteristic) and the control x noise plots (a noise study), in the order they are written.
std::vector<Plot> studyPlots(const Study& study, const StudyAnalysis& a);

// The report: the main response, then the further responses and the two-step recommendation
// (or the dynamic characteristic's), then the noise factors.
std::string studyReport(const Study& study, const StudyAnalysis& a, const ReportSources& sources);

}  // namespace oa
