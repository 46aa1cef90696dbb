// The confirmation check as text and as JSON (its tree in analysis_json_parts.h).
#pragma once

#include <string>

#include "analysis/confirmation.h"

namespace oa {

// `a`: the analysis the prediction comes from (its pooling, error and n_e are named).
std::string confirmationText(const Experiment& e, const Results& r, const Analysis& a, const Confirmation& c,
                             const ConfirmationCheck& k);

// The same as the document `oa confirm --format json` prints.
std::string confirmationJsonText(const Experiment& e, const Results& r, const Analysis& a, const Confirmation& c,
                                 const ConfirmationCheck& k);

}  // namespace oa
