// The command line: every command's options, registered once, and the command line's own
// mistakes phrased as one line each. The parser reports a kind of error and a short English
// text; the user gets one line that names the command, the argument at fault and what it
// should have been.

#include "commands/cli.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <sstream>

#include <CLI/CLI.hpp>
#include <fmt/format.h>

#include "input_error.h"
#include "platform_io.h"
#include "text.h"

namespace oa {

namespace {

std::map<const CLI::Option*, std::string>& expectations() {
    static std::map<const CLI::Option*, std::string> map;
    return map;
}

bool isPositional(const CLI::Option* o) { return o->get_lnames().empty() && o->get_snames().empty(); }

std::string upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// "--format" for an option, "F" or "RESULTS" for a positional argument.
std::string label(const CLI::Option* o) {
    return isPositional(o) ? upper(o->get_name(true)) : o->get_name();
}

std::string joined(const std::vector<std::string>& items, const char* last) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out += i + 1 == items.size() ? last : ", ";
        out += items[i];
    }
    return out;
}

// The commands, aliases left out: "arrays, plan, analyse, ...".
std::vector<std::string> commandNames(const CLI::App& app) {
    std::vector<std::string> names;
    for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; }))
        names.push_back(sub->get_name());
    return names;
}

const CLI::App* commandNamed(const CLI::App& app, const std::string& name) {
    for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; }))
        if (sub->check_name(name)) return sub;
    return nullptr;
}

std::string didYouMean(const std::string& word, const std::vector<std::string>& candidates) {
    const std::string best = nearest(word, candidates);
    return best.empty() ? "" : fmt::format(" (did you mean {}?)", best);
}

// "oa grade DF1 DF2 F" and, when the command has options, " [options]".
std::string usage(const CLI::App& command) {
    std::string out = "oa " + command.get_name();
    bool options = false;
    for (const CLI::Option* o : command.get_options()) {
        if (isPositional(o)) out += o->get_required() ? " " + label(o) : " [" + label(o) + "]";
        else if (o->get_name() != "--help") options = true;
    }
    return options ? out + " [options]" : out;
}

std::vector<std::string> optionNames(const CLI::App& command) {
    std::vector<std::string> names;
    for (const CLI::Option* o : command.get_options())
        if (!isPositional(o) && o->get_name() != "--help") names.push_back(o->get_name());
    return names;
}

// What a right value looks like: the recorded expectation, else a pointer to the help.
std::string rightValue(const CLI::App& command, const CLI::Option* o) {
    const auto it = expectations().find(o);
    if (it != expectations().end()) return it->second;
    return fmt::format("oa {} --help says what it takes", command.get_name());
}

// The option a conversion, validation or count error is about, found by the name the parser
// puts into its message.
const CLI::Option* optionInMessage(const CLI::App& command, const std::string& message) {
    const CLI::Option* found = nullptr;
    std::size_t where = std::string::npos;
    for (const CLI::Option* o : command.get_options()) {
        const std::string name = o->get_name();
        if (name.empty()) continue;
        for (std::size_t at = message.find(name); at != std::string::npos; at = message.find(name, at + 1)) {
            const std::size_t end = at + name.size();
            const bool startOk = at == 0 || message[at - 1] == ' ';
            const bool endOk = end == message.size() || message[end] == ':' || message[end] == ' ';
            if (startOk && endOk && at < where) {
                found = o;
                where = at;
            }
        }
    }
    return found;
}

// The first argument that is no option (nor the value of --lib-dir): the command's name.
std::string firstWord(const std::vector<std::string>& args) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--lib-dir") {
            ++i;
            continue;
        }
        if (!a.empty() && a[0] == '-') continue;
        return a;
    }
    return {};
}

std::string firstOption(const std::vector<std::string>& args) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--lib-dir") {
            ++i;
            continue;
        }
        if (a.rfind("--lib-dir=", 0) == 0) continue;
        if (a.size() > 1 && a[0] == '-') return a;
        return {};
    }
    return {};
}

std::string extrasOf(const CLI::App& app, const std::string& message) {
    const std::vector<std::string> left = app.remaining(true);
    if (!left.empty()) return left.front();
    const std::size_t colon = message.rfind(": ");
    return colon == std::string::npos ? message : message.substr(colon + 2);
}

