// The level totals of one column, shared by getAverage and getSValue.
#pragma once

#include "catalogue.h"

// Adds each run's result into the level-major totals of column c: the total of level L at
// (L - 1) * columns + c receives result[j] for every run j whose level in column c is L,
// runs ascending, each sum a double, so a total holding v on entry ends as
// ((v + y1) + y2) + ... in run order, which fixes the result bit for bit. The column's
// totals are gathered in locals meanwhile: the compiler need not reload them after every
// store through the caller's pointer.
inline void addColumnLevelTotals(double* totals, const int* cells, int columns, int levels, int runs,
                                 const double* results, int c) {
    double total[maxLevels];
    for (int l = 0; l < levels; ++l) total[l] = totals[l * columns + c];
    for (int j = 0; j < runs; ++j) {
        const int level = cells[j * columns + c];
        total[level - 1] = total[level - 1] + results[j];
    }
    for (int l = 0; l < levels; ++l) totals[l * columns + c] = total[l];
}
