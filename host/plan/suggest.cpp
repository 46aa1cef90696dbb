// Suggesting arrays and assigning columns.

#include "plan/suggest.h"

#include <algorithm>

#include <fmt/format.h>

#include "library_calls.h"
#include "plan/layout.h"

namespace oa {

AssignmentRequest requestOf(const Experiment& e) {
    AssignmentRequest r;
    for (const Factor& f : e.factors) r.levels.push_back(static_cast<int>(f.labels.size()));
    for (const Interaction& in : e.interactions) r.interactions.emplace_back(in.first, in.second);
    return r;
}

std::vector<Suggestion> suggestArrays(const Libraries& libs, const AssignmentRequest& request) {
    std::vector<Suggestion> fits;
    for (const auto& title : libs.titles()) {
        const ArrayShape shape = arrayShapeNamed(libs, title);
        if (!fits.empty() && shape.runs > fits.front().shape.runs) continue;
        const auto t = columnInteractions(shape, levelMatrix(libs, title, shape));
        auto a = assignColumns(request, t);
        if (!a) continue;
        if (!fits.empty() && shape.runs < fits.front().shape.runs) fits.clear();
        fits.push_back({title, shape, std::move(*a)});
    }
    std::stable_sort(fits.begin(), fits.end(),
                     [](const Suggestion& p, const Suggestion& q) { return p.shape.levels < q.shape.levels; });
    return fits;
}

std::string whyNotFitting(const Experiment& e, const AssignmentRequest& request, const ColumnInteractions& t) {
    const int k = t.shape.levels;
    for (std::size_t i = 0; i < request.levels.size(); ++i) {
        const auto p = placementFor(request.levels[i], t);
        if (!p)
            return fmt::format("factor \"{}\" has {} levels, which no column or merged columns of {} ({} levels) take",
                               e.factors[i].name, request.levels[i], e.array, k);
        if (*p != Placement::Column)
            for (const auto& [x, y] : request.interactions)
                if (x == static_cast<int>(i) || y == static_cast<int>(i))
                    return fmt::format("factor \"{}\" needs {} in {}, and oa studies interactions only of factors "
                                       "whose levels fill their columns; remove that interaction",
                                       e.factors[i].name, *p == Placement::Merged ? "merged columns" : "dummy levels",
                                       e.array);
    }
    if (!request.interactions.empty() && !t.assignable)
        return fmt::format("in {} interactions are spread over the columns and cannot be given columns", e.array);
    int needed = static_cast<int>(request.interactions.size()) * (k - 1);
    for (int levels : request.levels) needed += *placementFor(levels, t) == Placement::Merged ? k + 1 : 1;
    if (needed > t.shape.columns)
        return fmt::format("they need {} columns and {} has {}", needed, e.array, t.shape.columns);
    return fmt::format("no arrangement of {} keeps every factor and studied interaction in columns of its own",
                       e.array);
}

void applyAssignment(Experiment& e, const Assignment& a) {
    for (std::size_t i = 0; i < e.factors.size(); ++i) {
        Factor& f = e.factors[i];
        const auto& cols = a.factorColumns[i];
        f.column = cols.front() + 1;
        f.merged.clear();
        if (a.placements[i] == Placement::Merged)
            for (int c : cols) f.merged.push_back(c + 1);
    }
    for (std::size_t k = 0; k < e.interactions.size(); ++k) {
        e.interactions[k].columns.clear();
        for (int c : a.interactionColumns[k]) e.interactions[k].columns.push_back(c + 1);
    }
    e.columnsChosen = true;
}

void chooseColumns(Experiment& e, const ColumnInteractions& t) {
    if (e.factors.empty() || e.factors.front().column != 0) return;
    const AssignmentRequest request = requestOf(e);
    const auto a = assignColumns(request, t);
    if (!a)
        fail(e.fileName, e.arrayLine,
             fmt::format("the {} factor(s) and {} interaction(s) do not fit in {}: {}; run  oa suggest {}  to "
                         "find an array that fits",
                         e.factors.size(), e.interactions.size(), e.array, whyNotFitting(e, request, t), e.fileName));
    applyAssignment(e, *a);
}

}  // namespace oa