// Records what a right value of `option` looks like ("text, csv or markdown", "a whole number
// from 1 to 100"); the complaint about a wrong or missing value uses it. Returns the option.
CLI::Option* expect(CLI::Option* option, const std::string& right) {
    expectations()[option] = right;
    return option;
}

// The one line (without the "oa: " prefix) for a parse error of `app` on these arguments
// (argv without the program name). Not for help or version requests.
std::string usageProblem(const CLI::App& app, const CLI::ParseError& error, const std::vector<std::string>& args) {
    const std::string message = error.what();
    const std::vector<std::string> commands = commandNames(app);
    const std::string commandList = joined(commands, ", ");
    const std::vector<CLI::App*> parsed = app.get_subcommands();

    if (parsed.empty()) {
        // Before any command: an unknown word, an unknown option or nothing at all.
        const std::string option = firstOption(args);
        if (!option.empty() && option != "--lib-dir")
            return fmt::format("unknown option {}; before the command oa takes --lib-dir FOLDER, --help and "
                               "--version; the commands are {}", option, commandList);
        const std::string word = firstWord(args);
        if (!word.empty() && commandNamed(app, word) == nullptr)
            return fmt::format("unknown command {}{}; the commands are {} (oa --help describes them)", word,
                               didYouMean(word, commands), commandList);
        if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr)
            return "--lib-dir needs a folder: the one holding liborvane.so and libhalvex.so";
        if (word.empty())
            return fmt::format("no command given; the commands are {} (oa --help describes them)", commandList);
        return fmt::format("{}; see oa --help", message);
    }

    const CLI::App& command = *parsed.back();
    const std::string name = command.get_name();

    if (dynamic_cast<const CLI::RequiredError*>(&error) != nullptr) {
        for (const CLI::Option* o : command.get_options())
            if (o->get_required() && o->count() == 0) {
                const std::string& d = o->get_description();
                return fmt::format("{} is missing {} ({}); usage: {}", name, label(o),
                                   d.substr(0, d.find(':')), usage(command));
            }
        return fmt::format("{}: {}; usage: {}", name, message, usage(command));
    }
    if (dynamic_cast<const CLI::ExtrasError*>(&error) != nullptr) {
        const std::string extra = extrasOf(app, message);
        if (extra.size() > 1 && extra[0] == '-' && !std::isdigit(static_cast<unsigned char>(extra[1])))
            return fmt::format("{} has no option {}; its options are {}{}", name, extra,
                               joined(optionNames(command), " and "), didYouMean(extra, optionNames(command)));
        return fmt::format("{} takes no argument \"{}\" here; usage: {}", name, extra, usage(command));
    }
    const CLI::Option* option = optionInMessage(command, message);
    if (option == nullptr) option = optionInMessage(app, message);
    if (dynamic_cast<const CLI::ArgumentMismatch*>(&error) != nullptr && option != nullptr)
        return fmt::format("{} {} needs a value; {}", name, label(option), rightValue(command, option));
    if ((dynamic_cast<const CLI::ConversionError*>(&error) != nullptr ||
         dynamic_cast<const CLI::ValidationError*>(&error) != nullptr) &&
        option != nullptr) {
        const auto& results = option->results();
        const std::string value = results.empty() ? std::string() : results.back();
        return fmt::format("{} {}: \"{}\" is not valid; {}", name, label(option), value, rightValue(command, option));
    }
    return fmt::format("{}: {}; see oa {} --help", name, message, name);
}


Format formatNamed(const std::string& name) {
    if (name == "csv") return Format::Csv;
    if (name == "markdown") return Format::Markdown;
    if (name == "json") return Format::Json;
    return Format::Text;
}

// What each output format is for, as the help says it.
std::string formatMeaning(const std::string& name) {
    if (name == "text") return "text: aligned tables to read";
    if (name == "csv") return "csv: comma-separated, for a spreadsheet";
    if (name == "markdown") return "markdown: tables for a document";
    return "json: every figure at full precision, for a program";
}

