// getPlanTable: the experiment plan as pointers into the caller's factor grid.
//
// The factor grid has n pointers per row: row 0 the column numbers as decimal text
// (counting from 1), row 1 the captions, row L + 1 the label of level L. The plan gets
// the two header rows as they are and then, for run j, the label row that the Level
// matrix gives the factor's column: plan[(j + 2) * n + i] = grid[(L + 1) * n + i].
//
// Every column number is checked before anything is written: a number outside
// 1 .. columns would read outside the Level matrix, so such a call returns false and
// leaves the plan untouched. The level count is not consulted; the matrix alone decides
// which label row a run takes.

#include <cstdlib>

#include "catalogue.h"
#include "orvane.h"

namespace {

// The text-to-long reading of a column number: leading blanks, optional sign, digits up to
// the first other character; no digits reads as 0. The leniency is kept on purpose: hosts
// hand over column texts as their users typed them (" 3", "3 speed"), and a plan that lays
// out today must not be refused tomorrow.
long columnNumber(const char* text) { return std::strtol(text, nullptr, 10); }

}  // namespace

bool getPlanTable(char* title, int n, char** factorGrid, char** planTable) {
    int columns = 0, levels = 0, runs = 0;
    if (!getProperty(title, columns, levels, runs)) return false;
    const int* cells = getTable(title);
    if (cells == nullptr) return false;

    // Each column number is converted once and checked before anything is written. A plan
    // has about one factor per array column (15 at most), so the numbers are kept in a small
    // local array; a call with more factors than it holds converts the rest again when it
    // lays them out.
    constexpr int kept = 64;
    int column[kept];
    for (int i = 0; i < n; ++i) {
        const long k = columnNumber(factorGrid[i]);
        if (k < 1 || k > columns) return false;
        if (i < kept) column[i] = static_cast<int>(k) - 1;
    }

    for (int i = 0; i < n; ++i) {
        const int c = i < kept ? column[i] : static_cast<int>(columnNumber(factorGrid[i])) - 1;
        planTable[i] = factorGrid[i];
        planTable[n + i] = factorGrid[n + i];
        for (int j = 0; j < runs; ++j) {
            const int level = cells[j * columns + c];
            planTable[(j + 2) * n + i] = factorGrid[(level + 1) * n + i];
        }
    }
    return true;
}
