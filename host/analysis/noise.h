// The noise factors' response table: how the result moves with each noise factor, from the
// outer array's columns.
#pragma once

#include <vector>

#include "analysis/analysis.h"

namespace oa {

// A control factor against a noise factor: the mean result at each pair of a control level and
// a noise level (over the inner runs at that control level and the outer runs at that noise
// level), and at each control level the noise's effect, the largest of those means less the
// smallest. The control level with the smallest effect damps the noise.
struct ControlNoiseTable {
    int control = 0;  // index into the experiment's factors
    int noise = 0;    // index into the outer experiment's factors
    std::vector<std::vector<double>> means;  // [control level][noise level]
    std::vector<double> noiseEffect;         // per control level
    double damping = 0.0;   // the largest noise effect less the smallest: what the factor can damp
    int dampingLevel = 0;   // the control level (from 0) with the smallest noise effect
    int rank = 0;           // 1 for the control factor that damps this noise factor most (ties share it)
    bool noDamping = false; // the noise's effect is the same at every level (up to rounding)
};

struct NoiseAnalysis {
    std::vector<double> outerMeans;  // per outer run: the mean result over the inner runs
    Analysis analysis;               // of outerMeans on the outer array: level means, S, ...
    // Per noise factor, per control factor (in the experiment's order).
    std::vector<ControlNoiseTable> controlNoise;
};

// Each outer run's mean over the inner runs, analysed on the outer array (level means from
// the design library, as the inner factors' are); a compound noise's conditions are its level
// means. `controlLevels`: per control factor, its own level (from 0) in every inner run. Empty
// when the experiment has no outer array.
std::optional<NoiseAnalysis> analyseNoise(const Libraries& libs, const Experiment& experiment, const Results& results,
                                          const std::vector<std::vector<int>>& controlLevels);

}  // namespace oa
