// Halvex in the suites: the library as a host sees it (exports.h) and the tables' grids.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exports.h"

#ifndef HALVEX_LIBRARY
#error "HALVEX_LIBRARY must name the library file"
#endif

// The stored rows and df1 values of each table, ascending.
inline const std::vector<int> wideDf1 = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10,  12,  14,  16,  18,  20,
                                         22, 24, 26, 28, 30, 35, 40, 45, 50, 60, 80, 100, 200, 500, 999};
inline const std::vector<int> wideDf2 = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11,  12,  13,  14,  15,  16,  17,
                                         18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28,  29,  30,  32,  34,  36,  38,
                                         40, 42, 44, 46, 48, 50, 60, 80, 100, 125, 150, 200, 300, 500, 999, 1000};
inline const std::vector<int> f010Df1 = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 15, 20, 30, 50, 100, 200, 500, 999};
inline const std::vector<int> f010Df2 = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,  17,
                                         18, 19, 20, 22, 24, 26, 28, 30, 40, 50, 60, 80, 100, 200, 500, 999};