// --format with the formats a command offers; the first is the default.
void addFormat(CLI::App* command, std::string& format, const std::vector<std::string>& formats) {
    format = formats.front();
    std::string names, meanings;
    for (std::size_t i = 0; i < formats.size(); ++i) {
        names += (i == 0 ? "" : i + 1 == formats.size() ? " or " : ", ") + formats[i];
        meanings += (i == 0 ? "" : "; ") + formatMeaning(formats[i]) + (i == 0 ? " (default)" : "");
    }
    expect(command->add_option("--format", format, meanings)->check(CLI::IsMember(formats))->option_text("FORMAT"),
           "use " + names);
}

// The analysis options as typed, checked once the line is parsed (analysis/options.h).
struct AnalysisTyped {
    std::vector<std::string> pool;
    std::string poolRule;
    double poolThreshold = 2.0;
    int confidence = 95;
    std::optional<std::string> ne;  // none: the default formula, which the prediction model chooses
    int confirmationRuns = 3;
    bool perRun = false;
    std::string model;
    // Every command's analysis options, to tell which were typed (only the chosen command's can be).
    std::vector<std::pair<std::string, CLI::Option*>> options;
};

// The analysis options, the same for every command that analyses.
void addAnalysisOptions(CLI::App* command, AnalysisTyped& o, bool confirmationRuns) {
    expect(command->add_option("--pool", o.pool,
                               "pool this factor or interaction (\"A x B\") into the error term, as pool = [...] in "
                               "the experiment file does; give --pool once per term")
               ->option_text("TERM"),
           "give a factor's name as the experiment file spells it, or an interaction as \"A x B\"");
    o.options.emplace_back("pool-rule", command
        ->add_option("--pool-rule", o.poolRule,
                     "pool by a rule as well. half: pool the weakest terms until about half of the terms' df are "
                     "pooled; pool-up: pool the weakest term while its F is below --pool-threshold")
        ->option_text("RULE"));
    o.options.emplace_back("pool-threshold", command
        ->add_option("--pool-threshold", o.poolThreshold,
                     "with --pool-rule pool-up: the F below which the weakest term is pooled (default 2)")
        ->option_text("F"));
    o.options.emplace_back("confidence", command
        ->add_option("--confidence", o.confidence,
                     "the confidence of the intervals on the prediction, in percent: 90, 95 (default) or 99")
        ->option_text("PERCENT"));
    o.options.emplace_back("ne", command
        ->add_option("--ne", o.ne,
                     "how the intervals count the effective number of replications n_e. taguchi: N / (1 + the "
                     "model's df); ina: from the averages the prediction adds and takes off (the prediction's "
                     "variance). Default: ina where the model's level counts are uneven (a dummy level, merged "
                     "columns with dummy levels), taguchi where they are even and the two agree")
        ->option_text("FORMULA"));
    if (confirmationRuns)
        o.options.emplace_back("confirmation-runs", command
            ->add_option("--confirmation-runs", o.confirmationRuns,
                         "the confirmation interval is for the mean of this many confirmation runs (default 3)")
            ->option_text("N"));
    o.options.emplace_back("model", command
        ->add_option("--model", o.model,
                     "the terms the prediction uses. unpooled (default): every term not pooled; significant: only "
                     "the terms whose F reaches the level of --confidence (the 5 % table for 95 %), with the main "
                     "effects a significant interaction needs")
        ->option_text("TERMS"));
    o.options.emplace_back("per-run", command->add_flag("--per-run", o.perRun,
                      "replicates of a mean response: analyse the run means only (default: all values, with the "
                      "error from the replicates)"));
}

AnalysisOptions analysisOptions(const AnalysisTyped& o) {
    AnalysisOptions out;
    out.poolRule = poolRuleNamed(o.poolRule);
    out.poolThreshold = checkedPoolThreshold(o.poolThreshold);
    out.confidence = checkedConfidence(o.confidence);
    if (o.ne) out.formula = effectiveReplicationsNamed(*o.ne);
    out.confirmationRuns = checkedConfirmationRuns(o.confirmationRuns);
    out.perRun = o.perRun;
    out.model = modelRuleNamed(o.model);
    for (const auto& [name, option] : o.options)
        if (option->count() > 0 && std::find(out.typed.begin(), out.typed.end(), name) == out.typed.end())
            out.typed.push_back(name);
    return out;
}

