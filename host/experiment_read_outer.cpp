// The [outer] table: the outer (noise) array with its [[outer.factors]], an experiment of its
// own, or a compound noise given by its conditions.

#include <algorithm>
#include <memory>

#include <fmt/format.h>

#include "experiment_reader.h"
#include "text.h"

namespace oa::reading {

namespace {

// conditions = ["N1", "N2"]: two or more, each once, none named as the run column or a
// control factor (the results sheet heads a column with each).
std::vector<std::string> readConditions(const Reader& r, const toml::node& conditions, const Experiment& control) {
    std::vector<std::string> labels;
    std::set<std::string> seen;
    for (const auto& item : r.array(conditions, "conditions")) {
        std::string name = r.text(item, "a noise condition");
        const std::string key = lower(name);
        if (key == "run" || std::any_of(control.factors.begin(), control.factors.end(),
                                        [&](const Factor& g) { return lower(g.name) == key; }))
            r.at(item, fmt::format("condition \"{}\" has the name of the run column or of a factor; the results "
                                   "sheet heads its column with it, so give it a name of its own",
                                   name));
        if (!seen.insert(key).second)
            r.at(item, fmt::format("condition \"{}\" is given twice; name each noise condition once", name));
        labels.push_back(std::move(name));
    }
    if (labels.size() < 2)
        r.at(conditions, "a compound noise needs at least two conditions, such as conditions = [\"N1\", \"N2\"] "
                         "(the extremes of the noise)");
    return labels;
}

// A compound noise: [outer] with the conditions by name and no array; one noise factor whose
// levels are the conditions, each condition one result column.
Experiment readCompoundNoise(const Reader& r, const toml::table& table, const toml::node& conditions,
                             const Experiment& control) {
    for (const char* key : {"array", "factors"})
        if (const auto* n = table.get(key))
            r.at(*n, fmt::format("[outer] gives both conditions and {}: a compound noise has no array of its own; "
                                 "keep conditions = [...] alone, or remove it and give the outer array",
                                 key));
    Experiment noise;
    noise.fileName = control.fileName;
    noise.compoundNoise = true;
    Factor f;
    f.name = "Compound noise";
    if (const auto* n = table.get("noise")) f.name = r.text(*n, "the compound noise's name");
    f.line = lineOf(conditions);
    f.labels = readConditions(r, conditions, control);
    for (const Factor& g : control.factors)
        if (lower(g.name) == lower(f.name))
            r.at(*table.get("noise"), fmt::format("the compound noise \"{}\" has the name of a control factor; give it "
                                                  "its own name",
                                                  f.name));
    noise.factors.push_back(std::move(f));
    return noise;
}

// The outer array: array = "..." and its noise factors, read as an experiment of its own.
Experiment readOuterArray(const Reader& r, const toml::node& outer, const toml::table& table) {
    if (table.get("noise") != nullptr)
        r.at(*table.get("noise"), "noise = \"...\" names a compound noise; give its conditions too, "
                                  "conditions = [\"N1\", \"N2\"], or remove the line");
    if (table.get("array") == nullptr)
        r.at(outer, "the outer array is not named; add  array = \"L4_2_3\"  under [outer], or give a "
                    "compound noise's conditions, conditions = [\"N1\", \"N2\"]");
    return readExperiment(table, r.file, true);
}

}  // namespace

void readOuter(const Reader& r, const toml::table& root, Experiment& e) {
    const auto* outer = root.get("outer");
    if (outer == nullptr) return;
    const auto* table = outer->as_table();
    if (table == nullptr)
        r.at(*outer, "outer must be a table: [outer] with array = \"...\", then one [[outer.factors]] per noise "
                     "factor");
    r.onlyKeys(*table, {"array", "factors", "conditions", "noise"}, "the [outer] table");
    const auto* conditions = table->get("conditions");
    auto noise = std::make_shared<Experiment>(conditions ? readCompoundNoise(r, *table, *conditions, e)
                                                         : readOuterArray(r, *outer, *table));
    for (const Factor& f : noise->factors)
        for (const Factor& g : e.factors)
            if (lower(f.name) == lower(g.name))
                fail({r.file, f.line}, fmt::format("noise factor \"{}\" has the name of a control factor; give it "
                                                   "its own name", f.name));
    e.outerLine = lineOf(*outer);
    e.outer = std::move(noise);
}

}  // namespace oa::reading
