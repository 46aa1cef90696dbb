// evidence: the significance grade of an F ratio.
//
// The 10 %, 5 % and 1 % critical values are looked up in this order, each table resolving
// df1 and df2 on its own grid. The levels are then walked in the same order: a level whose
// value could not be looked up is passed over, a value that the ratio does not reach ends
// the walk, and the grade is the strongest level reached (0 when none). Passing over a
// missing value keeps a failed lookup (-1.0) from being "reached" by every ratio; where
// all three values exist this is the plain comparison chain. A NaN reaches nothing.
//
// The three tables are known, so their indexes are read directly: the same values that
// find gives for "F010", "F005" and "F001", without choosing the tables by key.

#include "ftable_index.h"
#include "halvex.h"

namespace {

constexpr double notFound = -1.0;

}  // namespace

int evidence(int df1, int df2, double ratio) {
    const double critical[3] = {lookup(f010Index, df1, df2), lookup(f005Index, df1, df2),
                                lookup(f001Index, df1, df2)};

    int grade = 0;
    for (int level = 0; level < 3; ++level) {
        if (critical[level] == notFound) continue;
        if (!(ratio >= critical[level])) break;
        grade = level + 1;
    }
    return grade;
}
