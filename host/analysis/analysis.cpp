// Experiment + Results -> Analysis: the response tables, the analysis of variance and the
// prediction model, each from its own file.

#include "analysis/analysis.h"

namespace oa {

const char* gradeMark(int grade) {
    static const char* const marks[] = {"", "*", "**", "***"};
    return grade >= 0 && grade <= 3 ? marks[grade] : "";
}

Analysis analyse(const Libraries& libs, const Experiment& e, const ArrayShape& shape, const Results& results,
                 const AnalysisOptions& options) {
    Analysis a;
    a.shape = shape;
    a.options = options;
    a.response = results.response;
    const bool maximise = isSignalToNoise(e.response) || e.goal == Goal::Maximize;

    const ShiftedResponse y = shiftedResponse(e, results);
    ResponseTables tables = responseTables(libs, e, shape, y, maximise);

    a.anova = analysisOfVariance(libs, e, shape, results, y, options);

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
