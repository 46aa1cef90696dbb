// The outer runs become the runs of an experiment of their own: the noise factors on the outer
// array, each run's results the inner runs' results under that noise condition.

#include "analysis/noise.h"

#include "plan/layout.h"

namespace oa {

std::optional<NoiseAnalysis> analyseNoise(const Libraries& libs, const Experiment& e, const Results& results) {
    if (!e.outer) return std::nullopt;
    Experiment outer = *e.outer;
    outer.response = Response::Mean;
    outer.goal = Goal::Maximize;
    outer.pool.clear();
    const ArrayShape shape = arrayShape(libs, outer);
    const std::size_t runs = results.values.size(), outerRuns = results.replicates.size();

    Results byOuterRun;
    byOuterRun.fileName = results.fileName;
    byOuterRun.replicates.resize(runs);
    NoiseAnalysis noise;
    for (std::size_t k = 0; k < outerRuns; ++k) {
        std::vector<double> column;
        for (std::size_t j = 0; j < runs; ++j) column.push_back(results.values[j][k]);
        // A two-pass mean: the results may share a large offset.
        double first = 0.0;
        for (double v : column) first += v;
        first /= static_cast<double>(runs);
        double correction = 0.0;
        for (double v : column) correction += v - first;
        const double mean = first + correction / static_cast<double>(runs);
        byOuterRun.values.push_back(std::move(column));
        byOuterRun.response.push_back(mean);
        noise.outerMeans.push_back(mean);
    }
    noise.analysis = analyse(libs, outer, shape, byOuterRun);
    return noise;
}

}  // namespace oa
