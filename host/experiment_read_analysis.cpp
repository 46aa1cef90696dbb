// The [analysis] table: the analysis options the file keeps, each named as its command-line
// option and kept as typed (the analysis checks and applies them under the command line's),
// and the pooled factors.

#include <fmt/format.h>

#include "experiment_reader.h"

namespace oa::reading {

namespace {

// An option's value as the command line would type it, its type checked.
std::string optionValue(const Reader& r, const std::string& name, const toml::node& value) {
    if (name == "pool-rule" || name == "ne" || name == "model") return r.text(value, name);
    if (name == "per-run") {
        const auto* b = value.as_boolean();
        if (b == nullptr) r.at(value, "per-run must be true or false");
        return b->get() ? "true" : "false";
    }
    if (name == "pool-threshold") {
        if (const auto* i = value.as_integer()) return std::to_string(i->get());
        if (const auto* f = value.as_floating_point()) return fmt::format("{}", f->get());
        r.at(value, "pool-threshold must be a number, e.g. 2");
    }
    // confidence, confirmation-runs
    const auto* i = value.as_integer();
    if (i == nullptr) r.at(value, fmt::format("{} must be a whole number", name));
    return std::to_string(i->get());
}

}  // namespace

void readAnalysis(const Reader& r, const toml::table& root, Experiment& e) {
    const auto* analysis = root.get("analysis");
    if (analysis == nullptr) return;
    const auto* table = analysis->as_table();
    if (table == nullptr)
        r.at(*analysis, "analysis must be a table: [analysis] with the analysis options, e.g. pool-rule = "
                        "\"pool-up\" or confidence = 99");
    r.onlyKeys(*table, {"pool", "pool-rule", "pool-threshold", "confidence", "ne", "confirmation-runs", "per-run", "model"},
               "the [analysis] table");
    for (const auto& [key, value] : *table) {
        const std::string name(key.str());
        if (name != "pool") {
            e.analysisOptions.push_back({name, optionValue(r, name, value), lineOf(value)});
            continue;
        }
        if (root.get("pool"))
            r.at(value, "the file pools factors both in pool = [...] and in [analysis]; keep one list");
        e.poolLine = lineOf(value);
        addPooled(e, pooledNames(r, value, "pool"), false);
    }
}

}  // namespace oa::reading
