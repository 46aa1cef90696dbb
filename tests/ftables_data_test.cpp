// Checks the data in analyse/ftables.cpp: layout, known values, listed values
// and the orderings the tables must keep.

#include "ftable_entry.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

struct TableRef {
    const char* name;
    const FTableEntry* data;
    int count;
};

const TableRef k001{"F001", F001, f001Count};
const TableRef k005{"F005", F005, f005Count};
const TableRef k010{"F010", F010, f010Count};
const TableRef kTables[] = {k001, k005, k010};

const FTableEntry* find(const TableRef& t, int df1, int df2) {
    const FTableEntry* hit = nullptr;
    for (int i = 0; i < t.count; ++i) {
        if (t.data[i].df1 == df1 && t.data[i].df2 == df2) hit = &t.data[i];
    }
    return hit;
}

std::vector<std::pair<int, int>> storageOrder(const std::vector<std::vector<int>>& df1Blocks,
                                              const std::vector<int>& df2Rows) {
    std::vector<std::pair<int, int>> order;
    for (const auto& block : df1Blocks)
        for (int df2 : df2Rows)
            for (int df1 : block) order.push_back({df1, df2});
    return order;
}

std::vector<int> range(int from, int to, int step) {
    std::vector<int> v;
    for (int i = from; i <= to; i += step) v.push_back(i);
    return v;
}

std::vector<int> concat(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(FTableData, Counts) {
    EXPECT_EQ(f001Count, 1500);
    EXPECT_EQ(f005Count, 1500);
    EXPECT_EQ(f010Count, 594);
    EXPECT_EQ(std::size(F001), 1500u);
    EXPECT_EQ(std::size(F005), 1500u);
    EXPECT_EQ(std::size(F010), 594u);
}

TEST(FTableData, StorageOrder) {
    const std::vector<int> shared2 =
        concat(concat(range(1, 30, 1), range(32, 50, 2)), {60, 80, 100, 125, 150, 200, 300, 500, 1000, 999});
    const auto shared = storageOrder({{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 14, 16, 18, 20},
                                      {22, 24, 26, 28, 30, 35, 40, 45, 50, 60, 80, 100, 200, 500, 999}},
                                     shared2);
    const auto ten = storageOrder({{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 15, 20, 30, 50, 100, 200, 500, 999}},
                                  concat(concat(range(1, 20, 1), range(22, 30, 2)), {40, 50, 60, 80, 100, 200, 500, 999}));
    const std::pair<TableRef, const std::vector<std::pair<int, int>>*> cases[] = {
        {k001, &shared}, {k005, &shared}, {k010, &ten}};
    for (const auto& [t, order] : cases) {
        ASSERT_EQ(static_cast<int>(order->size()), t.count) << t.name;
        for (int i = 0; i < t.count; ++i) {
            ASSERT_EQ(t.data[i].df1, (*order)[i].first) << t.name << " entry " << i;
            ASSERT_EQ(t.data[i].df2, (*order)[i].second) << t.name << " entry " << i;
        }
    }
}

TEST(FTableData, NamedPositions) {
    const struct {
        TableRef table;
        int index, df1, df2;
    } cases[] = {
        {k001, 0, 1, 1},      {k001, 14, 20, 1},     {k001, 15, 1, 2},    {k001, 749, 20, 999},
        {k001, 750, 22, 1},   {k001, 1499, 999, 999}, {k001, 734, 20, 1000}, {k005, 0, 1, 1},
        {k005, 14, 20, 1},    {k005, 15, 1, 2},      {k005, 749, 20, 999}, {k005, 750, 22, 1},
        {k005, 1499, 999, 999}, {k010, 0, 1, 1},     {k010, 17, 999, 1},  {k010, 18, 1, 2},
        {k010, 593, 999, 999},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.table.data[c.index].df1, c.df1) << c.table.name << "[" << c.index << "]";
        EXPECT_EQ(c.table.data[c.index].df2, c.df2) << c.table.name << "[" << c.index << "]";
    }
}

