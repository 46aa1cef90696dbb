// The analysis options' table: each option read from typed text and checked in its own words,
// the command line, the experiment file's [analysis] and the workbench giving the same options
// for the same typed values, and the guide's list of [analysis] keys being the table's.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "unit_support.h"
#include "analysis/option_table.h"
#include "commands/cli.h"
#include "commands/command_table.h"
#include "commands/commands.h"
#include "experiment.h"
#include "input_error.h"
#include "serve/analysis_controls.h"

namespace {

using namespace oa;

const AnalysisOptionEntry& entry(const std::string& name) {
    const AnalysisOptionEntry* e = analysisOptionNamed(name);
    if (e == nullptr) throw std::logic_error("no option " + name);
    return *e;
}

const std::string ruleWords =
    "no such pooling rule; the rules are half (the weakest terms until about half of the terms' df are pooled) and "
    "pool-up (the weakest term while its F is below --pool-threshold, default 2)";
const std::string thresholdWords = "give an F ratio above 0, for instance 2";
const std::string confidenceWords =
    "the critical-value tables give 90, 95 or 99 % (the 10, 5 and 1 % tables); use one of these";
const std::string formulaWords =
    "the formulas for the effective number of replications are taguchi and ina (the default is ina where the "
    "model's level counts are uneven, taguchi where they are even and the two agree)";
const std::string modelWords =
    "the prediction models are unpooled (every term not pooled, the default) and significant (only the terms whose "
    "F reaches the level of --confidence, with the main effects of a significant interaction)";

// Each option's reading of typed text: what it takes (the value read), its boundaries, and the
// one line of what it refuses.
TEST(AnalysisOptionTable, ReadsEachOptionAndRefusesInItsOwnWords) {
    struct Case {
        std::string name, typed;
        std::string refusal;  // "": taken
        std::function<bool(const AnalysisOptions&)> read;
    };
    const auto any = [](const AnalysisOptions&) { return true; };
    const std::vector<Case> cases = {
        {"pool-rule", "half", "", [](const AnalysisOptions& o) { return o.poolRule == PoolRule::Half; }},
        {"pool-rule", " Pool-Up ", "", [](const AnalysisOptions& o) { return o.poolRule == PoolRule::PoolUp; }},
        {"pool-rule", "poolup", "", [](const AnalysisOptions& o) { return o.poolRule == PoolRule::PoolUp; }},
        {"pool-rule", "", "", [](const AnalysisOptions& o) { return o.poolRule == PoolRule::None; }},
        {"pool-rule", "magic", "--pool-rule magic: " + ruleWords, any},
        {"pool-threshold", "2.5", "", [](const AnalysisOptions& o) { return o.poolThreshold == 2.5; }},
        {"pool-threshold", "0,5", "", [](const AnalysisOptions& o) { return o.poolThreshold == 0.5; }},
        {"pool-threshold", "1e-300", "", [](const AnalysisOptions& o) { return o.poolThreshold == 1e-300; }},
        {"pool-threshold", "0", "--pool-threshold 0: " + thresholdWords, any},
        {"pool-threshold", "-1", "--pool-threshold -1: " + thresholdWords, any},
        {"pool-threshold", "inf", "--pool-threshold inf: " + thresholdWords, any},
        {"pool-threshold", "two", "the pool-up threshold: \"two\" is not a number; type one such as 2.0", any},
        {"confidence", "90", "", [](const AnalysisOptions& o) { return o.confidence == 90; }},
        {"confidence", " 99", "", [](const AnalysisOptions& o) { return o.confidence == 99; }},
        {"confidence", "97", "--confidence 97: " + confidenceWords, any},
        {"confidence", "100", "--confidence 100: " + confidenceWords, any},
        {"confidence", "95.0", "the confidence: \"95.0\" is not a whole number; type one such as 3", any},
        {"ne", "taguchi", "", [](const AnalysisOptions& o) { return o.formula == EffectiveReplications::Taguchi; }},
        {"ne", "INA", "", [](const AnalysisOptions& o) { return o.formula == EffectiveReplications::Ina; }},
        {"ne", "", "--ne : " + formulaWords, any},
        {"ne", "both", "--ne both: " + formulaWords, any},
        {"confirmation-runs", "1", "", [](const AnalysisOptions& o) { return o.confirmationRuns == 1; }},
        {"confirmation-runs", "0", "--confirmation-runs 0: give the number of confirmation runs, 1 or more", any},
        {"confirmation-runs", "-3", "--confirmation-runs -3: give the number of confirmation runs, 1 or more", any},
        {"confirmation-runs", "three", "the confirmation runs: \"three\" is not a whole number; type one such as 3", any},
        {"per-run", "true", "", [](const AnalysisOptions& o) { return o.perRun; }},
        {"per-run", "false", "", [](const AnalysisOptions& o) { return !o.perRun; }},
        {"model", "significant", "", [](const AnalysisOptions& o) { return o.model == ModelRule::Significant; }},
        {"model", "all", "", [](const AnalysisOptions& o) { return o.model == ModelRule::Unpooled; }},
        {"model", "some", "--model some: " + modelWords, any},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " " + c.typed);
        AnalysisOptions o;
        try {
            entry(c.name).read(o, c.typed);
            EXPECT_EQ(c.refusal, "") << "taken";
            EXPECT_TRUE(c.read(o));
        } catch (const InputError& e) {
            EXPECT_EQ(std::string(e.what()), c.refusal);
        }
    }
}

