// Formatting the outer array and the noise factors' table; the numbers come from
// analysis/noise.

#include "output/noise_report.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "output/text_util.h"

namespace oa {

namespace {

Table outerRunsTable(const Experiment& outer, const std::vector<double>* means) {
    Table t;
    t.header.push_back("Outer run");
    t.right.push_back(false);
    for (const Factor& f : outer.factors) {
        t.header.push_back(fmt::format("{} [{}]", f.name, f.column));
        t.right.push_back(false);
    }
    if (means) {
        t.header.push_back("Mean result");
        t.right.push_back(true);
    }
    for (std::size_t k = 0; k < outer.runLabels.size(); ++k) {
        std::vector<std::string> row{fmt::format("N{}", k + 1)};
        row.insert(row.end(), outer.runLabels[k].begin(), outer.runLabels[k].end());
        if (means) row.push_back(num((*means)[k]));
        t.rows.push_back(std::move(row));
    }
    return t;
}

}  // namespace

std::string outerPlanReport(const Experiment& e, Format format) {
    if (!e.outer || e.outer->runLabels.empty() || format == Format::Csv || format == Format::Json) return {};
    const Experiment& outer = *e.outer;
    std::string out = fmt::format(
        "\n{}Outer array {}: {} noise factor{}; every run above is carried out under each of the {} noise "
        "conditions, and the results sheet has one column per condition (N1 to N{}).{}\n\n",
        format == Format::Markdown ? "**" : "", outer.array, outer.factors.size(),
        outer.factors.size() == 1 ? "" : "s", outer.runLabels.size(), outer.runLabels.size(),
        format == Format::Markdown ? "**" : "");
    return out + render(outerRunsTable(outer, nullptr), format);
}

std::string noiseText(const Experiment& e, const NoiseAnalysis& noise) {
    const Experiment& outer = *e.outer;
    const Analysis& a = noise.analysis;
    std::string out = fmt::format(
        "\nNoise factors (outer array {}): the mean result under each noise condition, over the inner runs\n\n",
        outer.array);
    out += render(outerRunsTable(outer, &noise.outerMeans), Format::Text, "  ");
    Table t;
    t.header.push_back("Noise factor");
    t.right.push_back(false);
    for (int l = 1; l <= a.shape.levels; ++l) {
        t.header.push_back(fmt::format("Level {}", l));
        t.right.push_back(true);
    }
    t.header.push_back("Delta");
    t.right.push_back(true);
    t.header.push_back("Rank");
    t.right.push_back(true);
    for (const FactorEffect& fe : a.effects) {
        const Factor& f = outer.factors[static_cast<std::size_t>(fe.factor)];
        std::vector<std::string> row{fmt::format("{} [{}]", f.name, f.column)};
        for (std::size_t l = 0; l < fe.means.size(); ++l)
            row.push_back(fmt::format("{} ({})", num(fe.means[l]), shortLabel(f.labels[l])));
        row.push_back(num(fe.delta));
        row.push_back(std::to_string(fe.rank));
        t.rows.push_back(std::move(row));
    }
    out += fmt::format("\nNoise factors' response table: the mean result at each level (grand mean {})\n\n",
                       num(a.grandMean));
    out += render(t, Format::Text, "  ");
    out += "  A robust setting of the control factors keeps the signal-to-noise ratio high across these "
           "conditions;\n  the noise factor ranked 1 moves the result most.\n";
    return out;
}

nlohmann::ordered_json noiseJson(const Experiment& e, const NoiseAnalysis& noise) {
    const Experiment& outer = *e.outer;
    const Analysis& a = noise.analysis;
    nlohmann::ordered_json j;
    j["array"] = outer.array;
    j["grandMean"] = a.grandMean;
    nlohmann::ordered_json runs = nlohmann::ordered_json::array();
    for (std::size_t k = 0; k < outer.runLabels.size(); ++k) {
        nlohmann::ordered_json conditions;
        for (std::size_t i = 0; i < outer.factors.size(); ++i)
            conditions[outer.factors[i].name] = outer.runLabels[k][i];
        runs.push_back({{"run", k + 1}, {"heading", e.resultColumns.at(k)}, {"conditions", conditions},
                        {"mean", noise.outerMeans[k]}});
    }
    j["runs"] = runs;
    nlohmann::ordered_json factors = nlohmann::ordered_json::array();
    for (const FactorEffect& fe : a.effects) {
        const Factor& f = outer.factors[static_cast<std::size_t>(fe.factor)];
        nlohmann::ordered_json levels = nlohmann::ordered_json::array();
        for (std::size_t l = 0; l < fe.means.size(); ++l) levels.push_back({{"label", f.labels[l]}, {"mean", fe.means[l]}});
        factors.push_back({{"factor", f.name}, {"column", f.column}, {"levels", levels}, {"delta", fe.delta},
                           {"rank", fe.rank}});
    }
    j["responseTable"] = factors;
    return j;
}

}  // namespace oa
