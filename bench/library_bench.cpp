// The two libraries under the clock, each figure beside its reference in the same run:
//   Halvex  evidence and find against three F quantiles computed with Boost.Math, on the
//           grid and off it on both axes (the index answers every input alike; the inputs
//           are those that once cost the table scans least and most);
//   Orvane  the statistics exports against a lower bound, a loop that reads the results
//           and the Level matrix once and adds, and the allocations each call makes.
// scripts/bench.sh turns the run into a table of ratios.

#include <benchmark/benchmark.h>

#include <boost/math/distributions/fisher_f.hpp>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "counting_new.h"
#include "exports.h"

namespace {

// Both libraries with every export resolved, or the program stops: a benchmark of a missing
// export would measure nothing. Each benchmark takes its export's pointer once, before its
// loop, so that only the call is timed.
struct Libraries {
    Orvane& orvane = Orvane::instance();
    Halvex& halvex = Halvex::instance();

    static Libraries& instance() {
        static Libraries loaded;
        const Orvane& o = loaded.orvane;
        const Halvex& h = loaded.halvex;
        if (!o.getAverage || !o.getSValue || !o.getInteractValue || !o.getPlanTable || !o.getTable ||
            !o.getProperty || !h.findFn || !h.evidence) {
            std::fprintf(stderr, "cannot load the libraries or resolve their exports\n");
            std::exit(2);
        }
        return loaded;
    }
};

Libraries& lib() { return Libraries::instance(); }

// ---- Halvex ----------------------------------------------------------------------------

struct Degrees {
    const char* name;
    int df1, df2;
};

// "grid" on the grid, "row" where the row pass moves df2. The last ones, where df1 resolves
// in no table or in one only, took every scan over every table twice before the tables had
// an index.
const Degrees degrees[] = {
    {"grid_1_1", 1, 1},          // first entry of every table
    {"grid_4_20", 4, 20},        // a four-level factor against 20 error degrees of freedom
    {"grid_999_999", 999, 999},  // last entry of every table
    {"row_4_31", 4, 31},         // row pass once, then on the grid
    {"row_4_998", 4, 998},       // row pass to 1000 (to 999 in the 10 % table)
    {"row_21_998", 21, 998},     // df1 21: column pass in the 10 % table only
    {"row_1000_998", 1000, 998}, // no table resolves df1: every pass, twice
};

double boostCritical(int df1, int df2, double alpha) {
    return boost::math::quantile(boost::math::complement(boost::math::fisher_f(df1, df2), alpha));
}

void Boost_quantiles(benchmark::State& state) {
    const Degrees& d = degrees[state.range(0)];
    for (auto _ : state) {
        double c10 = boostCritical(d.df1, d.df2, 0.10);
        double c05 = boostCritical(d.df1, d.df2, 0.05);
        double c01 = boostCritical(d.df1, d.df2, 0.01);
        benchmark::DoNotOptimize(c10);
        benchmark::DoNotOptimize(c05);
        benchmark::DoNotOptimize(c01);
    }
    state.SetLabel(d.name);
}

void Halvex_evidence(benchmark::State& state) {
    const Degrees& d = degrees[state.range(0)];
    const halvex::EvidenceFn evidence = lib().halvex.evidence;
    double ratio = 3.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ratio);
        int grade = evidence(d.df1, d.df2, ratio);
        benchmark::DoNotOptimize(grade);
    }
    state.SetLabel(d.name);
}

void Halvex_find(benchmark::State& state) {
    const Degrees& d = degrees[state.range(0)];
    const halvex::FindFn find = lib().halvex.findFn;
    char key[] = "F001";
    for (auto _ : state) {
        double value = find(key, d.df1, d.df2);
        benchmark::DoNotOptimize(value);
    }
    state.SetLabel(d.name);
}

void degreeCases(benchmark::internal::Benchmark* b) {
    for (int i = 0; i < static_cast<int>(std::size(degrees)); ++i) b->Arg(i);
}

BENCHMARK(Boost_quantiles)->Apply(degreeCases);
BENCHMARK(Halvex_evidence)->Apply(degreeCases);
BENCHMARK(Halvex_find)->Apply(degreeCases);

// ---- Orvane ----------------------------------------------------------------------------

const char* const titles[] = {"L4_2_3", "L50_5_11"};

struct Array {
    std::vector<char> title;
    int columns = 0, levels = 0, runs = 0;
    const int* cells = nullptr;
    std::vector<double> results;

