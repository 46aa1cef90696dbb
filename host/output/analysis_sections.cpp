// The analysis of variance and the prediction as text.

#include "output/analysis_sections.h"

#include <fmt/format.h>

#include "output/table.h"
#include "output/text_util.h"

namespace oa {

namespace {

std::string critical(const std::optional<double>& c) { return c ? tableValue(*c) : ""; }

std::string poolingText(const Pooling& p) {
    if (p.rule == PoolRule::None) return {};
    std::string out = p.rule == PoolRule::Half
                          ? "\nPooling by the half rule: the weakest terms until about half of the terms' df are pooled\n"
                          : fmt::format("\nPooling up: the weakest term while its F against the error is below {}\n",
                                        num(p.threshold, 2));
    if (p.steps.empty()) out += "  nothing to pool: one term is left\n";
    int n = 0;
    for (const PoolingStep& s : p.steps) {
        const std::string error = s.errorDf > 0 ? fmt::format("error V {} with {} df", num(s.errorV), s.errorDf)
                                                : std::string("no error df");
        out += fmt::format("  {}. {} (V {}, {} df; {}{}): {}; {}\n", ++n, s.term, num(s.v), s.df, error,
                           s.f ? ", F " + num(*s.f, 2) : "", s.pooled ? "pooled" : "kept", s.reason);
    }
    return out;
}

}  // namespace

std::string errorSources(const AnovaTable& t) {
    std::vector<std::string> errorParts;
    if (!t.freeColumns.empty()) {
        std::vector<std::string> cols;
        for (int c : t.freeColumns) cols.push_back(std::to_string(c));
        errorParts.push_back(fmt::format("free column{} {}", cols.size() == 1 ? "" : "s", joinNames(cols)));
    }
    std::vector<std::string> pooled;
    for (const auto& row : t.rows)
        if (row.pooled) pooled.push_back(row.source);
    if (!pooled.empty()) errorParts.push_back("pooled " + joinNames(pooled));
    if (t.replicateError) errorParts.push_back("the replicates within runs");
    return joinNames(errorParts);
}

std::string anovaText(const Experiment& e, const Analysis& a) {
    const AnovaTable& t = a.anova;
    std::string out = poolingText(t.pooling);
    const std::string sources = errorSources(t);
    out += fmt::format("\nAnalysis of variance{}\n",
                       sources.empty() ? "" : " (error: " + sources + ")");
    if (t.replicateError)
        out += fmt::format("  All {} values analysed, not only the run means: e1 is the variation between runs that no "
                           "term claims, e2 the variation within runs (--per-run analyses the run means alone)\n",
                           t.dataPoints);
    Table v{{"Source", "df", "S", "V", "F", "Sig", "rho %", "rho' %", "F 10 %", "F 5 %", "F 1 %"},
            {},
            {false, true, true, true, true, false, true, true, true, true, true}};
    for (const AnovaRow& row : t.rows) {
        v.rows.push_back({row.source + (row.pooled ? " (pooled)" : ""), std::to_string(row.df), num(row.s),
                          num(row.v), row.f ? num(*row.f, 2) : "", gradeMark(row.grade),
                          row.pooled ? "(" + num(row.contribution, 1) + ")" : num(row.contribution, 1),
                          row.pureContribution ? num(*row.pureContribution, 1) : "", critical(row.critical[0]),
                          critical(row.critical[1]), critical(row.critical[2])});
    }
    if (t.error) {
        v.rows.push_back({"Error", std::to_string(t.error->df), num(t.error->s), num(t.error->v), "", "",
                          num(t.error->contribution, 1),
                          t.error->pureContribution ? num(*t.error->pureContribution, 1) : "", "", "", ""});
        for (const ErrorPart& p : t.errorParts) {
            const bool e1 = p.name == "e1";
            v.rows.push_back({"  " + p.name + (e1 ? " (between runs)" : " (within runs)"), std::to_string(p.df),
                              num(p.s), p.df > 0 ? num(p.v) : "", e1 && t.e1OverE2 ? num(*t.e1OverE2, 2) : "", "",
                              "", "", "", "", ""});
        }
    }
    v.rows.push_back({"Total", std::to_string(t.totalDf), num(t.totalS), "", "", "", t.totalS > 0 ? "100.0" : "",
                      t.error && t.error->pureContribution ? "100.0" : "", "", "", ""});
    out += render(v, Format::Text, "  ");
    if (!t.note.empty()) {
        out += "  Note: " + t.note + ".\n";
    } else {
        out += "  Sig: * reaches the 10 % critical F, ** 5 %, *** 1 % (the critical F of each term at its df and the "
               "error df in the last columns).\n";
        out += "  rho: share of the total S; a pooled term's (in parentheses) is part of the error's. rho': pure "
               "contribution, (S - df x V_e) / total S, the error taking back df x V_e of each term.\n";
    }
    if (t.e1OverE2) out += "  e1 against e2: the F of e1 in the F column.\n";
    (void)e;
    return out;
}

std::string intervalText(const std::optional<PredictionInterval>& pi, bool replicateError) {
    if (!pi) return "  No interval can be given: the error term has no degrees of freedom or no variance.\n";
    const int alpha = levelOfConfidence(pi->confidence)->alpha;
    std::string out = fmt::format(
        "  {} % interval on the predicted mean: +- {}  (F(1, {}) = {} from the {} % table, V_e = {}, n_e = {} by {}'s "
        "formula)\n",
        pi->confidence, num(pi->mean), pi->errorDf, tableValue(pi->critical), alpha, num(pi->errorV),
        num(pi->effectiveReplications), pi->formula == EffectiveReplications::Ina ? "Ina" : "Taguchi");
    if (pi->confirmationRuns > 0)
        out += fmt::format("  {} % interval for the mean of {} confirmation {}: +- {}\n", pi->confidence,
                           pi->confirmationRuns, replicateError ? "values" : "runs", num(pi->confirmation));
    return out;
}

std::string predictionText(const Experiment& e, const Analysis& a) {
    const PredictionModel& m = a.model;
    std::string out;
    Table b{{"Factor", "Level", "Label", "Mean"}, {}, {false, true, false, true}};
    for (const FactorEffect& fe : a.effects) {
        const Factor& f = e.factors[static_cast<std::size_t>(fe.factor)];
        bool pooled = false;
        for (const AnovaRow& row : a.anova.rows)
            if (!row.term.interaction && row.term.index == fe.factor) pooled = row.pooled;
        const std::string mark = !pooled ? "" : m.inModel(fe.factor) ? " (pooled; kept for its interaction)" : " (pooled)";
        b.rows.push_back({f.name + mark, std::to_string(fe.best + 1), f.labels[static_cast<std::size_t>(fe.best)],
                          num(fe.means[static_cast<std::size_t>(fe.best)])});
    }
    out += render(b, Format::Text, "  ");
    out += fmt::format("\nPredicted response at the best settings: {}\n", num(m.bestPrediction()));
    if (m.terms().empty()) {
        out += fmt::format("  = grand mean {}: no term is left in the model\n", num(m.grandMean()));
    } else {
        out += fmt::format("  = grand mean {} + the effects of the model's terms at these settings\n",
                           num(m.grandMean()));
        Table t{{"Term", "df", "Effect"}, {}, {false, true, true}};
        for (const ModelTerm& term : m.terms())
            t.rows.push_back({term.name + (term.byHierarchy ? " (kept for its interaction)" : ""),
                              std::to_string(term.df), num(term.effect)});
        out += render(t, Format::Text, "    ");
    }
    out += intervalText(a.interval, a.anova.replicateError);
    return out;
}

}  // namespace oa
