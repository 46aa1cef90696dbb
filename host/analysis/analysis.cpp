// The response table, the interaction tables, the analysis of variance and the prediction.

#include "analysis/analysis.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include <fmt/format.h>

#include "library_calls.h"

namespace oa {

const char* gradeMark(int grade) {
    static const char* const marks[] = {"", "*", "**", "***"};
    return grade >= 0 && grade <= 3 ? marks[grade] : "";
}

Analysis analyse(const Libraries& libs, const Experiment& e, const ArrayShape& shape, const Results& results) {
    Analysis a;
    a.shape = shape;
    a.response = results.response;
    const int runs = shape.runs, levels = shape.levels, columns = shape.columns;
    char* title = mutableText(e.array);
    std::vector<double> y = results.response;

    a.grandMean = std::accumulate(y.begin(), y.end(), 0.0) / runs;
    for (double v : y) a.totalS += (v - a.grandMean) * (v - a.grandMean);
    a.totalDf = runs - 1;

    // Response table.
    std::vector<double> average(static_cast<std::size_t>(levels * columns), 0.0);
    if (!libs.getAverage(title, y.data(), average.data())) libraryFailed("getAverage", e.array);
    const bool maximise = isSignalToNoise(e.response) || e.goal == Goal::Maximize;
    for (std::size_t i = 0; i < e.factors.size(); ++i) {
        FactorEffect fe;
        fe.factor = static_cast<int>(i);
        const int c = e.factors[i].column - 1;
        for (int l = 0; l < levels; ++l) fe.means.push_back(average[static_cast<std::size_t>(l * columns + c)]);
        const auto [lo, hi] = std::minmax_element(fe.means.begin(), fe.means.end());
        fe.delta = *hi - *lo;
        fe.best = static_cast<int>((maximise ? hi : lo) - fe.means.begin());
        a.effects.push_back(std::move(fe));
    }
    std::vector<std::size_t> order(a.effects.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t p, std::size_t q) { return a.effects[p].delta > a.effects[q].delta; });
    for (std::size_t r = 0; r < order.size(); ++r) a.effects[order[r]].rank = static_cast<int>(r) + 1;

    // Interaction tables.
    for (std::size_t k = 0; k < e.interactions.size(); ++k) {
        const Interaction& in = e.interactions[k];
        const int c1 = e.factors[static_cast<std::size_t>(in.first)].column - 1;
        const int c2 = e.factors[static_cast<std::size_t>(in.second)].column - 1;
        std::vector<double> out(static_cast<std::size_t>(levels * levels), 0.0);
        if (libs.getInteractValue(title, c1, c2, y.data(), out.data()) != levels * levels)
            libraryFailed("getInteractValue", e.array);
        InteractionTable t;
        t.interaction = static_cast<int>(k);
        t.means.assign(static_cast<std::size_t>(levels), std::vector<double>(static_cast<std::size_t>(levels)));
        for (int l1 = 0; l1 < levels; ++l1)
            for (int l2 = 0; l2 < levels; ++l2)
                t.means[static_cast<std::size_t>(l1)][static_cast<std::size_t>(l2)] =
                    out[static_cast<std::size_t>(l2 * levels + l1)];
        a.interactions.push_back(std::move(t));
    }

    // Analysis of variance. Tiny negative S values are rounding in the library's
    // difference of two sums; they are shown as zero.
    std::vector<double> s(static_cast<std::size_t>(columns), 0.0);
    if (!libs.getSValue(title, y.data(), s.data())) libraryFailed("getSValue", e.array);
    const double tiny = 1e-12 * std::max(1.0, a.totalS);
    auto clean = [&](double v) { return std::abs(v) < tiny ? 0.0 : v; };

