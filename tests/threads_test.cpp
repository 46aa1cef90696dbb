// Every export from several threads at once: each thread repeats a fixed workload with its
// own output arrays for a couple of seconds and compares every result, bit for bit, with the
// same workload run on one thread first. Run under ThreadSanitizer by scripts/run-checks.sh.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "halvex_fixture.h"
#include "orvane_fixture.h"

namespace {

// Everything one pass of the workload produces, as raw bytes.
struct Record {
    std::vector<unsigned char> bytes;
    template <class T>
    void add(const T& value) {
        const auto* p = reinterpret_cast<const unsigned char*>(&value);
        bytes.insert(bytes.end(), p, p + sizeof value);
    }
    template <class T>
    void add(const std::vector<T>& values) {
        for (const T& v : values) add(v);
    }
};

// One pass over every export, with output arrays of its own. `salt` varies nothing in the
// results; it only keeps the threads from running in lockstep.
Record workload(unsigned salt) {
    Orvane& o = Orvane::instance();
    const Halvex& h = Halvex::instance();
    Record r;
    o.initialize();
    h.initialize();

    std::vector<char*> titles(orvane::tableCount, nullptr);
    r.add(o.listTableTitle(titles.data()));
    for (char* t : titles) r.add(std::string(t).size());

    for (int k = 0; k < orvane::tableCount; ++k) {
        const char* name = allTitles[(k + salt) % orvane::tableCount];
        auto title = text(name);
        int columns = 0, levels = 0, runs = 0;
        r.add(o.getProperty(title.data(), columns, levels, runs));
        r.add(columns), r.add(levels), r.add(runs);
        const int* cells = o.getTable(title.data());
        r.add(std::vector<int>(cells, cells + runs * columns));

        std::vector<double> results(runs);
        for (int j = 0; j < runs; ++j) results[j] = 0.1 * j + 1.0 / (j + 3);

        std::vector<double> average(levels * columns, 0.0);
        r.add(o.getAverage(title.data(), results.data(), average.data()));
        r.add(average);

        std::vector<double> s(columns, -1.0);
        r.add(o.getSValue(title.data(), results.data(), s.data()));
        r.add(s);

        for (int c2 = 1; c2 < columns; ++c2) {
            std::vector<double> pair(levels * levels, 0.0);
            r.add(o.getInteractValue(title.data(), 0, c2, results.data(), pair.data()));
            r.add(pair);
        }

        // One factor per column, as numbers, captions and level labels.
        std::vector<std::string> texts;
        for (int i = 0; i < columns; ++i) texts.push_back(std::to_string(columns - i));
        for (int i = 0; i < columns; ++i) texts.push_back("F" + std::to_string(i));
        for (int l = 0; l < levels; ++l)
            for (int i = 0; i < columns; ++i) texts.push_back("F" + std::to_string(i) + "L" + std::to_string(l));
        std::vector<char*> grid;
        for (std::string& t : texts) grid.push_back(t.data());
        std::vector<char*> plan(static_cast<size_t>(columns) * (runs + 2), nullptr);
        r.add(o.getPlanTable(title.data(), columns, grid.data(), plan.data()));
        // Which grid cell each plan entry points at (-1: none).
        for (char* p : plan) {
            int cell = -1;
            for (size_t g = 0; g < grid.size() && cell < 0; ++g)
                if (grid[g] == p) cell = static_cast<int>(g);
            r.add(cell);
        }
    }

    const int df1s[] = {1, 4, 13, 21, 999, 1000};
    const int df2s[] = {1, 20, 31, 998, 999, 1000};
    for (int df1 : df1s)
        for (int df2 : df2s) {
            for (const char* key : {"F001", "F005", "F010"}) r.add(h.find(key, df1, df2));
            r.add(h.evidence(df1, df2, 2.5));
        }
    o.finalize();
    h.finalize();
    return r;
}

TEST(Threads, EveryExportAgreesBitForBitWithASingleThread) {
    std::vector<Record> expected;
    for (unsigned salt = 0; salt < orvane::tableCount; ++salt) expected.push_back(workload(salt));

    const unsigned threadCount = std::max(4u, std::thread::hardware_concurrency());
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    std::atomic<long> passes{0}, mismatches{0};
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < threadCount; ++t)
        threads.emplace_back([&, t] {
            unsigned salt = t;
            do {
                salt = (salt + 1) % orvane::tableCount;
                if (workload(salt).bytes != expected[salt].bytes) ++mismatches;
                ++passes;
            } while (std::chrono::steady_clock::now() < until);
        });
    for (std::thread& t : threads) t.join();

    EXPECT_EQ(mismatches.load(), 0) << "of " << passes.load() << " passes";
    EXPECT_GE(passes.load(), static_cast<long>(threadCount));
}

}  // namespace
