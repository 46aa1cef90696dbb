// The results file (CSV): one row per run in run order, a `run` column and the factors'
// label columns checked against the plan, every other column a replicate of the result.
// The per-run response is the mean of the replicates or a signal-to-noise ratio.
#pragma once

#include <string>
#include <vector>

#include "experiment.h"

namespace oa {

// The plan as plain data: levels[i][j] is the level (from 0) of factor i in run j.
struct Plan {
    int runs = 0;
    std::vector<std::vector<int>> levels;
};

struct Results {
    std::string fileName;
    std::vector<std::string> replicates;      // the result columns' headers
    std::vector<std::vector<double>> values;  // [run][replicate]
    std::vector<double> response;             // per run: mean or S/N ratio
};

Results parseResults(const std::string& text, const std::string& fileName,
                     const Experiment& experiment, const Plan& plan);

// The per-run response of one run's replicates; throws InputError (naming `where`) when the
// ratio cannot be formed from these values.
double runResponse(Response response, const std::vector<double>& values,
                   const std::string& fileName, long line, const std::string& where);

// CSV cells: quoted when they hold a comma, a quote or a line break.
std::string csvCell(const std::string& text);

}  // namespace oa
