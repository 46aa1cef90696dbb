// The lookup index of an F table: find in constant time.
//
// find's three passes (exact, column, row; see find.cpp) resolve the two degrees of freedom
// each on its own axis:
//   df2  a stored row stays; any other df2 is moved by the row pass to the nearer of the two
//        rows that stand next to each other around it in storage order (a tie the later
//        row), as often as the row pass finds such a pair; without one it has no row;
//   df1  a stored df1 stays; any other is moved by the column pass to the nearer of two
//        df1 values that stand next to each other within a row around it (a tie the
//        larger); without such a pair it has no column.
// Every row of a table holds the same df1 values in the same runs, so the column that a
// df1 resolves to is the same in every row, and a df1 without a column has none in any row
// the row pass could move to. The value is therefore grid[row of df2][column of df1], or
// -1.0 when either axis resolves to nothing.
//
// The index holds, for every df1 and df2 from 0 to 1000, the resolved column and row, and
// the grid of values with an extra row and column of -1.0 for "nothing". No degree of
// freedom outside 1 .. 1000 resolves in any table (no row or df1 lies outside, and none
// brackets such a value), so those read the slot of 0, which resolves to nothing. The
// index is built by the compiler from the tables in ftables.cpp: it is constant data, with
// nothing computed, allocated or locked when the library loads or a lookup runs.
// tests/find_test.cpp proves find equal to the literal passes for every table and every
// df1 and df2 around this range.
#pragma once

#include <cstdint>

#include "ftable_entry.h"

struct FTableIndex {
    static constexpr int maxDf = 1000;          // df above this (or below 1) resolves to nothing
    static constexpr int rowCapacity = 50;      // rows of the 1 % and 5 % tables
    static constexpr int columnCapacity = 30;   // df1 values of the 1 % and 5 % tables
    static constexpr std::uint8_t noRow = rowCapacity;
    static constexpr std::uint8_t noColumn = columnCapacity;

    std::uint8_t column[maxDf + 1];  // df1 -> grid column, or noColumn
    std::uint8_t row[maxDf + 1];     // df2 -> grid row, or noRow
    double value[rowCapacity + 1][columnCapacity + 1];  // row noRow, column noColumn: -1.0
};

// The critical value at (df1, df2), or -1.0.
inline double lookup(const FTableIndex& index, int df1, int df2) {
    constexpr unsigned last = FTableIndex::maxDf;
    const unsigned d1 = static_cast<unsigned>(df1) <= last ? static_cast<unsigned>(df1) : 0u;
    const unsigned d2 = static_cast<unsigned>(df2) <= last ? static_cast<unsigned>(df2) : 0u;
    return index.value[index.row[d2]][index.column[d1]];
}

namespace ftable_index_detail {

// A failed check inside the compile-time build: calling this non-constexpr function stops
// the compilation there, with `what` in the compiler's note.
inline void buildFails(const char* what) { (void)what; }

constexpr int position(const int* values, int count, int wanted) {
    for (int i = 0; i < count; ++i)
        if (values[i] == wanted) return i;
    return -1;
}

}  // namespace ftable_index_detail