    explicit Array(const char* name) : title(name, name + std::string(name).size() + 1) {
        lib().orvane.getProperty(title.data(), columns, levels, runs);
        cells = lib().orvane.getTable(title.data());
        for (int j = 0; j < runs; ++j) results.push_back(1.0 + 0.25 * ((j * 7) % 13));
    }
};

// Allocations per call of the measured export, as a counter.
template <class Body>
void measured(benchmark::State& state, const char* title, Body body) {
    const long before = allocationCount();
    for (auto _ : state) body();
    state.counters["allocs"] =
        benchmark::Counter(static_cast<double>(allocationCount() - before) / static_cast<double>(state.iterations()));
    state.SetLabel(title);
}

// The lower bound: the results and the Level matrix read once and added up.
void Orvane_bound(benchmark::State& state) {
    Array a(titles[state.range(0)]);
    measured(state, titles[state.range(0)], [&] {
        double sum = 0.0;
        int levels = 0;
        for (int j = 0; j < a.runs; ++j) sum += a.results[j];
        for (int k = 0; k < a.runs * a.columns; ++k) levels += a.cells[k];
        benchmark::DoNotOptimize(sum);
        benchmark::DoNotOptimize(levels);
    });
}

void Orvane_getAverage(benchmark::State& state) {
    Array a(titles[state.range(0)]);
    std::vector<double> out(a.levels * a.columns, 0.0);
    const orvane::GetAverageFn getAverage = lib().orvane.getAverage;
    measured(state, titles[state.range(0)], [&] {
        bool ok = getAverage(a.title.data(), a.results.data(), out.data());
        benchmark::DoNotOptimize(ok);
        benchmark::ClobberMemory();
    });
}

void Orvane_getSValue(benchmark::State& state) {
    Array a(titles[state.range(0)]);
    std::vector<double> out(a.columns, 0.0);
    const orvane::GetSValueFn getSValue = lib().orvane.getSValue;
    measured(state, titles[state.range(0)], [&] {
        bool ok = getSValue(a.title.data(), a.results.data(), out.data());
        benchmark::DoNotOptimize(ok);
        benchmark::ClobberMemory();
    });
}

void Orvane_getInteractValue(benchmark::State& state) {
    Array a(titles[state.range(0)]);
    std::vector<double> out(a.levels * a.levels, 0.0);
    const orvane::GetInteractValueFn getInteractValue = lib().orvane.getInteractValue;
    measured(state, titles[state.range(0)], [&] {
        int cells = getInteractValue(a.title.data(), 0, 1, a.results.data(), out.data());
        benchmark::DoNotOptimize(cells);
        benchmark::ClobberMemory();
    });
}

void Orvane_getPlanTable(benchmark::State& state) {
    Array a(titles[state.range(0)]);
    const int n = a.columns;
    // Column numbers, captions and level labels, one factor per column.
    std::vector<std::string> texts;
    for (int i = 0; i < n; ++i) texts.push_back(std::to_string(i + 1));
    for (int i = 0; i < n; ++i) texts.push_back("factor " + std::to_string(i + 1));
    for (int l = 0; l < a.levels; ++l)
        for (int i = 0; i < n; ++i) texts.push_back("level " + std::to_string(l + 1));
    std::vector<char*> grid;
    for (std::string& t : texts) grid.push_back(t.data());
    std::vector<char*> plan(static_cast<std::size_t>(n) * (a.runs + 2));
    const orvane::GetPlanTableFn getPlanTable = lib().orvane.getPlanTable;
    measured(state, titles[state.range(0)], [&] {
        bool ok = getPlanTable(a.title.data(), n, grid.data(), plan.data());
        benchmark::DoNotOptimize(ok);
        benchmark::ClobberMemory();
    });
}

void titleCases(benchmark::internal::Benchmark* b) {
    for (int i = 0; i < static_cast<int>(std::size(titles)); ++i) b->Arg(i);
}

BENCHMARK(Orvane_bound)->Apply(titleCases);
BENCHMARK(Orvane_getAverage)->Apply(titleCases);
BENCHMARK(Orvane_getSValue)->Apply(titleCases);
BENCHMARK(Orvane_getInteractValue)->Apply(titleCases);
BENCHMARK(Orvane_getPlanTable)->Apply(titleCases);

}  // namespace

BENCHMARK_MAIN();
