// The [analysis] table: the analysis options the file keeps, each an entry of the option table
// (analysis/option_table.h) named as its command-line option and kept as typed (withFileOptions
// reads and checks them under the command line's), and the pooled factors.

#include <fmt/format.h>

#include "analysis/option_table.h"
#include "experiment_reader.h"

namespace oa::reading {

namespace {

// An option's value as the command line would type it, its type (the option table's) checked.
std::string optionValue(const Reader& r, const AnalysisOptionEntry& entry, const toml::node& value) {
    const std::string name = entry.name;
    switch (entry.value) {
        case OptionValue::Flag: {
            const auto* b = value.as_boolean();
            if (b == nullptr) r.at(value, name + " must be true or false");
            return b->get() ? "true" : "false";
        }
        case OptionValue::Decimal:
            if (const auto* i = value.as_integer()) return std::to_string(i->get());
            if (const auto* f = value.as_floating_point()) return fmt::format("{}", f->get());
            r.at(value, fmt::format("{} must be a number, e.g. {}", name, entry.shown(AnalysisOptions{})));
        case OptionValue::Whole: {
            const auto* i = value.as_integer();
            if (i == nullptr) r.at(value, fmt::format("{} must be a whole number", name));
            return std::to_string(i->get());
        }
        default: return r.text(value, name);
    }
}

// The keys [analysis] may hold: every analysis option's name.
std::vector<std::string_view> analysisKeys() {
    std::vector<std::string_view> keys;
    for (const AnalysisOptionEntry& entry : analysisOptionTable()) keys.push_back(entry.name);
    return keys;
}

}  // namespace

void readAnalysis(const Reader& r, const toml::table& root, Experiment& e) {
    const auto* analysis = root.get("analysis");
    if (analysis == nullptr) return;
    const auto* table = analysis->as_table();
    if (table == nullptr)
        r.at(*analysis, "analysis must be a table: [analysis] with the analysis options, e.g. pool-rule = "
                        "\"pool-up\" or confidence = 99");
    r.onlyKeys(*table, analysisKeys(), "the [analysis] table");
    for (const auto& [key, value] : *table) {
        const AnalysisOptionEntry& entry = *analysisOptionNamed(key.str());
        if (entry.value != OptionValue::Terms) {
            e.analysisOptions.push_back({entry.name, optionValue(r, entry, value), lineOf(value)});
            continue;
        }
        if (root.get("pool"))
            r.at(value, "the file pools factors both in pool = [...] and in [analysis]; keep one list");
        e.poolLine = lineOf(value);
        addPooled(e, pooledNames(r, value, "pool"), false);
    }
}

}  // namespace oa::reading
