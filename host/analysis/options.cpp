// Checking the analysis options.

#include "analysis/options.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <fmt/format.h>

#include "analysis/significance.h"
#include "experiment.h"
#include "text.h"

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

AnalysisOptions withFileOptions(const Experiment& e, AnalysisOptions o) {
    for (const Experiment::Option& option : e.analysisOptions) {
        if (std::find(o.typed.begin(), o.typed.end(), option.name) != o.typed.end()) continue;
        try {
            const std::string& v = option.value;
            if (option.name == "pool-rule") o.poolRule = poolRuleNamed(v);
            else if (option.name == "pool-threshold") o.poolThreshold = checkedPoolThreshold(std::strtod(v.c_str(), nullptr));
            else if (option.name == "confidence") o.confidence = checkedConfidence(std::atoi(v.c_str()));
            else if (option.name == "ne") o.formula = effectiveReplicationsNamed(v);
            else if (option.name == "confirmation-runs") o.confirmationRuns = checkedConfirmationRuns(std::atoi(v.c_str()));
            else if (option.name == "per-run") o.perRun = v == "true";
            else if (option.name == "model") o.model = modelRuleNamed(v);
            else continue;
        } catch (const InputError& error) {
            // The option's own complaint, as the file spells the option: "[analysis] pool-rule magic: ...".
            std::string message = error.what();
            if (message.rfind("--", 0) == 0) message = message.substr(2);
            fail({e.fileName, option.line}, "[analysis] " + message);
        }
        o.fromFile.push_back(option.name);
    }
    return o;
}

}  // namespace oa
