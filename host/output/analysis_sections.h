// Sections of the analysis text: the analysis of variance (with its pooling steps and error
// terms) and the prediction (best settings, the model's terms, the intervals).
#pragma once

#include <string>

#include "analysis/analysis.h"

namespace oa {

std::string anovaText(const Experiment& e, const Analysis& a);
std::string predictionText(const Experiment& e, const Analysis& a);

}  // namespace oa
