// Choosing columns: an assignment of factors (and the interactions to study) to the columns
// of an array in which no factor shares a column with another factor or with a studied
// interaction.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "plan/interactions.h"

namespace oa {

// What is to be placed: each factor's number of levels and the factor pairs whose
// interaction is studied.
struct AssignmentRequest {
    std::vector<int> levels;
    std::vector<std::pair<int, int>> interactions;
};

// How a factor sits in a k-level array: one column of k levels; one column with fewer levels
// than the column (dummy levels: the extra levels repeat real ones); or k * k levels merged
// from a pair of columns and the k - 1 columns carrying their interaction.
enum class Placement { Column, Dummy, Merged };

// How a factor of `levels` levels can sit in a k-level array, if at all.
std::optional<Placement> placementFor(int levels, const ColumnInteractions& t);

struct Assignment {
    std::vector<std::vector<int>> factorColumns;       // per factor, from 0: one column, or the merged set
    std::vector<Placement> placements;                 // per factor
    std::vector<std::vector<int>> interactionColumns;  // per interaction, from 0
    std::vector<int> freeColumns;                      // from 0
};

// The first assignment found, trying columns in ascending order, or none: a factor whose
// levels fit no column, a studied interaction in an array that cannot carry one or that
// involves a factor with dummy levels or merged columns, or more factors and interactions
// than the columns hold.
std::optional<Assignment> assignColumns(const AssignmentRequest& request, const ColumnInteractions& t);

}  // namespace oa