// A seed: a whole number from 0 to 2^64 - 1, nothing else.
std::uint64_t seedNamed(const std::string& text) {
    std::uint64_t seed = 0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, seed);
    if (text.empty() || error != std::errc() || at != end)
        throw InputError(Location::input(fmt::format("plan --seed \"{}\"", text)), "give a whole number from 0 to 18446744073709551615");
    return seed;
}

// A file name the user must give: an empty one is a mistake, not a default.
void requireName(const std::string& name, const char* option, const char* example) {
    if (name.empty()) throw InputError(Location::input(fmt::format("{} \"\"", option)), fmt::format("the file name is empty; give one, like {}", example));
}

// The text broken between words into lines of at most `width` characters.
std::string wrapped(const std::string& text, std::size_t width) {
    std::string out;
    std::size_t lineStart = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find(' ', at);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(at, end - at);
        if (out.size() > lineStart && out.size() - lineStart + 1 + word.size() > width) {
            out += '\n';
            lineStart = out.size();
        } else if (out.size() > lineStart) {
            out += ' ';
        }
        out += word;
        at = end + 1;
    }
    return out;
}

// The help as oa shows it: the arguments by what they are (EXPERIMENT, --format FORMAT), not by
// the parser's types; the usage line as the complaints show it; descriptions wrapped to fit a
// terminal.
class Help : public CLI::Formatter {
public:
    static constexpr std::size_t nameWidth = 28, lineWidth = 100;

    Help() {
        column_width(nameWidth);
        label("Positionals", "Arguments");
    }

    std::string make_usage(const CLI::App* app, std::string) const override {
        if (app->get_parent() == nullptr) return "Usage: oa [--lib-dir FOLDER] COMMAND ...\n";
        return "Usage: " + usage(*app) + "\n";
    }
    std::string make_option_name(const CLI::Option* o, bool positional) const override {
        return positional ? oa::label(o) : o->get_name(false, true);
    }
    std::string make_option_opts(const CLI::Option* o) const override {
        return isPositional(o) || o->get_option_text().empty() ? std::string() : " " + o->get_option_text();
    }
    std::string make_option_desc(const CLI::Option* o) const override {
        return wrapped(o->get_description(), lineWidth - nameWidth);
    }
    std::string make_subcommand(const CLI::App* sub) const override {
        std::stringstream out;
        CLI::detail::format_help(out, sub->get_display_name(true), wrapped(sub->get_description(), lineWidth - nameWidth),
                                 nameWidth);
        return out.str();
    }
    std::string make_description(const CLI::App* app) const override {
        const std::string& d = app->get_description();
        return d.empty() ? std::string() : wrapped(d, lineWidth) + "\n";
    }
};

// Where the guide is: beside an installed oa (<prefix>/bin/oa, <prefix>/share/doc/orvane/oa.md)
// when it is there, and in the sources.
std::string guideNote() {
    namespace fs = std::filesystem;
    const fs::path exe = platform::executablePath();
    std::error_code error;
    const fs::path installed = exe.parent_path().parent_path() / "share" / "doc" / "orvane" / "oa.md";
    if (!exe.empty() && fs::is_regular_file(installed, error))
        return "The guide, " + installed.string() + " (docs/oa.md in the sources), explains the experiment file, "
               "every command and every figure.";
    return "The guide, docs/oa.md in the sources (share/doc/orvane/oa.md where oa is installed), explains the "
           "experiment file, every command and every figure.";
}

}  // namespace

