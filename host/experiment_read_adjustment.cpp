// adjustment = "...": the two-step recommendation's adjustment factor, a factor in no
// interaction, in a file whose responses make a two-step recommendation.

#include <algorithm>

#include <fmt/format.h>

#include "experiment_reader.h"

namespace oa::reading {

void readAdjustment(const Reader& r, const toml::table& root, Experiment& e) {
    const auto* n = root.get("adjustment");
    if (n == nullptr) return;
    e.adjustmentLine = lineOf(*n);
    e.adjustment = r.text(*n, "adjustment");
    const int index = e.factorIndex(e.adjustment);
    if (index < 0) {
        std::string known;
        for (const auto& f : e.factors) known += (known.empty() ? "\"" : ", \"") + f.name + "\"";
        r.at(*n, fmt::format("adjustment names \"{}\", which is not among the factors; the factors are {}",
                             e.adjustment, known));
    }
    // An S/N ratio and a response the adjustment sets (the mean, a dynamic study's sensitivity).
    const auto has = [&](bool ResponseKind::*role) {
        return std::any_of(e.responses.begin(), e.responses.end(), [&](Response k) { return responseKind(k).*role; });
    };
    const bool twoStep = has(&ResponseKind::ratio) && has(&ResponseKind::adjusts);
    if (!twoStep)
        r.at(*n, "an adjustment factor is for the two-step recommendation, which needs an S/N ratio and the mean "
                 "among the responses; list them, such as responses = [\"nominal-the-best\", \"mean\"], or "
                 "remove the adjustment line");
    for (const Interaction& in : e.interactions)
        if (in.first == index || in.second == index)
            r.at(*n, fmt::format("the adjustment factor \"{}\" is in the interaction {}, so its level would "
                                 "change the other factor's effect too; name a factor in no interaction",
                                 e.adjustment, e.interactionName(in)));
}

}  // namespace oa::reading
