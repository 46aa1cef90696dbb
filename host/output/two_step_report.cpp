// Several responses and the two-step recommendation, as text and JSON.

#include "output/two_step_report.h"

#include <cmath>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "output/analysis_json.h"
#include "output/analysis_text.h"
#include "output/table.h"
#include "output/text_util.h"

namespace oa {

namespace {

std::string label(const Experiment& e, int factor, int level) {
    const Factor& f = e.factors[static_cast<std::size_t>(factor)];
    return static_cast<std::size_t>(level) < f.labels.size() ? f.labels[static_cast<std::size_t>(level)]
                                                              : fmt::format("level {}", level + 1);
}

std::string twoStepText(const std::vector<ResponseAnalysis>& responses, const TwoStep& ts) {
    const Experiment& e = responses[static_cast<std::size_t>(ts.snResponse)].experiment;
    const char* sn = responseName(e.response);
    std::string out = fmt::format("\nTwo-step optimisation ({} S/N ratio and the mean{})\n", sn,
                                  ts.target ? fmt::format(", target {}", *ts.target) : "");
    out += fmt::format("A factor matters for a response when its F is significant at 10 % or better or its rho is "
                       "{:g} % or more.\n1. The factors that matter for the S/N are set to their best S/N level.\n"
                       "2. A factor that moves the mean but not the S/N (and is in no interaction) adjusts the mean"
                       "{}.\n",
                       kLargeRho, ts.target ? " to the target" : "");
    Table t{{"Factor", "rho S/N %", "Sig", "rho mean %", "Sig", "Role", "Setting"}, {},
            {false, true, false, true, false, false, false}};
    for (const TwoStepFactor& f : ts.factors)
        t.rows.push_back({e.factors[static_cast<std::size_t>(f.factor)].name, num(f.snRho, 1), gradeMark(f.snGrade),
                          num(f.meanRho, 1), gradeMark(f.meanGrade), twoStepRoleName(f.role),
                          label(e, f.factor, f.level)});
    out += render(t, Format::Text, "  ");

    if (!ts.adjustment) {
        out += "No factor moves the mean without moving the S/N ratio, so the mean cannot be adjusted on its own; "
               "the settings are those for the S/N.\n";
    } else {
        const auto adj = *ts.adjustment;
        const std::string name = e.factors[static_cast<std::size_t>(adj)].name;
        out += fmt::format("\nAdjustment factor: {} (the others as set)\n", name);
        Table a{{"Level", "Predicted mean", "Predicted S/N"}, {}, {false, true, true}};
        for (std::size_t l = 0; l < ts.meanAtLevel.size(); ++l)
            a.rows.push_back({label(e, adj, static_cast<int>(l)), num(ts.meanAtLevel[l]), num(ts.snAtLevel[l])});
        out += render(a, Format::Text, "  ");
        if (!ts.otherCandidates.empty()) {
            std::vector<std::string> names;
            for (int c : ts.otherCandidates) names.push_back(e.factors[static_cast<std::size_t>(c)].name);
            out += fmt::format("Could adjust as well, with a smaller effect on the mean: {}\n", joinNames(names));
        }
        if (!ts.target) out += "Add target = ... to the experiment file to choose its level.\n";
    }

    std::vector<std::string> settings;
    for (std::size_t i = 0; i < ts.settings.size(); ++i)
        settings.push_back(fmt::format("{} = {}", e.factors[i].name, label(e, static_cast<int>(i), ts.settings[i])));
    out += fmt::format("\nRecommended settings: {}\n", joinNames(settings));
    out += fmt::format("Predicted S/N ratio   {} dB\n", num(ts.predictedSn));
    out += fmt::format("Predicted mean        {}", num(ts.predictedMean));
    if (ts.gap) {
        const double g = *ts.gap;
        out += g == 0.0 ? " (on target)\n"
                        : fmt::format(" ({} {} the target)\n", num(std::abs(g)), g > 0.0 ? "above" : "below");
    } else {
        out += "\n";
    }
    if (ts.adjustment && ts.targetOutOfReach)
        out += fmt::format("The target lies {} beyond what the levels of {} reach; the nearest level is set. Widen "
                           "its range or find another adjustment factor.\n",
                           num(std::abs(*ts.gap)), e.factors[static_cast<std::size_t>(*ts.adjustment)].name);
    if (ts.adjustment && ts.between) {
        const int adj = *ts.adjustment;
        out += fmt::format("The target lies between the predictions at {} and {}. Straight-line interpolation (only "
                           "for a numeric factor, and assuming the mean moves linearly between the levels) puts it "
                           "{} of the way from {} to {}.\n",
                           label(e, adj, ts.between->lower), label(e, adj, ts.between->lower + 1),
                           num(ts.between->fraction, 3), label(e, adj, ts.between->lower),
                           label(e, adj, ts.between->lower + 1));
    }
    return out;
}

nlohmann::ordered_json twoStepJson(const std::vector<ResponseAnalysis>& responses, const TwoStep& ts) {
    using json = nlohmann::ordered_json;
    const Experiment& e = responses[static_cast<std::size_t>(ts.snResponse)].experiment;
    json j;
    j["snResponse"] = responseName(e.response);
    j["target"] = ts.target ? json(*ts.target) : json(nullptr);
    j["criteria"] = {{"significantAt", "10 %"}, {"largeRho", kLargeRho}};
    json factors = json::array();
    for (const TwoStepFactor& f : ts.factors)
        factors.push_back({{"factor", e.factors[static_cast<std::size_t>(f.factor)].name},
                           {"role", twoStepRoleName(f.role)},
                           {"snRho", f.snRho}, {"snGrade", f.snGrade}, {"snMatters", f.snMatters},
                           {"meanRho", f.meanRho}, {"meanGrade", f.meanGrade}, {"meanMatters", f.meanMatters},
                           {"inInteraction", f.inInteraction},
                           {"level", f.level + 1}, {"label", label(e, f.factor, f.level)}});
    j["factors"] = factors;
    if (ts.adjustment) {
        const int adj = *ts.adjustment;
        json levels = json::array();
        for (std::size_t l = 0; l < ts.meanAtLevel.size(); ++l)
            levels.push_back({{"level", l + 1}, {"label", label(e, adj, static_cast<int>(l))},
                              {"predictedMean", ts.meanAtLevel[l]}, {"predictedSn", ts.snAtLevel[l]}});
        json others = json::array();
        for (int c : ts.otherCandidates) others.push_back(e.factors[static_cast<std::size_t>(c)].name);
        j["adjustment"] = {{"factor", e.factors[static_cast<std::size_t>(adj)].name}, {"levels", levels},
                           {"otherCandidates", others}};
    } else {
        j["adjustment"] = nullptr;
    }
    json settings = json::array();
    for (std::size_t i = 0; i < ts.settings.size(); ++i)
        settings.push_back({{"factor", e.factors[i].name}, {"level", ts.settings[i] + 1},
                            {"label", label(e, static_cast<int>(i), ts.settings[i])}});
    j["settings"] = settings;
    j["predictedSn"] = ts.predictedSn;
    j["predictedMean"] = ts.predictedMean;
    j["gap"] = ts.gap ? json(*ts.gap) : json(nullptr);
    j["targetOutOfReach"] = ts.targetOutOfReach;
    if (ts.between)
        j["interpolation"] = {{"between", {ts.between->lower + 1, ts.between->lower + 2}},
                              {"fraction", ts.between->fraction}};
    else
        j["interpolation"] = nullptr;
    return j;
}

}  // namespace

std::string responsesText(const std::vector<ResponseAnalysis>& responses, const std::optional<TwoStep>& twoStep) {
    std::string out;
    for (std::size_t k = 1; k < responses.size(); ++k) {
        const ResponseAnalysis& r = responses[k];
        const std::string heading =
            fmt::format("Response {} of {}: {}", k + 1, responses.size(), responseName(r.experiment.response));
        out += fmt::format("\n{}\n{}\n", heading, std::string(heading.size(), '='));
        out += analysisText(r.experiment, r.results, r.analysis);
    }
    if (twoStep) out += twoStepText(responses, *twoStep);
    return out;
}

nlohmann::ordered_json responsesJson(const std::vector<ResponseAnalysis>& responses,
                                     const std::optional<TwoStep>& twoStep) {
    using json = nlohmann::ordered_json;
    json j;
    json list = json::array();
    for (std::size_t k = 1; k < responses.size(); ++k) {
        const ResponseAnalysis& r = responses[k];
        list.push_back({{"response", responseName(r.experiment.response)},
                        {"analysis", analysisJson(r.experiment, r.results, r.analysis)}});
    }
    j["responses"] = list;
    j["twoStep"] = twoStep ? twoStepJson(responses, *twoStep) : json(nullptr);
    return j;
}

}  // namespace oa
