// Sections of the analysis text: the analysis of variance (with its pooling steps and error
// terms) and the prediction (best settings, the model's terms, the intervals).
#pragma once

#include <optional>
#include <string>

#include "analysis/analysis.h"

namespace oa {

// What the error term gathers: "free column 7, pooled A and the replicates within runs".
std::string errorSources(const AnovaTable& t);
std::string anovaText(const Experiment& e, const Analysis& a);
std::string predictionText(const Experiment& e, const Analysis& a);

// "95 % interval: +- 1.4928 on the mean, ..." lines for an interval, or the reason there is none.
std::string intervalText(const std::optional<PredictionInterval>& interval, bool replicateError);

}  // namespace oa
