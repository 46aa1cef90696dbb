// The analysis as the terminal shows it.
#pragma once

#include <string>

#include "analysis/analysis.h"

namespace oa {

std::string analysisText(const Experiment& e, const Results& r, const Analysis& a);

}  // namespace oa
