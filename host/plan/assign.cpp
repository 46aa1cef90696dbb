// A depth-first search for a column assignment. Merged factors are placed first (a column
// pair and its interaction columns), then the factors that take part in studied
// interactions (each new factor's column with every placed partner claims the columns
// carrying that pair's interaction). The factors left over only need free columns, so the
// search just counts them.

#include "plan/assign.h"

#include <algorithm>
#include <numeric>

namespace oa {

std::optional<Placement> placementFor(int levels, const ColumnInteractions& t) {
    const int k = t.shape.levels;
    if (levels == k) return Placement::Column;
    if (levels >= 2 && levels < k) return Placement::Dummy;
    if (levels == k * k && t.assignable) return Placement::Merged;
    return std::nullopt;
}

namespace {

struct Search {
    const AssignmentRequest& request;
    const ColumnInteractions& t;
    std::vector<int> order;  // merged factors, then interacting ones, each placed in turn
    int rest = 0;            // single-column factors outside interactions
    std::vector<bool> used;
    Assignment a;

    bool claim(const std::vector<int>& columns) {
        for (int c : columns)
            if (used[static_cast<std::size_t>(c)]) return false;
        // A set may repeat a column (two partners' interactions in one column): refuse that too.
        for (std::size_t i = 0; i < columns.size(); ++i)
            for (std::size_t j = i + 1; j < columns.size(); ++j)
                if (columns[i] == columns[j]) return false;
        for (int c : columns) used[static_cast<std::size_t>(c)] = true;
        return true;
    }
    void release(const std::vector<int>& columns) {
        for (int c : columns) used[static_cast<std::size_t>(c)] = false;
    }

    bool place(std::size_t step) {
        if (step == order.size()) {
            int free = 0;
            for (bool u : used) free += u ? 0 : 1;
            return free >= rest;
        }
        const int f = order[step];
        const int columns = t.shape.columns;
        if (a.placements[static_cast<std::size_t>(f)] == Placement::Merged) {
            for (int p = 0; p < columns; ++p)
                for (int q = p + 1; q < columns; ++q) {
                    std::vector<int> set{p, q};
                    const auto& c = t.of(p, q);
                    set.insert(set.end(), c.begin(), c.end());
                    if (!claim(set)) continue;
                    a.factorColumns[static_cast<std::size_t>(f)] = set;
                    if (place(step + 1)) return true;
                    release(set);
                }
            return false;
        }
        for (int c = 0; c < columns; ++c) {
            if (used[static_cast<std::size_t>(c)]) continue;
            used[static_cast<std::size_t>(c)] = true;
            a.factorColumns[static_cast<std::size_t>(f)] = {c};
            // The interactions with partners already placed.
            std::vector<std::size_t> claimed;
            bool ok = true;
            for (std::size_t k = 0; k < request.interactions.size() && ok; ++k) {
                const auto [x, y] = request.interactions[k];
                const int partner = x == f ? y : y == f ? x : -1;
                if (partner < 0 || a.factorColumns[static_cast<std::size_t>(partner)].empty()) continue;
                const auto& carried = t.of(c, a.factorColumns[static_cast<std::size_t>(partner)][0]);
                if (claim(carried)) {
                    a.interactionColumns[k] = carried;
                    claimed.push_back(k);
                } else {
                    ok = false;
                }
            }
            if (ok && place(step + 1)) return true;
            for (std::size_t k : claimed) {
                release(a.interactionColumns[k]);
                a.interactionColumns[k].clear();
            }
            a.factorColumns[static_cast<std::size_t>(f)].clear();
            used[static_cast<std::size_t>(c)] = false;
        }
        return false;
    }
};

}  // namespace

std::optional<Assignment> assignColumns(const AssignmentRequest& request, const ColumnInteractions& t) {
    const std::size_t n = request.levels.size();
    Search s{request, t, {}, 0, std::vector<bool>(static_cast<std::size_t>(t.shape.columns), false), {}};
    s.a.factorColumns.assign(n, {});
    s.a.interactionColumns.assign(request.interactions.size(), {});
    std::vector<int> degree(n, 0);
    for (const auto& [x, y] : request.interactions) {
        ++degree[static_cast<std::size_t>(x)];
        ++degree[static_cast<std::size_t>(y)];
    }
    if (!request.interactions.empty() && !t.assignable) return std::nullopt;
    int columnsNeeded = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const auto p = placementFor(request.levels[i], t);
        if (!p) return std::nullopt;
        if (*p != Placement::Column && degree[i] > 0) return std::nullopt;
        s.a.placements.push_back(*p);
        columnsNeeded += *p == Placement::Merged ? t.shape.levels + 1 : 1;
    }
    columnsNeeded += static_cast<int>(request.interactions.size()) * (t.shape.levels - 1);
    if (columnsNeeded > t.shape.columns) return std::nullopt;

    for (std::size_t i = 0; i < n; ++i)
        if (s.a.placements[i] == Placement::Merged) s.order.push_back(static_cast<int>(i));
    std::vector<int> interacting;
    for (std::size_t i = 0; i < n; ++i)
        if (degree[i] > 0) interacting.push_back(static_cast<int>(i));
    // Most-connected first: their interaction columns constrain the rest soonest.
    std::stable_sort(interacting.begin(), interacting.end(),
                     [&](int p, int q) { return degree[static_cast<std::size_t>(p)] > degree[static_cast<std::size_t>(q)]; });
    s.order.insert(s.order.end(), interacting.begin(), interacting.end());
    for (std::size_t i = 0; i < n; ++i)
        if (s.a.placements[i] != Placement::Merged && degree[i] == 0) ++s.rest;

    if (!s.place(0)) return std::nullopt;
    for (std::size_t i = 0; i < n; ++i) {
        if (!s.a.factorColumns[i].empty()) continue;
        for (int c = 0; c < t.shape.columns; ++c)
            if (!s.used[static_cast<std::size_t>(c)]) {
                s.used[static_cast<std::size_t>(c)] = true;
                s.a.factorColumns[i] = {c};
                break;
            }
    }
    for (int c = 0; c < t.shape.columns; ++c)
        if (!s.used[static_cast<std::size_t>(c)]) s.a.freeColumns.push_back(c);
    return s.a;
}

}  // namespace oa
