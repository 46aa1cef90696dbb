// The headings of the outer runs.

#include "plan/outer.h"

#include <fmt/format.h>

namespace oa {

std::string outerHeading(const Experiment& outer, std::size_t k) {
    std::string conditions;
    for (std::size_t i = 0; i < outer.factors.size(); ++i)
        conditions += (i == 0 ? "" : ", ") + outer.factors[i].name + "=" + outer.runLabels.at(k).at(i);
    return fmt::format("N{} ({})", k + 1, conditions);
}

}  // namespace oa
