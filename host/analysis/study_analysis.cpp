// A study and its results -> everything the commands show.

#include "analysis/study_analysis.h"

namespace oa {

StudyAnalysis analyseStudy(const Libraries& libs, const Study& study, Results results, const AnalysisOptions& options,
                           std::optional<Confirmation> confirmation) {
    StudyAnalysis out;
    out.results = std::move(results);
    const Experiment& e = study.experiment;
    const AnalysisOptions used = withFileOptions(e, options);
    out.main = analyse(libs, e, study.shape, out.results, used);
    out.noise = analyseNoise(libs, e, out.results);
    out.responses = analyseResponses(libs, e, study.shape, out.results, out.main);
    out.twoStep = twoStep(out.responses);
    if (confirmation) {
        out.confirmationCheck = checkConfirmation(libs, e, out.main, *confirmation);
        out.confirmation = std::move(confirmation);
    }
    return out;
}

}  // namespace oa
