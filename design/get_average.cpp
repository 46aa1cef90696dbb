// getAverage: level means of every column, added into the caller's output.
//
// Output cell (L - 1) * columns + c belongs to level L of column c. Order of operations,
// which fixes the result bit for bit:
//   columns c ascending, runs j ascending:  cell <- cell + result[j]   (each sum a double)
//   divisor = runs / levels, an integer quotient, then taken as a double
//   every cell:                             cell <- cell / divisor
// The output is never cleared: a cell holding v on entry ends as (v + total) / divisor.

#include "catalogue.h"
#include "level_totals.h"
#include "orvane.h"

bool getAverage(char* title, double* results, double* output) {
    int columns = 0, levels = 0, runs = 0;
    if (!getProperty(title, columns, levels, runs)) return false;
    const int* cells = getTable(title);

    try {
        // Column by column: each cell still sees v, then the runs in ascending order, then
        // the division; cells do not depend on one another, so finishing one column before
        // the next starts changes no bit.
        const double d = static_cast<double>(runs / levels);
        for (int c = 0; c < columns; ++c) {
            addColumnLevelTotals(output, cells, columns, levels, runs, results, c);
            for (int l = 0; l < levels; ++l) output[l * columns + c] = output[l * columns + c] / d;
        }
    } catch (...) {
        return false;
    }
    return true;
}
