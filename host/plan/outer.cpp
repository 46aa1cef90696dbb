// Laying out the outer array with the design library, as the inner one is.

#include "plan/outer.h"

#include <memory>
#include <set>

#include <fmt/format.h>

#include "plan/layout.h"

namespace oa {

std::string outerHeading(const Experiment& outer, std::size_t k) {
    std::string conditions;
    for (std::size_t i = 0; i < outer.factors.size(); ++i)
        conditions += (i == 0 ? "" : ", ") + outer.factors[i].name + "=" + outer.runLabels.at(k).at(i);
    return fmt::format("N{} ({})", k + 1, conditions);
}

void layOutOuter(const Libraries& libs, Experiment& e) {
    if (!e.outer) return;
    Experiment outer = *e.outer;
    if (!e.resultColumns.empty())
        fail(e.fileName, e.resultsLine,
             "results = [...] and [outer] both name the result columns; remove results = [...] (the sheet gets "
             "one column per outer run)");
    const ArrayShape shape = arrayShape(libs, outer);
    std::set<int> taken;
    for (const Factor& f : outer.factors) taken.insert(f.column);
    int next = 1;
    for (Factor& f : outer.factors)
        if (f.column == 0) {
            while (taken.count(next)) ++next;
            f.column = next;
            taken.insert(next);
        }
    checkExperiment(outer, shape);
    const PlanTable plan = layOutPlan(libs, outer, shape);
    outer.runLabels = plan.rows;
    e.outer = std::make_shared<const Experiment>(outer);
    for (std::size_t k = 0; k < outer.runLabels.size(); ++k) e.resultColumns.push_back(outerHeading(outer, k));
}

}  // namespace oa
