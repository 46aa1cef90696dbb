// The noise factors' response table: how the result moves with each noise factor, from the
// outer array's columns.
#pragma once

#include <vector>

#include "analysis/analysis.h"

namespace oa {

struct NoiseAnalysis {
    std::vector<double> outerMeans;  // per outer run: the mean result over the inner runs
    Analysis analysis;               // of outerMeans on the outer array: level means, S, ...
};

// Each outer run's mean over the inner runs, analysed on the outer array (level means from
// the design library, as the inner factors' are). Empty when the experiment has no outer array.
std::optional<NoiseAnalysis> analyseNoise(const Libraries& libs, const Experiment& experiment, const Results& results);

}  // namespace oa
