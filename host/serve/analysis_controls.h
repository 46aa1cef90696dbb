// The workbench's Analysis step and the analysis options' table (analysis/option_table.h): the
// controls the page is sent (GET /api/options), the values they start from (the file's
// [analysis] over the defaults) and the options read back from what the page sends.
#pragma once

#include <nlohmann/json.hpp>

#include "analysis/options.h"
#include "experiment.h"

namespace oa::serve {

// The options of a request's "options" (each control's field, as the page sends it), each read
// by its entry of the table; a control set otherwise than the file's value counts as typed.
AnalysisOptions optionsOf(const nlohmann::ordered_json& body, const Experiment& e);

// The values the controls start from, by field, in the form optionsOf reads them back.
nlohmann::ordered_json analysisControls(const Experiment& e);

// {options: [...]}: every analysis option's control, in the table's order.
nlohmann::ordered_json optionControls();

}  // namespace oa::serve
