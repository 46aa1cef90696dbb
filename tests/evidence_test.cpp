// evidence through its exported name: the grade of a ratio against the 10 %, 5 % and 1 %
// critical values, ratios on and just off the critical values, non-numbers, and the walk
// that passes over a level whose value cannot be looked up.

#include <climits>
#include <cmath>
#include <limits>

#include "halvex_fixture.h"

namespace {

const Halvex& lib() { return Halvex::instance(); }

constexpr double inf = std::numeric_limits<double>::infinity();
const double nan = std::numeric_limits<double>::quiet_NaN();

struct Grade {
    int df1, df2;
    double ratio;
    int grade;
};

TEST(Evidence, GradesOnTheGridAndOffIt) {
    const Grade cases[] = {
        {1, 1, 39.8, 0}, {1, 1, 39.9, 1}, {1, 1, 161.0, 2}, {1, 1, std::nextafter(4050.0, 0.0), 2}, {1, 1, 4050.0, 3},
        {3, 20, 2.37, 0}, {3, 20, 2.38, 1}, {3, 20, 3.09, 1}, {3, 20, 3.10, 2}, {3, 20, 4.93, 2}, {3, 20, 4.94, 3},
        // the 10 % table resolves df1 = 13 to 15, the others to 14
        {13, 10, 2.23, 0}, {13, 10, 2.24, 1}, {13, 10, 2.86, 2}, {13, 10, 4.60, 3},
        // a level that cannot be looked up is passed over, not reached
        {21, 10, 3.0, 1}, {21, 10, 2.0, 0}, {5, 1000, 0.5, 0}, {5, 1000, 100.0, 3}, {5, 1000, 2.3, 2},
        {0, 5, 0.0, 0}, {0, 5, 1e300, 0}, {5, 0, inf, 0}, {1000, 5, -1.0, 0}, {INT_MIN, INT_MAX, 5.0, 0},
        {999, 999, 1.0, 3}, {999, 999, std::nextafter(1.0, 0.0), 0},
    };
    for (const Grade& c : cases)
        EXPECT_EQ(lib().evidence(c.df1, c.df2, c.ratio), c.grade) << c.df1 << "," << c.df2 << " ratio " << c.ratio;
}

TEST(Evidence, NonNumbersAndInfinities) {
    for (auto [df1, df2] : {std::pair{1, 1}, {3, 20}, {21, 10}, {5, 1000}, {0, 0}, {999, 999}}) {
        EXPECT_EQ(lib().evidence(df1, df2, nan), 0);
        EXPECT_EQ(lib().evidence(df1, df2, -inf), 0);
    }
    for (auto [df1, df2] : {std::pair{1, 1}, {3, 20}, {13, 10}, {999, 999}, {500, 700}})
        EXPECT_EQ(lib().evidence(df1, df2, inf), 3);
}

// The plain comparison chain against the three looked-up values.
int chainGrade(double ratio, double c10, double c5, double c1) {
    if (!(ratio >= c10)) return 0;
    if (!(ratio >= c5)) return 1;
    if (!(ratio >= c1)) return 2;
    return 3;
}

TEST(Evidence, WhereAllThreeValuesExistItIsThePlainChain) {
    // Every (df1, df2) with df1 1..999 but not 21 and df2 1..999, each probed with one ratio on or
    // just below one of its three critical values (cycling), plus the values themselves.
    for (int df1 = 1; df1 <= 999; ++df1) {
        if (df1 == 21) continue;
        for (int df2 = 1; df2 <= 999; ++df2) {
            const double c[3] = {lib().find("F010", df1, df2), lib().find("F005", df1, df2), lib().find("F001", df1, df2)};
            ASSERT_TRUE(c[0] > 0 && c[1] > 0 && c[2] > 0) << df1 << "," << df2;
            ASSERT_TRUE(c[0] <= c[1] && c[1] <= c[2]) << df1 << "," << df2;
            const int which = (df1 + df2) % 6;
            const double ratio = which < 3 ? c[which] : std::nextafter(c[which - 3], 0.0);
            ASSERT_EQ(lib().evidence(df1, df2, ratio), chainGrade(ratio, c[0], c[1], c[2]))
                << df1 << "," << df2 << " ratio " << ratio;
        }
    }
}

// The walk over the three looked-up values, passing over a level without a value (-1.0).
int walkGrade(double ratio, const double (&c)[3]) {
    int grade = 0;
    for (int level = 0; level < 3; ++level) {
        if (c[level] == -1.0) continue;
        if (!(ratio >= c[level])) break;
        grade = level + 1;
    }
    return grade;
}

TEST(Evidence, WhereSomeValueIsMissingItWalksOverIt) {
    // Every (df1, df2) from -2 to 1002 and the ends of the int range that the plain-chain case
    // above leaves out: some table has no value there (df outside 1 .. 999, df1 21, df2 1000).
    std::vector<int> degrees;
    for (int d = -2; d <= 1002; ++d) degrees.push_back(d);
    for (int d : {INT_MIN, INT_MIN + 1, INT_MAX - 1, INT_MAX}) degrees.push_back(d);
    const auto covered = [](int d) { return d >= 1 && d <= 999; };
    for (int df1 : degrees)
        for (int df2 : degrees) {
            if (covered(df1) && df1 != 21 && covered(df2)) continue;
            const double c[3] = {lib().find("F010", df1, df2), lib().find("F005", df1, df2), lib().find("F001", df1, df2)};
            for (double ratio : {-2.0, -1.0, 0.0, c[0], c[1], c[2], std::nextafter(c[1], 0.0), 1e9, nan}) {
                ASSERT_EQ(lib().evidence(df1, df2, ratio), walkGrade(ratio, c)) << df1 << "," << df2 << " ratio " << ratio;
            }
        }
}

}  // namespace
