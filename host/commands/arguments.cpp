// What the commands' arguments files share: the bookkeeping of one command's arguments, --format,
// the analysis options and the check of a file name that must be given.

#include "commands/arguments.h"

#include <algorithm>

#include <fmt/format.h>

#include "input_error.h"

namespace oa {

CLI::Option* CommandArguments::expect(CLI::Option* option, const std::string& right) {
    expectations_[option] = right;
    return option;
}

bool CommandArguments::typed(const std::string& name) const {
    const CLI::Option* option = command_.get_option_no_throw(name);
    return option != nullptr && option->count() > 0;
}

Format formatNamed(const std::string& name) {
    if (name == "csv") return Format::Csv;
    if (name == "markdown") return Format::Markdown;
    if (name == "json") return Format::Json;
    return Format::Text;
}

namespace {

// What each output format is for, as the help says it.
std::string formatMeaning(const std::string& name) {
    if (name == "text") return "text: aligned tables to read";
    if (name == "csv") return "csv: comma-separated, for a spreadsheet";
    if (name == "markdown") return "markdown: tables for a document";
    return "json: every figure at full precision, for a program";
}

// The analysis options that, typed, override the experiment file's [analysis] table, in the
// order of the commands' options.
const char* const overridingOptions[] = {"pool-rule", "pool-threshold", "confidence", "ne",
                                         "confirmation-runs", "model", "per-run"};

}  // namespace

void addFormat(CommandArguments& command, std::string& format, const std::vector<std::string>& formats) {
    format = formats.front();
    std::string names, meanings;
    for (std::size_t i = 0; i < formats.size(); ++i) {
        names += (i == 0 ? "" : i + 1 == formats.size() ? " or " : ", ") + formats[i];
        meanings += (i == 0 ? "" : "; ") + formatMeaning(formats[i]) + (i == 0 ? " (default)" : "");
    }
    command.expect(
        command.command().add_option("--format", format, meanings)->check(CLI::IsMember(formats))->option_text("FORMAT"),
        "use " + names);
}

void addAnalysisOptions(CommandArguments& command, AnalysisTyped& o, bool confirmationRuns) {
    CLI::App& app = command.command();
    command.expect(app.add_option("--pool", o.pool,
                                  "pool this factor or interaction (\"A x B\") into the error term, as pool = [...] in "
                                  "the experiment file does; give --pool once per term")
                       ->option_text("TERM"),
                   "give a factor's name as the experiment file spells it, or an interaction as \"A x B\"");
    app.add_option("--pool-rule", o.poolRule,
                   "pool by a rule as well. half: pool the weakest terms until about half of the terms' df are "
                   "pooled; pool-up: pool the weakest term while its F is below --pool-threshold")
        ->option_text("RULE");
    app.add_option("--pool-threshold", o.poolThreshold,
                   "with --pool-rule pool-up: the F below which the weakest term is pooled (default 2)")
        ->option_text("F");
    app.add_option("--confidence", o.confidence,
                   "the confidence of the intervals on the prediction, in percent: 90, 95 (default) or 99")
        ->option_text("PERCENT");
    app.add_option("--ne", o.ne,
                   "how the intervals count the effective number of replications n_e. taguchi: N / (1 + the "
                   "model's df); ina: from the averages the prediction adds and takes off (the prediction's "
                   "variance). Default: ina where the model's level counts are uneven (a dummy level, merged "
                   "columns with dummy levels), taguchi where they are even and the two agree")
        ->option_text("FORMULA");
    if (confirmationRuns)
        app.add_option("--confirmation-runs", o.confirmationRuns,
                       "the confirmation interval is for the mean of this many confirmation runs (default 3)")
            ->option_text("N");
    app.add_option("--model", o.model,
                   "the terms the prediction uses. unpooled (default): every term not pooled; significant: only "
                   "the terms whose F reaches the level of --confidence (the 5 % table for 95 %), with the main "
                   "effects a significant interaction needs")
        ->option_text("TERMS");
    app.add_flag("--per-run", o.perRun,
                 "replicates of a mean response: analyse the run means only (default: all values, with the "
                 "error from the replicates)");
}

AnalysisOptions analysisOptions(const CommandArguments& command, const AnalysisTyped& o) {
    AnalysisOptions out;
    out.poolRule = poolRuleNamed(o.poolRule);
    out.poolThreshold = checkedPoolThreshold(o.poolThreshold);
    out.confidence = checkedConfidence(o.confidence);
    if (o.ne) out.formula = effectiveReplicationsNamed(*o.ne);
    out.confirmationRuns = checkedConfirmationRuns(o.confirmationRuns);
    out.perRun = o.perRun;
    out.model = modelRuleNamed(o.model);
    for (const char* name : overridingOptions)
        if (command.typed(std::string("--") + name)) out.typed.push_back(name);
    return out;
}

void requireName(const std::string& name, const char* option, const char* example) {
    if (name.empty())
        throw InputError(Location::input(fmt::format("{} \"\"", option)),
                         fmt::format("the file name is empty; give one, like {}", example));
}

}  // namespace oa
