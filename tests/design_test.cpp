// getPlanTable, getAverage, getInteractValue and getSValue through their exported names:
// worked examples, refusals, the add-into-output contract, and bit-for-bit agreement with
// the stated order of operations on every array for arbitrary finite results.

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

#include "orvane_fixture.h"

namespace {

// Checks the four functions in two ways: against tables of fixed expected values, and against
// reference functions that redo the arithmetic one step at a time. Titles and grid texts are
// copied into writable buffers, the call goes through the one shared library instance, and the
// test then compares the array it passed in. The reference functions read the cells from getTable,
// so they check the arithmetic on those cells, while the fixed examples also pin which run belongs
// to which level. getAverage and getInteractValue add into their output, so its starting contents
// are part of the expected result.
Orvane& lib() { return Orvane::instance(); }

// ---------------------------------------------------------------- plan

// A factor grid of writable strings, n factors, rows of text given row by row.
struct Grid {
    // Owns the characters that cells points to. A copied Grid would have cells pointing into the
    // original, so build each one in place.
    std::vector<std::vector<char>> storage;
    std::vector<char*> cells;
    explicit Grid(const std::vector<std::string>& texts) {
        storage.reserve(texts.size());
        for (const auto& t : texts) storage.push_back(text(t));
        // Pointers are taken once every string is stored, in the order of the texts. For n factors
        // the column texts are at 0 .. n - 1, the names at n .. 2n - 1, and level L of factor i at
        // (L + 1) * n + i.
        for (auto& s : storage) cells.push_back(s.data());
    }
    // Searches by content and returns the first match, so a grid searched this way needs distinct
    // texts for the pointer comparison to mean anything. Gives null when the text is absent.
    char* at(const std::string& s) {
        for (auto& c : storage)
            if (s == c.data()) return c.data();
        return nullptr;
    }
};

TEST(PlanTable, LaysOutPointersIntoTheFactorGrid) {
    struct Case {
        std::vector<std::string> grid;
        std::vector<std::string> plan;
    };
    // In L4_2_3 the first column holds levels 1, 1, 2, 2 and the third 1, 2, 2, 1. Below the
    // column texts and names, the first grid therefore gives the runs A1 B1, A1 B2, A2 B2, A2 B1.
    const Case cases[] = {
        {{"1", "3", "A", "B", "A1", "B1", "A2", "B2"},
         {"1", "3", "A", "B", "A1", "B1", "A1", "B2", "A2", "B2", "A2", "B1"}},
        {{"3", "1", "B", "A", "B1", "A1", "B2", "A2"},
         {"3", "1", "B", "A", "B1", "A1", "B2", "A1", "B2", "A2", "B1", "A2"}},
        // Column texts read as strtol reads them: leading blanks, a sign, trailing text.
        {{" 3", "+1xyz", "B", "A", "B1", "A1", "B2", "A2"},
         {" 3", "+1xyz", "B", "A", "B1", "A1", "B2", "A1", "B2", "A2", "B1", "A2"}},
        // Two factors on one column get the same levels.
        {{"2", "02", "P", "Q", "P1", "Q1", "P2", "Q2"},
         {"2", "02", "P", "Q", "P1", "Q1", "P2", "Q2", "P1", "Q1", "P2", "Q2"}},
    };
    for (const Case& c : cases) {
        Grid grid(c.grid);
        // One row of column texts, one of names and four runs, for two factors: (2 + 4) * 2 = 12
        // cells.
        std::vector<char*> plan(12, nullptr);
        auto title = text("L4_2_3");
        ASSERT_TRUE(lib().getPlanTable(title.data(), 2, grid.cells.data(), plan.data()));
        for (size_t i = 0; i < plan.size(); ++i) {
            ASSERT_NE(plan[i], nullptr);
            EXPECT_STREQ(plan[i], c.plan[i].c_str()) << i;
            // Equal text is not enough: the plan holds the caller's own pointers, so the grid must
            // outlive any use of the plan.
            EXPECT_EQ(plan[i], grid.at(c.plan[i])) << "not the grid's own pointer at " << i;
        }
    }
}

TEST(PlanTable, FiveLevelArrayOneFactor) {
    Grid grid({"2", "Speed", "s1", "s2", "s3", "s4", "s5"});
    std::vector<char*> plan(52, nullptr);
    auto title = text("L50_5_11");
    ASSERT_TRUE(lib().getPlanTable(title.data(), 1, grid.cells.data(), plan.data()));
    const char* expected[] = {"s1", "s2", "s3", "s4", "s5"};
    for (int j = 0; j < 5; ++j) EXPECT_STREQ(plan[2 + j], expected[j]);
    const int* cells = lib().getTable(title.data());
    // Column text 2 is index 1 among the 11 columns. Level L lies at grid.cells[1 + L], so level 1
    // is index 2, the text s1.
    for (int j = 0; j < 50; ++j) EXPECT_EQ(plan[2 + j], grid.cells[1 + cells[j * 11 + 1]]) << j;
}

TEST(PlanTable, RefusalsLeaveThePlanUntouched) {
    struct Case {
        const char* title;
        int n;
        std::vector<std::string> grid;
        bool result;
    };
    // A factor count of zero or below succeeds with nothing to lay out, while an unknown title or
    // a column outside 1 .. 3 gives false. Text without a number and a number too large for the
    // integer types are refused in the same way.
    const Case cases[] = {
        {"L4_2_4", 1, {"1", "A", "A1", "A2"}, false},
        {"l4_2_3", 1, {"1", "A", "A1", "A2"}, false},
        {nullptr, 1, {"1", "A", "A1", "A2"}, false},
        {"L4_2_3", 0, {"1", "A", "A1", "A2"}, true},
        {"L4_2_3", -3, {"1", "A", "A1", "A2"}, true},
        {"L4_2_3", 1, {"0", "A", "A1", "A2"}, false},
        {"L4_2_3", 1, {"4", "A", "A1", "A2"}, false},
        {"L4_2_3", 1, {"-1", "A", "A1", "A2"}, false},
        {"L4_2_3", 1, {"abc", "A", "A1", "A2"}, false},
        {"L4_2_3", 1, {"99999999999999999999", "A", "A1", "A2"}, false},
        // One good factor does not get written when a later one is out of range.
        {"L4_2_3", 2, {"1", "9", "A", "B", "A1", "B1", "A2", "B2"}, false},
    };
    for (const Case& c : cases) {
        Grid grid(c.grid);
        char marker[] = "untouched";
        // Every slot starts with an address that no grid cell has, so any write from the grid
        // shows as a changed pointer.
        std::vector<char*> plan(12, marker);
        auto title = c.title ? text(c.title) : std::vector<char>{};
        char* t = c.title ? title.data() : nullptr;
        EXPECT_EQ(lib().getPlanTable(t, c.n, grid.cells.data(), plan.data()), c.result) << c.grid[0];
        for (char* p : plan) EXPECT_EQ(p, marker);
    }
}

// More factors than getPlanTable keeps converted column numbers for (a call may repeat
// columns): every factor laid out from its own column text, and a bad text after the kept
// ones still refuses before anything is written.
TEST(PlanTable, ManyFactorsOnRepeatedColumns) {
    const int n = 100, columns = 7, runs = 8;
    std::vector<std::string> texts;
    for (int i = 0; i < n; ++i) {
        const std::string number = std::to_string(i % columns + 1);
        // The spelling cycles with i: factor 0 gets a leading blank and 1, factor 1 gets +2x,
        // factor 2 gets a plain 3. All of them must read as i % 7 + 1.
        texts.push_back(i % 3 == 0 ? " " + number : i % 3 == 1 ? "+" + number + "x" : number);
    }
    // Row 1 is the names, rows 2 and 3 are levels 1 and 2. Each text carries its row and factor,
    // so a failure message data point can be traced to one cell.
    for (int row = 1; row <= 3; ++row)
        for (int i = 0; i < n; ++i) texts.push_back("r" + std::to_string(row) + "f" + std::to_string(i));
    auto title = text("L8_2_7");
    const int* cells = lib().getTable(title.data());

    Grid grid(texts);
    std::vector<char*> plan(static_cast<size_t>(n) * (runs + 2), nullptr);
    ASSERT_TRUE(lib().getPlanTable(title.data(), n, grid.cells.data(), plan.data()));
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(plan[i], grid.cells[i]);
        EXPECT_EQ(plan[n + i], grid.cells[n + i]);
        // The grid row of a level is the level plus one: for factor 5 at level 2 the expected
        // pointer is cell 3 * 100 + 5, whose text is r3f5.
        for (int j = 0; j < runs; ++j)
            EXPECT_EQ(plan[(j + 2) * n + i], grid.cells[(cells[j * columns + i % columns] + 1) * n + i])
                << "factor " << i << " run " << j;
    }

