// The two-factor interactions that share the factors' columns, from the interaction table.

#include "plan/confounding.h"

#include <algorithm>

namespace oa {

// Finds, for each factor, the pairs of other factors whose interaction lies in a column that
// factor occupies. Every pair is looked up in the interaction table and its carriers compared with
// the factor's own columns, and factors without a match are left out of the result.
std::vector<Confounded> confoundedFactors(const Experiment& e, const ColumnInteractions& t) {
    std::vector<Confounded> out;
    if (!t.assignable) return out;
    const auto n = static_cast<int>(e.factors.size());
    // The range test also protects the table lookup below, which has no entry for H or for a
    // column beyond the array.
    const auto single = [&](int i) {
        const Factor& f = e.factors[static_cast<std::size_t>(i)];
        return f.merged.empty() && f.column >= 1 && f.column <= t.shape.columns;
    };
    for (int i = 0; i < n; ++i) {
        const Factor& f = e.factors[static_cast<std::size_t>(i)];
        const std::vector<int> own = f.merged.empty() ? std::vector<int>{f.column} : f.merged;
        Confounded c{i, {}};
        for (int a = 0; a < n; ++a)
            for (int b = a + 1; b < n; ++b) {
                if (a == i || b == i || !single(a) || !single(b)) continue;
                const auto& carriers =
                    t.of(e.factors[static_cast<std::size_t>(a)].column - 1, e.factors[static_cast<std::size_t>(b)].column - 1);
                // One shared column is enough, so a merged factor lists a pair once however many
                // of its columns match.
                if (std::any_of(own.begin(), own.end(), [&](int col) {
                        return std::find(carriers.begin(), carriers.end(), col - 1) != carriers.end();
                    }))
                    c.with.emplace_back(a, b);
            }
        if (!c.with.empty()) out.push_back(std::move(c));
    }
    return out;
}

}  // namespace oa
