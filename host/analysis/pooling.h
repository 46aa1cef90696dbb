// The error model of the analysis of variance and the pooling rules on it: the error between
// runs that no term claims, what the pooled terms add to it, the variation within runs; the
// half rule and pooling up, each step recorded in the table's Pooling.
#pragma once

#include <vector>

#include "analysis/anova.h"
#include "analysis/numeric.h"

namespace oa {

struct ErrorTerm {
    double s = 0.0;
    int df = 0;
};

class ErrorModel {
public:
    // `betweenRest` holds what no term claims between runs: free columns, dummy levels'
    // remainders, the array's own residual; `within` the variation within runs (with replicates).
    ErrorModel(ErrorTerm betweenRest, ErrorTerm within) : rest_(betweenRest), within_(within) {}

    // The error between runs: what no term claims and the pooled terms.
    ErrorTerm between(const std::vector<AnovaRow>& rows) const {
        CompensatedSum s;
        s.add(rest_.s);
        int df = rest_.df;
        for (const AnovaRow& r : rows)
            if (r.pooled) s.add(r.s), df += r.df;
        return {s.value(), df};
    }
    ErrorTerm total(const std::vector<AnovaRow>& rows) const {
        const ErrorTerm b = between(rows);
        return {b.s + within_.s, b.df + within_.df};
    }
    const ErrorTerm& within() const { return within_; }

private:
    ErrorTerm rest_, within_;
};

// Pools the table's terms by its rule (none, the half rule, pooling up), the weakest first,
// and records each step; an error S at or below `zeroError` is nil.
void applyPoolingRule(AnovaTable& t, const ErrorModel& em, double zeroError);

}  // namespace oa
