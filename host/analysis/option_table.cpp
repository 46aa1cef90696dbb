// The analysis options' table, and each option's reading and checking of what was typed.

#include "analysis/option_table.h"

#include <cmath>

#include <fmt/format.h>

#include "analysis/significance.h"
#include "input_error.h"
#include "text.h"
#include "typed_number.h"

namespace oa {

PoolRule poolRuleNamed(const std::string& name) {
    const std::string rule = lower(trim(name));
    if (rule.empty() || rule == "none") return PoolRule::None;
    if (rule == "half") return PoolRule::Half;
    if (rule == "pool-up" || rule == "poolup") return PoolRule::PoolUp;
    throw InputError(Location::input("--pool-rule " + name),
                     "no such pooling rule; the rules are half (the weakest terms until about half of the terms' df "
                     "are pooled) and pool-up (the weakest term while its F is below --pool-threshold, default 2)");
}

const char* poolRuleName(PoolRule rule) {
    switch (rule) {
        case PoolRule::None: return "none";
        case PoolRule::Half: return "half";
        case PoolRule::PoolUp: return "pool-up";
    }
    return "none";
}

double checkedPoolThreshold(double threshold) {
    if (!std::isfinite(threshold) || threshold <= 0.0)
        throw InputError(Location::input(fmt::format("--pool-threshold {}", threshold)),
                         "give an F ratio above 0, for instance 2");
    return threshold;
}

int checkedConfidence(int confidence) {
    if (!levelOfConfidence(confidence))
        throw InputError(Location::input(fmt::format("--confidence {}", confidence)),
                         "the critical-value tables give 90, 95 or 99 % (the 10, 5 and 1 % tables); use one of these");
    return confidence;
}

EffectiveReplications effectiveReplicationsNamed(const std::string& name) {
    const std::string ne = lower(trim(name));
    if (ne == "taguchi") return EffectiveReplications::Taguchi;
    if (ne == "ina") return EffectiveReplications::Ina;
    throw InputError(Location::input("--ne " + name),
                     "the formulas for the effective number of replications are taguchi and ina (the default is "
                     "ina where the model's level counts are uneven, taguchi where they are even and the two agree)");
}

const char* effectiveReplicationsName(EffectiveReplications formula) {
    return formula == EffectiveReplications::Ina ? "ina" : "taguchi";
}

int checkedConfirmationRuns(int runs) {
    if (runs < 1)
        throw InputError(Location::input(fmt::format("--confirmation-runs {}", runs)),
                         "give the number of confirmation runs, 1 or more");
    return runs;
}

ModelRule modelRuleNamed(const std::string& name) {
    const std::string rule = lower(trim(name));
    if (rule.empty() || rule == "unpooled" || rule == "all") return ModelRule::Unpooled;
    if (rule == "significant") return ModelRule::Significant;
    throw InputError(Location::input("--model " + name),
                     "the prediction models are unpooled (every term not pooled, the default) and significant (only "
                     "the terms whose F reaches the level of --confidence, with the main effects of a significant "
                     "interaction)");
}

const char* modelRuleName(ModelRule rule) { return rule == ModelRule::Significant ? "significant" : "unpooled"; }

namespace {

const std::vector<AnalysisOptionEntry> table = {
    {"pool", "", OptionValue::Terms, "TERM",
     "pool this factor or interaction (\"A x B\") into the error term, as pool = [...] in the experiment file "
     "does; give --pool once per term",
     "give a factor's name as the experiment file spells it, or an interaction as \"A x B\"", "", "Pool", "", "",
     {}, false, nullptr, nullptr},
    {"pool-rule", "poolRule", OptionValue::Word, "RULE",
     "pool by a rule as well. half: pool the weakest terms until about half of the terms' df are pooled; "
     "pool-up: pool the weakest term while its F is below --pool-threshold",
     nullptr, "", "Pooling rule", "", "", {{"none", "none"}, {"half", "half"}, {"pool-up", "pool-up"}}, false,
     [](AnalysisOptions& o, const std::string& t) { o.poolRule = poolRuleNamed(t); },
     [](const AnalysisOptions& o) -> std::string { return poolRuleName(o.poolRule); }},
    {"pool-threshold", "poolThreshold", OptionValue::Decimal, "F",
     "with --pool-rule pool-up: the F below which the weakest term is pooled (default 2)", nullptr,
     "the pool-up threshold", "F threshold", "", "", {}, false,
     [](AnalysisOptions& o, const std::string& t) {
         o.poolThreshold = checkedPoolThreshold(decimalNumber(t, "the pool-up threshold"));
     },
     [](const AnalysisOptions& o) { return fmt::format("{}", o.poolThreshold); }},
    {"confidence", "confidence", OptionValue::Whole, "PERCENT",
     "the confidence of the intervals on the prediction, in percent: 90, 95 (default) or 99", nullptr,
     "the confidence", "Confidence", "", "%", {{"90", "90"}, {"95", "95"}, {"99", "99"}}, false,
     [](AnalysisOptions& o, const std::string& t) { o.confidence = checkedConfidence(wholeNumber<int>(t, "the confidence")); },
     [](const AnalysisOptions& o) { return std::to_string(o.confidence); }},
    {"ne", "ne", OptionValue::Word, "FORMULA",
     "how the intervals count the effective number of replications n_e. taguchi: N / (1 + the model's df); ina: "
     "from the averages the prediction adds and takes off (the prediction's variance). Default: ina where the "
     "model's level counts are uneven (a dummy level, merged columns with dummy levels), taguchi where they are "
     "even and the two agree",
     nullptr, "", "n", "e", "",
     {{"", "default", "Ina's where the level counts are uneven (a dummy level), Taguchi's where they are even"},
      {"taguchi", "Taguchi"},
      {"ina", "Ina"}},
     false, [](AnalysisOptions& o, const std::string& t) { o.formula = effectiveReplicationsNamed(t); },
     // "": the default formula, which the prediction model chooses.
     [](const AnalysisOptions& o) -> std::string { return o.formula ? effectiveReplicationsName(*o.formula) : ""; }},
    {"confirmation-runs", "confirmationRuns", OptionValue::Whole, "N",
     "the confirmation interval is for the mean of this many confirmation runs (default 3)", nullptr,
     "the confirmation runs", "Confirmation runs", "", "", {}, true,
     [](AnalysisOptions& o, const std::string& t) {
         o.confirmationRuns = checkedConfirmationRuns(wholeNumber<int>(t, "the confirmation runs"));
     },
     [](const AnalysisOptions& o) { return std::to_string(o.confirmationRuns); }},
    {"per-run", "perRun", OptionValue::Flag, "",
     "replicates of a mean response: analyse the run means only (default: all values, with the error from the "
     "replicates)",
     nullptr, "", "per-run means", "", "", {}, false,
     [](AnalysisOptions& o, const std::string& t) { o.perRun = t == "true"; },
     [](const AnalysisOptions& o) -> std::string { return o.perRun ? "true" : "false"; }},
    {"model", "model", OptionValue::Word, "TERMS",
     "the terms the prediction uses. unpooled (default): every term not pooled; significant: only the terms "
     "whose F reaches the level of --confidence (the 5 % table for 95 %), with the main effects a significant "
     "interaction needs",
     nullptr, "", "Prediction model", "", "",
     {{"unpooled", "unpooled", "every term not pooled"},
      {"significant", "significant", "only the terms whose F reaches the level of the confidence"}},
     false, [](AnalysisOptions& o, const std::string& t) { o.model = modelRuleNamed(t); },
     [](const AnalysisOptions& o) -> std::string { return modelRuleName(o.model); }},
};

}  // namespace

std::span<const AnalysisOptionEntry> analysisOptionTable() { return table; }

const AnalysisOptionEntry* analysisOptionNamed(std::string_view name) {
    for (const AnalysisOptionEntry& entry : table)
        if (name == entry.name) return &entry;
    return nullptr;
}

}  // namespace oa
