// The prediction model: terms, best settings by exhaustive search, n_e and intervals.

#include "analysis/prediction.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numeric>
#include <stdexcept>

#include <fmt/format.h>

#include "analysis/numeric.h"
#include "analysis/significance.h"
#include "analysis/critical_lookup.h"

namespace oa {

PredictionModel::PredictionModel(const Experiment& e, int levels, const ResponseTables& tables,
                                 const std::vector<AnovaRow>& rows, bool maximise, int dataPoints,
                                 const std::vector<std::vector<int>>& runLevels)
    : grand_(tables.grandMean), levels_(levels), dataPoints_(dataPoints) {
    const std::size_t runs = runLevels.empty() ? 0 : runLevels[0].size();
    const int perRun = runs > 0 ? dataPoints / static_cast<int>(runs) : 0;
    for (std::size_t f = 0; f < e.factors.size(); ++f) {
        std::vector<int> count(tables.effects[f].means.size(), 0);
        for (int l : runLevels[f]) count[static_cast<std::size_t>(l)] += perRun;
        counts_.push_back(std::move(count));
    }
    takeTerms(e, tables, rows, runLevels, perRun);
    searchBestSettings(tables, maximise);
    bestValue_ = predict(best_);
    setEffectsAtBest(e);
}

// The model's terms: every unpooled term, and a factor that an unpooled interaction holds while
// its own row is pooled (by hierarchy); each interaction's cell effects and counts.
void PredictionModel::takeTerms(const Experiment& e, const ResponseTables& tables, const std::vector<AnovaRow>& rows,
                                const std::vector<std::vector<int>>& runLevels, int perRun) {
    const std::size_t nf = e.factors.size();
    const std::size_t runs = runLevels.empty() ? 0 : runLevels[0].size();
    inModel_.assign(nf, false);
    std::vector<bool> hierarchy(nf, false);
    for (const AnovaRow& row : rows) {
        if (row.pooled) continue;
        if (!row.term.interaction) {
            inModel_[static_cast<std::size_t>(row.term.index)] = true;
            continue;
        }
        const Interaction& in = e.interactions[static_cast<std::size_t>(row.term.index)];
        for (int f : {in.first, in.second}) {
            if (!inModel_[static_cast<std::size_t>(f)]) hierarchy[static_cast<std::size_t>(f)] = true;
            inModel_[static_cast<std::size_t>(f)] = true;
        }
        Pair p{in.first, in.second, {}};
        for (const InteractionTable& it : tables.interactions)
            if (it.interaction == row.term.index) p.effects = it.effects;
        const auto a = static_cast<std::size_t>(in.first), b = static_cast<std::size_t>(in.second);
        std::vector<std::vector<int>> cells(counts_[a].size(), std::vector<int>(counts_[b].size(), 0));
        for (std::size_t j = 0; j < runs; ++j)
            cells[static_cast<std::size_t>(runLevels[a][j])][static_cast<std::size_t>(runLevels[b][j])] += perRun;
        cellCounts_.push_back(std::move(cells));
        pairs_.push_back(std::move(p));
    }
    // A factor can be unpooled in its own row and still come first through an interaction row
    // listed later; only a factor whose own row is pooled is there by hierarchy.
    for (const AnovaRow& row : rows)
        if (!row.term.interaction && !row.pooled) hierarchy[static_cast<std::size_t>(row.term.index)] = false;

    for (const FactorEffect& fe : tables.effects) factorEffects_.push_back(fe.effects);
    for (const AnovaRow& row : rows) {
        if (row.term.interaction || !inModel_[static_cast<std::size_t>(row.term.index)]) continue;
        terms_.push_back({row.term, row.source, row.df, hierarchy[static_cast<std::size_t>(row.term.index)], 0.0});
    }
    for (const AnovaRow& row : rows)
        if (row.term.interaction && !row.pooled) terms_.push_back({row.term, row.source, row.df, false, 0.0});
}

// Best settings: a factor no interaction links by its own means; a group that interactions
// connect by trying every combination of its levels.
void PredictionModel::searchBestSettings(const ResponseTables& tables, bool maximise) {
    const std::size_t nf = inModel_.size();
    best_.assign(nf, 0);
    for (const FactorEffect& fe : tables.effects) best_[static_cast<std::size_t>(fe.factor)] = fe.best;
    std::vector<std::size_t> group(nf);
    std::iota(group.begin(), group.end(), 0);
    auto root = [&](std::size_t f) {
        while (group[f] != f) f = group[f] = group[group[f]];
        return f;
    };
    for (const Pair& p : pairs_) group[root(static_cast<std::size_t>(p.first))] = root(static_cast<std::size_t>(p.second));
    std::vector<bool> linked(nf, false);
    for (const Pair& p : pairs_) linked[static_cast<std::size_t>(p.first)] = linked[static_cast<std::size_t>(p.second)] = true;
    std::vector<bool> done(nf, false);
    for (std::size_t f = 0; f < nf; ++f) {
        if (!linked[f] || done[f]) continue;
        std::vector<std::size_t> members;
        for (std::size_t g = 0; g < nf; ++g)
            if (linked[g] && root(g) == root(f)) members.push_back(g), done[g] = true;
        bestOfGroup(members, maximise);
    }
}

// The best combination of the levels of factors that interactions link, every one tried (each
// member over its own levels: two for a factor in column H).
void PredictionModel::bestOfGroup(const std::vector<std::size_t>& members, bool maximise) {
    double combinations = 1.0;
    for (std::size_t m : members) combinations *= static_cast<double>(factorEffects_[m].size());
    if (combinations > 1e7) throw std::runtime_error("too many interacting factors to search their best settings");
    std::vector<int> trial = best_;
    for (std::size_t m : members) trial[m] = 0;
    bool have = false;
    double bestValue = 0.0;
    std::vector<int> bestTrial = trial;
    for (;;) {
        const double v = centred(trial);
        if (!have || (maximise ? v > bestValue : v < bestValue)) {
            have = true;
            bestValue = v;
            bestTrial = trial;
        }
        std::size_t k = 0;
        for (; k < members.size(); ++k) {
            if (++trial[members[k]] < static_cast<int>(factorEffects_[members[k]].size())) break;
            trial[members[k]] = 0;
        }
        if (k == members.size()) break;
    }
    for (std::size_t m : members) best_[m] = bestTrial[m];
}

// Each term's effect at the best settings; an interaction's beyond its factors' own.
void PredictionModel::setEffectsAtBest(const Experiment& e) {
    for (ModelTerm& t : terms_) {
        if (!t.term.interaction) {
            const auto f = static_cast<std::size_t>(t.term.index);
            t.effect = factorEffects_[f][static_cast<std::size_t>(best_[f])];
            continue;
        }
        for (const Pair& p : pairs_) {
            const Interaction& in = e.interactions[static_cast<std::size_t>(t.term.index)];
            if (p.first != in.first || p.second != in.second) continue;
            const auto a = static_cast<std::size_t>(best_[static_cast<std::size_t>(p.first)]);
            const auto b = static_cast<std::size_t>(best_[static_cast<std::size_t>(p.second)]);
            t.effect = p.effects[a][b] - factorEffects_[static_cast<std::size_t>(p.first)][a] -
                       factorEffects_[static_cast<std::size_t>(p.second)][b];
        }
    }
}

double PredictionModel::centred(const std::vector<int>& levels) const {
    CompensatedSum s;
    for (std::size_t f = 0; f < inModel_.size(); ++f)
        if (inModel_[f]) s.add(factorEffects_[f][static_cast<std::size_t>(levels[f])]);
    for (const Pair& p : pairs_) {
        const auto a = static_cast<std::size_t>(levels[static_cast<std::size_t>(p.first)]);
        const auto b = static_cast<std::size_t>(levels[static_cast<std::size_t>(p.second)]);
        s.add(p.effects[a][b]);
        s.add(-factorEffects_[static_cast<std::size_t>(p.first)][a]);
        s.add(-factorEffects_[static_cast<std::size_t>(p.second)][b]);
    }
    return s.value();
}

double PredictionModel::predict(const std::vector<int>& levels) const { return grand_ + centred(levels); }

double PredictionModel::effectiveReplications(EffectiveReplications formula, const std::vector<int>& levels,
                                              std::string* text) const {
    const int n = dataPoints_;
    if (formula == EffectiveReplications::Taguchi) {
        int df = 0;
        for (const ModelTerm& t : terms_) df += t.df;
        if (text) *text = fmt::format("n_e = {} / (1 + {})", n, df);
        return static_cast<double>(n) / (1.0 + df);
    }
    // Each factor term adds its level mean and takes off the grand mean; each interaction term
    // adds its cell mean, takes off both level means and adds the grand mean back. Each
    // average is of the values it really holds at these levels: a dummy level run more often
    // than the others, or a merged factor's level, averages its own count, not N / levels.
    std::vector<int> added, taken;
    int grand = 1;  // how many times 1/N is added
    auto count = [&](int factor) {
        const auto f = static_cast<std::size_t>(factor);
        return counts_[f][static_cast<std::size_t>(levels[f])];
    };
    std::size_t pair = 0;
    for (const ModelTerm& t : terms_) {
        if (!t.term.interaction) {
            added.push_back(count(t.term.index));
            --grand;
            continue;
        }
        const Pair& p = pairs_[pair];
        const auto& cells = cellCounts_[pair++];
        added.push_back(cells[static_cast<std::size_t>(levels[static_cast<std::size_t>(p.first)])]
                             [static_cast<std::size_t>(levels[static_cast<std::size_t>(p.second)])]);
        taken.push_back(count(p.first));
        taken.push_back(count(p.second));
        ++grand;
    }
    for (; grand > 0; --grand) added.push_back(n);
    for (; grand < 0; ++grand) taken.push_back(n);
    CompensatedSum inverse;
    for (int c : added) inverse.add(1.0 / c);
    for (int c : taken) inverse.add(-1.0 / c);
    if (text) {
        std::string out = "1/n_e =";
        bool first = true;
        for (int c : added) out += fmt::format("{} 1/{}", first ? "" : " +", c), first = false;
        for (int c : taken) out += fmt::format(" - 1/{}", c);
        *text = out;
    }
    return 1.0 / inverse.value();
}

bool PredictionModel::evenCounts() const {
    auto even = [](const std::vector<int>& counts) {
        return std::adjacent_find(counts.begin(), counts.end(), std::not_equal_to<>()) == counts.end();
    };
    std::size_t pair = 0;
    for (const ModelTerm& t : terms_) {
        if (!t.term.interaction) {
            if (!even(counts_[static_cast<std::size_t>(t.term.index)])) return false;
            continue;
        }
        std::vector<int> cells;
        for (const std::vector<int>& row : cellCounts_[pair++]) cells.insert(cells.end(), row.begin(), row.end());
        if (!even(cells)) return false;
    }
    return true;
}

EffectiveReplications PredictionModel::formulaFor(std::optional<EffectiveReplications> asked) const {
    if (asked) return *asked;
    return evenCounts() ? EffectiveReplications::Taguchi : EffectiveReplications::Ina;
}

std::optional<PredictionInterval> PredictionModel::interval(const Libraries& libs, int confidence,
                                                            std::optional<EffectiveReplications> asked, int errorDf,
                                                            double errorS, int confirmationRuns,
                                                            const std::vector<int>& levels) const {
    if (errorDf <= 0 || !(errorS > 0.0)) return std::nullopt;
    const double errorV = errorS / errorDf;
    const SignificanceLevel* level = levelOfConfidence(confidence);
    if (!level) return std::nullopt;
    // Error df beyond the table are read in its infinite row.
    const TableReading reading = readTable(libs, *level, 1, errorDf);
    if (!reading.value) return std::nullopt;
    const double critical = *reading.value;
    PredictionInterval pi;
    pi.confidence = confidence;
    pi.critical = critical;
    pi.criticalAt = reading.at;
    pi.errorDf = errorDf;
    pi.errorV = errorV;
    pi.errorS = errorS;
    pi.formula = formulaFor(asked);
    pi.effectiveReplications = effectiveReplications(pi.formula, levels, &pi.formulaText);
    pi.mean = std::sqrt(critical * errorV / pi.effectiveReplications);
    pi.confirmationRuns = confirmationRuns;
    if (confirmationRuns > 0)
        pi.confirmation = std::sqrt(critical * errorV * (1.0 / pi.effectiveReplications + 1.0 / confirmationRuns));
    pi.prediction = predict(levels);
    pi.low = pi.prediction - pi.mean;
    pi.high = pi.prediction + pi.mean;
    if (confirmationRuns > 0) {
        pi.confirmationLow = pi.prediction - pi.confirmation;
        pi.confirmationHigh = pi.prediction + pi.confirmation;
    }
    return pi;
}

}  // namespace oa
