// oa analyse and oa report: the analysis of an experiment's results, printed as text or JSON,
// and written as plots and a report.

#include "commands/analyse.h"

#include <filesystem>
#include <iostream>

#include <fmt/format.h>

#include "analysis/study_analysis.h"
#include "commands/support.h"
#include "output/analysis_json.h"
#include "output/analysis_text.h"
#include "output/files.h"
#include "output/html_report.h"
#include "output/noise_report.h"
#include "output/plots.h"
#include "output/two_step_report.h"

namespace oa {

namespace {

std::string printed(const Study& study, const StudyAnalysis& a, Format format) {
    const Experiment& e = study.experiment;
    if (format == Format::Json) {
        auto json = analysisJson(e, a.results, a.main);
        if (a.noise) json["noise"] = noiseJson(e, *a.noise);
        if (a.responses.size() > 1) json.update(responsesJson(a.responses, a.twoStep));
        return json.dump(2) + "\n";
    }
    return analysisText(e, a.results, a.main) + (a.noise ? noiseText(e, *a.noise) : "") +
           responsesText(a.responses, a.twoStep);
}

std::string report(const Study& study, const StudyAnalysis& a, const AnalyseCommand& command) {
    // After the main response: the others with their plots and the two-step recommendation,
    // and the noise factors.
    std::vector<ReportSection> more;
    if (a.responses.size() > 1) {
        ReportSection s{"responses", "Several responses and the two-step recommendation",
                        responsesText(a.responses, a.twoStep), {}};
        for (std::size_t k = 1; k < a.responses.size(); ++k)
            for (Plot& p : plotList(a.responses[k].experiment, a.responses[k].analysis)) s.plots.push_back(std::move(p));
        more.push_back(std::move(s));
    }
    if (a.noise) more.push_back({"noise", "Noise factors", noiseText(study.experiment, *a.noise), {}});
    return htmlReport(study.experiment, study.plan, a.results, a.main, {command.experiment, command.results}, more);
}

}  // namespace

AnalysisOutput analyseAndWrite(const Libraries& libs, const AnalyseCommand& command, const SourceTexts& texts) {
    const std::string experimentText = texts.experiment.empty() ? readFile(command.experiment) : texts.experiment;
    const Study study = prepareStudy(libs, experimentText, command.experiment, command.study);
    const Experiment& e = study.experiment;
    // No text in hand: the file is read piece by piece (a simulation study's file can be large).
    Results results = texts.results.empty() ? readResults(command.results, e, study.plan)
                                            : parseResults(texts.results, command.results, e, study.plan);
    const StudyAnalysis a = analyseStudy(libs, study, std::move(results), command.options);

    AnalysisOutput out;
    const std::vector<std::string> inputs{command.experiment, command.results};
    if (!command.reportPath.empty()) checkReportTarget(command.reportPath, inputs);
    if (!command.plotDir.empty()) {
        std::error_code error;
        const bool created = std::filesystem::create_directories(command.plotDir, error);
        if (error)
            throw InputError(fmt::format("{}: cannot create the plot folder ({})", command.plotDir, error.message()));
        std::vector<std::pair<std::string, std::string>> files;
        for (auto& [name, svg] : plots(e, a.main))
            files.emplace_back((std::filesystem::path(command.plotDir) / name).string(), std::move(svg));
        try {
            writeFiles(files);  // all plots or none
        } catch (const InputError&) {
            if (created) std::filesystem::remove(command.plotDir, error);
            throw;
        }
        for (const auto& f : files) out.written.push_back(f.first);
    }
    if (!command.reportPath.empty()) writeReport(command.reportPath, report(study, a, command), inputs);
    if (command.printAnalysis) out.printed = printed(study, a, command.format);
    return out;
}

int run(const AnalyseCommand& command, const Libraries& libs) {
    const AnalysisOutput out = analyseAndWrite(libs, command);
    if (command.printAnalysis) printOut(out.printed);
    else std::cerr << "report written to " << command.reportPath << "\n";
    return 0;
}

}  // namespace oa
