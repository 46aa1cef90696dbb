// evidence: the significance grade of an F ratio.
//
// The 10 %, 5 % and 1 % critical values are looked up in this order, each table resolving
// df1 and df2 on its own grid. The levels are then walked in the same order: a level whose
// value could not be looked up is passed over, a value that the ratio does not reach ends
// the walk, and the grade is the strongest level reached (0 when none). Passing over a
// missing value keeps a failed lookup (-1.0) from being "reached" by every ratio; where
// all three values exist this is the plain comparison chain. A NaN reaches nothing.

#include "halvex.h"

namespace {

constexpr double notFound = -1.0;

}  // namespace

int evidence(int df1, int df2, double ratio) {
    char f010[] = "F010";
    char f005[] = "F005";
    char f001[] = "F001";
    const double critical[3] = {find(f010, df1, df2), find(f005, df1, df2), find(f001, df1, df2)};

    int grade = 0;
    for (int level = 0; level < 3; ++level) {
        if (critical[level] == notFound) continue;
        if (!(ratio >= critical[level])) break;
        grade = level + 1;
    }
    return grade;
}