    // The single bad text goes first, last and at two neighbouring places between. The column
    // number 8 is one past the last column of L8_2_7, and each round starts from a fresh copy so
    // that only one text is wrong.
    for (int bad : {0, 63, 64, n - 1}) {
        std::vector<std::string> wrong = texts;
        wrong[bad] = "8";
        Grid refused(wrong);
        char marker[] = "untouched";
        std::vector<char*> untouched(plan.size(), marker);
        EXPECT_FALSE(lib().getPlanTable(title.data(), n, refused.cells.data(), untouched.data())) << bad;
        for (char* p : untouched) ASSERT_EQ(p, marker) << bad;
    }
}

// ---------------------------------------------------------------- averages and variation

const std::vector<double> oneToFour = {1, 2, 3, 4};
// These add up to 58 and their squares to 500, which the total variation check further down relies
// on.
const std::vector<double> eightRuns = {3, 5, 4, 6, 8, 10, 9, 13};
const std::vector<double> oneToNine = {1, 2, 3, 4, 5, 6, 7, 8, 9};

std::vector<double> sequence(int n) {
    std::vector<double> v;
    for (int i = 1; i <= n; ++i) v.push_back(i);
    return v;
}

TEST(Average, WorkedExamples) {
    struct Case {
        const char* title;
        std::vector<double> results;
        double initial;
        std::vector<double> expected;
    };
    // Output is one row per level, one entry per column. For L4_2_3 with results 1 to 4, level 1
    // gives (1 + 2) / 2 = 1.5, (1 + 3) / 2 = 2 and (1 + 4) / 2 = 2.5, then level 2 gives 3.5, 3
    // and 2.5.
    const Case cases[] = {
        {"L4_2_3", oneToFour, 0.0, {1.5, 2.0, 2.5, 3.5, 3.0, 2.5}},
        {"L4_2_3", oneToFour, 1.0, {2.0, 2.5, 3.0, 4.0, 3.5, 3.0}},  // (1 + total) / 2
        {"L8_2_7", eightRuns, 0.0, {4.5, 6.5, 7.5, 6.0, 7.5, 7.5, 7.0, 10.0, 8.0, 7.0, 8.5, 7.0, 7.0, 7.5}},
        {"L9_3_4", oneToNine, 0.0, {2, 4, 5, 5, 5, 5, 5, 5, 8, 6, 5, 5}},
    };
    for (const Case& c : cases) {
        auto title = text(c.title);
        std::vector<double> results = c.results;
        std::vector<double> output(c.expected.size(), c.initial);
        EXPECT_TRUE(lib().getAverage(title.data(), results.data(), output.data()));
        EXPECT_EQ(output, c.expected) << c.title;
    }
}

