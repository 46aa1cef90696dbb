// The outer (noise) array: each inner run is tried under every run of a second array whose
// columns carry the noise factors, and the results sheet gets one result column per outer run.
// The outer array is prepared with the study (plan/study.h).
#pragma once

#include <cstddef>
#include <string>

#include "experiment.h"

namespace oa {

// "N2 (Humidity=80 %, Temperature=20 C)": the heading of outer run k (from 0).
std::string outerHeading(const Experiment& outer, std::size_t k);

}  // namespace oa
