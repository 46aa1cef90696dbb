// Experiment + Results -> Analysis: the response tables, the analysis of variance and the
// prediction model, each from its own file.

#include "analysis/analysis.h"

namespace oa {

Analysis analyse(const Libraries& libs, const Experiment& e, const ArrayShape& shape, const Results& results,
                 const AnalysisOptions& options) {
    Analysis a;
    a.shape = shape;
    a.options = options;
    a.response = results.response;
    const bool maximise = maximised(e);

    const ShiftedResponse y = shiftedResponse(e, results);
    ResponseTables tables = responseTables(libs, e, shape, y, maximise);

    AnovaOptions ao;
    ao.replicateError = !options.perRun;
    ao.rule = options.poolRule;
    ao.threshold = options.poolThreshold;
    a.anova = analysisOfVariance(libs, e, shape, results, y, ao);

    a.model = PredictionModel(e, shape.levels, tables, a.anova.rows, maximise, a.anova.dataPoints);
    for (FactorEffect& fe : tables.effects) fe.best = a.model.bestSettings()[static_cast<std::size_t>(fe.factor)];
    if (a.anova.error && a.anova.error->s > 0.0)
        a.interval = a.model.interval(libs, options.confidence, options.formula, a.anova.error->df, a.anova.error->v,
                                      options.confirmationRuns);
    a.grandMean = tables.grandMean;
    a.effects = std::move(tables.effects);
    a.interactions = std::move(tables.interactions);
    return a;
}

}  // namespace oa