TEST(InteractValue, WorkedExamples) {
    struct Case {
        const char* title;
        int c1, c2;
        std::vector<double> results;
        std::vector<double> expected;
    };
    // The level of c1 varies fastest in the output, so swapping c1 and c2 transposes it. In L8_2_7
    // each pair of levels has two runs: the first entry is (3 + 5) / 2 = 4, and the second, c1 at
    // level 2 and c2 at level 1, is (8 + 10) / 2 = 9.
    const Case cases[] = {
        {"L4_2_3", 0, 1, oneToFour, {1, 3, 2, 4}},
        {"L4_2_3", 1, 0, oneToFour, {1, 2, 3, 4}},
        {"L8_2_7", 0, 1, eightRuns, {4, 9, 5, 11}},
        {"L9_3_4", 0, 1, oneToNine, {1, 4, 7, 2, 5, 8, 3, 6, 9}},
        {"L9_3_4", 1, 0, oneToNine, {1, 2, 3, 4, 5, 6, 7, 8, 9}},
    };
    for (const Case& c : cases) {
        auto title = text(c.title);
        std::vector<double> results = c.results;
        std::vector<double> output(c.expected.size(), 0.0);
        // Success returns the number of cells filled, levels times levels, not a plain true.
        EXPECT_EQ(lib().getInteractValue(title.data(), c.c1, c.c2, results.data(), output.data()),
                  static_cast<int>(c.expected.size()));
        EXPECT_EQ(output, c.expected) << c.title << " " << c.c1 << "," << c.c2;
    }
}

