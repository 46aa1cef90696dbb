// The results sheet read from a row source: the header matched to the study, then one row per
// run (wide: one column per result) or one row per value (long form: a value column), every
// cell kept (an empty one as none), each run's response formed from the values it has.
#pragma once

#include <string>

#include "experiment.h"
#include "io/row_source.h"
#include "results.h"

namespace oa {

// The results in `rows`, checked against the plan; complaints name fileName.
Results readResultsSheet(RowSource& rows, const std::string& fileName, const Experiment& experiment,
                         const Plan& plan);

// The confirmation runs in `rows`, their result columns matched by heading to resultColumns.
Confirmation readConfirmationSheet(RowSource& rows, const std::string& fileName, const Experiment& experiment,
                                   const std::vector<std::string>& resultColumns);

}  // namespace oa
