// The SVG plots: main effects and one plot per interaction.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "analysis/analysis.h"

namespace oa {

// (file name, SVG text): the main-effects plot and one plot per interaction.
std::vector<std::pair<std::string, std::string>> plots(const Experiment& e, const Analysis& a);

}  // namespace oa
