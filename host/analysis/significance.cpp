// The significance levels of the F tables.

#include "analysis/significance.h"

namespace oa {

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

}  // namespace oa
