// getAverage: level means of every column, added into the caller's output.
//
// Output cell (L - 1) * columns + c belongs to level L of column c. Order of operations,
// which fixes the result bit for bit:
//   columns c ascending, runs j ascending:  cell <- cell + result[j]   (each sum a double)
//   divisor = runs / levels, an integer quotient, then taken as a double
//   columns c ascending, levels ascending:  cell <- cell / divisor
// The output is never cleared: a cell holding v on entry ends as (v + total) / divisor.

#include "catalogue.h"
#include "orvane.h"

bool getAverage(char* title, double* results, double* output) {
    int columns = 0, levels = 0, runs = 0;
    if (!getProperty(title, columns, levels, runs)) return false;
    const int* cells = getTable(title);

    try {
        for (int c = 0; c < columns; ++c)
            for (int j = 0; j < runs; ++j) {
                const int level = cells[j * columns + c];
                double& cell = output[(level - 1) * columns + c];
                cell = cell + results[j];
            }

        const int divisor = runs / levels;
        const double d = divisor;
        for (int c = 0; c < columns; ++c)
            for (int l = 0; l < levels; ++l) {
                double& cell = output[l * columns + c];
                cell = cell / d;
            }
    } catch (...) {
        return false;
    }
    return true;
}
