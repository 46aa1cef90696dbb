// Which columns of an array carry the interaction of two others, read off its Level matrix:
// column x carries the interaction of columns a and b when its level in every run is fixed by
// the levels of a and b together.
#pragma once

#include <string>
#include <vector>

#include "experiment.h"

namespace oa {

// Whether column x (from 0) is a function of columns a and b in the Level matrix m
// (runs x columns, run by run, levels from 1).
bool carries(const ArrayShape& shape, const std::vector<int>& m, int a, int b, int x);

// The columns (from 0), other than a and b, that carry the interaction of a and b.
std::vector<int> carriersOf(const ArrayShape& shape, const std::vector<int>& m, int a, int b);

// Every pair's carrying columns. The array is assignable when each pair's interaction lives
// in exactly levels - 1 columns of its own; otherwise (the arrays whose interactions are
// spread over the columns) no interaction can be given columns.
struct ColumnInteractions {
    ArrayShape shape;
    bool assignable = false;
    std::vector<std::vector<std::vector<int>>> carriers;  // [a][b], a < b, columns from 0

    const std::vector<int>& of(int a, int b) const {
        return a < b ? carriers[static_cast<std::size_t>(a)][static_cast<std::size_t>(b)]
                     : carriers[static_cast<std::size_t>(b)][static_cast<std::size_t>(a)];
    }
};

ColumnInteractions columnInteractions(const ArrayShape& shape, const std::vector<int>& m);

}  // namespace oa
