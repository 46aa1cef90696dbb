// The catalogue through listTableTitle, getProperty and getTable: titles, shapes, the
// construction rules of the standard arrays and the balance and orthogonality that the
// averaging exports divide by, all computed here rather than copied from the data.

#include <array>
#include <cstring>
#include <functional>
#include <map>

#include "orvane_fixture.h"

namespace {

// Checks the array catalogue through its loaded exports: first export names, hooks and repeated
// loading, then titles and shapes, and finally the contents of the matrices. The tests reach one
// shared library instance through lib(), and most pass titles as fresh writable buffers from
// text(), since the exports take char*. Cells are read run by run, so run r (from 0) and column c
// (from 0) sit at r * columns + c, and levels count from 1. Seven arrays are recomputed cell by
// cell from rules(); the other four rest on the listed runs and the balance checks.
Orvane& lib() { return Orvane::instance(); }

// The load is asserted first because an unloaded Library returns null for every name, and the
// second list, which expects null, would then pass without proving anything.
TEST(Exports, EveryExportResolvesByItsExportedName) {
    ASSERT_TRUE(lib().library.loaded());
    for (const char* name : {orvane::listTableTitleName, orvane::getPropertyName, orvane::getTableName,
                             orvane::getPlanTableName, orvane::getAverageName, orvane::getSValueName,
                             orvane::getInteractValueName, orvane::initializeName, orvane::finalizeName})
        EXPECT_NE(lib().library.address(name), nullptr) << name;
    // The placeholders the link used are gone, and internal names are not exported.
    for (const char* name : {"_getAverage$qpcpdt2", "__Design_Initialize", "getAverage", "DllEntryPoint",
                             "tableCatalogue"})
        EXPECT_EQ(lib().library.address(name), nullptr) << name;
}

// Each pass runs the hooks out of their usual order, and the loop ends on finalize, so the lookups
// after it run on a finalized module. They must still give the same matrix address and shape.
TEST(Exports, HooksChangeNothingObservable) {
    auto t = text("L8_2_7");
    int* before = lib().getTable(t.data());
    for (int i = 0; i < 3; ++i) {
        lib().finalize();
        lib().initialize();
        lib().finalize();
    }
    EXPECT_EQ(lib().getTable(t.data()), before);
    ArrayShape shape = shapeOf("L8_2_7");
    EXPECT_EQ(shape.runs, 8);
}

TEST(Exports, LoadsAndUnloadsRepeatedly) {
    for (int i = 0; i < 5; ++i) {
        // The destructor closes this handle at the end of each pass, so the count function and the
        // titles it stored must not be used beyond it.
        Library again(ORVANE_LIBRARY);
        ASSERT_TRUE(again.loaded());
        auto count = again.get<orvane::ListTableTitleFn>(orvane::listTableTitleName);
        char* titles[11];
        EXPECT_EQ(count(titles), 11);
    }
}

TEST(Titles, ElevenInCatalogueOrderAndNothingBeyond) {
    // One slot more than the eleven titles, all preset to the sentinel, so that a twelfth write
    // would show.
    char* titles[12];
    char sentinel[] = "untouched";
    for (auto& t : titles) t = sentinel;
    EXPECT_EQ(lib().listTableTitle(titles), 11);
    for (int i = 0; i < 11; ++i) EXPECT_STREQ(titles[i], allTitles[i]) << i;
    // Compares addresses, not text: the slot must still hold the very pointer put there.
    EXPECT_EQ(titles[11], sentinel);

    // A listed pointer passed back finds its own entry.
    for (int i = 0; i < 11; ++i) {
        int columns = -1, levels = -1, runs = -1;
        EXPECT_TRUE(lib().getProperty(titles[i], columns, levels, runs));
        EXPECT_NE(lib().getTable(titles[i]), nullptr);
    }
}

struct Shape {
    const char* title;
    int columns, levels, runs;
};

constexpr Shape shapes[] = {
    {"L4_2_3", 3, 2, 4},    {"L8_2_7", 7, 2, 8},     {"L12_2_11", 11, 2, 12}, {"L16_2_15", 15, 2, 16},
    {"L9_3_4", 4, 3, 9},    {"L18_3_7", 7, 3, 18},   {"L27_3_13", 13, 3, 27}, {"L16_4_5", 5, 4, 16},
    {"L32_4_9", 9, 4, 32},  {"L25_5_6", 6, 5, 25},   {"L50_5_11", 11, 5, 50},
};

TEST(Titles, PropertiesOfEveryArray) {
    int cells = 0;
    for (const Shape& s : shapes) {
        auto t = text(s.title);
        int columns = -1, levels = -1, runs = -1;
        ASSERT_TRUE(lib().getProperty(t.data(), columns, levels, runs)) << s.title;
        EXPECT_EQ(columns, s.columns) << s.title;
        EXPECT_EQ(levels, s.levels) << s.title;
        EXPECT_EQ(runs, s.runs) << s.title;
        cells += runs * columns;
        // The title is L<runs>_<levels>_<columns>.
        EXPECT_EQ(std::string(s.title),
                  "L" + std::to_string(runs) + "_" + std::to_string(levels) + "_" + std::to_string(columns));
    }
    // The sum of runs x columns over the eleven arrays: 12 + 56 + 132 + 240 + 36 + 126 + 351 + 80
    // + 288 + 150 + 550.
    EXPECT_EQ(cells, 2021);
}

TEST(Titles, NearMissesMatchNothingAndLeaveTheReferences) {
    // Wrong case, prefixes, added blanks, a longer number, the empty string, mixtures of two real
    // titles (L16_2_5 from L16_2_15 and L16_4_5) and a trailing byte above ASCII: a match has to
    // be exact and complete.
    for (const char* wrong : {"l8_2_7", "L8", "L8_2_7 ", " L8_2_7", "L8_2_70", "", "L16", "L16_2_5", "L16_4_15",
                              "L8_2_7\x80"}) {
        auto t = text(wrong);
        int columns = -1, levels = -1, runs = -1;
        EXPECT_FALSE(lib().getProperty(t.data(), columns, levels, runs)) << wrong;
        EXPECT_EQ(columns, -1);
        EXPECT_EQ(levels, -1);
        EXPECT_EQ(runs, -1);
        EXPECT_EQ(lib().getTable(t.data()), nullptr) << wrong;
    }
    int columns = -1, levels = -1, runs = -1;
    EXPECT_FALSE(lib().getProperty(nullptr, columns, levels, runs));
    EXPECT_EQ(columns + levels + runs, -3);
    EXPECT_EQ(lib().getTable(nullptr), nullptr);
}

// Pins the order in which the three references are stored. With one integer behind all of them the
// last store wins, so 50 means runs is written after columns (11) and levels (5); the second call
// shows the same for levels and runs alone.
TEST(Titles, OneIntegerForAllReferencesEndsHoldingRuns) {
    auto t = text("L50_5_11");
    int shared = -1;
    EXPECT_TRUE(lib().getProperty(t.data(), shared, shared, shared));
    EXPECT_EQ(shared, 50);
    int columns = -1, other = -1;
    EXPECT_TRUE(lib().getProperty(t.data(), columns, other, other));
    EXPECT_EQ(columns, 11);
    EXPECT_EQ(other, 50);
}

TEST(Matrices, SamePointerForOneTitleDistinctMatricesForOthers) {
    // Keyed by each matrix's first cell, so every new matrix is compared with all those before it.
    // Two ranges are disjoint when one ends at or before the start of the other.
    std::map<const int*, std::string> seen;
    for (const char* title : allTitles) {
        auto a = text(title);
        auto b = text(title);  // a different buffer with the same title
        int* first = lib().getTable(a.data());
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(lib().getTable(b.data()), first);
        ArrayShape shape = shapeOf(title);
        for (auto& [start, other] : seen) {
            ArrayShape o = shapeOf(other.c_str());
            bool disjoint = first + shape.runs * shape.columns <= start || start + o.runs * o.columns <= first;
            EXPECT_TRUE(disjoint) << title << " overlaps " << other;
        }
        seen[first] = title;
    }
}

// Level of run n (from 0) in column j (from 1) by the array's construction rule.
using Rule = std::function<int(int n, int j)>;

// Two-level rule for 2^k runs: the bits of the column number choose which bits of the run number
// are summed modulo 2. The bit orders are opposed, so the column's lowest bit picks the run's
// highest. With k = 3, n = 4 and j = 1 the sum is 1, giving level 2; with n = 7 and j = 3 it is 2,
// giving level 1.
int ruleA(int k, int n, int j) {
    int sum = 0;
    for (int i = 1; i <= k; ++i) {
        int e = (j >> (i - 1)) & 1;
        int d = (n >> (k - i)) & 1;
        sum += e * d;
    }
    return 1 + sum % 2;
}

int gf4Multiply(int a, int b) {
    // 0, 1, 2, 3 stand for 0, 1, x, x + 1 with x^2 = x + 1.
    int product = 0;
    // Carry-less multiplication: a copy of a, shifted by the bit's position, is XORed in for each
    // set bit of b.
    for (int bit = 0; bit < 2; ++bit)
        if ((b >> bit) & 1) product ^= a << bit;
    // One reduction is enough, since factors up to 3 give at most an x^2 term. For 3 times 3 the
    // product is 3 ^ 6 = 5, and 5 ^ 7 = 2.
    if (product & 4) product ^= 0b111;  // reduce x^2 to x + 1
    return product;
}

// Built once, on first use. L12_2_11, L18_3_7, L32_4_9 and L50_5_11 have no entry, so the
// construction test passes over them.
const std::map<std::string, Rule>& rules() {
    static const std::map<std::string, Rule> r = {
        {"L4_2_3", [](int n, int j) { return ruleA(2, n, j); }},
        {"L8_2_7", [](int n, int j) { return ruleA(3, n, j); }},
        {"L16_2_15", [](int n, int j) { return ruleA(4, n, j); }},
        {"L9_3_4",
         [](int n, int j) {
             // The run number's two base-3 digits. Run n = 5 has a = 1 and b = 2, so the forms are
             // 1, 2, 3 and 4, and the levels 2, 3, 1 and 2.
             int a = n / 3, b = n % 3;
             const int form[4] = {a, b, a + b, 2 * a + b};
             return 1 + form[j - 1] % 3;
         }},
        {"L27_3_13",
         [](int n, int j) {
             // Three base-3 digits, highest first: n = 14 gives a = 1, b = 1, c = 2. The 13 forms
             // below are the non-zero combinations modulo 3 whose last non-zero coefficient is 1;
             // none is a multiple of another, which keeps the columns pairwise orthogonal.
             int a = n / 9, b = n / 3 % 3, c = n % 3;
             const std::array<int, 13> forms = {a,         b,         a + b,         2 * a + b,
                                                c,         a + c,     2 * a + c,     b + c,
                                                a + b + c, 2 * a + b + c, 2 * b + c, a + 2 * b + c,
                                                2 * a + 2 * b + c};
             return 1 + forms[j - 1] % 3;
         }},
        {"L16_4_5",
         [](int n, int j) {
             int a = n / 4, b = n % 4;
             // XOR is addition in the four-element field, so the values stay within 0 to 3 and
             // need no remainder. Run n = 7 has a = 1 and b = 3, giving 1, 3, 2, 1, 0 and so
             // levels 2, 4, 3, 2, 1.
             const int form[5] = {a, b, a ^ b, gf4Multiply(2, a) ^ b, gf4Multiply(3, a) ^ b};
             return 1 + form[j - 1];
         }},
        {"L25_5_6",
         [](int n, int j) {
             int a = n / 5, b = n % 5;
             // Columns 3 to 6 multiply a by 1 to 4. For n = 13 (a = 2, b = 3) column 6 gives (8 +
             // 3) % 5 = 1, hence level 2.
             return 1 + (j == 1 ? a : j == 2 ? b : ((j - 2) * a + b) % 5);
         }},
    };
    return r;
}

TEST(Matrices, StandardArraysFollowTheirConstructionRule) {
    // The field multiplication is checked by itself first, so that a mistake in it is not taken
    // for a wrong L16_4_5 cell.
    EXPECT_EQ(gf4Multiply(2, 2), 3);
    EXPECT_EQ(gf4Multiply(2, 3), 1);
    EXPECT_EQ(gf4Multiply(3, 3), 2);
    for (const auto& [title, rule] : rules()) {
        auto t = text(title);
        const int* cells = lib().getTable(t.data());
        ArrayShape shape = shapeOf(title.c_str());
        for (int n = 0; n < shape.runs; ++n)
            for (int j = 1; j <= shape.columns; ++j)
                ASSERT_EQ(cells[n * shape.columns + j - 1], rule(n, j)) << title << " run " << n + 1 << " column " << j;
    }
}

TEST(Matrices, FirstAndLastRunsAsListed) {
    struct Case {
        const char* title;
        const char* first;
        const char* last;
    };
    for (const Case& c : {Case{"L8_2_7", "1111111", "2212112"}, Case{"L12_2_11", "11111111111", "22112121221"},
                          Case{"L18_3_7", "1111111", "3321231"}, Case{"L32_4_9", "111111111", "442131342"},
                          Case{"L50_5_11", "11111111111", "55411423325"}}) {
        auto t = text(c.title);
        const int* cells = lib().getTable(t.data());
        ArrayShape shape = shapeOf(c.title);
        std::string first, last;
        for (int j = 0; j < shape.columns; ++j) {
            // One character per cell works because no array has more than five levels.
            first += char('0' + cells[j]);
            last += char('0' + cells[(shape.runs - 1) * shape.columns + j]);
        }
        EXPECT_EQ(first, c.first) << c.title;
        EXPECT_EQ(last, c.last) << c.title;
    }
}

// Counts of each level in column c over runs [from, to).
std::vector<int> levelCounts(const int* cells, ArrayShape s, int c, int from, int to) {
    // Slot 0 is spare so that a level is its own index; at() throws for a level outside 0 to
    // s.levels.
    std::vector<int> counts(s.levels + 1, 0);
    for (int r = from; r < to; ++r) ++counts.at(cells[r * s.columns + c]);
    return counts;
}

TEST(Matrices, LevelsInRangeBalancedAndPairwiseOrthogonal) {
    for (const char* title : allTitles) {
        auto t = text(title);
        const int* cells = lib().getTable(t.data());
        ArrayShape s = shapeOf(title);
        // The range is asserted before anything is counted, because levelCounts indexes by the
        // cell values.
        for (int i = 0; i < s.runs * s.columns; ++i) {
            ASSERT_GE(cells[i], 1) << title;
            ASSERT_LE(cells[i], s.levels) << title;
        }
        for (int c = 0; c < s.columns; ++c) EXPECT_EQ(cells[c], 1) << title << ": first run";

        for (int c = 0; c < s.columns; ++c) {
            auto counts = levelCounts(cells, s, c, 0, s.runs);
            for (int l = 1; l <= s.levels; ++l) EXPECT_EQ(counts[l], s.runs / s.levels) << title << " column " << c;
        }
        for (int c1 = 0; c1 < s.columns; ++c1)
            for (int c2 = c1 + 1; c2 < s.columns; ++c2) {
                // Holds only the pairs that occur, so its size shows whether any is missing. In
                // L18_3_7 each of the 9 pairs must come up 18 / 9 = 2 times.
                std::map<std::pair<int, int>, int> pairs;
                for (int r = 0; r < s.runs; ++r) ++pairs[{cells[r * s.columns + c1], cells[r * s.columns + c2]}];
                EXPECT_EQ(static_cast<int>(pairs.size()), s.levels * s.levels) << title;
                for (auto& [pair, count] : pairs)
                    EXPECT_EQ(count, s.runs / (s.levels * s.levels)) << title << " columns " << c1 << "," << c2;
            }
    }
}

TEST(Matrices, HalvesOfTheMixedArraysAreBalancedOnTheirOwn) {
    for (const char* title : {"L18_3_7", "L32_4_9", "L50_5_11"}) {
        auto t = text(title);
        const int* cells = lib().getTable(t.data());
        ArrayShape s = shapeOf(title);
        for (int half = 0; half < 2; ++half)
            for (int c = 0; c < s.columns; ++c) {
                // Half 0 covers runs 0 to runs / 2 - 1 and half 1 the rest. For L50_5_11 that is 0
                // to 24 and 25 to 49, with each level 5 times per column in either half.
                auto counts = levelCounts(cells, s, c, half * s.runs / 2, (half + 1) * s.runs / 2);
                for (int l = 1; l <= s.levels; ++l)
                    EXPECT_EQ(counts[l], s.runs / 2 / s.levels) << title << " half " << half << " column " << c;
            }
    }
}

}  // namespace
