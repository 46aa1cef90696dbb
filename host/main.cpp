// oa: plan and evaluate an orthogonal-array experiment from the command line.
//
// Exit codes: 0 success, 2 bad input (a file, an option, a missing library), 1 internal error.

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include "analysis/analysis.h"
#include "analysis/options.h"
#include "cli_errors.h"
#include "critical_lookup.h"
#include "analysis/noise.h"
#include "analysis/confirmation.h"
#include "analysis/two_step.h"
#include "demo_data.h"
#include "experiment.h"
#include "libraries.h"
#include "output/analysis_json.h"
#include "output/analysis_text.h"
#include "output/files.h"
#include "output/html_report.h"
#include "output/plan_report.h"
#include "output/plan_help.h"
#include "output/noise_report.h"
#include "output/plots.h"
#include "output/confirmation_report.h"
#include "output/text_util.h"
#include "output/two_step_report.h"
#include "plan/outer.h"
#include "plan/interactions.h"
#include "plan/layout.h"
#include "plan/levels.h"
#include "plan/run_order.h"
#include "plan/suggest.h"
#include "platform_io.h"
#include "results.h"

namespace {

using namespace oa;

std::string readFile(const std::string& path) {
    std::error_code error;
    if (std::filesystem::is_directory(path, error))
        throw InputError(fmt::format("{}: is a folder; give the file's path", path));
    std::ifstream in(path, std::ios::binary);
    if (!in) throw InputError(fmt::format("{}: cannot open the file; check the path", path));
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

Format formatNamed(const std::string& name) {
    if (name == "csv") return Format::Csv;
    if (name == "markdown") return Format::Markdown;
    if (name == "json") return Format::Json;
    return Format::Text;
}

struct Loaded {
    Experiment experiment;
    ArrayShape shape;
    PlanTable plan;
};

Loaded loadExperiment(const Libraries& libs, const std::string& text, const std::string& path,
                      const std::vector<std::string>& pool = {}) {
    Loaded l{parseExperiment(text, path), {}, {}};
    addPooled(l.experiment, pool, true);
    l.shape = arrayShape(libs, l.experiment);
    const std::vector<int> matrix = levelMatrix(libs, l.experiment.array, l.shape);
    const ColumnInteractions table = columnInteractions(l.shape, matrix);
    chooseColumns(l.experiment, table);
    fitLevels(l.experiment, table);
    checkExperiment(l.experiment, l.shape);
    checkInteractionColumns(l.experiment, l.shape, matrix);
    l.plan = layOutPlan(libs, l.experiment, l.shape);
    layOutOuter(libs, l.experiment);  // the noise conditions, when the file names an outer array
    return l;
}

int arraysCommand(const Libraries& libs, Format format) {
    const auto titles = libs.titles();
    std::vector<ArrayShape> shapes;
    for (const auto& t : titles) {
        ArrayShape s;
        if (!libs.getProperty(const_cast<char*>(t.c_str()), s.columns, s.levels, s.runs))
            throw std::runtime_error("the design library does not know its own array " + t);
        shapes.push_back(s);
    }
    std::cout << arraysReport(titles, shapes, format);
    return 0;
}

// The run order of oa plan: --randomize, --seed N.
struct RunOrderOptions {
    bool randomize = false;
    std::optional<std::uint64_t> seed;
};
RunOrderOptions runOrderOptions;

std::string planText(const Libraries& libs, const std::string& text, const std::string& path, Format format,
                     const std::string& templatePath, int replicates, bool replaceSheet = false) {
    Loaded l = loadExperiment(libs, text, path);
    if (runOrderOptions.randomize || runOrderOptions.seed) {
        l.plan.seed = runOrderOptions.seed ? *runOrderOptions.seed : freshSeed();
        l.plan.order = randomRunOrder(l.shape.runs, l.plan.seed);
    }
    // A results sheet may already hold typed-in results: it is replaced only when asked.
    std::error_code error;
    if (!templatePath.empty() && !replaceSheet && std::filesystem::exists(templatePath, error))
        throw InputError(fmt::format("{}: the file exists and may hold results typed into it; give another name for "
                                     "the new sheet, or add --force to replace it", templatePath));
    if (!templatePath.empty()) writeFile(templatePath, resultsTemplate(l.experiment, l.plan, replicates));
    if (format == Format::Json) return planJson(l.experiment, l.shape, l.plan);
    return planReport(l.experiment, l.shape, l.plan, format) + chosenColumnsNote(l.experiment, format);
}

// The smallest arrays that fit the file's factors and interactions, and how the file's own
// array (when it names one) fits them.
std::string suggestText(const Libraries& libs, const std::string& text, const std::string& path, Format format) {
    Experiment e = parseExperiment(text, path);
    const AssignmentRequest request = requestOf(e);
    std::optional<FileArrayFit> own;
    if (!e.array.empty()) {
        const ArrayShape shape = arrayShape(libs, e);
        const auto t = columnInteractions(shape, levelMatrix(libs, e.array, shape));
        own = FileArrayFit{e.array, shape, assignColumns(request, t), whyNotFitting(e, request, t)};
    }
    const auto suggestions = suggestArrays(libs, request);
    if (suggestions.empty())
        throw InputError(fmt::format("{}: no array fits these {} factor(s) and {} interaction(s); drop an "
                                     "interaction or a factor, or split the study", path, e.factors.size(),
                                     e.interactions.size()));
    return suggestReport(e, suggestions, own, format);
}

struct AnalyseOptions {
    Format format = Format::Text;
    std::string plotDir;
    std::vector<std::string> pool;
    AnalysisChoices choices;  // pooling rule, intervals, error source
    std::string reportPath;  // the HTML report, when asked for
};

std::string analyseText(const Libraries& libs, const std::string& experimentText, const std::string& experimentPath,
                        const std::string& resultsText, const std::string& resultsPath, const AnalyseOptions& o,
                        std::vector<std::string>* written = nullptr) {
    const Loaded l = loadExperiment(libs, experimentText, experimentPath, o.pool);
    // No text in hand: the file is read piece by piece (a simulation study's file can be large).
    const Results r = resultsText.empty() ? readResults(resultsPath, l.experiment, l.plan.plan)
                                          : parseResults(resultsText, resultsPath, l.experiment, l.plan.plan);
    const Analysis a = analyse(libs, l.experiment, l.shape, r, analysisOptions(o.choices));
    if (!o.plotDir.empty()) {
        std::error_code error;
        const bool created = std::filesystem::create_directories(o.plotDir, error);
        if (error)
            throw InputError(fmt::format("{}: cannot create the plot folder ({})", o.plotDir, error.message()));
        std::vector<std::pair<std::string, std::string>> files;
        for (auto& [name, svg] : plots(l.experiment, a))
            files.emplace_back((std::filesystem::path(o.plotDir) / name).string(), std::move(svg));
        try {
            writeFiles(files);  // all plots or none
        } catch (const InputError&) {
            if (created) std::filesystem::remove(o.plotDir, error);
            throw;
        }
        if (written)
            for (const auto& f : files) written->push_back(f.first);
    }
    const std::optional<NoiseAnalysis> noise = analyseNoise(libs, l.experiment, r);
    const std::vector<ResponseAnalysis> responses = analyseResponses(libs, l.experiment, l.shape, r, a);
    const std::optional<TwoStep> steps = twoStep(responses);
    if (!o.reportPath.empty()) {
        // After the main response: the others with their plots and the two-step recommendation,
        // and the noise factors, in tables as the text gives them.
        std::vector<ReportSection> more;
        if (responses.size() > 1) more.push_back(responsesReportSection(responses, steps));
        if (noise) more.push_back(noiseReportSection(l.experiment, *noise));
        writeReport(o.reportPath, htmlReport(l.experiment, l.plan, r, a, {experimentPath, resultsPath}, more),
                    {experimentPath, resultsPath});
    }
    if (o.format == Format::Json) {
        auto json = analysisJson(l.experiment, r, a);
        if (noise) json["noise"] = noiseJson(l.experiment, *noise);
        if (responses.size() > 1) json.update(responsesJson(responses, steps));
        return json.dump(2) + "\n";
    }
    return analysisText(l.experiment, r, a) + (noise ? noiseText(l.experiment, *noise) : "") +
           responsesText(responses, steps);
}

int criticalCommand(const Libraries& libs, std::string key, int df1, int df2) {
    const double value = libs.find(key.data(), df1, df2);
    if (value < 0.0) throw InputError(missingCriticalValue(libs, key, df1, df2));
    std::cout << tableValue(value) << "\n";
    return 0;
}

int gradeCommand(const Libraries& libs, int df1, int df2, double f) {
    if (!std::isfinite(f) || f < 0.0)
        throw InputError(fmt::format("the F ratio is {}; give a finite number of 0 or more (a ratio of two "
                                     "variances)", f));
    if (df1 < 1 || df2 < 1) throw InputError("degrees of freedom count from 1 (999 for infinity)");
    const int grade = libs.evidence(df1, df2, f);
    static const char* const meaning[] = {"not significant at 10 %", "significant at 10 %", "significant at 5 %",
                                          "significant at 1 %"};
    std::cout << fmt::format("{} {}  ({})\n", grade, gradeMark(grade), meaning[grade >= 0 && grade <= 3 ? grade : 0]);
    char keys[3][5] = {"F010", "F005", "F001"};
    const char* names[] = {"10 %", "5 %", "1 %"};
    for (int k = 0; k < 3; ++k) {
        const double c = libs.find(keys[k], df1, df2);
        if (c >= 0.0) std::cout << fmt::format("  F({}, {}) at {:>4}: {}\n", df1, df2, names[k], tableValue(c));
    }
    return 0;
}

int demoCommand(const Libraries& libs) {
    namespace fs = std::filesystem;
    const fs::path dir = platform::makeTemporaryFolder("oa-demo-");
    const std::string experiment = (dir / "bonding.toml").string();
    const std::string results = (dir / "bonding-results.csv").string();
    const std::string blank = (dir / "bonding-template.csv").string();
    writeFile(experiment, demo::experiment);
    writeFile(results, demo::results);

    std::cout << "The bundled example (examples/bonding.toml and examples/bonding-results.csv),\n"
              << "copied to " << dir.string() << "\n\n";
    std::cout << "$ oa plan bonding.toml --template bonding-template.csv\n\n";
    std::cout << planText(libs, demo::experiment, "bonding.toml", Format::Text, blank, 2);
    const std::string report = (dir / "bonding-report.html").string();
    std::cout << "\n$ oa analyse bonding.toml bonding-results.csv --plots " << dir.string() << " --report "
              << report << "\n\n";
    AnalyseOptions o;
    o.plotDir = dir.string();
    o.reportPath = report;
    std::vector<std::string> written;
    std::cout << analyseText(libs, demo::experiment, "bonding.toml", demo::results, "bonding-results.csv", o, &written);
    std::cout << "\nWritten to " << dir.string() << ":\n  bonding-template.csv (the blank results sheet)\n";
    for (const auto& p : written) std::cout << "  " << fs::path(p).filename().string() << "\n";
    std::cout << "\nThe report, the thing to look at first (open it in a browser, or print it):\n  " << report << "\n";
    return 0;
}

// The confirmation runs against the prediction model of the experiment's analysis.
std::string confirmText(const Libraries& libs, const std::string& experimentPath, const std::string& resultsPath,
                        const std::string& confirmationPath, const AnalyseOptions& o) {
    const Loaded l = loadExperiment(libs, readFile(experimentPath), experimentPath, o.pool);
    const Results r = readResults(resultsPath, l.experiment, l.plan.plan);
    const Analysis a = analyse(libs, l.experiment, l.shape, r, analysisOptions(o.choices));
    const Confirmation c = parseConfirmation(readFile(confirmationPath), confirmationPath, l.experiment);
    const ConfirmationCheck k = checkConfirmation(libs, l.experiment, a, c);
    if (o.format == Format::Json) return confirmationJson(l.experiment, r, c, k).dump(2) + "\n";
    return confirmationText(l.experiment, r, c, k);
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"oa: plan and evaluate orthogonal-array experiments.", "oa"};
    app.require_subcommand(1);
#ifndef OA_VERSION
#define OA_VERSION "(built without a version)"
#endif
    app.set_version_flag("--version", std::string("oa ") + OA_VERSION, "print the version and exit");
    app.fallthrough();
    std::string libDir;
    app.add_option("--lib-dir", libDir, "folder holding liborvane.so and libhalvex.so (default: beside the program "
                                        "and its parent folder)");
    app.footer("Examples:\n  oa arrays\n  oa plan experiment.toml --template results.csv --replicates 2\n"
               "  oa analyse experiment.toml results.csv --plots plots\n  oa demo\n\n"
               "Exit codes: 0 success, 2 bad input, 1 internal error. Run oa COMMAND --help for details.");

    std::string format = "text";
    auto* arrays = app.add_subcommand("arrays", "list the orthogonal arrays with their runs, levels and columns");
    expect(arrays->add_option("--format", format, "text, csv or markdown")->check(CLI::IsMember({"text", "csv", "markdown"})),
           "use text, csv or markdown");
    arrays->footer("Example:\n  oa arrays --format markdown");

    std::string experimentPath, resultsPath, templatePath;
    int replicates = 1;
    auto* plan = app.add_subcommand("plan", "print the run-by-run plan of an experiment file");
    plan->add_option("experiment", experimentPath, "the experiment file (TOML)")->required();
    expect(plan->add_option("--format", format, "text, csv, markdown or json")->check(CLI::IsMember({"text", "csv", "markdown", "json"})),
           "use text, csv, markdown or json");
    expect(plan->add_option("--template", templatePath, "also write a results sheet (CSV) to fill in"),
           "give the new results sheet's file name");
    bool replaceSheet = false;
    plan->add_flag("--force", replaceSheet, "let --template replace a file that exists");
    expect(plan->add_option("--replicates", replicates, "result columns in the template (y1, y2, ...)")
               ->check(CLI::Range(1, 100)),
           "give a whole number of result columns from 1 to 100");
    plan->add_flag("--randomize", runOrderOptions.randomize,
                   "list the runs in a random order, the results sheet too (the seed is printed)");
    plan->add_option("--seed", runOrderOptions.seed, "the seed of the random order (implies --randomize): the same "
                                                     "seed gives the same order");
    plan->footer("Examples:\n  oa plan experiment.toml --randomize --seed 2024\n"
                 "  oa plan experiment.toml\n  oa plan experiment.toml --format markdown\n"
                 "  oa plan experiment.toml --template results.csv --replicates 3");

    AnalyseOptions options;
    std::string analyseFormat = "text";
    auto* analyse = app.add_subcommand("analyse", "evaluate the results of an experiment");
    analyse->alias("analyze");
    analyse->add_option("experiment", experimentPath, "the experiment file (TOML)")->required();
    analyse->add_option("results", resultsPath, "the results (CSV): header row, then one row per run")->required();
    expect(analyse->add_option("--format", analyseFormat, "text or json")->check(CLI::IsMember({"text", "json"})),
           "use text or json");
    expect(analyse->add_option("--plots", options.plotDir, "write SVG main-effect and interaction plots into this folder"),
           "give the folder for the plots");
    expect(analyse->add_option("--pool", options.pool, "pool this factor into the error term (repeatable)"),
           "give a factor's name as the experiment file spells it");
    analyse->add_option("--pool-rule", options.choices.poolRule, "pool by a rule as well: half or pool-up");
    analyse->add_option("--pool-threshold", options.choices.poolThreshold,
                        "pool-up: pool the weakest term while its F is below this (default 2)");
    analyse->add_option("--confidence", options.choices.confidence,
                        "the intervals' confidence in percent: 90, 95 (default) or 99");
    analyse->add_option("--ne", options.choices.effectiveReplications,
                        "the effective number of replications by taguchi's formula (default) or ina's");
    analyse->add_option("--confirmation-runs", options.choices.confirmationRuns,
                        "the interval for the mean of this many confirmation runs (default 3)");
    analyse->add_flag("--per-run", options.choices.perRun,
                      "replicates of a mean response: analyse the run means only (default: all values, with the error from the replicates)");
    expect(analyse->add_option("--report", options.reportPath, "also write the report: one HTML page with the plots"),
           "give the report's file name, like report.html");
    analyse->footer("Examples:\n  oa analyse experiment.toml results.csv\n"
                    "  oa analyse experiment.toml results.csv --pool \"Clamp pressure\" --plots plots\n"
                    "  oa analyse experiment.toml results.csv --format json > analysis.json");

    std::string key;
    int df1 = 0, df2 = 0;
    double ratio = 0.0;
    auto* critical = app.add_subcommand("critical", "the critical F value of a table (1 %, 5 % or 10 %)");
    critical->add_option("key", key, "F001 (1 %), F005 (5 %) or F010 (10 %)")->required();
    expect(critical->add_option("df1", df1, "numerator degrees of freedom (999 for infinity)")->required(),
           "give the numerator degrees of freedom as a whole number, 1 or more (999 for infinity)");
    expect(critical->add_option("df2", df2, "denominator degrees of freedom (999 for infinity)")->required(),
           "give the denominator degrees of freedom as a whole number, 1 or more (999 for infinity)");
    critical->footer("Example:\n  oa critical F005 2 12      # prints the 5 % point of F(2, 12)");

    auto* grade = app.add_subcommand("grade", "the significance grade of an F ratio");
    expect(grade->add_option("df1", df1, "numerator degrees of freedom")->required(),
           "give the numerator degrees of freedom as a whole number, 1 or more (999 for infinity)");
    expect(grade->add_option("df2", df2, "denominator degrees of freedom")->required(),
           "give the denominator degrees of freedom as a whole number, 1 or more (999 for infinity)");
    expect(grade->add_option("F", ratio, "the F ratio")->required(), "give the F ratio as a number, like 7.2");
    grade->footer("Example:\n  oa grade 1 6 7.2           # 2 **: reaches the 5 % point, not the 1 % point");

    std::string arrayTitle;
    auto* interactions = app.add_subcommand("interactions", "the interaction table of an array: which columns carry "
                                                            "the interaction of each pair of columns");
    interactions->add_option("array", arrayTitle, "the array title, as oa arrays lists it")->required();
    interactions->add_option("--format", format, "text or json")->check(CLI::IsMember({"text", "json"}));
    interactions->footer("Examples:\n  oa interactions L8_2_7\n  oa interactions L27_3_13 --format json");

    auto* suggest = app.add_subcommand("suggest", "the smallest arrays that fit an experiment file's factors and "
                                                  "interactions, with a column assignment");
    suggest->add_option("experiment", experimentPath, "the experiment file (TOML); columns and array may be left out")
        ->required();
    suggest->add_option("--format", format, "text or json")->check(CLI::IsMember({"text", "json"}));
    suggest->footer("Examples:\n  oa suggest experiment.toml\n  oa suggest experiment.toml --format json");

    std::string reportPath;
    auto* report = app.add_subcommand("report", "write the analysis as one HTML page (tables and plots) to read or "
                                                "print");
    report->add_option("experiment", experimentPath, "the experiment file (TOML)")->required();
    report->add_option("results", resultsPath, "the results (CSV): header row, then one row per run")->required();
    expect(report->add_option("-o,--output", reportPath, "the HTML file (default: the experiment's name + "
                                                          "-report.html, in this folder)"),
           "give the report's file name, like report.html");
    expect(report->add_option("--pool", options.pool, "pool this factor into the error term (repeatable)"),
           "give a factor's name as the experiment file spells it");
    // The analysis's choices, as oa analyse takes them.
    report->add_option("--pool-rule", options.choices.poolRule, "pool by a rule as well: half or pool-up");
    report->add_option("--pool-threshold", options.choices.poolThreshold,
                       "pool-up: pool the weakest term while its F is below this (default 2)");
    report->add_option("--confidence", options.choices.confidence,
                       "the intervals' confidence in percent: 90, 95 (default) or 99");
    report->add_option("--ne", options.choices.effectiveReplications,
                       "the effective number of replications by taguchi's formula (default) or ina's");
    report->add_option("--confirmation-runs", options.choices.confirmationRuns,
                       "the interval for the mean of this many confirmation runs (default 3)");
    report->add_flag("--per-run", options.choices.perRun,
                     "replicates of a mean response: analyse the run means only");
    report->footer("Examples:\n  oa report experiment.toml results.csv\n"
                   "  oa report experiment.toml results.csv -o review.html --pool \"Clamp pressure\"");

    std::string confirmationPath, confirmFormat = "text";
    auto* confirm = app.add_subcommand("confirm", "check confirmation runs against the prediction at their "
                                                  "settings");
    confirm->add_option("experiment", experimentPath, "the experiment file (TOML)")->required();
    confirm->add_option("results", resultsPath, "the experiment's results (CSV)")->required();
    confirm->add_option("confirmation", confirmationPath,
                        "the confirmation runs (CSV): the factors' level labels and y1, y2, ... per run")
        ->required();
    expect(confirm->add_option("--format", confirmFormat, "text or json")->check(CLI::IsMember({"text", "json"})),
           "use text or json");
    expect(confirm->add_option("--pool", options.pool, "pool this factor into the error term (repeatable)"),
           "give a factor's name as the experiment file spells it");
    confirm->add_option("--pool-rule", options.choices.poolRule, "pool by a rule as well: half or pool-up");
    confirm->add_option("--pool-threshold", options.choices.poolThreshold,
                        "pool-up: pool the weakest term while its F is below this (default 2)");
    confirm->add_option("--confidence", options.choices.confidence,
                        "the interval's confidence in percent: 90, 95 (default) or 99");
    confirm->add_option("--ne", options.choices.effectiveReplications,
                        "the effective number of replications by taguchi's formula (default) or ina's");
    confirm->add_flag("--per-run", options.choices.perRun,
                      "replicates of a mean response: analyse the run means only");
    confirm->footer("Example:\n  oa confirm experiment.toml results.csv confirmation.csv\n"
                    "Exit code 0 whether the runs fall inside the interval or outside it.");

    auto* demo = app.add_subcommand("demo", "plan and analyse the bundled example, plots into a temporary folder");
    demo->footer("Example:\n  oa demo");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) return app.exit(e);  // help, version
        std::cerr << "oa: " << usageProblem(app, e, std::vector<std::string>(argv + 1, argv + argc)) << "\n";
        return 2;
    }

    try {
        const Libraries libs(libDir);
        if (*arrays) return arraysCommand(libs, formatNamed(format));
        if (*plan) {
            std::cout << planText(libs, readFile(experimentPath), experimentPath, formatNamed(format), templatePath,
                                  replicates, replaceSheet);
            if (!templatePath.empty()) std::cerr << "results sheet written to " << templatePath << "\n";
            return 0;
        }
        if (*analyse) {
            options.format = formatNamed(analyseFormat);
            const std::string experimentText = readFile(experimentPath);
            std::cout << analyseText(libs, experimentText, experimentPath, {}, resultsPath, options);
            return 0;
        }
        if (*report) {
            options.reportPath = !reportPath.empty() ? reportPath
                                 : std::filesystem::path(experimentPath).stem().string() + "-report.html";
            analyseText(libs, readFile(experimentPath), experimentPath, {}, resultsPath, options);
            std::cerr << "report written to " << options.reportPath << "\n";
            return 0;
        }
        if (*confirm) {
            options.format = formatNamed(confirmFormat);
            std::cout << confirmText(libs, experimentPath, resultsPath, confirmationPath, options);
            return 0;
        }
        if (*critical) return criticalCommand(libs, key, df1, df2);
        if (*grade) return gradeCommand(libs, df1, df2, ratio);
        if (*demo) return demoCommand(libs);
        if (*suggest) {
            std::cout << suggestText(libs, readFile(experimentPath), experimentPath, formatNamed(format));
            return 0;
        }
        if (*interactions) {
            const ArrayShape shape = arrayShapeNamed(libs, arrayTitle);
            std::cout << interactionsReport(
                arrayTitle, columnInteractions(shape, levelMatrix(libs, arrayTitle, shape)), formatNamed(format));
            return 0;
        }
    } catch (const InputError& e) {
        std::cerr << "oa: " << e.what() << "\n";
        return 2;
    } catch (const LibraryError& e) {
        std::cerr << "oa: " << e.what() << "\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "oa: internal error: " << e.what() << "\n";
        return 1;
    }
    return 1;
}
