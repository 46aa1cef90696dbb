// getPlanTable with arbitrary column texts and factor counts. The grid and the plan are
// sized from the array's shape (the library trusts the caller for sizes, not for column
// numbers or titles): a plan is laid out exactly when every column text reads as a number
// in 1 .. columns, and a refusal leaves the plan untouched.

#include <cstdlib>

#include "fuzz_support.h"
#include "orvane.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    std::vector<char> title = drawTitle(in);
    const int n = in.ConsumeIntegralInRange(0, 24);

    int columns = 0, levels = 0, runs = 0;
    const bool known = getProperty(title.data(), columns, levels, runs);
    // An unknown title is refused before the grid is read; give it a small grid all the same.
    const int rows = known ? levels + 2 : 2;
    const int planRows = known ? runs + 2 : 2;

    std::vector<std::string> texts;
    for (int i = 0; i < n * rows; ++i)
        texts.push_back(i < n ? in.ConsumeRandomLengthString(12) : "cell " + std::to_string(i));
    std::vector<char*> grid;
    for (std::string& t : texts) grid.push_back(t.data());

    static char sentinel[] = "untouched";
    std::vector<char*> plan(static_cast<std::size_t>(n) * planRows, sentinel);
    const bool laidOut = getPlanTable(title.data(), n, grid.data(), plan.data());

    bool valid = known;
    for (int i = 0; i < n && valid; ++i) {
        const long k = std::strtol(grid[i], nullptr, 10);
        valid = k >= 1 && k <= columns;
    }
    FUZZ_CHECK(laidOut == valid);
    if (!laidOut) {
        for (char* p : plan) FUZZ_CHECK(p == sentinel);
        return 0;
    }
    const int* cells = getTable(title.data());
    for (int i = 0; i < n; ++i) {
        const int column = static_cast<int>(std::strtol(grid[i], nullptr, 10)) - 1;
        FUZZ_CHECK(plan[i] == grid[i] && plan[n + i] == grid[n + i]);
        for (int j = 0; j < runs; ++j)
            FUZZ_CHECK(plan[(j + 2) * n + i] == grid[(cells[j * columns + column] + 1) * n + i]);
    }
    return 0;
}
