// The outer runs become the runs of an experiment of their own: the noise factors on the outer
// array, each run's results the inner runs' results under that noise condition.

#include "analysis/noise.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "analysis/numeric.h"
#include "plan/layout.h"

namespace oa {

namespace {

std::vector<ControlNoiseTable> controlNoiseTables(const Experiment& e, const Analysis& noise, const Results& results,
                                                  const std::vector<std::vector<int>>& controlLevels) {
    std::vector<ControlNoiseTable> out;
    const std::size_t runs = results.cells.size();
    for (std::size_t n = 0; n < noise.runLevels.size(); ++n) {
        const std::vector<int>& noiseLevel = noise.runLevels[n];
        const std::size_t noiseLevels = noise.effects[n].means.size();
        const std::size_t first = out.size();
        for (std::size_t c = 0; c < e.factors.size() && c < controlLevels.size(); ++c) {
            ControlNoiseTable t;
            t.control = static_cast<int>(c);
            t.noise = static_cast<int>(n);
            std::size_t levels = 0;
            for (int l : controlLevels[c]) levels = std::max(levels, static_cast<std::size_t>(l) + 1);
            std::vector<std::vector<CompensatedSum>> sum(levels, std::vector<CompensatedSum>(noiseLevels));
            std::vector<std::vector<double>> count(levels, std::vector<double>(noiseLevels, 0.0));
            for (std::size_t j = 0; j < runs; ++j)
                for (std::size_t k = 0; k < noiseLevel.size() && k < results.cells[j].size(); ++k) {
                    const auto a = static_cast<std::size_t>(controlLevels[c][j]);
                    const auto b = static_cast<std::size_t>(noiseLevel[k]);
                    sum[a][b].add(*results.cells[j][k]);
                    count[a][b] += 1.0;
                }
            for (std::size_t a = 0; a < levels; ++a) {
                std::vector<double> row;
                for (std::size_t b = 0; b < noiseLevels; ++b) row.push_back(sum[a][b].value() / count[a][b]);
                const auto [lo, hi] = std::minmax_element(row.begin(), row.end());
                t.noiseEffect.push_back(*hi - *lo);
                t.means.push_back(std::move(row));
            }
            const auto [lo, hi] = std::minmax_element(t.noiseEffect.begin(), t.noiseEffect.end());
            t.damping = *hi - *lo;
            t.dampingLevel = static_cast<int>(lo - t.noiseEffect.begin());
            out.push_back(std::move(t));
        }
        // Rank 1 damps the most. Dampings equal up to the rounding of their arithmetic (a few
        // units in the last place of the means) share a rank, as a balanced array often gives.
        double scale = 0.0;
        for (std::size_t i = first; i < out.size(); ++i)
            for (const auto& row : out[i].means)
                for (double m : row) scale = std::max(scale, std::abs(m));
        const double same = 64.0 * std::numeric_limits<double>::epsilon() * scale;
        for (std::size_t i = first; i < out.size(); ++i) {
            int above = 0;
            for (std::size_t k = first; k < out.size(); ++k)
                if (out[k].damping > out[i].damping + same) ++above;
            out[i].rank = above + 1;
            out[i].noDamping = out[i].damping <= same;
        }
    }
    return out;
}

}  // namespace

std::optional<NoiseAnalysis> analyseNoise(const Libraries& libs, const Experiment& e, const Results& results,
                                          const std::vector<std::vector<int>>& controlLevels) {
    if (!e.outer) return std::nullopt;
    Experiment outer = *e.outer;
    outer.response = Response::Mean;
    outer.goal = Goal::Maximize;
    outer.pool.clear();
    const std::size_t runs = results.cells.size(), outerRuns = results.headings.size();

    Results byOuterRun;
    byOuterRun.fileName = results.fileName;
    byOuterRun.headings.resize(runs);
    NoiseAnalysis noise;
    for (std::size_t k = 0; k < outerRuns; ++k) {
        std::vector<double> column;
        for (std::size_t j = 0; j < runs; ++j) column.push_back(*results.cells[j][k]);
        // A two-pass mean: the results may share a large offset.
        double first = 0.0;
        for (double v : column) first += v;
        first /= static_cast<double>(runs);
        double correction = 0.0;
        for (double v : column) correction += v - first;
        const double mean = first + correction / static_cast<double>(runs);
        byOuterRun.cells.emplace_back(column.begin(), column.end());
        byOuterRun.response.push_back(mean);
        noise.outerMeans.push_back(mean);
    }
    if (outer.compoundNoise) {
        // No array: the compound noise's level means are the conditions' own means.
        Analysis& a = noise.analysis;
        a.shape = {static_cast<int>(outerRuns), static_cast<int>(outerRuns), 1};
        a.response = noise.outerMeans;
        CompensatedSum grand;
        for (double m : noise.outerMeans) grand.add(m);
        a.grandMean = grand.value() / static_cast<double>(outerRuns);
        FactorEffect fe;
        fe.factor = 0;
        fe.means = noise.outerMeans;
        fe.effects.clear();
        for (double m : fe.means) fe.effects.push_back(m - a.grandMean);
        const auto [lo, hi] = std::minmax_element(fe.means.begin(), fe.means.end());
        fe.delta = *hi - *lo;
        fe.rank = 1;
        fe.best = static_cast<int>(hi - fe.means.begin());
        a.effects.push_back(std::move(fe));
        std::vector<int> levels(outerRuns);
        std::iota(levels.begin(), levels.end(), 0);
        a.runLevels.push_back(std::move(levels));
    } else {
        const ArrayShape shape = arrayShape(libs, outer);
        noise.analysis = analyse(libs, outer, shape, byOuterRun);
    }
    noise.controlNoise = controlNoiseTables(e, noise.analysis, results, controlLevels);
    return noise;
}

}  // namespace oa