TEST(FTableData, PairsAppearOnceAndInRange) {
    for (const TableRef& t : kTables) {
        std::set<std::pair<int, int>> seen;
        for (int i = 0; i < t.count; ++i) {
            const FTableEntry& e = t.data[i];
            EXPECT_TRUE(seen.insert({e.df1, e.df2}).second) << t.name << " (" << e.df1 << ", " << e.df2 << ") twice";
            EXPECT_GT(e.df1, 0) << t.name << " entry " << i;
            EXPECT_GT(e.df2, 0) << t.name << " entry " << i;
            EXPECT_LE(e.df1, 999) << t.name << " entry " << i;
            EXPECT_LE(e.df2, 1000) << t.name << " entry " << i;
            EXPECT_NE(e.df1, 21) << t.name << " entry " << i;
        }
    }
    for (int i = 0; i < f010Count; ++i) EXPECT_NE(F010[i].df2, 1000) << "F010 entry " << i;
}

// Every value is a decimal of three significant digits, at least 1.
TEST(FTableData, ValuesHaveThreeSignificantDigits) {
    for (const TableRef& t : kTables) {
        for (int i = 0; i < t.count; ++i) {
            const double v = t.data[i].value;
            ASSERT_GE(v, 1.0) << t.name << " entry " << i;
            if (v >= 100.0) {
                const double unit = v >= 1000.0 ? 10.0 : 1.0;  // no value reaches 10000
                EXPECT_EQ(v, std::round(v / unit) * unit) << t.name << " entry " << i;
            } else {
                const double scale = v >= 10.0 ? 10.0 : 100.0;
                EXPECT_EQ(v, std::round(v * scale) / scale) << t.name << " entry " << i;
            }
            EXPECT_LT(v, 10000.0) << t.name << " entry " << i;
        }
    }
}

constexpr double kNone = -1.0;

TEST(FTableData, SampleValues) {
    const struct {
        int df1, df2;
        double v001, v005, v010;
    } cases[] = {
        {1, 1, 4050.0, 161.0, 39.9},     {2, 1, 5000.0, 200.0, 49.5},  {999, 1, 6370.0, 254.0, 63.3},
        {1, 2, 98.5, 18.5, 8.53},        {2, 2, 99.0, 19.0, 9.00},     {10, 10, 4.85, 2.98, 2.32},
        {3, 20, 4.94, 3.10, 2.38},       {10, 1000, 2.34, 1.84, kNone}, {1, 999, 6.63, 3.84, 2.71},
        {999, 999, 1.00, 1.00, 1.00},    {3, 17, 5.18, 3.20, 2.44},
    };
    for (const auto& c : cases) {
        const std::pair<TableRef, double> expected[] = {{k001, c.v001}, {k005, c.v005}, {k010, c.v010}};
        for (const auto& [t, v] : expected) {
            const FTableEntry* e = find(t, c.df1, c.df2);
            if (v == kNone) {
                EXPECT_EQ(e, nullptr) << t.name << " (" << c.df1 << ", " << c.df2 << ")";
            } else {
                ASSERT_NE(e, nullptr) << t.name << " (" << c.df1 << ", " << c.df2 << ")";
                EXPECT_EQ(e->value, v) << t.name << " (" << c.df1 << ", " << c.df2 << ")";
            }
        }
    }
}

TEST(FTableData, OnePercentFirstRow) {
    const std::pair<int, double> row[] = {
        {1, 4050.0},  {2, 5000.0},  {3, 5400.0},  {4, 5630.0},  {5, 5760.0},  {6, 5860.0},
        {7, 5930.0},  {8, 5980.0},  {9, 6020.0},  {10, 6060.0}, {12, 6110.0}, {14, 6140.0},
        {16, 6170.0}, {18, 6190.0}, {20, 6210.0}, {22, 6220.0}, {24, 6230.0}, {26, 6240.0},
        {28, 6250.0}, {30, 6260.0}, {35, 6280.0}, {40, 6290.0}, {45, 6300.0}, {50, 6300.0},
        {60, 6310.0}, {80, 6330.0}, {100, 6330.0}, {200, 6350.0}, {500, 6360.0}, {999, 6370.0},
    };
    for (const auto& [df1, v] : row) {
        const FTableEntry* e = find(k001, df1, 1);
        ASSERT_NE(e, nullptr) << df1;
        EXPECT_EQ(e->value, v) << "df1 = " << df1;
    }
}

