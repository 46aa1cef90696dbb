// The further responses of a file that lists several, and the two-step recommendation, as
// text and JSON.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "analysis/two_step.h"

namespace oa {

// The analyses of the responses after the first, each under its heading. Empty for a file with
// one response.
std::string furtherResponsesText(const std::vector<ResponseAnalysis>& responses);

// The two-step recommendation: each of its blocks under its heading.
std::string twoStepText(const std::vector<ResponseAnalysis>& responses, const TwoStep& ts);

// {"responses": [{response, analysis}, ...], "twoStep": {...} or null}, to merge into the
// analysis JSON; the first response's analysis is the document itself and is not repeated.
nlohmann::ordered_json responsesJson(const std::vector<ResponseAnalysis>& responses,
                                     const std::optional<TwoStep>& twoStep);

}  // namespace oa