    std::vector<bool> used(static_cast<std::size_t>(columns), false);
    double explainedS = 0.0;
    int explainedDf = 0;
    for (std::size_t i = 0; i < e.factors.size(); ++i) {
        const Factor& f = e.factors[i];
        used[static_cast<std::size_t>(f.column - 1)] = true;
        AnovaRow row;
        row.source = f.name;
        row.df = levels - 1;
        row.s = clean(s[static_cast<std::size_t>(f.column - 1)]);
        row.v = row.s / row.df;
        row.pooled = std::find(e.pool.begin(), e.pool.end(), f.name) != e.pool.end();
        if (!row.pooled) {
            explainedS += row.s;
            explainedDf += row.df;
        }
        a.anova.push_back(std::move(row));
    }
    for (const Interaction& in : e.interactions) {
        if (in.columns.empty()) continue;
        AnovaRow row;
        row.source = e.interactionName(in);
        for (int c : in.columns) {
            used[static_cast<std::size_t>(c - 1)] = true;
            row.s += clean(s[static_cast<std::size_t>(c - 1)]);
            row.df += levels - 1;
        }
        row.v = row.s / row.df;
        explainedS += row.s;
        explainedDf += row.df;
        a.anova.push_back(std::move(row));
    }
    for (int c = 0; c < columns; ++c)
        if (!used[static_cast<std::size_t>(c)]) a.freeColumns.push_back(c + 1);

    for (auto& row : a.anova) row.contribution = a.totalS > 0.0 ? 100.0 * row.s / a.totalS : 0.0;

    const int errorDf = a.totalDf - explainedDf;
    if (errorDf <= 0) {
        a.note = "no degrees of freedom are left for the error term, so no F ratios are formed; "
                 "pool the weakest factors (--pool NAME) or use a larger array";
    } else {
        AnovaRow error;
        error.source = "Error";
        error.df = errorDf;
        error.s = clean(a.totalS - explainedS);
        if (error.s < 0.0) error.s = 0.0;
        error.v = error.s / errorDf;
        error.contribution = a.totalS > 0.0 ? 100.0 * error.s / a.totalS : 0.0;
        if (error.v > 0.0) {
            for (auto& row : a.anova) {
                if (row.pooled) continue;
                row.f = row.v / error.v;
                row.grade = libs.evidence(row.df, errorDf, *row.f);
            }
        } else {
            a.note = "the error variance is zero (the factors explain every run exactly), so no F ratios are formed";
        }
        a.error = error;
    }

    // Prediction. An interaction that has its own columns is a term of the model: its best
    // cell fixes both factors' levels and replaces their two main effects.
    std::vector<bool> claimed(e.factors.size(), false);
    a.prediction = a.grandMean;
    for (const InteractionTable& it : a.interactions) {
        const Interaction& in = e.interactions[static_cast<std::size_t>(it.interaction)];
        const auto f1 = static_cast<std::size_t>(in.first), f2 = static_cast<std::size_t>(in.second);
        if (in.columns.empty() || claimed[f1] || claimed[f2] || a.anova[f1].pooled || a.anova[f2].pooled) continue;
        int b1 = 0, b2 = 0;
        for (int l1 = 0; l1 < levels; ++l1)
            for (int l2 = 0; l2 < levels; ++l2) {
                const double m = it.means[static_cast<std::size_t>(l1)][static_cast<std::size_t>(l2)];
                const double best = it.means[static_cast<std::size_t>(b1)][static_cast<std::size_t>(b2)];
                if (maximise ? m > best : m < best) b1 = l1, b2 = l2;
            }
        claimed[f1] = claimed[f2] = true;
        a.effects[f1].best = b1;
        a.effects[f2].best = b2;
        a.prediction += it.means[static_cast<std::size_t>(b1)][static_cast<std::size_t>(b2)] - a.grandMean;
        a.predictedFrom.push_back(e.interactionName(in));
    }
    for (const FactorEffect& fe : a.effects) {
        const auto i = static_cast<std::size_t>(fe.factor);
        if (a.anova[i].pooled || claimed[i]) continue;
        a.predictedFrom.push_back(e.factors[i].name);
        a.prediction += fe.means[static_cast<std::size_t>(fe.best)] - a.grandMean;
    }
    return a;
}

}  // namespace oa
