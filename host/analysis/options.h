// The analysis options as the command line gives them, checked: the pooling rule, the
// confidence, the formula for n_e, per-run or replicate error, confirmation runs.
#pragma once

#include <string>

#include "analysis/analysis.h"

namespace oa {

struct AnalysisChoices {
    std::string poolRule;          // "", "half", "pool-up"
    double poolThreshold = 2.0;    // pool-up: pool while F is below this
    int confidence = 95;           // 90, 95 or 99
    std::string effectiveReplications = "taguchi";  // or "ina"
    bool perRun = false;           // a mean response with replicates: the run means only
    int confirmationRuns = 3;
};

// Throws InputError naming the option and what it takes.
AnalysisOptions analysisOptions(const AnalysisChoices& choices);

}  // namespace oa
