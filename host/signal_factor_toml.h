// Reading the [signal] table of the experiment file (experiment.cpp calls it).
#pragma once

#include <string>

#include <toml++/toml.h>

#include "signal_factor.h"

namespace oa {

// The [signal] table at `node`; throws InputError naming the file, the line and the fix.
Signal parseSignal(const toml::node& node, const std::string& fileName);

}  // namespace oa
