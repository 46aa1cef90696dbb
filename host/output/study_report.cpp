#include "output/study_report.h"

#include "output/dynamic_report.h"
#include "output/noise_report.h"
#include "output/two_step_report.h"

namespace oa {

std::vector<Plot> studyPlots(const Study& study, const StudyAnalysis& a) {
    const Experiment& e = study.experiment;
    std::vector<Plot> all = plotList(e, a.main);
    for (Plot& p : dynamicPlots(e, a)) all.push_back(std::move(p));
    if (a.noise)
        for (Plot& p : controlNoisePlots(e, *a.noise)) all.push_back(std::move(p));
    return all;
}

std::string studyReport(const Study& study, const StudyAnalysis& a, const ReportSources& sources) {
    std::vector<ReportSection> more;
    if (a.dynamic) more.push_back(dynamicReportSection(study.experiment, a));
    else if (a.responses.size() > 1) more.push_back(responsesReportSection(a.responses, a.twoStep));
    if (a.noise) more.push_back(noiseReportSection(study.experiment, *a.noise));
    // A dynamic characteristic's recommendation is for the slope, in its own section; the
    // summary gives the dynamic S/N's prediction.
    if (a.dynamic) return htmlReport(study.experiment, study.plan, a.results, a.main, sources, more);
    return htmlReport(study.experiment, study.plan, a.results, a.main, sources, more, a.twoStep, a.responses);
}

}  // namespace oa