std::variant<CommandLine, int> parseCommandLine(int argc, char** argv) {
    CLI::App app{"oa: plan and evaluate orthogonal-array experiments.", "oa"};
    app.formatter(std::make_shared<Help>());
    app.set_help_flag("-h,--help", "print this help and exit");
    app.require_subcommand(1);
#ifndef OA_VERSION
#define OA_VERSION "(built without a version)"
#endif
    app.set_version_flag("--version", std::string("oa ") + OA_VERSION, "print the version and exit");
    app.fallthrough();
    CommandLine line;
    app.add_option("--lib-dir", line.libDir, "the folder holding liborvane.so and libhalvex.so (default: lib/orvane "
                                             "beside an installed oa, else beside the program and its parent folder)")
        ->option_text("FOLDER");
    app.footer("Examples:\n  oa init\n  oa suggest experiment.toml\n"
               "  oa plan experiment.toml --template results.csv --replicates 2\n"
               "  oa analyse experiment.toml results.csv --plots plots\n  oa demo\n\n" +
               wrapped(guideNote(), Help::lineWidth) +
               "\nExit codes: 0 success, 2 bad input, 1 internal error. Run oa COMMAND --help for details.");
    const std::string work = "Commands, in the order of the work";
    const std::string lookups = "Lookups";

    std::string format;

    InitCommand initCommand;
    auto* init = app.add_subcommand("init", "write a commented experiment file to start from (it never replaces a "
                                            "file unless forced)")
                     ->group(work);
    init->add_option("file", initCommand.path, "the new experiment file (default experiment.toml)");
    init->add_flag("--force", initCommand.force, "replace a file that exists (it may hold an experiment)");
    init->footer("Examples:\n  oa init\n  oa init bonding.toml");

    SuggestCommand suggestCommand;
    auto* suggest = app.add_subcommand("suggest", "the smallest arrays that fit an experiment file's factors and "
                                                  "interactions, with a column assignment")
                        ->group(work);
    suggest->add_option("experiment", suggestCommand.experiment,
                        "the experiment file (TOML); columns and array may be left out")
        ->required();
    addFormat(suggest, format, {"text", "json"});
    expect(suggest->add_option("--error-df", suggestCommand.errorDf,
                               "the degrees of freedom the array must leave for the error (default 0: the smallest "
                               "array, which may be saturated)")
               ->check(CLI::Range(0, 100000))
               ->option_text("N"),
           "give a whole number of error degrees of freedom, 0 or more");
    suggest->footer("Examples:\n  oa suggest experiment.toml\n  oa suggest experiment.toml --error-df 4\n"
                    "  oa suggest experiment.toml --format json");

    PlanCommand planCommand;
    std::optional<std::string> seed;
    auto* plan = app.add_subcommand("plan", "print the run-by-run plan of an experiment file, and write the results "
                                            "sheet to fill in")
                     ->group(work);
    plan->add_option("experiment", planCommand.experiment, "the experiment file (TOML)")->required();
    addFormat(plan, format, {"text", "csv", "markdown", "json"});
    auto* sheet = expect(plan->add_option("--template", planCommand.sheet,
                                          "also write the results sheet (CSV) to fill in: the run number, the "
                                          "factors' levels and empty result columns")
                             ->option_text("FILE"),
                         "give the new results sheet's file name");
    plan->add_flag("--force", planCommand.force, "let --template replace a file that exists (it may hold results)");
    std::string randomizeWhat;
    auto* replicates =
        expect(plan->add_option("--replicates", planCommand.replicates,
                                "the sheet's result columns y1, y2, ..., yN: one per replicate of each run, 1 to 100 "
                                "(default 1). Not with an outer array or results = [...], which name the columns")
                   ->check(CLI::Range(1, 100))
                   ->option_text("N"),
               "give a whole number of result columns from 1 to 100");
    auto* randomize =
        plan->add_option("--randomize", randomizeWhat,
                         "list the runs in a random order, the results sheet too (the seed is printed). "
                         "--randomize replicates, with --template and --long: every run x replicate of the long "
                         "sheet in its own random place, so replicates are true repeats")
            ->expected(0, 1)
            ->option_text("[replicates]");
    plan->add_flag("--long", planCommand.longSheet,
                   "with --template: the results sheet in long form, one row per value to measure (run, the "
                   "factors, replicate, value)");
    plan->add_option("--seed", seed, "the seed of the random order, a whole number (implies --randomize): the same "
                                     "seed gives the same order")
        ->option_text("N");
    plan->footer("Examples:\n  oa plan experiment.toml\n  oa plan experiment.toml --template results.csv --replicates 3\n"
                 "  oa plan experiment.toml --randomize --seed 2024\n  oa plan experiment.toml --format markdown");

    AnalyseCommand analyseCommand;
    AnalysisTyped analysisTyped;
    auto* analyse = app.add_subcommand("analyse", "evaluate the results of an experiment")->group(work);
    analyse->alias("analyze");
    analyse->add_option("experiment", analyseCommand.experiment, "the experiment file (TOML)")->required();
    analyse->add_option("results", analyseCommand.results,
                        "the results (CSV): a header row, then one row per run, as oa plan --template writes it")
        ->required();
    std::string analyseFormat;
    addFormat(analyse, analyseFormat, {"text", "json"});
    expect(analyse->add_option("--plots", analyseCommand.plotDir,
                               "write SVG main-effect and interaction plots into this folder")
               ->option_text("FOLDER"),
           "give the folder for the plots");
    addAnalysisOptions(analyse, analysisTyped, true);
    auto* reportOption = expect(analyse->add_option("--report", analyseCommand.reportPath,
                                                    "also write the report: one HTML page with the plots")
                                    ->option_text("FILE"),
                                "give the report's file name, like report.html");
    analyse->footer("Examples:\n  oa analyse experiment.toml results.csv\n"
                    "  oa analyse experiment.toml results.csv --pool \"Clamp pressure\" --plots plots\n"
                    "  oa analyse experiment.toml results.csv --format json > analysis.json");

    AnalyseCommand reportCommand;
    reportCommand.printAnalysis = false;
    auto* report = app.add_subcommand("report", "write the analysis as one HTML page (tables and plots) to read or "
                                                "print")
                       ->group(work);
    report->add_option("experiment", reportCommand.experiment, "the experiment file (TOML)")->required();
    report->add_option("results", reportCommand.results,
                       "the results (CSV): a header row, then one row per run, as oa plan --template writes it")
        ->required();
    auto* output = expect(report->add_option("-o,--output", reportCommand.reportPath,
                                             "the HTML file (default: the experiment's name + -report.html, in this "
                                             "folder)")
                              ->option_text("FILE"),
                          "give the report's file name, like report.html");
    addAnalysisOptions(report, analysisTyped, true);
    report->footer("Examples:\n  oa report experiment.toml results.csv\n"
                   "  oa report experiment.toml results.csv -o review.html --pool \"Clamp pressure\"");

    ConfirmCommand confirmCommand;
    auto* confirm = app.add_subcommand("confirm", "check confirmation runs against the prediction at their settings")
                        ->group(work);
    confirm->add_option("experiment", confirmCommand.experiment, "the experiment file (TOML)")->required();
    confirm->add_option("results", confirmCommand.results, "the experiment's results (CSV)")->required();
    auto* confirmationRuns =
        confirm->add_option("confirmation", confirmCommand.confirmation,
                            "the confirmation runs (CSV): the factors' level labels and y1, y2, ... per run");
    auto* confirmSheet =
        confirm->add_option("--sheet", confirmCommand.sheet,
                            "write a confirmation sheet to fill in (in place of checking one): a row per run at the "
                            "best settings, with empty result columns headed as in the results sheet")
            ->option_text("FILE");
    auto* confirmAt = confirm->add_option("--at", confirmCommand.at,
                                          "with --sheet: run this factor at this level instead of its best; give "
                                          "--at once per factor, as \"Factor=level\"")
                          ->option_text("FACTOR=LEVEL");
    auto* confirmRuns = confirm->add_option("--runs", confirmCommand.sheetRuns,
                                            "with --sheet: the number of confirmation runs (rows) the sheet holds "
                                            "(default 3)")
                            ->option_text("N");
    confirm->add_flag("--force", confirmCommand.force, "with --sheet: replace a file already under that name");
    std::string confirmFormat;
    addFormat(confirm, confirmFormat, {"text", "json"});
    addAnalysisOptions(confirm, analysisTyped, false);
    confirm->footer("Examples:\n  oa confirm experiment.toml results.csv confirmation.csv\n"
                    "  oa confirm experiment.toml results.csv --sheet confirmation.csv --at \"Clamp pressure=high\"\n"
                    "Exit code 0 whether the runs fall inside the interval or outside it.");

    InteractionsCommand interactionsCommand;
    auto* interactions = app.add_subcommand("interactions", "the interaction table of an array: which columns carry "
                                                            "the interaction of each pair of columns")
                             ->group(lookups);
    interactions->add_option("array", interactionsCommand.array, "the array title, as oa arrays lists it")->required();
    addFormat(interactions, format, {"text", "json"});
    interactions->footer("Examples:\n  oa interactions L8_2_7\n  oa interactions L27_3_13 --format json");

    ArraysCommand arraysCommand;
    auto* arrays = app.add_subcommand("arrays", "list the orthogonal arrays with their runs, levels and columns")
                       ->group(lookups);
    addFormat(arrays, format, {"text", "csv", "markdown"});
    arrays->footer("Example:\n  oa arrays --format markdown");

    CriticalCommand criticalCommand;
    auto* critical = app.add_subcommand("critical", "the critical F value of a table (1 %, 5 % or 10 %)")->group(lookups);
    critical->add_option("key", criticalCommand.key, "the table: F001 (1 %), F005 (5 %) or F010 (10 %)")->required();
    expect(critical->add_option("df1", criticalCommand.df1, "numerator degrees of freedom (999 for infinity)")->required(),
           "give the numerator degrees of freedom as a whole number, 1 or more (999 for infinity)");
    expect(critical->add_option("df2", criticalCommand.df2, "denominator degrees of freedom (999 for infinity)")
               ->required(),
           "give the denominator degrees of freedom as a whole number, 1 or more (999 for infinity)");
    critical->footer("Example:\n  oa critical F005 2 12      # prints the 5 % point of F(2, 12)");

    GradeCommand gradeCommand;
    auto* grade = app.add_subcommand("grade", "the significance grade of an F ratio")->group(lookups);
    expect(grade->add_option("df1", gradeCommand.df1, "numerator degrees of freedom")->required(),
           "give the numerator degrees of freedom as a whole number, 1 or more (999 for infinity)");
    expect(grade->add_option("df2", gradeCommand.df2, "denominator degrees of freedom")->required(),
           "give the denominator degrees of freedom as a whole number, 1 or more (999 for infinity)");
    expect(grade->add_option("F", gradeCommand.ratio, "the F ratio")->required(), "give the F ratio as a number, like 7.2");
    grade->footer("Example:\n  oa grade 1 6 7.2           # 2 **: reaches the 5 % point, not the 1 % point");

    auto* demo = app.add_subcommand("demo", "plan and analyse the bundled example, plots into a temporary folder")
                     ->group("Try it");
    demo->footer("Example:\n  oa demo");

    ServeCommand serveCommand;
    auto* serve = app.add_subcommand("serve", "the workbench in the browser: plan and analyse an experiment in a "
                                              "page, opening and saving files in FOLDER")
                      ->group("Try it");
    serve->add_option("folder", serveCommand.folder, "the folder files are opened from and saved to (default: the "
                                                     "current folder)");
    serve->add_flag("--no-browser", serveCommand.noBrowser, "only print the address; do not open a browser");
    expect(serve->add_option("--port", serveCommand.port, "the port on 127.0.0.1 (default 0: a free one)")
               ->option_text("N"),
           "give a port number from 0 to 65535");
    serve->footer("Examples:\n  oa serve\n  oa serve experiments --no-browser --port 8080");

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) return app.exit(e);  // help, version
        std::cerr << "oa: " << usageProblem(app, e, std::vector<std::string>(argv + 1, argv + argc)) << "\n";
        return 2;
    }

    // An empty name typed for a file, folder or array (oa plan ""): refused before anything reads
    // it, so that no message names an empty file.
    for (const CLI::App* command : app.get_subcommands())
        for (const CLI::Option* o : command->get_options())
            for (const std::string& typed : isPositional(o) ? o->results() : std::vector<std::string>{})
                if (typed.empty()) {
                    const std::string& d = o->get_description();
                    throw InputError(Location::input(fmt::format("{} {} \"\"", command->get_name(), label(o))),
                                     fmt::format("the name is empty; give {}",
                                                 d.substr(0, std::min(d.find(':'), d.find(" (default")))));
                }

    // The typed values that the parser cannot check, checked in the order of the command's options.
    if (*init) {
        line.command = initCommand;
    } else if (*arrays) {
        arraysCommand.format = formatNamed(format);
        line.command = arraysCommand;
    } else if (*plan) {
        planCommand.format = formatNamed(format);
        if (sheet->count() > 0) requireName(planCommand.sheet, "plan --template", "results.csv");
        if (replicates->count() > 0 && sheet->count() == 0)
            throw InputError(Location::input("plan --replicates"), "sets the result columns of the results sheet, and no sheet is "
                             "written; add --template FILE, or leave --replicates out");
        if (seed) planCommand.study.seed = seedNamed(*seed);
        if (randomize->count() > 0) {
            planCommand.study.randomize = true;
            if (!randomizeWhat.empty() && randomizeWhat != "runs" && randomizeWhat != "replicates")
                throw InputError(Location::input("plan --randomize " + randomizeWhat), "give nothing (the runs) or replicates (every run "
                                             "x replicate of the long sheet)");
            planCommand.randomizeReplicates = randomizeWhat == "replicates";
        }
        if (planCommand.longSheet && sheet->count() == 0)
            throw InputError(Location::input("plan --long"), "shapes the results sheet, and no sheet is written; add --template FILE");
        if (planCommand.randomizeReplicates && !planCommand.longSheet)
            throw InputError(Location::input("plan --randomize replicates"), "places every run x replicate in the long sheet; add "
                             "--template FILE --long");
        line.command = planCommand;
    } else if (*analyse) {
        analyseCommand.format = formatNamed(analyseFormat);
        analyseCommand.study.pool = analysisTyped.pool;
        analyseCommand.options = analysisOptions(analysisTyped);
        if (reportOption->count() > 0) requireName(analyseCommand.reportPath, "analyse --report", "report.html");
        line.command = analyseCommand;
    } else if (*report) {
        if (output->count() > 0) requireName(reportCommand.reportPath, "report --output", "report.html");
        else
            reportCommand.reportPath =
                std::filesystem::path(reportCommand.experiment).stem().string() + "-report.html";
        reportCommand.study.pool = analysisTyped.pool;
        reportCommand.options = analysisOptions(analysisTyped);
        line.command = reportCommand;
    } else if (*confirm) {
        confirmCommand.format = formatNamed(confirmFormat);
        if (confirmSheet->count() > 0) {
            requireName(confirmCommand.sheet, "confirm --sheet", "confirmation.csv");
            if (confirmationRuns->count() > 0)
                throw InputError(Location::input("confirm"), "give either the confirmation runs to check or --sheet FILE to write a "
                                 "sheet for them, not both");
            if (confirmCommand.sheetRuns < 1 || confirmCommand.sheetRuns > 1000)
                throw InputError(Location::input(fmt::format("confirm --runs {}", confirmCommand.sheetRuns)),
                                 "give the number of confirmation runs, 1 to 1000");
        } else {
            if (confirmationRuns->count() == 0)
                throw InputError(Location::input("confirm"), "give the confirmation runs (CSV) after the results, or --sheet FILE to "
                                 "write a sheet for them to fill in");
            if (confirmAt->count() > 0 || confirmRuns->count() > 0)
                throw InputError(Location::input(confirmAt->count() > 0 ? "confirm --at" : "confirm --runs"),
                                 "shapes the sheet that --sheet FILE writes; add --sheet FILE or leave it out");
        }
        confirmCommand.study.pool = analysisTyped.pool;
        confirmCommand.options = analysisOptions(analysisTyped);
        line.command = confirmCommand;
    } else if (*critical) {
        line.command = criticalCommand;
    } else if (*grade) {
        line.command = gradeCommand;
    } else if (*interactions) {
        interactionsCommand.format = formatNamed(format);
        line.command = interactionsCommand;
    } else if (*suggest) {
        suggestCommand.format = formatNamed(format);
        line.command = suggestCommand;
    } else if (*serve) {
        line.command = serveCommand;
    } else {
        line.command = DemoCommand{};
    }
    return line;
}

}  // namespace oa