using Typed = std::vector<std::pair<std::string, std::string>>;  // option, as typed

AnalysisOptions fromCommandLine(const Typed& typed) {
    std::vector<std::string> args = {"analyse", "x.toml", "y.csv"};
    for (const auto& [name, text] : typed) {
        if (entry(name).value != OptionValue::Flag) args.insert(args.end(), {"--" + name, text});
        else if (text == "true") args.push_back("--" + name);
    }
    std::ostringstream out, err;
    const auto parsed = parseCommandLine(args, out, err, commandTable());
    EXPECT_EQ(err.str(), "");
    return std::get<AnalyseCommand>(std::get<CommandLine>(parsed).command).options;
}

AnalysisOptions fromFile(const Typed& typed) {
    std::string text = fileText(OA_EXAMPLES "/bonding.toml") + "\n[analysis]\n";
    for (const auto& [name, value] : typed)
        text += name + " = " + (entry(name).value == OptionValue::Word ? "\"" + value + "\"" : value) + "\n";
    return withFileOptions(parseExperiment(text, "x.toml"), {});
}

AnalysisOptions fromWorkbench(const Typed& typed) {
    nlohmann::ordered_json options = nlohmann::ordered_json::object();
    for (const auto& [name, value] : typed) {
        if (entry(name).value == OptionValue::Flag) options[entry(name).field] = value == "true";
        else options[entry(name).field] = value;
    }
    const Experiment e = parseExperiment(fileText(OA_EXAMPLES "/bonding.toml"), "x.toml");
    return serve::optionsOf({{"options", options}}, e);
}

// The same typed values give the same options whichever way in they come, and a value refused
// is refused in the same words (the file's line before them, its key without the dashes).
TEST(AnalysisOptionTable, TheCommandLineTheFileAndTheWorkbenchGiveTheSameOptions) {
    const std::vector<Typed> cases = {
        {},
        {{"pool-rule", "pool-up"}, {"pool-threshold", "3.5"}},
        {{"pool-rule", "half"}, {"confidence", "99"}, {"ne", "ina"}},
        {{"confidence", "90"}, {"confirmation-runs", "5"}, {"model", "significant"}, {"per-run", "true"}},
        {{"ne", "taguchi"}, {"per-run", "false"}, {"pool-threshold", "1"}},
    };
    const auto same = [](const AnalysisOptions& a, const AnalysisOptions& b) {
        EXPECT_EQ(a.perRun, b.perRun);
        EXPECT_EQ(a.poolRule, b.poolRule);
        EXPECT_EQ(a.poolThreshold, b.poolThreshold);
        EXPECT_EQ(a.confidence, b.confidence);
        EXPECT_EQ(a.formula, b.formula);
        EXPECT_EQ(a.confirmationRuns, b.confirmationRuns);
        EXPECT_EQ(a.model, b.model);
    };
    for (const Typed& typed : cases) {
        SCOPED_TRACE(testing::PrintToString(typed));
        const AnalysisOptions line = fromCommandLine(typed);
        same(line, fromFile(typed));
        same(line, fromWorkbench(typed));
        for (const auto& [name, text] : typed)
            if (entry(name).value != OptionValue::Flag || text == "true")
                EXPECT_NE(std::find(line.typed.begin(), line.typed.end(), name), line.typed.end()) << name;
    }
    struct Refused {
        Typed typed;
        std::string line, file;
    };
    const std::vector<Refused> refused = {
        {{{"pool-rule", "magic"}}, "--pool-rule magic: " + ruleWords, "pool-rule magic: " + ruleWords},
        {{{"confidence", "97"}}, "--confidence 97: " + confidenceWords, "confidence 97: " + confidenceWords},
        {{{"pool-threshold", "0"}}, "--pool-threshold 0: " + thresholdWords, "pool-threshold 0: " + thresholdWords},
        {{{"model", "some"}}, "--model some: " + modelWords, "model some: " + modelWords},
    };
    const auto refusal = [](const std::function<void()>& read) {
        try {
            read();
        } catch (const InputError& e) {
            return std::string(e.what());
        }
        return std::string("taken");
    };
    const std::string bonding = fileText(OA_EXAMPLES "/bonding.toml");
    const long analysisLine = std::count(bonding.begin(), bonding.end(), '\n') + 3;  // after "\n[analysis]\n"
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.line);
        EXPECT_EQ(refusal([&] { fromCommandLine(r.typed); }), r.line);
        EXPECT_EQ(refusal([&] { fromWorkbench(r.typed); }), r.line);
        EXPECT_EQ(refusal([&] { fromFile(r.typed); }), fmt::format("x.toml:{}: [analysis] {}", analysisLine, r.file));
    }
}

// The guide's [analysis] row names every key of the table, in the table's order.
TEST(AnalysisOptionTable, TheGuideListsTheTablesKeys) {
    std::istringstream guide(fileText(OA_EXAMPLES "/../docs/oa.md"));
    std::string row;
    for (std::string line; std::getline(guide, line);)
        if (line.rfind("| `[analysis]` |", 0) == 0) row = line;
    ASSERT_NE(row, "");
    std::size_t at = 0;
    for (const AnalysisOptionEntry& e : analysisOptionTable()) {
        SCOPED_TRACE(e.name);
        at = row.find(std::string("`") + e.name, at);
        ASSERT_NE(at, std::string::npos) << "not listed, or not in the table's order";
    }
}

}  // namespace
