// The analysis as text: the response table, the interaction tables, the analysis of
// variance and the best settings with the prediction.

#include "output/analysis_text.h"

#include <fmt/format.h>

#include "output/table.h"
#include "output/text_util.h"

namespace oa {

namespace {

std::string responseDescription(const Experiment& e, const Results& r) {
    const std::string reps = fmt::format("{} replicate{} ({})", r.replicates.size(),
                                         r.replicates.size() == 1 ? "" : "s", joinNames(r.replicates));
    switch (e.response) {
        case Response::Mean:
            return fmt::format("mean of {}; goal: {}", reps, goalName(e.goal));
        case Response::LargerTheBetter:
            return fmt::format("S/N larger-the-better, -10 log10(mean(1/y^2)) in dB, of {}; maximised", reps);
        case Response::SmallerTheBetter:
            return fmt::format("S/N smaller-the-better, -10 log10(mean(y^2)) in dB, of {}; maximised", reps);
        case Response::NominalTheBest:
            return fmt::format("S/N nominal-the-best, 10 log10(mean^2/s^2) in dB, of {}; maximised", reps);
    }
    return {};
}

}  // namespace

std::string analysisText(const Experiment& e, const Results& r, const Analysis& a) {
    const int levels = a.shape.levels;
    std::string out;
    out += fmt::format("Experiment  {}{}\n", e.fileName, e.title.empty() ? "" : ": " + e.title);
    out += fmt::format("Array       {}: {} runs, {} levels, {} columns\n", e.array, a.shape.runs, levels,
                       a.shape.columns);
    out += fmt::format("Response    {}\n", responseDescription(e, r));
    out += fmt::format("Grand mean  {}\n", num(a.grandMean));

    // Response table.
    out += "\nResponse table (mean response at each level)\n";
    Table t{{"Factor", "Col"}, {}, {false, true}};
    for (int l = 1; l <= levels; ++l) t.header.push_back(fmt::format("Level {}", l));
    t.header.insert(t.header.end(), {"Delta", "Rank"});
    t.right.resize(t.header.size(), true);
    for (const FactorEffect& fe : a.effects) {
        const Factor& f = e.factors[static_cast<std::size_t>(fe.factor)];
        std::vector<std::string> row{f.name, std::to_string(f.column)};
        for (double m : fe.means) row.push_back(num(m));
        row.push_back(num(fe.delta));
        row.push_back(std::to_string(fe.rank));
        t.rows.push_back(std::move(row));
    }
    out += render(t, Format::Text, "  ");

    // Interaction tables.
    for (const InteractionTable& it : a.interactions) {
        const Interaction& in = e.interactions[static_cast<std::size_t>(it.interaction)];
        const Factor& f1 = e.factors[static_cast<std::size_t>(in.first)];
        const Factor& f2 = e.factors[static_cast<std::size_t>(in.second)];
        out += fmt::format("\nInteraction {} (mean response; rows {}, columns {})\n", e.interactionName(in),
                           f1.name, f2.name);
        Table x{{f1.name + " \\ " + f2.name}, {}, {false}};
        for (const auto& label : f2.labels) x.header.push_back(label);
        x.right.resize(x.header.size(), true);
        for (int l1 = 0; l1 < levels; ++l1) {
            std::vector<std::string> row{f1.labels[static_cast<std::size_t>(l1)]};
            for (int l2 = 0; l2 < levels; ++l2)
                row.push_back(num(it.means[static_cast<std::size_t>(l1)][static_cast<std::size_t>(l2)]));
            x.rows.push_back(std::move(row));
        }
        out += render(x, Format::Text, "  ");
    }

    // Analysis of variance.
    std::vector<std::string> errorParts;
    if (!a.freeColumns.empty()) {
        std::vector<std::string> cols;
        for (int c : a.freeColumns) cols.push_back(std::to_string(c));
        errorParts.push_back(fmt::format("free column{} {}", cols.size() == 1 ? "" : "s", joinNames(cols)));
    }
    std::vector<std::string> pooled;
    for (const auto& row : a.anova)
        if (row.pooled) pooled.push_back(row.source);
    if (!pooled.empty()) errorParts.push_back("pooled " + joinNames(pooled));
    out += fmt::format("\nAnalysis of variance{}\n",
                       errorParts.empty() ? "" : " (error: " + joinNames(errorParts) + ")");
    Table v{{"Source", "df", "S", "V", "F", "Sig", "rho %"}, {}, {false, true, true, true, true, false, true}};
    for (const AnovaRow& row : a.anova) {
        v.rows.push_back({row.source + (row.pooled ? " (pooled)" : ""), std::to_string(row.df), num(row.s),
                          num(row.v), row.f ? num(*row.f, 2) : "", gradeMark(row.grade),
                          num(row.contribution, 1)});
    }
    if (a.error)
        v.rows.push_back({"Error", std::to_string(a.error->df), num(a.error->s), num(a.error->v), "", "",
                          num(a.error->contribution, 1)});
    v.rows.push_back({"Total", std::to_string(a.totalDf), num(a.totalS), "", "", "", a.totalS > 0 ? "100.0" : ""});
    out += render(v, Format::Text, "  ");
    if (!a.note.empty()) out += "  Note: " + a.note + ".\n";
    else out += "  Sig: * reaches the 10 % critical F, ** 5 %, *** 1 %; rho: share of the total S.\n";

    // Best settings and prediction.
    const bool maximise = isSignalToNoise(e.response) || e.goal == Goal::Maximize;
    out += fmt::format("\nBest settings ({} the {})\n", maximise ? "maximise" : "minimise",
                       isSignalToNoise(e.response) ? "S/N ratio" : "mean response");
    Table b{{"Factor", "Level", "Label", "Mean"}, {}, {false, true, false, true}};
    for (const FactorEffect& fe : a.effects) {
        const Factor& f = e.factors[static_cast<std::size_t>(fe.factor)];
        const bool isPooled = a.anova[static_cast<std::size_t>(fe.factor)].pooled;
        b.rows.push_back({f.name + (isPooled ? " (pooled)" : ""), std::to_string(fe.best + 1),
                          f.labels[static_cast<std::size_t>(fe.best)],
                          num(fe.means[static_cast<std::size_t>(fe.best)])});
    }
    out += render(b, Format::Text, "  ");
    const std::vector<std::string>& from = a.predictedFrom;
    out += fmt::format("\nPredicted response at the best settings: {}\n", num(a.prediction));
    out += fmt::format("  = grand mean {} + the best-level effects of {}\n", num(a.grandMean),
                       from.empty() ? "no factor" : joinNames(from));
    return out;
}

}  // namespace oa
