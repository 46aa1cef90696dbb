// The pooling rules on the error model.

#include "analysis/pooling.h"

#include <algorithm>

#include <fmt/format.h>

namespace oa {

namespace {

// The weakest unpooled term (smallest V), or -1.
int weakest(const std::vector<AnovaRow>& rows) {
    int k = -1;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (!rows[i].pooled && (k < 0 || rows[i].v < rows[static_cast<std::size_t>(k)].v)) k = static_cast<int>(i);
    return k;
}

int unpooledCount(const std::vector<AnovaRow>& rows) {
    return static_cast<int>(std::count_if(rows.begin(), rows.end(), [](const AnovaRow& r) { return !r.pooled; }));
}

// A step's record of the term weighed: its df and V, and the error it is weighed against.
PoolingStep stepOf(const AnovaRow& r, const ErrorModel& em, const std::vector<AnovaRow>& rows) {
    PoolingStep s;
    s.term = r.source;
    s.df = r.df;
    s.v = r.v;
    const ErrorTerm e = em.total(rows);
    s.errorDf = e.df;
    s.errorS = e.s;
    s.errorV = e.df > 0 ? e.s / e.df : 0.0;
    return s;
}

// The half rule: the weakest terms while the pooled df stay within half of the terms' df.
void poolByHalfRule(AnovaTable& t, const ErrorModel& em) {
    Pooling& p = t.pooling;
    std::vector<AnovaRow>& rows = t.rows;
    int termDf = 0, pooledDf = 0;
    for (const AnovaRow& r : rows) {
        termDf += r.df;
        if (r.pooled) pooledDf += r.df;
    }
    const double half = termDf / 2.0;
    while (unpooledCount(rows) > 1) {
        AnovaRow& r = rows[static_cast<std::size_t>(weakest(rows))];
        PoolingStep s = stepOf(r, em, rows);
        s.pooledDf = pooledDf + r.df;
        s.termDf = termDf;
        r.poolingStep = static_cast<int>(p.steps.size()) + 1;
        if (pooledDf + r.df > half) {
            s.reason = fmt::format("pooling it would take {} of the terms' {} df, more than half", pooledDf + r.df,
                                   termDf);
            p.steps.push_back(std::move(s));
            break;
        }
        pooledDf += r.df;
        r.pooled = s.pooled = true;
        s.reason = fmt::format("weakest term; {} of the terms' {} df now pooled", pooledDf, termDf);
        p.steps.push_back(std::move(s));
    }
}

// Pooling up: the weakest term while its F against the error is below the threshold; the last
// term is kept.
void poolUp(AnovaTable& t, const ErrorModel& em, double zeroError) {
    Pooling& p = t.pooling;
    std::vector<AnovaRow>& rows = t.rows;
    while (unpooledCount(rows) > 1) {
        AnovaRow& r = rows[static_cast<std::size_t>(weakest(rows))];
        PoolingStep s = stepOf(r, em, rows);
        r.poolingStep = static_cast<int>(p.steps.size()) + 1;
        if (s.errorDf == 0) {
            r.pooled = s.pooled = true;
            s.reason = "no error df yet: the weakest term starts the error";
        } else if (em.total(rows).s <= zeroError) {
            s.reason = "the error variance is zero, so no F ratio can be formed; stop";
            p.steps.push_back(std::move(s));
            break;
        } else {
            s.f = r.v / s.errorV;
            s.pooled = *s.f < p.threshold;
            if (!s.pooled) {
                s.reason = fmt::format("F is not below {}; stop", p.threshold);
                p.steps.push_back(std::move(s));
                break;
            }
            r.pooled = true;
            s.reason = fmt::format("F below {}", p.threshold);
        }
        p.steps.push_back(std::move(s));
    }
    // Everything pooled but one term: that one is kept, with nothing left to test it
    // against once it were pooled too. The step says so, with its F against the error.
    if (unpooledCount(rows) == 1 && (p.steps.empty() || p.steps.back().pooled)) {
        AnovaRow& r = rows[static_cast<std::size_t>(weakest(rows))];
        PoolingStep s = stepOf(r, em, rows);
        r.poolingStep = static_cast<int>(p.steps.size()) + 1;
        if (s.errorDf > 0 && em.total(rows).s > zeroError) s.f = s.v / s.errorV;
        s.reason = "the last term: pooling it too would leave nothing to test";
        p.steps.push_back(std::move(s));
    }
}

}  // namespace

void applyPoolingRule(AnovaTable& t, const ErrorModel& em, double zeroError) {
    if (t.pooling.rule == PoolRule::Half) poolByHalfRule(t, em);
    else if (t.pooling.rule == PoolRule::PoolUp) poolUp(t, em, zeroError);
}

}  // namespace oa
