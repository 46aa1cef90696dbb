// The confirmation check. The observed figure is formed on the same footing as the analysis:
// single values when it analysed every replicate of a mean response, otherwise each run's
// response (its mean or S/N ratio) averaged over the runs; the interval is for the mean of
// that many of them.

#include "analysis/confirmation.h"

#include <cmath>

#include <fmt/format.h>

namespace oa {

ConfirmationCheck checkConfirmation(const Libraries& libs, const Experiment& e, const Analysis& a,
                                    const Confirmation& c) {
    ConfirmationCheck out;
    out.settings = c.settings;
    out.predicted = a.model.predict(c.settings);
    out.perValue = e.response == Response::Mean && a.anova.dataPoints > a.shape.runs;

    // Differences from the first value, then shifted back: a shared offset costs no digits.
    const double origin = c.values.front().front();
    double sum = 0.0;
    int count = 0;
    for (std::size_t k = 0; k < c.values.size(); ++k) {
        out.runResponses.push_back(
            runResponse(e.response, c.values[k], c.fileName, c.lines[k], fmt::format("confirmation run {}", k + 1)));
        if (out.perValue) {
            for (double v : c.values[k]) sum += v - origin, ++count;
        } else {
            sum += runResponse(e.response, c.values[k], c.fileName, c.lines[k], fmt::format("confirmation run {}", k + 1)) -
                   (e.response == Response::Mean ? origin : 0.0);
            ++count;
        }
    }
    out.count = count;
    const bool shifted = out.perValue || e.response == Response::Mean;
    out.observed = (shifted ? origin : 0.0) + sum / count;

    // n_e at the confirmation's own settings: with a dummy level or a merged factor the level
    // means there may hold other counts than at the best settings.
    if (a.anova.error && !a.anova.errorNil)
        out.interval = a.model.interval(libs, a.options.confidence, a.options.formula, a.anova.error->df,
                                        a.anova.error->s, count, c.settings);
    if (out.interval) {
        out.inside = std::abs(out.observed - out.predicted) <= out.interval->confirmation;
        out.low = out.predicted - out.interval->confirmation;
        out.high = out.predicted + out.interval->confirmation;
    }
    return out;
}

}  // namespace oa
