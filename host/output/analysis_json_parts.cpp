// The analysis of variance's details and the prediction model as JSON.

#include "output/analysis_json_parts.h"

#include <nlohmann/json.hpp>
#include "analysis/uneven_levels.h"

namespace oa {

using json = nlohmann::ordered_json;

namespace {

json optionalNumber(const std::optional<double>& v) { return v ? json(*v) : json(nullptr); }

}  // namespace

void addAnovaRowDetails(json& o, const AnovaRow& x) {
    o["kind"] = x.term.interaction ? "interaction" : "factor";
    o["critical"] = x.f ? json{{"F010", optionalNumber(x.critical[0])},
                               {"F005", optionalNumber(x.critical[1])},
                               {"F001", optionalNumber(x.critical[2])}}
                        : json(nullptr);
    o["pureS"] = optionalNumber(x.pureS);
    o["pureContribution"] = optionalNumber(x.pureContribution);
}

void addAnovaDetails(json& anova, const Analysis& a) {
    const AnovaTable& t = a.anova;
    if (anova["error"].is_object()) {
        anova["error"]["pureS"] = optionalNumber(t.error->pureS);
        anova["error"]["pureContribution"] = optionalNumber(t.error->pureContribution);
        json parts = json::array();
        for (const ErrorPart& p : t.errorParts)
            parts.push_back({{"name", p.name}, {"df", p.df}, {"S", p.s}, {"V", p.df > 0 ? json(p.v) : json(nullptr)}});
        anova["error"]["parts"] = parts;
        anova["error"]["e1OverE2"] = optionalNumber(t.e1OverE2);
        anova["error"]["nil"] = t.errorNil;
        anova["error"]["nilBound"] = t.nilBound;
    }
    anova["errorSource"] = t.replicateError ? "replicates" : "run means";
    anova["dataPoints"] = t.dataPoints;
    json steps = json::array();
    for (const PoolingStep& s : t.pooling.steps)
        steps.push_back({{"term", s.term}, {"df", s.df}, {"V", s.v}, {"errorDf", s.errorDf},
                         {"errorV", s.errorDf > 0 ? json(s.errorV) : json(nullptr)}, {"F", optionalNumber(s.f)},
                         {"pooled", s.pooled}, {"reason", s.reason}});
    json pooling = {{"named", t.pooling.named}, {"rule", poolRuleName(t.pooling.rule)}};
    if (t.pooling.rule == PoolRule::PoolUp) pooling["threshold"] = t.pooling.threshold;
    pooling["steps"] = steps;
    anova["pooling"] = pooling;
}

json intervalJson(const std::optional<PredictionInterval>& pi) {
    if (!pi) return nullptr;
    return {{"confidence", pi->confidence},
            {"criticalF", pi->critical},
            {"errorDf", pi->errorDf},
            {"errorV", pi->errorV},
            {"effectiveReplications", pi->effectiveReplications},
            {"formula", effectiveReplicationsName(pi->formula)},
            {"effectiveReplicationsFormula", pi->formulaText},
            {"halfWidth", pi->mean},
            {"confirmationRuns", pi->confirmationRuns},
            {"confirmationHalfWidth", pi->confirmation}};
}

json predictionJson(const Experiment& e, const Analysis& a) {
    const PredictionModel& m = a.model;
    json terms = json::array(), model = json::array(), settings = json::array();
    for (const ModelTerm& t : m.terms()) {
        terms.push_back(t.name);
        model.push_back({{"term", t.name}, {"kind", t.term.interaction ? "interaction" : "factor"}, {"df", t.df},
                         {"byHierarchy", t.byHierarchy}, {"effect", t.effect}});
    }
    for (std::size_t f = 0; f < e.factors.size(); ++f) {
        const int level = m.bestSettings()[f];
        settings.push_back({{"factor", e.factors[f].name}, {"level", level + 1},
                            {"label", e.factors[f].labels[static_cast<std::size_t>(level)]},
                            {"inModel", m.inModel(static_cast<int>(f))}});
    }
    // The values behind each level mean of a factor whose levels are run unequally often
    // (dummy levels) or whose levels are not its column's (merged columns).
    json counts = json::array();
    for (std::size_t f = 0; f < e.factors.size(); ++f)
        if (unevenLevels(e.factors[f]))
            counts.push_back({{"factor", e.factors[f].name}, {"counts", m.levelCounts(static_cast<int>(f))}});
    return {{"value", m.bestPrediction()}, {"terms", terms},       {"grandMean", m.grandMean()},
            {"model", model},              {"settings", settings}, {"levelCounts", counts},
            {"interval", intervalJson(a.interval)}};
}

}  // namespace oa
