// A host of the installed libraries: loads liborvane.so and libhalvex.so from the paths the
// CMake package gives (ORVANE_LIBRARY, HALVEX_LIBRARY), resolves every export by its exported
// name and calls each once, checking the answers against values worked out by hand.
//
// Build it against an installed tree (see CMakeLists.txt beside this file):
//   cmake -S . -B build -DCMAKE_PREFIX_PATH=<prefix> && cmake --build build && build/consumer

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "halvex.h"
#include "orvane.h"

namespace {

int failures = 0;

void check(bool ok, const char* what) {
    std::printf("%-60s %s\n", what, ok ? "ok" : "FAILED");
    if (!ok) ++failures;
}

void* load(const char* path) {
    void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        std::fprintf(stderr, "consumer: cannot load %s: %s\n", path, dlerror());
        std::exit(1);
    }
    return handle;
}

// The export `name` of `handle` as a pointer of type Fn; a missing export ends the program.
template <class Fn>
Fn resolve(void* handle, const char* name) {
    void* address = dlsym(handle, name);
    if (address == nullptr) {
        std::fprintf(stderr, "consumer: no export named %s\n", name);
        std::exit(1);
    }
    return reinterpret_cast<Fn>(address);
}

bool equal(const double* got, const double* want, int count) {
    for (int i = 0; i < count; ++i)
        if (got[i] != want[i]) return false;
    return true;
}

}  // namespace

int main() {
    void* orvaneLibrary = load(ORVANE_LIBRARY);
    void* halvexLibrary = load(HALVEX_LIBRARY);

    using namespace orvane;
    auto designInitialize = resolve<HookFn>(orvaneLibrary, initializeName);
    auto designFinalize = resolve<HookFn>(orvaneLibrary, finalizeName);
    auto listTableTitle = resolve<ListTableTitleFn>(orvaneLibrary, listTableTitleName);
    auto getProperty = resolve<GetPropertyFn>(orvaneLibrary, getPropertyName);
    auto getTable = resolve<GetTableFn>(orvaneLibrary, getTableName);
    auto getPlanTable = resolve<GetPlanTableFn>(orvaneLibrary, getPlanTableName);
    auto getAverage = resolve<GetAverageFn>(orvaneLibrary, getAverageName);
    auto getSValue = resolve<GetSValueFn>(orvaneLibrary, getSValueName);
    auto getInteractValue = resolve<GetInteractValueFn>(orvaneLibrary, getInteractValueName);

    auto analyseInitialize = resolve<halvex::HookFn>(halvexLibrary, halvex::initializeName);
    auto analyseFinalize = resolve<halvex::HookFn>(halvexLibrary, halvex::finalizeName);
    auto find = resolve<halvex::FindFn>(halvexLibrary, halvex::findName);
    auto evidence = resolve<halvex::EvidenceFn>(halvexLibrary, halvex::evidenceName);

    designInitialize();
    analyseInitialize();

    // The catalogue.
    char* titles[tableCount] = {};
    const int count = listTableTitle(titles);
    bool listed = false;
    for (int i = 0; i < tableCount && count == tableCount; ++i) listed = listed || std::strcmp(titles[i], "L8_2_7") == 0;
    check(count == tableCount && listed, "listTableTitle: eleven titles, L8_2_7 among them");

    char l8[] = "L8_2_7";
    int columns = 0, levels = 0, runs = 0;
    check(getProperty(l8, columns, levels, runs) && columns == 7 && levels == 2 && runs == 8,
          "getProperty(L8_2_7): 7 columns, 2 levels, 8 runs");

    // The L4 array: runs (1 1 1), (1 2 2), (2 1 2), (2 2 1).
    char l4[] = "L4_2_3";
    const int l4Cells[] = {1, 1, 1, 1, 2, 2, 2, 1, 2, 2, 2, 1};
    const int* cells = getTable(l4);
    check(cells != nullptr && std::memcmp(cells, l4Cells, sizeof l4Cells) == 0, "getTable(L4_2_3): the Level matrix");

    // Two factors on columns 1 and 3 of the L4 array: the plan takes the label rows the
    // matrix gives those columns, run by run.
    char c1[] = "1", c3[] = "3", temp[] = "temperature", time[] = "time";
    char low[] = "low", high[] = "high", shortTime[] = "short", longTime[] = "long";
    char* grid[2 * 4] = {c1, c3, temp, time, low, shortTime, high, longTime};
    char* plan[2 * 6] = {};
    char* const wantPlan[2 * 6] = {c1, c3, temp, time, low, shortTime, low, longTime, high, longTime, high, shortTime};
    check(getPlanTable(l4, 2, grid, plan) && std::memcmp(plan, wantPlan, sizeof plan) == 0,
          "getPlanTable(L4_2_3, columns 1 and 3): the plan");

    // Results 1, 2, 3, 4 of the four runs. Level means, level-major: column 1 (1+2)/2 and
    // (3+4)/2, column 2 (1+3)/2 and (2+4)/2, column 3 (1+4)/2 and (2+3)/2.
    double results[] = {1.0, 2.0, 3.0, 4.0};
    double average[2 * 3] = {};
    const double wantAverage[] = {1.5, 2.0, 2.5, 3.5, 3.0, 2.5};
    check(getAverage(l4, results, average) && equal(average, wantAverage, 6), "getAverage(L4_2_3)");

    // Sums of squares: (T1^2 + T2^2) / 2 - 10^2 / 4 with level totals (3, 7), (4, 6), (5, 5).
    double s[3] = {};
    const double wantS[] = {4.0, 1.0, 0.0};
    check(getSValue(l4, results, s) && equal(s, wantS, 3), "getSValue(L4_2_3)");

    // Columns 1 and 2 take each level pair once: one run per cell, divisor 1.
    double interact[2 * 2] = {};
    const double wantInteract[] = {1.0, 3.0, 2.0, 4.0};
    check(getInteractValue(l4, 0, 1, results, interact) == 4 && equal(interact, wantInteract, 4),
          "getInteractValue(L4_2_3, columns 1 and 2)");

    // F(2, 1): the upper quantiles are (alpha^-2 - 1) / 2, i.e. 49.5, 199.5 and 4999.5, held
    // to three significant digits.
    char f010[] = "F010", f005[] = "F005", f001[] = "F001", none[] = "F050";
    check(find(f010, 2, 1) == 49.5 && find(f005, 2, 1) == 200.0 && find(f001, 2, 1) == 5000.0,
          "find(F010 / F005 / F001, 2, 1): 49.5, 200, 5000");
    check(find(none, 2, 1) == -1.0, "find(F050, 2, 1): no such table, -1");
    check(evidence(2, 1, 49.0) == 0 && evidence(2, 1, 199.5) == 1 && evidence(2, 1, 200.0) == 2 &&
              evidence(2, 1, 5000.0) == 3,
          "evidence(2, 1, ratio): grades 0 to 3");

    analyseFinalize();
    designFinalize();
    dlclose(halvexLibrary);
    dlclose(orvaneLibrary);

    std::printf("%s\n", failures == 0 ? "every export answered as expected" : "some exports answered wrongly");
    return failures == 0 ? 0 : 1;
}
