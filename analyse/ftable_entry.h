// Upper critical values of the F distribution.
//
// Each table holds, for a grid of (df1, df2) pairs, the value x with
// P(F(df1, df2) > x) = alpha, to three significant digits.  A degree-of-freedom
// value of 999 stands for infinity; df2 = 1000 (in the 1 % and 5 % tables) is
// the finite value 1000.
//
// The data live in analyse/ftables.cpp, which tools/ftable_gen.cpp writes.
#pragma once

#include <cstdint>

struct FTableEntry {
    std::int32_t df1;
    std::int32_t df2;
    double value;
};

constexpr int f001Count = 1500;  // alpha = 0.01
constexpr int f005Count = 1500;  // alpha = 0.05
constexpr int f010Count = 594;   // alpha = 0.10

// The 1 % and 5 % tables share one grid, stored as two blocks of 750 entries:
// first df1 = 1..10, 12, 14, 16, 18, 20, then df1 = 22, 24, 26, 28, 30, 35, 40,
// 45, 50, 60, 80, 100, 200, 500, 999.  Within a block the entries run row by
// row over df2 = 1..30, 32..50 step 2, 60, 80, 100, 125, 150, 200, 300, 500,
// 1000, 999, and within a row over the block's df1 values in ascending order.
extern const FTableEntry F001[f001Count];
extern const FTableEntry F005[f005Count];

// The 10 % table is one block: rows df2 = 1..20, 22..30 step 2, 40, 50, 60, 80,
// 100, 200, 500, 999; within a row df1 = 1..10, 15, 20, 30, 50, 100, 200, 500,
// 999 in ascending order.
extern const FTableEntry F010[f010Count];
