// Writing an Experiment back as an experiment file: the one writer of the format, beside its
// readers (experiment_read*.cpp). What it writes reads back, by parseExperiment, as the same
// experiment in everything but the lines; the comments and the layout of a hand-written file
// are not part of an Experiment and are not kept.
#pragma once

#include <string>

#include "experiment.h"

namespace oa {

// The experiment as TOML: the top-level keys, then [signal], [pool], [analysis], the
// [[factors]] and [[interactions]] tables and [outer] with its [[outer.factors]].
std::string writeExperiment(const Experiment& e);

// A string as a TOML basic string, quoted, with quotes, backslashes and control characters
// escaped.
std::string tomlString(const std::string& s);

}  // namespace oa
