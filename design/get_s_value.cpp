// getSValue: the variation (sum of squares between levels) of every column.
//
// With G the grand total, T1 .. Tk the level totals of column c and r = runs / levels:
//   G  <- 0; runs j ascending: G <- G + result[j]
//   CF <- (G * G) / runs                      runs taken as a double
//   totals (scratch, level-major like getAverage's output) zeroed, then columns c
//     ascending, runs j ascending: T[(L - 1) * columns + c] += result[j]
//   r  <- runs / levels, an integer quotient, then taken as a double
//   columns c ascending: s <- 0; levels ascending: s <- s + T * T; output[c] <- s / r - CF
// Squares are products, not pow(): a product is exact to the last bit everywhere, while
// some C runtimes' pow() is not. The difference is not clamped at zero. The output is
// overwritten, never read.

#include <new>

#include "catalogue.h"
#include "level_totals.h"
#include "orvane.h"

bool getSValue(char* title, double* results, double* output) {
    int columns = 0, levels = 0, runs = 0;
    if (!getProperty(title, columns, levels, runs)) return false;
    const int* cells = getTable(title);

    double grand = 0.0;
    for (int j = 0; j < runs; ++j) grand = grand + results[j];
    const double correction = (grand * grand) / static_cast<double>(runs);

    const int cellCount = levels * columns;
    double* totals = new (std::nothrow) double[cellCount];
    if (totals == nullptr) return false;

    try {
        for (int i = 0; i < cellCount; ++i) totals[i] = 0.0;

        for (int c = 0; c < columns; ++c) addColumnLevelTotals(totals, cells, columns, levels, runs, results, c);

        const int r = runs / levels;
        const double divisor = r;
        for (int c = 0; c < columns; ++c) {
            double s = 0.0;
            for (int l = 0; l < levels; ++l) {
                const double t = totals[l * columns + c];
                s = s + t * t;
            }
            s = s / divisor;
            output[c] = s - correction;
        }
    } catch (...) {
        delete[] totals;
        return false;
    }

    delete[] totals;
    return true;
}
