// Reading the F tables, a degree of freedom beyond a table read at infinity; and probing the
// tables for the nearest degrees of freedom they take. find moves a value that lies between
// two stored ones onto the nearer, so the values it refuses, once those beyond the tables are
// read at infinity, are its gaps (the 5 % and 1 % tables take no df1 between their columns
// 20 and 22) and the degrees of freedom below 1.

#include "analysis/critical_lookup.h"

#include <algorithm>
#include <optional>
#include <vector>

#include <fmt/format.h>

namespace oa {

namespace {

// Far enough past the largest stored degrees of freedom (999 stands for infinity, and one
// table has a row 1000) to see each table's whole range.
constexpr int probeLimit = 2000;

using Table = SignificanceLevel;
constexpr const auto& tables = kSignificanceLevels;

double find(const Libraries& libs, const char* key, int df1, int df2) {
    std::string k = key;
    return libs.find(k.data(), df1, df2);
}

// Whether the table takes a df2 (its first column always exists) or a df1 (in its first
// row) as it stands.
bool takesRow(const Libraries& libs, const char* key, int df2) { return find(libs, key, 1, df2) >= 0.0; }
bool takesColumn(const Libraries& libs, const char* key, int df1) { return find(libs, key, df1, 1) >= 0.0; }

// The place a table is read for (df1, df2): a degree of freedom past infinity's 999 that the
// table does not take lies beyond its last row or column, and is read at 999. (Every row of a
// table holds the same columns, so each axis is settled on its own.)
TablePlace placeIn(const Libraries& libs, const char* key, int df1, int df2) {
    TablePlace at{df1, df2};
    if (df2 > kInfiniteDf && !takesRow(libs, key, df2)) at.df2 = kInfiniteDf;
    if (df1 > kInfiniteDf && !takesColumn(libs, key, df1)) at.df1 = kInfiniteDf;
    return at;
}

bool takes(const Libraries& libs, const std::string& key, int df1, int df2) {
    const TablePlace at = placeIn(libs, key.c_str(), df1, df2);
    return find(libs, key.c_str(), at.df1, at.df2) >= 0.0;
}

bool samePlace(const TablePlace& a, const TablePlace& b) { return a.df1 == b.df1 && a.df2 == b.df2; }

// The nearest value below and above `from` (within 1..probeLimit) that `accepted` takes.
template <class Accepted>
std::pair<std::optional<int>, std::optional<int>> neighbours(int from, Accepted accepted) {
    std::optional<int> below, above;
    for (int v = std::min(from - 1, probeLimit); v >= 1; --v)
        if (accepted(v)) {
            below = v;
            break;
        }
    for (int v = std::max(from + 1, 1); v <= probeLimit; ++v)
        if (accepted(v)) {
            above = v;
            break;
        }
    return {below, above};
}

// "use df1 = 20 or 22", "use df2 = 1000 or less"
std::string suggestion(const char* name, std::pair<std::optional<int>, std::optional<int>> n) {
    if (n.first && n.second) return fmt::format("use {} = {} or {}", name, *n.first, *n.second);
    if (n.first) return fmt::format("use {} = {} or less", name, *n.first);
    if (n.second) return fmt::format("use {} = {} or more", name, *n.second);
    return fmt::format("no {} is accepted", name);
}

// "the 5 % and 1 % tables"
std::string tableNames(const std::vector<const char*>& levels) {
    std::string out = "the ";
    for (std::size_t i = 0; i < levels.size(); ++i)
        out += (i == 0 ? "" : i + 1 == levels.size() ? " and " : ", ") + std::string(levels[i]);
    return out + (levels.size() == 1 ? " table" : " tables");
}

// "the tables'", "the 10 % table's", "the 5 % and 1 % tables'"
std::string possessive(const std::vector<const char*>& levels) {
    if (levels.size() == tables.size()) return "the tables'";
    return tableNames(levels) + (levels.size() == 1 ? "'s" : "'");
}

}  // namespace

TableReading readTable(const Libraries& libs, const SignificanceLevel& level, int df1, int df2) {
    TableReading r;
    r.level = &level;
    r.at = placeIn(libs, level.key, df1, df2);
    const double value = find(libs, level.key, r.at.df1, r.at.df2);
    if (value >= 0.0) r.value = value;
    return r;
}

Grading gradeRatio(const Libraries& libs, int df1, int df2, double ratio) {
    Grading g;
    for (std::size_t k = 0; k < tables.size(); ++k) g.readings[k] = readTable(libs, tables[k], df1, df2);
    const TablePlace& at = g.readings.front().at;
    const bool onePlace = std::all_of(g.readings.begin(), g.readings.end(),
                                      [&](const TableReading& r) { return samePlace(r.at, at); });
    if (onePlace) {
        g.grade = libs.evidence(at.df1, at.df2, ratio);
        return g;
    }
    for (std::size_t k = 0; k < tables.size(); ++k) {
        if (!g.readings[k].value) continue;
        if (!(ratio >= *g.readings[k].value)) break;
        g.grade = tables[k].grade;
    }
    return g;
}

std::vector<std::string> beyondTables(std::span<const TableReading> readings, int df1, int df2,
                                      const std::string& df1Name, const std::string& df2Name) {
    std::vector<const char*> rows, columns;
    for (const TableReading& r : readings) {
        if (r.at.df2 != df2) rows.push_back(r.level->percent);
        if (r.at.df1 != df1) columns.push_back(r.level->percent);
    }
    std::vector<std::string> out;
    const auto part = [&](const std::string& name, const std::vector<const char*>& levels, const char* axis) {
        out.push_back(fmt::format("{}: beyond {} {}s, read in {} infinite {} ({})", name, possessive(levels), axis,
                                  levels.size() == 1 ? "its" : "their", axis, kInfiniteDf));
    };
    if (!columns.empty()) part(df1Name, columns, "column");
    if (!rows.empty()) part(df2Name, rows, "row");
    return out;
}

std::string missingCriticalValue(const Libraries& libs, const std::string& key, int df1, int df2) {
    const Table* table = nullptr;
    for (const Table& t : tables)
        if (key == t.key) table = &t;
    if (table == nullptr || !takes(libs, key, 1, 1))
        return fmt::format("no table {}; the keys are F001 (1 %), F005 (5 %) and F010 (10 %)", key);
    if (df1 < 1 || df2 < 1)
        return fmt::format("no critical value for {} at df1 = {}, df2 = {}: degrees of freedom count from 1 "
                           "(999 for infinity)", key, df1, df2);

    // The rows: which df2 the table takes with its first column.
    if (!takes(libs, key, 1, df2)) {
        const auto n = neighbours(df2, [&](int v) { return takes(libs, key, 1, v); });
        return fmt::format("the {} table holds no row for df2 = {}; {} (999 for infinity)", table->percent, df2,
                           suggestion("df2", n));
    }
    // The columns, in this row: which tables lack one for df1, and the nearest they take.
    std::vector<const char*> lacking;
    for (const Table& t : tables)
        if (takes(libs, t.key, 1, df2) && !takes(libs, t.key, df1, df2)) lacking.push_back(t.percent);
    const auto n = neighbours(df1, [&](int v) { return takes(libs, key, v, df2); });
    std::string around;
    if (n.first && n.second) around = fmt::format(" (they run {}, {})", *n.first, *n.second);
    else if (n.first) around = fmt::format(" (they end at {}, which stands for infinity)", *n.first);
    if (lacking.size() == 1 && n.first && n.second) around = fmt::format(" (it runs {}, {})", *n.first, *n.second);
    else if (lacking.size() == 1 && n.first) around = fmt::format(" (it ends at {}, which stands for infinity)", *n.first);
    return fmt::format("{} hold{} no column for df1 = {}{}; {}", tableNames(lacking), lacking.size() == 1 ? "s" : "",
                       df1, around, suggestion("df1", n));
}

}  // namespace oa
