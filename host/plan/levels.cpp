// Fitting factors to columns with more (dummy levels) or fewer (merged columns) levels.

#include "plan/levels.h"

#include <algorithm>
#include <set>

#include <fmt/format.h>

namespace oa {

std::vector<std::string> ownLevels(const Factor& f) {
    std::vector<std::string> out;
    for (const auto& l : f.labels)
        if (std::find(out.begin(), out.end(), l) == out.end()) out.push_back(l);
    return out;
}

std::vector<std::string> columnLabels(const Factor& f, int k) {
    std::vector<std::string> out = f.labels;
    out.resize(static_cast<std::size_t>(k), f.dummy.empty() ? f.labels.front() : f.dummy);
    return out;
}

namespace {

std::string columnList(const std::vector<int>& columns) {
    std::string out;
    for (int c : columns) out += (out.empty() ? "" : ", ") + std::to_string(c);
    return out;
}

void mapLevels(Factor& f) {
    const auto own = ownLevels(f);
    f.levelOf.clear();
    if (own.size() == f.labels.size()) return;
    for (const auto& l : f.labels)
        f.levelOf.push_back(static_cast<int>(std::find(own.begin(), own.end(), l) - own.begin()));
}

[[noreturn]] void repeatsTooSoon(const Experiment& e, const Factor& f) {
    fail(e.fileName, f.line,
         fmt::format("factor \"{}\" repeats a level before listing all its levels; list each level once, then the "
                     "repeated (dummy) ones, such as levels = [\"{}\", ..., \"{}\"]",
                     f.name, f.labels.front(), f.labels.front()));
}

}  // namespace

void fitLevels(Experiment& e, const ColumnInteractions& t) {
    const ArrayShape& s = t.shape;
    const int k = s.levels;
    for (Factor& f : e.factors) {
        const int n = static_cast<int>(f.labels.size());
        const auto own = ownLevels(f);
        if (!f.merged.empty()) {
            for (int c : f.merged)
                if (c > s.columns)
                    fail(e.fileName, f.line,
                         fmt::format("factor \"{}\" is in column {}, but {} has columns 1 to {}; choose one of those",
                                     f.name, c, e.array, s.columns));
            if (!t.assignable)
                fail(e.fileName, f.line,
                     fmt::format("factor \"{}\" merges columns, but in {} interactions are spread over the columns, "
                                 "so no columns can be merged; give it one column or choose another array",
                                 f.name, e.array));
            const int a = f.merged[0] - 1, b = f.merged[1] - 1;
            std::vector<int> want;
            for (int c : t.of(a, b)) want.push_back(c + 1);
            std::vector<int> rest(f.merged.begin() + 2, f.merged.end());
            std::sort(rest.begin(), rest.end());
            if (rest != want)
                fail(e.fileName, f.line,
                     fmt::format("the columns {} of factor \"{}\" do not form an interaction set: in {} the "
                                 "interaction of columns {} and {} lives in column(s) {}; write columns = [{}, {}, {}]",
                                 columnList(f.merged), f.name, e.array, a + 1, b + 1, columnList(want), a + 1, b + 1,
                                 columnList(want)));
            if (n != k * k || static_cast<int>(own.size()) != n || !f.dummy.empty())
                fail(e.fileName, f.line,
                     fmt::format("factor \"{}\" merges {} columns of {}-level {}, so it has {} levels; give {} "
                                 "different labels (no dummy levels)",
                                 f.name, f.merged.size(), k, e.array, k * k, k * k));
            for (const Interaction& in : e.interactions)
                if (&e.factors[static_cast<std::size_t>(in.first)] == &f ||
                    &e.factors[static_cast<std::size_t>(in.second)] == &f)
                    fail(e.fileName, in.line,
                         fmt::format("the interaction {} involves the merged factor \"{}\", which oa cannot "
                                     "analyse; remove the interaction",
                                     e.interactionName(in), f.name));
            continue;
        }
        if (n == k * k && k * k > k && static_cast<int>(own.size()) == n)
            fail(e.fileName, f.line,
                 fmt::format("factor \"{}\" has {} levels, but {} has {} levels per column; merge a column pair and "
                             "its interaction column(s): columns = [a, b, ...] (see oa interactions {}), or leave "
                             "every column out and let oa choose",
                             f.name, n, e.array, k, e.array));
        if (n != k && static_cast<int>(own.size()) <= k) {
            // Fewer labels than the column has levels: the dummy level fills the levels beyond
            // them. More labels, but no more levels of its own: the repeats beyond the column's
            // levels have no level to take.
            if (!std::equal(own.begin(), own.end(), f.labels.begin())) repeatsTooSoon(e, f);
            f.labels = columnLabels(f, k);
        } else if (!f.dummy.empty() && n == k) {
            fail(e.fileName, f.line,
                 fmt::format("factor \"{}\" has as many levels as its column ({}), so there is no level left for "
                             "the dummy; remove dummy = \"{}\" (a dummy level needs a column with more levels than "
                             "the factor)",
                             f.name, k, f.dummy));
        }
        if (static_cast<int>(own.size()) <= k) mapLevels(f);
        if (f.levelOf.empty()) continue;
        const auto fitted = ownLevels(f);
        if (!std::equal(fitted.begin(), fitted.end(), f.labels.begin())) repeatsTooSoon(e, f);
        for (const Interaction& in : e.interactions)
            if (&e.factors[static_cast<std::size_t>(in.first)] == &f ||
                &e.factors[static_cast<std::size_t>(in.second)] == &f)
                fail(e.fileName, in.line,
                     fmt::format("the interaction {} involves \"{}\", which has dummy levels; oa studies "
                                 "interactions of factors whose levels fill their columns: remove the interaction "
                                 "or give \"{}\" {} levels",
                                 e.interactionName(in), f.name, f.name, k));
    }
}

std::vector<int> ownLevelPerRun(const Factor& f, const ArrayShape& s, const std::vector<int>& m) {
    std::vector<int> out;
    for (int j = 0; j < s.runs; ++j) {
        const auto row = static_cast<std::size_t>(j) * static_cast<std::size_t>(s.columns);
        int level = 0;
        if (f.merged.empty()) {
            level = m[row + static_cast<std::size_t>(f.column - 1)] - 1;
        } else {
            level = (m[row + static_cast<std::size_t>(f.merged[0] - 1)] - 1) * s.levels +
                    (m[row + static_cast<std::size_t>(f.merged[1] - 1)] - 1);
        }
        out.push_back(f.levelOf.empty() ? level : f.levelOf[static_cast<std::size_t>(level)]);
    }
    return out;
}

}  // namespace oa
