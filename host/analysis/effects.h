// The response table (level means of every factor) and the interaction tables (cell means of
// two factors), from the design library.
//
// The library is handed the responses with a constant taken off (their mean), so that
// its sums of squares keep their digits when every response shares a large offset; the means
// are shifted back afterwards, and each mean's deviation from the grand mean is kept as
// computed on the shifted values, free of the offset.
#pragma once

#include <vector>

#include "experiment.h"
#include "libraries.h"
#include "results.h"

namespace oa {

struct FactorEffect {
    int factor = 0;
    std::vector<double> means;     // per level, from getAverage
    std::vector<double> effects;   // per level: mean minus grand mean
    double delta = 0.0;            // largest minus smallest level mean
    int rank = 0;                  // 1 for the largest delta
    int best = 0;                  // level index (from 0) at the recommended settings
    // When `best` is not the level its own means favour: the factors whose interactions with
    // this one (terms of the prediction model) made the choice. Empty otherwise.
    std::vector<int> chosenWith;
};

struct InteractionTable {
    int interaction = 0;
    std::vector<std::vector<double>> means;    // [level of first factor][level of second]
    std::vector<std::vector<double>> effects;  // the same cells minus the grand mean
};

// The per-run responses less a constant: values[j] = response of run j - shift.
struct ShiftedResponse {
    double shift = 0.0;
    std::vector<double> values;
    double mean = 0.0;  // of values (compensated)
};

// Shifted by the mean response. For a mean response each run is recomputed from its
// replicates less the shift, so the run means keep the digits the replicates have.
ShiftedResponse shiftedResponse(const Experiment& e, const Results& results);

struct ResponseTables {
    double grandMean = 0.0;
    std::vector<FactorEffect> effects;
    std::vector<InteractionTable> interactions;
};

// `maximise` picks each factor's best level by its own means (later replaced by the
// prediction model's settings).
ResponseTables responseTables(const Libraries& libs, const Experiment& e, const ArrayShape& shape,
                              const ShiftedResponse& y, bool maximise);

}  // namespace oa
