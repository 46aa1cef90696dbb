// The report: one self-contained HTML page with the experiment, the plan, the results, the
// analysis and the plots inlined as SVG, to read on a screen or print on A4 or Letter. It has
// no script and fetches nothing; every text from the user's files is escaped.
#pragma once

#include <string>
#include <vector>

#include "analysis/analysis.h"
#include "plan/layout.h"
#include "results.h"

namespace oa {

struct ReportSources {
    std::string experiment;  // the file names as the user gave them
    std::string results;
};

// The version of oa that writes the report.
const char* oaVersion();

std::string htmlReport(const Experiment& e, const PlanTable& plan, const Results& r, const Analysis& a,
                       const ReportSources& sources);

// Checks that the report may be written to `path`: not a folder, not one of the input files,
// and, when the file exists, a report oa wrote earlier (anything else the user may have typed
// into is never overwritten). Throws InputError naming the path and what to do.
void checkReportTarget(const std::string& path, const std::vector<std::string>& inputs);

// Checks the target, then writes the report atomically.
void writeReport(const std::string& path, const std::string& html, const std::vector<std::string>& inputs);

}  // namespace oa
