// The further responses of a file that lists several (as JSON; as text in analysis_text.h) and
// the two-step recommendation, as text and JSON.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "analysis/two_step.h"

namespace oa {

// The two-step recommendation: each of its blocks under its heading.
std::string twoStepText(const std::vector<ResponseAnalysis>& responses, const TwoStep& ts);

// {"responses": [{response, analysis}, ...], "twoStep": {...} or null}, to merge into the
// analysis JSON; the first response's analysis is the document itself and is not repeated.
nlohmann::ordered_json responsesJson(const std::vector<ResponseAnalysis>& responses,
                                     const std::optional<TwoStep>& twoStep);

}  // namespace oa
