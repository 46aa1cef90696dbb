// Parts of the analysis JSON: the analysis of variance's details (critical values, rho',
// error parts, pooling steps) and the prediction model with its interval.
#pragma once

#include <optional>

#include <nlohmann/json_fwd.hpp>

#include "analysis/analysis.h"

namespace oa {

void addAnovaRowDetails(nlohmann::ordered_json& row, const AnovaRow& x);
void addAnovaDetails(nlohmann::ordered_json& anova, const Analysis& a);
nlohmann::ordered_json intervalJson(const std::optional<PredictionInterval>& interval);
nlohmann::ordered_json predictionJson(const Experiment& e, const Analysis& a);

}  // namespace oa
