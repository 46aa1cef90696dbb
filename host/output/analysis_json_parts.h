// Parts of the analysis JSON: the analysis of variance's details (critical values, rho',
// error parts, pooling steps) and the prediction model with its interval.
#pragma once

#include <optional>

#include <nlohmann/json_fwd.hpp>

#include "analysis/analysis.h"

namespace oa {

// A run's own level (from 1) of every factor, by name, and the array's levels in that run.
void addRunLevels(nlohmann::ordered_json& run, const Experiment& e, const Analysis& a, std::size_t k);
// Every factor's columns and levels: per level its label, the values behind its mean and the
// levels of its column (or column pair) that stand for it (a dummy level has several).
nlohmann::ordered_json factorsJson(const Experiment& e, const Analysis& a);
// Columns from 1: numbers, and "H", "Hx1" for the column the host derives and its interaction.
nlohmann::ordered_json columnsJson(const std::vector<int>& columns);
// Every source of the error's df: its kind, its columns or term, its df and S.
nlohmann::ordered_json errorSourcesJson(const AnovaTable& t);
void addAnovaRowDetails(nlohmann::ordered_json& row, const AnovaRow& x);
void addAnovaDetails(nlohmann::ordered_json& anova, const Analysis& a);
nlohmann::ordered_json intervalJson(const std::optional<PredictionInterval>& interval);
nlohmann::ordered_json predictionJson(const Experiment& e, const Analysis& a);

}  // namespace oa
