// The further responses of a file that lists several (as JSON; as text in analysis_text.h) and
// the two-step recommendation, as text and JSON (the JSON tree in analysis_json_parts.h).
#pragma once

#include <string>
#include <vector>

#include "analysis/two_step.h"

namespace oa {

// The two-step recommendation: each of its blocks under its heading.
std::string twoStepText(const std::vector<ResponseAnalysis>& responses, const TwoStep& ts);

}  // namespace oa
