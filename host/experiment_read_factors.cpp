// The [[factors]] tables: each factor's name, its column (or a merged factor's columns), its
// level labels and dummy level; and the rule that the file gives every control factor a column
// or none.

#include <algorithm>

#include <fmt/format.h>

#include "experiment_reader.h"
#include "text.h"

namespace oa::reading {

namespace {

// column = N, or a merged factor's columns = [...]: a column pair and the column(s) carrying
// its interaction.
void readFactorColumns(const Reader& r, const toml::table& table, Factor& f, std::set<int>& taken) {
    const auto* column = table.get("column");
    if (const auto* merged = table.get("columns")) {
        if (column != nullptr)
            r.at(*column, fmt::format("factor \"{}\" has both column and columns; keep columns = [...] for a "
                                      "merged factor, or column = N", f.name));
        for (const auto& item : r.array(*merged, fmt::format("the columns of factor \"{}\"", f.name))) {
            f.merged.push_back(r.column(item, fmt::format("a column of factor \"{}\"", f.name)));
            if (!taken.insert(f.merged.back()).second)
                r.at(item, fmt::format("column {} is taken twice; give factor \"{}\" free columns",
                                       columnName(f.merged.back()), f.name));
        }
        if (f.merged.size() < 3)
            r.at(*merged, fmt::format("a merged factor takes a column pair and the column(s) carrying its "
                                      "interaction, such as columns = [1, 2, 3]; for one column write column = N"));
        f.column = f.merged.front();
    } else if (column != nullptr) {
        f.column = r.column(*column, fmt::format("the column of factor \"{}\"", f.name));
        if (!taken.insert(f.column).second)
            r.at(*column, fmt::format("column {} is taken twice; give factor \"{}\" a free column",
                                      columnName(f.column), f.name));
    }
}

// levels = [...], at least two different; a label given twice is a dummy level: that level
// takes two of the column's levels. dummy = "..." names one of the labels instead.
void readLevels(const Reader& r, const toml::node& node, const toml::table& table, Factor& f) {
    const auto* levels = table.get("levels");
    if (levels == nullptr)
        r.at(node, fmt::format("factor \"{}\" has no levels; add  levels = [\"low\", \"high\"]", f.name));
    const auto& list = r.array(*levels, fmt::format("the levels of factor \"{}\"", f.name));
    std::set<std::string> seen;
    for (const auto& item : list) {
        std::string label = r.label(item, fmt::format("a level label of factor \"{}\"", f.name));
        seen.insert(label);
        f.labels.push_back(std::move(label));
    }
    if (f.labels.empty()) r.at(*levels, fmt::format("factor \"{}\" has no level labels", f.name));
    if (seen.size() < 2)
        r.at(*levels, fmt::format("factor \"{}\" has only one level, \"{}\"; a factor needs two different "
                                  "levels or more", f.name, f.labels.front()));
    if (const auto* dummy = table.get("dummy")) {
        f.dummy = r.label(*dummy, fmt::format("the dummy level of factor \"{}\"", f.name));
        if (seen.count(f.dummy) == 0)
            r.at(*dummy, fmt::format("the dummy level \"{}\" of factor \"{}\" is not one of its levels; "
                                     "name one of them", f.dummy, f.name));
        if (seen.size() != f.labels.size())
            r.at(*dummy, fmt::format("factor \"{}\" repeats a level and names a dummy level; do one: repeat "
                                     "the level in levels = [...] or keep dummy = \"...\"", f.name));
    }
}

// One [[factors]] table; `names` holds the names before it, in lower case.
Factor readFactor(const Reader& r, const toml::node& node, std::set<std::string>& names, std::set<int>& taken) {
    const auto& table = *node.as_table();
    r.onlyKeys(table, {"name", "column", "columns", "levels", "dummy"}, "a [[factors]] table");
    Factor f;
    f.line = lineOf(node);
    const auto* name = table.get("name");
    if (name == nullptr) r.at(node, "this factor has no name; add  name = \"...\"");
    f.name = r.text(*name, "the factor name");
    const std::string key = lower(f.name);
    if (key == "run") r.at(*name, "a factor cannot be called \"run\" (the results file uses that header); rename it");
    if (!names.insert(key).second)
        r.at(*name, fmt::format("factor \"{}\" is named twice; give each factor its own name", f.name));
    readFactorColumns(r, table, f, taken);
    readLevels(r, node, table, f);
    return f;
}

}  // namespace

void readFactors(const Reader& r, const toml::table& root, Experiment& e, std::set<int>& taken) {
    const auto* factors = root.get("factors");
    if (factors == nullptr || !factors->is_array_of_tables())
        fail({r.file, factors ? lineOf(*factors) : 0},
             "no factors given; add one [[factors]] table per factor with name, column and levels");
    std::set<std::string> names;
    for (const auto& node : *factors->as_array()) e.factors.push_back(readFactor(r, node, names, taken));
    if (e.factors.empty())
        fail({r.file, lineOf(*factors)}, "no factors given; add one [[factors]] table per factor");
}

// Control factors take columns from the file or all from oa, which keeps the studied
// interactions apart.
void checkColumnsGiven(const Experiment& e, const std::set<int>& taken) {
    const auto given = std::find_if(e.factors.begin(), e.factors.end(), [](const Factor& f) { return f.column != 0; });
    const auto missing = std::find_if(e.factors.begin(), e.factors.end(), [](const Factor& f) { return f.column == 0; });
    if (given == e.factors.end() || missing == e.factors.end()) return;
    int free = 1;
    while (taken.count(free)) ++free;
    std::string where = fmt::format("column {}", columnName(given->column));
    if (!given->merged.empty()) {
        where = "columns";
        for (std::size_t i = 0; i < given->merged.size(); ++i)
            where += (i == 0 ? " " : ", ") + columnName(given->merged[i]);
    }
    fail({e.fileName, missing->line},
         fmt::format("factor \"{}\" has no column, but factor \"{}\" has {}; give every factor a column of "
                     "its own (column {} is free for \"{}\"), or remove column from every factor and let oa "
                     "choose them all",
                     missing->name, given->name, where, free, missing->name));
}

}  // namespace oa::reading