TEST(SValue, WorkedExamples) {
    struct Case {
        const char* title;
        std::vector<double> results;
        std::vector<double> expected;
    };
    // For results 1 to 4 the correction is 10 * 10 / 4 = 25. The first column has level totals 3
    // and 7, so its value is (9 + 49) / 2 - 25 = 4. Equal results leave no variation in any
    // column.
    const Case cases[] = {
        {"L4_2_3", oneToFour, {4, 1, 0}},
        {"L8_2_7", eightRuns, {60.5, 4.5, 0.5, 12.5, 0.5, 0.5, 0.5}},
        {"L9_3_4", oneToNine, {54, 6, 0, 0}},
        {"L16_4_5", sequence(16), {320, 20, 0, 0, 0}},
        {"L4_2_3", {-1, 1, -1, 1}, {0, 4, 0}},
        {"L8_2_7", std::vector<double>(8, 5.0), std::vector<double>(7, 0.0)},
    };
    for (const Case& c : cases) {
        auto title = text(c.title);
        std::vector<double> results = c.results;
        std::vector<double> output(c.expected.size(), 123.0);  // overwritten, whatever it held
        EXPECT_TRUE(lib().getSValue(title.data(), results.data(), output.data()));
        EXPECT_EQ(output, c.expected) << c.title;
    }
}

TEST(SValue, ColumnsOfAFullArrayAddUpToTheTotalVariation) {
    auto title = text("L8_2_7");
    std::vector<double> results = eightRuns, output(7);
    ASSERT_TRUE(lib().getSValue(title.data(), results.data(), output.data()));
    double sum = 0;
    for (double s : output) sum += s;
    // Sum of squares 500 less the correction 58 * 58 / 8 = 420.5, which is 79.5. Exact equality
    // holds because every value here is a multiple of one half and needs no rounding.
    EXPECT_EQ(sum, 500.0 - 420.5);
}

