// The planning aids as text and JSON: an array's interaction table and the suggested arrays
// with their column assignments.
#pragma once

#include <string>

#include "output/table.h"
#include "plan/interactions.h"

namespace oa {

std::string interactionsReport(const std::string& array, const ColumnInteractions& t, Format format);

}  // namespace oa
