// The analysis as text: the response table, the interaction tables, the analysis of
// variance and the best settings with the prediction.

#include "output/analysis_text.h"

#include <fmt/format.h>

#include "output/analysis_sections.h"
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
    std::size_t mostLevels = 0;  // dummy-level and merged factors have fewer or more than the array
    for (const FactorEffect& fe : a.effects) mostLevels = std::max(mostLevels, fe.means.size());
    for (std::size_t l = 1; l <= mostLevels; ++l) t.header.push_back(fmt::format("Level {}", l));
    t.header.insert(t.header.end(), {"Delta", "Rank"});
    t.right.resize(t.header.size(), true);
    for (const FactorEffect& fe : a.effects) {
        const Factor& f = e.factors[static_cast<std::size_t>(fe.factor)];
        std::vector<std::string> row{f.name, std::to_string(f.column)};
        for (double m : fe.means) row.push_back(num(m));
        row.resize(2 + mostLevels);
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
    out += anovaText(e, a);

    // Best settings and prediction.
    const bool maximise = maximised(e);
    out += fmt::format("\nBest settings ({} the {})\n", maximise ? "maximise" : "minimise",
                       isSignalToNoise(e.response) ? "S/N ratio" : "mean response");
    out += predictionText(e, a);
    return out;
}

}  // namespace oa