TEST(Refusals, UnknownTitleOrBadColumnsTouchNothing) {
    std::vector<double> results(50, 1.0);
    // One character too many, nothing at all, and only the beginning of a real title: a title has
    // to match in full.
    for (const char* wrong : {"L8_2_70", "", "L8"}) {
        auto title = text(wrong);
        std::vector<double> output(64, 7.0);
        EXPECT_FALSE(lib().getAverage(title.data(), results.data(), output.data()));
        EXPECT_FALSE(lib().getSValue(title.data(), results.data(), output.data()));
        EXPECT_EQ(lib().getInteractValue(title.data(), 0, 1, results.data(), output.data()), -1);
        EXPECT_EQ(output, std::vector<double>(64, 7.0)) << wrong;
    }
    std::vector<double> output(64, 7.0);
    EXPECT_FALSE(lib().getAverage(nullptr, results.data(), output.data()));
    EXPECT_FALSE(lib().getSValue(nullptr, results.data(), output.data()));
    EXPECT_EQ(lib().getInteractValue(nullptr, 0, 1, results.data(), output.data()), -1);

    auto title = text("L8_2_7");
    const int big = std::numeric_limits<int>::max(), small = std::numeric_limits<int>::min();
    // Column indexes count from 0 here, unlike the column texts of a plan, so 7 is already one
    // past the end of L8_2_7. Equal columns are refused too, and the int limits would expose a
    // range check that overflows.
    for (auto [c1, c2] : {std::pair{0, 0}, {3, 3}, {-1, 0}, {0, -1}, {7, 0}, {0, 7}, {big, 0}, {0, small}})
        EXPECT_EQ(lib().getInteractValue(title.data(), c1, c2, results.data(), output.data()), -1) << c1 << "," << c2;
    EXPECT_EQ(output, std::vector<double>(64, 7.0));
}

// ---------------------------------------------------------------- bit-for-bit

// The stated order of operations, written out independently: each sum stored as a double,
// runs ascending, integer divisors converted to double, squares as products.
std::vector<double> referenceAverage(const int* cells, ArrayShape s, const std::vector<double>& y,
                                     std::vector<double> out) {
    for (int c = 0; c < s.columns; ++c)
        for (int j = 0; j < s.runs; ++j) {
            // The volatile store rounds each sum to a double before the next addition, so no extra
            // precision is carried along. The first addition starts from what the caller left in
            // out.
            volatile double sum = out[(cells[j * s.columns + c] - 1) * s.columns + c] + y[j];
            out[(cells[j * s.columns + c] - 1) * s.columns + c] = sum;
        }
    // Integer division comes first: 8 runs on 2 levels give 4 results per level. The starting
    // contents are divided along with the results.
    const double d = static_cast<double>(s.runs / s.levels);
    for (int c = 0; c < s.columns; ++c)
        for (int l = 0; l < s.levels; ++l) out[l * s.columns + c] = out[l * s.columns + c] / d;
    return out;
}

// Adds each result to the cell of its level pair, then divides every cell by the runs per pair.
// out must hold levels * levels values, with c1 selecting within a row and c2 the row.
std::vector<double> referenceInteract(const int* cells, ArrayShape s, int c1, int c2, const std::vector<double>& y,
                                      std::vector<double> out) {
    for (int j = 0; j < s.runs; ++j) {
        int l1 = cells[j * s.columns + c1], l2 = cells[j * s.columns + c2];
        volatile double sum = out[(l2 - 1) * s.levels + (l1 - 1)] + y[j];
        out[(l2 - 1) * s.levels + (l1 - 1)] = sum;
    }
    // Runs per pair of levels: 8 / 4 = 2 for L8_2_7 and 9 / 9 = 1 for L9_3_4.
    const double d = static_cast<double>(s.runs / (s.levels * s.levels));
    for (auto& v : out) v = v / d;
    return out;
}

