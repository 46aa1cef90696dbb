// Checking the analysis options.

#include "analysis/options.h"

#include <cmath>

#include <fmt/format.h>

#include "analysis/significance.h"
#include "text.h"

namespace oa {

AnalysisOptions analysisOptions(const AnalysisChoices& c) {
    AnalysisOptions o;
    const std::string rule = lower(trim(c.poolRule));
    if (rule.empty() || rule == "none") o.poolRule = PoolRule::None;
    else if (rule == "half") o.poolRule = PoolRule::Half;
    else if (rule == "pool-up" || rule == "poolup") o.poolRule = PoolRule::PoolUp;
    else
        throw InputError(fmt::format("--pool-rule {}: no such pooling rule; the rules are half (the weakest terms "
                                     "until about half of the terms' df are pooled) and pool-up (the weakest term "
                                     "while its F is below --pool-threshold, default 2)",
                                     c.poolRule));
    if (!std::isfinite(c.poolThreshold) || c.poolThreshold <= 0.0)
        throw InputError(fmt::format("--pool-threshold {}: give an F ratio above 0, for instance 2", c.poolThreshold));
    o.poolThreshold = c.poolThreshold;
    if (!levelOfConfidence(c.confidence))
        throw InputError(fmt::format("--confidence {}: the critical-value tables give 90, 95 or 99 % (the 10, 5 and "
                                     "1 % tables); use one of these",
                                     c.confidence));
    o.confidence = c.confidence;
    const std::string ne = lower(trim(c.effectiveReplications));
    if (ne == "taguchi") o.formula = EffectiveReplications::Taguchi;
    else if (ne == "ina") o.formula = EffectiveReplications::Ina;
    else
        throw InputError(fmt::format("--ne {}: the formulas for the effective number of replications are taguchi "
                                     "(the default) and ina",
                                     c.effectiveReplications));
    if (c.confirmationRuns < 1)
        throw InputError(fmt::format("--confirmation-runs {}: give the number of confirmation runs, 1 or more",
                                     c.confirmationRuns));
    o.confirmationRuns = c.confirmationRuns;
    o.perRun = c.perRun;
    return o;
}

}  // namespace oa
