// Probing the tables for the nearest degrees of freedom they take. find moves a value that lies
// between two stored ones onto the nearer, so the values it refuses are the ends of a table and
// its gaps (the 5 % and 1 % tables take no df1 between their columns 20 and 22).

#include "critical_lookup.h"

#include <algorithm>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "analysis/significance.h"

namespace oa {

namespace {

// Far enough past the largest stored degrees of freedom (999 stands for infinity, and one
// table has a row 1000) to see each table's whole range.
constexpr int probeLimit = 2000;

using Table = SignificanceLevel;
constexpr const auto& tables = kSignificanceLevels;

bool takes(const Libraries& libs, const std::string& key, int df1, int df2) {
    std::string k = key;
    return libs.find(k.data(), df1, df2) >= 0.0;
}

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

}  // namespace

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
