// The significance levels of the F tables.

#include "analysis/significance.h"

#include <boost/math/distributions/fisher_f.hpp>

namespace oa {

// Finds rows of the constant level table by confidence, key or grade, and grades a p-value taken
// from the exact F distribution. The lookups return a pointer into that table, or null when
// nothing matches, so a caller must test it.
const SignificanceLevel* levelOfConfidence(int confidence) {
    for (const SignificanceLevel& l : kSignificanceLevels)
        if (l.confidence == confidence) return &l;
    return nullptr;
}

const SignificanceLevel* levelOfKey(const std::string& key) {
    for (const SignificanceLevel& l : kSignificanceLevels)
        if (key == l.key) return &l;
    return nullptr;
}

const SignificanceLevel* levelOfGrade(int grade) {
    for (const SignificanceLevel& l : kSignificanceLevels)
        if (l.grade == grade) return &l;
    return nullptr;
}

const char* gradeMark(int grade) {
    const SignificanceLevel* l = levelOfGrade(grade);
    return l ? l->mark : "";
}

double fUpperTail(int df1, int df2, double f) {
    // The negated test also catches NaN, which then yields 1.0.
    if (!(f > 0.0)) return 1.0;
    const boost::math::fisher_f_distribution<double> dist(df1, df2);
    return boost::math::cdf(boost::math::complement(dist, f));
}

int gradeOfP(double p) {
    int grade = 0;
    // Later matches overwrite earlier ones, so the strictest wins: 0.03 passes 0.10 and 0.05 but
    // not 0.01, giving grade 2.
    for (const SignificanceLevel& l : kSignificanceLevels)
        if (p <= l.alpha / 100.0) grade = l.grade;
    return grade;
}

}  // namespace oa