// The index of the table e[0] .. e[n - 1] in storage order.
consteval FTableIndex indexTable(const FTableEntry* e, int n) {
    using namespace ftable_index_detail;
    constexpr int maxDf = FTableIndex::maxDf;
    FTableIndex index{};

    // The stored rows and df1 values, numbered in order of first appearance.
    int rows[FTableIndex::rowCapacity] = {};
    int columns[FTableIndex::columnCapacity] = {};
    int rowCount = 0, columnCount = 0;
    for (int i = 0; i < n; ++i) {
        if (e[i].df1 < 1 || e[i].df1 > maxDf || e[i].df2 < 1 || e[i].df2 > maxDf) buildFails("df outside 1 .. 1000");
        if (position(rows, rowCount, e[i].df2) < 0) {
            if (rowCount == FTableIndex::rowCapacity) buildFails("more rows than the index holds");
            rows[rowCount++] = e[i].df2;
        }
        if (position(columns, columnCount, e[i].df1) < 0) {
            if (columnCount == FTableIndex::columnCapacity) buildFails("more df1 values than the index holds");
            columns[columnCount++] = e[i].df1;
        }
    }

    // The grid: every (df1, row) pair exactly once.
    bool filled[FTableIndex::rowCapacity][FTableIndex::columnCapacity] = {};
    for (auto& line : index.value)
        for (double& v : line) v = -1.0;
    for (int i = 0; i < n; ++i) {
        const int r = position(rows, rowCount, e[i].df2), c = position(columns, columnCount, e[i].df1);
        if (filled[r][c]) buildFails("a (df1, df2) pair stored twice");
        filled[r][c] = true;
        index.value[r][c] = e[i].value;
    }
    if (n != rowCount * columnCount) buildFails("the grid has holes");

    // The neighbouring df1 pairs within a row, in storage order: the same in every row.
    int pairs[FTableIndex::rowCapacity][FTableIndex::columnCapacity][2] = {};
    int pairCount[FTableIndex::rowCapacity] = {};
    for (int i = 0; i + 1 < n; ++i) {
        if (e[i].df2 != e[i + 1].df2) continue;
        const int r = position(rows, rowCount, e[i].df2);
        if (pairCount[r] == FTableIndex::columnCapacity) buildFails("too many pairs in a row");
        pairs[r][pairCount[r]][0] = e[i].df1;
        pairs[r][pairCount[r]][1] = e[i + 1].df1;
        ++pairCount[r];
    }
    for (int r = 1; r < rowCount; ++r) {
        if (pairCount[r] != pairCount[0]) buildFails("rows hold different df1 runs");
        for (int p = 0; p < pairCount[0]; ++p)
            if (pairs[r][p][0] != pairs[0][p][0] || pairs[r][p][1] != pairs[0][p][1])
                buildFails("rows hold different df1 runs");
    }

    // df1: stored, or the first pair around it (the nearer, a tie the larger), or nothing.
    for (int d = 0; d <= maxDf; ++d) {
        int used = position(columns, columnCount, d) >= 0 ? d : -1;
        for (int p = 0; used < 0 && p < pairCount[0]; ++p) {
            const int lo = pairs[0][p][0], hi = pairs[0][p][1];
            if (lo < d && d < hi) used = d - lo < hi - d ? lo : hi;
        }
        index.column[d] = used < 0 ? FTableIndex::noColumn : static_cast<std::uint8_t>(position(columns, columnCount, used));
    }

    // The row boundaries: neighbouring entries of different rows, in storage order (the
    // only pairs around which the row pass can find a df2).
    int boundaries[2 * FTableIndex::rowCapacity][2] = {};
    int boundaryCount = 0;
    for (int i = 0; i + 1 < n; ++i) {
        if (e[i].df2 == e[i + 1].df2) continue;
        if (boundaryCount == 2 * FTableIndex::rowCapacity) buildFails("too many row boundaries");
        boundaries[boundaryCount][0] = e[i].df2;
        boundaries[boundaryCount][1] = e[i + 1].df2;
        ++boundaryCount;
    }

    // df2: stored, or moved by the row pass (the first boundary around it, the nearer row, a
    // tie the later) until it is stored, or nothing.
    for (int d = 0; d <= maxDf; ++d) {
        int wanted = d, moves = 0;
        while (wanted >= 0 && position(rows, rowCount, wanted) < 0) {
            int next = -1;
            for (int b = 0; next < 0 && b < boundaryCount; ++b) {
                const int lo = boundaries[b][0], hi = boundaries[b][1];
                if (lo < wanted && wanted < hi) next = wanted - lo < hi - wanted ? lo : hi;
            }
            wanted = next;
            if (++moves > rowCount) buildFails("the row pass does not end");
        }
        index.row[d] = wanted < 0 ? FTableIndex::noRow : static_cast<std::uint8_t>(position(rows, rowCount, wanted));
    }
    return index;
}

// The indexes of the three tables, defined with the tables in ftables.cpp.
extern const FTableIndex f001Index;
extern const FTableIndex f005Index;
extern const FTableIndex f010Index;
