// The outer (noise) array: each inner run is tried under every run of a second array whose
// columns carry the noise factors, and the results sheet gets one result column per outer run.
#pragma once

#include "experiment.h"
#include "libraries.h"

namespace oa {

// Lays out the experiment's outer array, when it names one: checks the noise factors against
// the array (a noise factor without a column takes the next free one, in the order given),
// records the outer runs' labels in experiment.outer->runLabels, and makes the outer runs'
// headings the experiment's result columns. Throws InputError naming the file and line.
void layOutOuter(const Libraries& libs, Experiment& experiment);

// "N2 (Humidity=80 %, Temperature=20 C)": the heading of outer run k (from 0).
std::string outerHeading(const Experiment& outer, std::size_t k);

}  // namespace oa
