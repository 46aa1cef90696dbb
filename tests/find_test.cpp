// find through its exported name: values on the grid, the column pass and the row pass,
// the nearest stored degrees of freedom over every integer of each range, the keys, and
// find against the literal scans of the committed tables (find_reference.h) everywhere.

#include <climits>
#include <cstdint>
#include <cstring>

#include "find_reference.h"
#include "halvex_fixture.h"

namespace {

// Looks up critical values through the shared Halvex instance and checks them at three depths.
// Fixed numbers pin single entries, range tables state which stored degree of freedom each
// requested one resolves to, and a full sweep compares the library with referenceFind bit by bit.
// The range checks compare two lookups with each other, so they prove the choice of entry, while
// the fixed numbers and the sweep prove the values.
const Halvex& lib() { return Halvex::instance(); }

TEST(Find, LoadsWithItsExportsOnly) {
    ASSERT_TRUE(lib().library.loaded());
    for (const char* name : {halvex::findName, halvex::evidenceName, halvex::initializeName, halvex::finalizeName})
        EXPECT_NE(lib().library.address(name), nullptr) << name;
    // Internal and decorated spellings must not resolve, nor may the table name F001.
    for (const char* name : {"find", "evidence", "_find$qpcii", "__Analyse_Finalize", "DllEntryPoint", "F001"})
        EXPECT_EQ(lib().library.address(name), nullptr) << name;
    // Calls finalize before any initialize made here, and initialize twice: lookups have to work
    // after either hook is repeated or called out of turn.
    lib().finalize();
    lib().initialize();
    lib().initialize();
    EXPECT_EQ(lib().find("F005", 1, 1), 161.0);
}

struct Lookup {
    const char* key;
    int df1, df2;
    double value;
};

TEST(Find, ValuesOnTheGridAndAcrossThePasses) {
    // With F005, df1 11 lies midway between 10 and 12 and takes 12. At df2 20, 749 is 249 from 500
    // and 250 from 999, so it takes 500, while 750 takes 999. For 11, 31 the row moves to 32 first
    // and the column pass then picks 12.
    const Lookup cases[] = {
        // on the grid
        {"F001", 1, 1, 4050}, {"F005", 1, 1, 161}, {"F010", 1, 1, 39.9}, {"F005", 2, 1, 200}, {"F001", 2, 1, 5000},
        {"F005", 999, 999, 1.00}, {"F005", 3, 1000, 2.61}, {"F005", 3, 999, 2.60}, {"F001", 3, 17, 5.18},
        {"F005", 999, 5, 4.37}, {"F001", 10, 1000, 2.34}, {"F005", 10, 1000, 1.84}, {"F010", 1, 999, 2.71},
        // column pass: nearer df1 in the row, a tie to the larger
        {"F005", 11, 10, 2.91}, {"F005", 13, 10, 2.86}, {"F010", 12, 10, 2.32}, {"F010", 13, 10, 2.24},
        {"F005", 749, 20, 1.86}, {"F005", 750, 20, 1.84}, {"F010", 21, 10, 2.20},
        // row pass: nearer row, a tie to the later; then the exact or the column pass
        {"F005", 1, 31, 4.15}, {"F005", 4, 31, 2.67}, {"F005", 11, 31, 2.07}, {"F005", 3, 749, 2.62},
        {"F005", 3, 750, 2.61}, {"F005", 3, 998, 2.61}, {"F010", 3, 998, 2.08},
        // no value
        {"F001", 21, 10, -1.0}, {"F005", 21, 999, -1.0}, {"F005", 3, 1001, -1.0}, {"F010", 3, 1000, -1.0},
        {"F005", 0, 5, -1.0}, {"F005", 5, 0, -1.0}, {"F010", INT_MAX, INT_MIN, -1.0},
    };
    for (const Lookup& c : cases) EXPECT_EQ(lib().find(c.key, c.df1, c.df2), c.value) << c.key << " " << c.df1 << "," << c.df2;
}

TEST(Find, OnePercentFirstRow) {
    const double row[] = {4050, 5000, 5400, 5630, 5760, 5860, 5930, 5980, 6020, 6060, 6110, 6140, 6170, 6190, 6210,
                          6220, 6230, 6240, 6250, 6260, 6280, 6290, 6300, 6300, 6310, 6330, 6330, 6350, 6360, 6370};
    // The loop runs over wideDf1, so row needs one value for each of its entries, in the same
    // order.
    for (size_t i = 0; i < wideDf1.size(); ++i) EXPECT_EQ(lib().find("F001", wideDf1[i], 1), row[i]) << wideDf1[i];
}

TEST(Find, KeysMatchOnlyInFull) {
    for (const char* key : {"F001", "F005", "F010"}) EXPECT_GT(lib().find(key, 5, 5), 1.0) << key;
    // The last literal is split so that the hex escape ends after c5 and does not take in the
    // digits that follow.
    for (const char* key : {"f005", "F005 ", " F005", "F00", "F0050", "F025", "F1", "", "F\xc5""005"})
        EXPECT_EQ(lib().find(key, 5, 5), -1.0) << key;
    // Goes to findFn directly, because the find wrapper builds a std::string, which cannot be made
    // from null.
    EXPECT_EQ(lib().findFn(nullptr, 5, 5), -1.0);
}

// requested lo .. hi -> used; used 0 means "itself" (on the grid), -1 means "no value".
struct Range {
    int lo, hi, used;
};
// Both markers are free to use because neither 0 nor -1 is a degree of freedom with a value.
constexpr int none = -1, itself = 0;

// Bounds fall at the midpoints between stored values, with ties going up: 29 is midway between 28
// and 30 and takes 30, 32 is nearer to 30, and 33 is nearer to 35.
const std::vector<Range> wideDf1Ranges = {
    {INT_MIN, INT_MIN + 2, none}, {-1000, 0, none}, {1, 10, itself}, {11, 12, 12}, {13, 14, 14}, {15, 16, 16},
    {17, 18, 18}, {19, 20, 20}, {21, 21, none}, {22, 22, itself}, {23, 24, 24}, {25, 26, 26}, {27, 28, 28},
    {29, 32, 30}, {33, 37, 35}, {38, 42, 40}, {43, 47, 45}, {48, 54, 50}, {55, 69, 60}, {70, 89, 80},
    {90, 149, 100}, {150, 349, 200}, {350, 749, 500}, {750, 999, 999}, {1000, 2000, none},
    {INT_MAX - 2, INT_MAX, none}};

std::vector<Range> wideDf2Ranges() {
    std::vector<Range> r = {{INT_MIN, INT_MIN + 2, none}, {-1000, 0, none}, {1, 30, itself}};
    // Stored rows are even from 30 to 48, so each odd request is a tie and goes to the later row:
    // 31 to 32, 47 to 48.
    for (int even = 32; even <= 48; even += 2) r.push_back({even - 1, even, even});
    // 998 resolves to 1000 although 999 is stored too, because the row pass takes the first
    // enclosing pair in storage order and not the nearest row overall.
    std::vector<Range> rest = {{49, 54, 50},    {55, 69, 60},     {70, 89, 80},       {90, 112, 100},
                               {113, 137, 125}, {138, 174, 150},  {175, 249, 200},    {250, 399, 300},
                               {400, 749, 500}, {750, 998, 1000}, {999, 999, itself}, {1000, 1000, itself},
                               {1001, 3000, none}, {INT_MAX - 2, INT_MAX, none}};
    r.insert(r.end(), rest.begin(), rest.end());
    return r;
}

// This table has its own, coarser df1 steps: 11 and 12 fall back to 10 since 15 is further away,
// and 21 resolves to 20 instead of having no value.
const std::vector<Range> f010Df1Ranges = {
    {INT_MIN, INT_MIN + 2, none}, {-1000, 0, none}, {1, 10, itself}, {11, 12, 10}, {13, 17, 15}, {18, 24, 20},
    {25, 39, 30}, {40, 74, 50}, {75, 149, 100}, {150, 349, 200}, {350, 749, 500}, {750, 999, 999},
    {1000, 2000, none}, {INT_MAX - 2, INT_MAX, none}};

const std::vector<Range> f010Df2Ranges = {
    {INT_MIN, INT_MIN + 2, none}, {-1000, 0, none}, {1, 20, itself}, {21, 22, 22}, {23, 24, 24}, {25, 26, 26},
    {27, 28, 28}, {29, 34, 30}, {35, 44, 40}, {45, 54, 50}, {55, 69, 60}, {70, 89, 80}, {90, 149, 100},
    {150, 349, 200}, {350, 749, 500}, {750, 999, 999}, {1000, 3000, none}, {INT_MAX - 2, INT_MAX, none}};

// Every requested value of every range, against every stored value of the other axis.
void checkAxis(const char* key, bool df1Axis, const std::vector<Range>& ranges, const std::vector<int>& other) {
    // The counter is a long long because ranges end at INT_MAX, where incrementing an int would
    // overflow.
    for (const Range& range : ranges)
        for (long long requested = range.lo; requested <= range.hi; ++requested)
            for (int fixed : other) {
                const int r = static_cast<int>(requested);
                const double got = df1Axis ? lib().find(key, r, fixed) : lib().find(key, fixed, r);
                const int used = range.used == itself ? r : range.used;
                // df1 = 21 has no value in the 1 % and 5 % tables, whatever the row.
                const bool noValue = range.used == none || (!df1Axis && fixed == 21);
                // The expected value is a second lookup at the stored degree of freedom, so the
                // two must land on the same entry.
                const double want = noValue ? -1.0 : df1Axis ? lib().find(key, used, fixed) : lib().find(key, fixed, used);
                ASSERT_EQ(got, want) << key << (df1Axis ? " df1 " : " df2 ") << r << " with " << fixed;
                // Without this check, two failed lookups would both give -1.0 and pass as equal.
                if (!noValue) ASSERT_NE(got, -1.0) << key << " " << r << " with " << fixed;
            }
}

TEST(Find, NearestStoredDegreesOfFreedom) {
    for (const char* key : {"F001", "F005"}) {
        checkAxis(key, true, wideDf1Ranges, wideDf2);
        // A copy, so that adding 21 does not change the shared list of stored values.
        std::vector<int> df1s = wideDf1;
        df1s.push_back(21);  // never resolves, whatever the row
        checkAxis(key, false, wideDf2Ranges(), df1s);
    }
    checkAxis("F010", true, f010Df1Ranges, f010Df2);
    checkAxis("F010", false, f010Df2Ranges, f010Df1);
}

// Every df1 and df2 from -2 to 1002 (every stored value, every value between, the first
// ones beyond on both sides) and the ends of the int range.
std::vector<int> probedDegrees() {
    std::vector<int> d;
    for (int v = -2; v <= 1002; ++v) d.push_back(v);
    for (int v : {INT_MIN, INT_MIN + 1, INT_MIN + 2, INT_MAX - 2, INT_MAX - 1, INT_MAX}) d.push_back(v);
    return d;
}

// Comparing bits tells 0.0 from -0.0, which == does not. memcpy reads them without breaking the
// aliasing rules.
std::uint64_t bitsOf(double v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

// The list has 1011 degrees, so each table is probed with 1011 * 1011 pairs, a little over a
// million.
TEST(Find, EqualsTheLiteralScansForEveryPair) {
    struct Table {
        const char* key;
        const FTableEntry* entries;
        int count;
    };
    const Table tables[] = {{"F001", F001, f001Count}, {"F005", F005, f005Count}, {"F010", F010, f010Count}};
    const std::vector<int> degrees = probedDegrees();
    for (const Table& t : tables) {
        // The extra character copies the terminator. One buffer serves the whole table, where the
        // find wrapper would build a new one for each pair.
        std::vector<char> key(t.key, t.key + std::strlen(t.key) + 1);
        for (int df2 : degrees)
            for (int df1 : degrees) {
                const double want = referenceFind(t.entries, t.count, df1, df2);
                const double got = lib().findFn(key.data(), df1, df2);
                ASSERT_EQ(bitsOf(got), bitsOf(want)) << t.key << " " << df1 << "," << df2 << ": " << got << " for " << want;
            }
    }
}

TEST(Find, KeysThatNameNoTableGiveNothingForAnyPair) {
    const std::vector<int> degrees = probedDegrees();
    for (const char* name : {"f001", "F005 ", "F00", "F0100", "F025", "", "F\xc5""005"}) {
        std::vector<char> key(name, name + std::strlen(name) + 1);
        // Each probed degree is tried on both axes against a few fixed ones, so the work grows
        // with the length of the list and not with its square.
        for (int d : degrees)
            for (int stored : {1, 5, 21, 999, 1000}) {
                ASSERT_EQ(lib().findFn(key.data(), d, stored), -1.0) << name << " " << d << "," << stored;
                ASSERT_EQ(lib().findFn(key.data(), stored, d), -1.0) << name << " " << stored << "," << d;
            }
    }
}

}  // namespace
