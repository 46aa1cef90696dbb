// The analysis of an experiment, every statistic of the arrays taken from the
// design library and every significance grade from the significance library.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "experiment.h"
#include "libraries.h"
#include "plan/layout.h"
#include "results.h"

namespace oa {

struct FactorEffect {
    int factor = 0;
    std::vector<double> means;  // per level, from getAverage
    double delta = 0.0;         // largest minus smallest level mean
    int rank = 0;               // 1 for the largest delta
    int best = 0;               // level index (from 0)
};

struct InteractionTable {
    int interaction = 0;
    std::vector<std::vector<double>> means;  // [level of first factor][level of second]
};

struct AnovaRow {
    std::string source;
    int df = 0;
    double s = 0.0;
    double v = 0.0;
    std::optional<double> f;
    int grade = 0;
    double contribution = 0.0;  // percent of the total S
    bool pooled = false;        // pooled factors are listed but their S is part of the error
};

struct Analysis {
    ArrayShape shape;
    std::vector<double> response;  // per run
    double grandMean = 0.0;
    std::vector<FactorEffect> effects;
    std::vector<InteractionTable> interactions;
    std::vector<AnovaRow> anova;             // factors, then interactions that have columns
    std::optional<AnovaRow> error;           // absent when no degrees of freedom remain
    std::vector<int> freeColumns;            // columns (from 1) no factor or interaction uses
    std::string note;                        // why F ratios are missing, when they are
    double totalS = 0.0;
    int totalDf = 0;
    // The prediction: grand mean plus, for each term, its best mean minus the grand mean.
    // A term is an interaction that has columns (its best cell) or a factor outside such
    // interactions; pooled factors take no part.
    std::vector<std::string> predictedFrom;
    double prediction = 0.0;
};

Analysis analyse(const Libraries& libs, const Experiment& experiment, const ArrayShape& shape,
                 const Results& results);

// "", "*", "**", "***" for grades 0..3.
const char* gradeMark(int grade);

}  // namespace oa
