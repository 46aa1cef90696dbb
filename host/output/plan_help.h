// The planning aids as text and JSON: an array's interaction table and the suggested arrays
// with their column assignments.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "experiment.h"
#include "output/table.h"
#include "plan/interactions.h"
#include "plan/layout.h"
#include "plan/suggest.h"

namespace oa {

std::string interactionsReport(const std::string& array, const ColumnInteractions& t, Format format);

// The file's own array: its assignment, or why the factors do not fit it.
struct FileArrayFit {
    std::string array;
    ArrayShape shape;
    std::optional<Assignment> assignment;
    std::string why;
};

std::string suggestReport(const Experiment& e, const std::vector<Suggestion>& suggestions,
                          const std::optional<FileArrayFit>& own, Format format);

// The plan as JSON: the array, each factor's columns and levels, the interactions' columns,
// the free columns, the run order (and its seed) and the runs in that order.
std::string planJson(const Experiment& e, const ArrayShape& shape, const PlanTable& plan);

// After the plan of a file without columns: the columns oa chose (text and Markdown only).
std::string chosenColumnsNote(const Experiment& e, Format format);

}  // namespace oa
