// getInteractValue: level-pair means of two columns, added into the caller's output.
//
// Output cell (L2 - 1) * levels + (L1 - 1) belongs to level L1 of column c1 together with
// level L2 of column c2, so exchanging c1 and c2 transposes the table. The levels of the
// two columns are first copied into two scratch arrays of runs integers (walking the
// columns in ascending order), then:
//   runs j ascending:                 cell <- cell + result[j]   (each sum a double)
//   divisor = runs / (levels * levels), an integer quotient, then taken as a double
//   cells 0 .. levels * levels - 1:   cell <- cell / divisor
// Two equal columns, or a column outside 0 .. columns - 1, would leave a scratch array
// unfilled; such a call returns -1 before obtaining anything or touching the output.

#include <new>

#include "catalogue.h"
#include "orvane.h"

int getInteractValue(char* title, int c1, int c2, double* results, double* output) {
    int columns = 0, levels = 0, runs = 0;
    if (!getProperty(title, columns, levels, runs)) return -1;
    if (c1 == c2 || c1 < 0 || c1 >= columns || c2 < 0 || c2 >= columns) return -1;

    int* first = new (std::nothrow) int[runs];
    if (first == nullptr) return -1;
    int* second = new (std::nothrow) int[runs];
    if (second == nullptr) {
        delete[] first;
        return -1;
    }
    const int* cells = getTable(title);
    if (cells == nullptr) {
        delete[] first;
        delete[] second;
        return -1;
    }

    try {
        for (int c = 0; c < columns; ++c) {
            if (c == c1)
                for (int j = 0; j < runs; ++j) first[j] = cells[j * columns + c];
            else if (c == c2)
                for (int j = 0; j < runs; ++j) second[j] = cells[j * columns + c];
        }

        for (int j = 0; j < runs; ++j) {
            double& cell = output[(second[j] - 1) * levels + (first[j] - 1)];
            cell = cell + results[j];
        }

        const int divisor = runs / (levels * levels);
        const double d = divisor;
        for (int i = 0; i < levels * levels; ++i) output[i] = output[i] / d;
    } catch (...) {
        delete[] first;
        delete[] second;
        return -1;
    }

    delete[] first;
    delete[] second;
    return levels * levels;
}