// For each column, squares the level totals, adds them, divides by the runs per level and takes
// off the correction. Nothing is added to earlier output, so it needs no starting contents.
std::vector<double> referenceS(const int* cells, ArrayShape s, const std::vector<double>& y) {
    double g = 0;
    for (double v : y) {
        volatile double sum = g + v;
        g = sum;
    }
    // The grand total is squared before the division; dividing first could round differently and
    // change the last bit.
    const double cf = (g * g) / static_cast<double>(s.runs);
    std::vector<double> out(s.columns);
    for (int c = 0; c < s.columns; ++c) {
        std::vector<double> totals(s.levels, 0.0);
        for (int j = 0; j < s.runs; ++j) {
            volatile double sum = totals[cells[j * s.columns + c] - 1] + y[j];
            totals[cells[j * s.columns + c] - 1] = sum;
        }
        double acc = 0;
        for (double t : totals) {
            // Square and sum are stored separately so they cannot be fused into one operation with
            // a single rounding.
            volatile double square = t * t;
            volatile double sum = acc + square;
            acc = sum;
        }
        out[c] = acc / static_cast<double>(s.runs / s.levels) - cf;
    }
    return out;
}

// Stricter than ==, since 0.0 and -0.0 differ here. The sizes are compared first so that memcmp
// stays inside both arrays.
bool sameBits(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

TEST(BitForBit, EveryExportOnEveryArrayForArbitraryFiniteResults) {
    // The fixed seed repeats the same engine sequence on every run, so a failure can be
    // reproduced.
    std::mt19937_64 random(20261214);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-30, 30);
    for (int trial = 0; trial < 40; ++trial)
        for (const char* name : allTitles) {
            auto title = text(name);
            ArrayShape s = shapeOf(name);
            const int* cells = lib().getTable(title.data());
            std::vector<double> y(s.runs);
            // Scaling by powers of two from -30 to 30 mixes large and small results, which makes
            // the rounding depend on the order of addition.
            for (auto& v : y) v = std::ldexp(unit(random), exponent(random));
            std::vector<double> start(s.levels * s.columns);
            // Odd trials start from non-zero contents to cover adding into the output, even trials
            // from zero.
            for (auto& v : start) v = trial % 2 ? unit(random) : 0.0;

            std::vector<double> average = start;
            ASSERT_TRUE(lib().getAverage(title.data(), y.data(), average.data()));
            EXPECT_TRUE(sameBits(average, referenceAverage(cells, s, y, start))) << name;

            std::vector<double> variation(s.columns);
            ASSERT_TRUE(lib().getSValue(title.data(), y.data(), variation.data()));
            EXPECT_TRUE(sameBits(variation, referenceS(cells, s, y))) << name;

            // Walks through different column pairs as trial grows. With 3 columns, trial 7 gives
            // c1 = 1 and c2 = (2 + 1 + 1) % 3 = 1, and the next line moves c2 on to 2, as equal
            // columns would be refused.
            int c1 = trial % s.columns, c2 = (trial / s.columns + 1 + c1) % s.columns;
            if (c1 == c2) c2 = (c2 + 1) % s.columns;
            std::vector<double> pair(s.levels * s.levels, trial % 2 ? 0.5 : 0.0);
            ASSERT_EQ(lib().getInteractValue(title.data(), c1, c2, y.data(), pair.data()), s.levels * s.levels);
            EXPECT_TRUE(sameBits(pair, referenceInteract(cells, s, c1, c2, y,
                                                         std::vector<double>(pair.size(), trial % 2 ? 0.5 : 0.0))))
                << name << " " << c1 << "," << c2;
        }
}

TEST(BitForBit, VariationIsNotClampedAtZero) {
    // Column 0 has equal level totals, 1.3 and 1.3, but the rounded squares and CF differ in
    // the last bit, and the difference is reported as it comes out.
    auto title = text("L4_2_3");
    std::vector<double> y = {0.2, 1.1, 1.1, 0.2};
    std::vector<double> out(3);
    ASSERT_TRUE(lib().getSValue(title.data(), y.data(), out.data()));
    // In exact arithmetic both terms are 1.69, from (1.3 * 1.3 + 1.3 * 1.3) / 2 and 2.6 * 2.6 / 4,
    // so the negative value is rounding alone.
    EXPECT_LT(out[0], 0.0);
    EXPECT_TRUE(sameBits(out, referenceS(lib().getTable(title.data()), shapeOf("L4_2_3"), y)));
}

}  // namespace