// Entries that differ by one unit of the third digit from the rounded quantile.
TEST(FTableData, ListedValues) {
    const struct {
        TableRef table;
        int df1, df2;
        double value;
    } cases[] = {
        {k001, 4, 1, 5630.0},  {k001, 16, 7, 6.27},   {k001, 14, 9, 5.00},   {k001, 18, 13, 3.71},
        {k001, 5, 14, 4.70},   {k001, 5, 25, 3.86},   {k001, 18, 29, 2.62},  {k001, 1, 48, 7.20},
        {k001, 10, 48, 2.72},  {k001, 9, 50, 2.79},   {k001, 14, 100, 2.26}, {k001, 3, 150, 3.92},
        {k001, 18, 200, 2.02}, {k001, 100, 9, 4.42},  {k001, 40, 36, 2.17},  {k001, 40, 44, 2.06},
        {k001, 500, 46, 1.75}, {k001, 45, 80, 1.81},  {k001, 100, 80, 1.66}, {k001, 26, 100, 1.94},
        {k001, 50, 100, 1.73}, {k001, 35, 300, 1.71}, {k001, 50, 500, 1.56}, {k001, 45, 1000, 1.57},
        {k005, 7, 16, 2.65},   {k005, 18, 20, 2.16},  {k005, 5, 22, 2.65},   {k005, 18, 23, 2.07},
        {k005, 20, 28, 1.95},  {k005, 14, 42, 1.93},  {k005, 16, 125, 1.72}, {k005, 20, 125, 1.65},
        {k005, 80, 1, 252.0},  {k005, 999, 5, 4.37},  {k005, 26, 8, 3.11},   {k005, 500, 21, 1.82},
        {k005, 24, 23, 2.00},  {k005, 28, 34, 1.80},  {k005, 28, 42, 1.74},  {k005, 30, 150, 1.53},
        {k005, 60, 500, 1.34}, {k005, 35, 1000, 1.44}, {k010, 1, 10, 3.28},  {k010, 100, 11, 2.00},
        {k010, 9, 100, 1.70},  {k010, 3, 500, 2.10},
    };
    for (const auto& c : cases) {
        const FTableEntry* e = find(c.table, c.df1, c.df2);
        ASSERT_NE(e, nullptr) << c.table.name << " (" << c.df1 << ", " << c.df2 << ")";
        EXPECT_EQ(e->value, c.value) << c.table.name << " (" << c.df1 << ", " << c.df2 << ")";
    }
}

// 10 % <= 5 % <= 1 % wherever the tables share a point.
TEST(FTableData, OrderAcrossTables) {
    const std::pair<TableRef, TableRef> pairs[] = {{k010, k005}, {k005, k001}, {k010, k001}};
    for (const auto& [lower, higher] : pairs) {
        for (int i = 0; i < lower.count; ++i) {
            const FTableEntry& e = lower.data[i];
            if (const FTableEntry* h = find(higher, e.df1, e.df2)) {
                EXPECT_LE(e.value, h->value) << lower.name << " vs " << higher.name << " (" << e.df1 << ", "
                                             << e.df2 << ")";
            }
        }
    }
}

// Down a column (ascending df2, 999 last) values do not increase; along a row
// they do not increase from df2 = 3 on and do not decrease in rows 1 and 2.
TEST(FTableData, OrderWithinTables) {
    for (const TableRef& t : kTables) {
        std::map<int, std::map<int, double>> columns;  // df1 -> df2 order -> value
        std::map<int, std::map<int, double>> rows;     // df2 -> df1 -> value
        for (int i = 0; i < t.count; ++i) {
            const FTableEntry& e = t.data[i];
            columns[e.df1][e.df2 == 999 ? INT_MAX : e.df2] = e.value;
            rows[e.df2][e.df1] = e.value;
        }
        for (const auto& [df1, column] : columns) {
            for (auto it = std::next(column.begin()); it != column.end(); ++it) {
                EXPECT_LE(it->second, std::prev(it)->second) << t.name << " df1 = " << df1 << " at df2 order "
                                                             << it->first;
            }
        }
        for (const auto& [df2, row] : rows) {
            for (auto it = std::next(row.begin()); it != row.end(); ++it) {
                if (df2 >= 3) {
                    EXPECT_LE(it->second, std::prev(it)->second) << t.name << " (" << it->first << ", " << df2 << ")";
                } else {
                    EXPECT_GE(it->second, std::prev(it)->second) << t.name << " (" << it->first << ", " << df2 << ")";
                }
            }
        }
    }
}

}  // namespace
