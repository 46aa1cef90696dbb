// The [[interactions]] tables: the two factors of each interaction and the columns given to
// carry it.

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "experiment_reader.h"

namespace oa::reading {

namespace {

// factors = ["A", "B"]: two different factors of the file, the pair not given before.
void readInteractionFactors(const Reader& r, const toml::node& f, const Experiment& e, Interaction& in,
                            std::set<std::pair<int, int>>& pairs) {
    const auto& list = r.array(f, "the factors of an interaction");
    if (list.size() != 2) r.at(f, "an interaction names exactly two factors: factors = [\"A\", \"B\"]");
    int index[2];
    for (int k = 0; k < 2; ++k) {
        const std::string name = r.text(*list.get(static_cast<std::size_t>(k)), "an interaction's factor");
        index[k] = e.factorIndex(name);
        if (index[k] < 0) r.at(f, fmt::format("interaction names factor \"{}\", which is not among the factors", name));
    }
    if (index[0] == index[1]) r.at(f, "an interaction needs two different factors");
    in.first = index[0];
    in.second = index[1];
    if (!pairs.insert({std::min(in.first, in.second), std::max(in.first, in.second)}).second)
        r.at(f, fmt::format("interaction {} is given twice", e.interactionName(in)));
}

// columns = [...]: columns no factor uses, when the factors have theirs.
void readInteractionColumns(const Reader& r, const toml::node& c, const Experiment& e, Interaction& in,
                            std::set<int>& taken) {
    if (std::all_of(e.factors.begin(), e.factors.end(), [](const Factor& g) { return g.column == 0; }))
        r.at(c, "the factors have no columns, so oa chooses the interactions' columns too; remove "
                "columns = [...] here or give every factor its column");
    for (const auto& item : r.array(c, "the columns of an interaction")) {
        const int column = r.column(item, "an interaction column");
        if (!taken.insert(column).second)
            r.at(item, fmt::format("column {} is taken twice; the interaction {} needs a column no factor uses",
                                   columnName(column), e.interactionName(in)));
        in.columns.push_back(column);
    }
}

}  // namespace

void readInteractions(const Reader& r, const toml::table& root, Experiment& e, std::set<int>& taken) {
    const auto* interactions = root.get("interactions");
    if (interactions == nullptr) return;
    if (!interactions->is_array_of_tables())
        r.at(*interactions, "interactions must be [[interactions]] tables with factors = [\"A\", \"B\"]");
    std::set<std::pair<int, int>> pairs;
    for (const auto& node : *interactions->as_array()) {
        const auto& table = *node.as_table();
        r.onlyKeys(table, {"factors", "columns"}, "an [[interactions]] table");
        Interaction in;
        in.line = lineOf(node);
        const auto* f = table.get("factors");
        if (f == nullptr) r.at(node, "this interaction names no factors; add  factors = [\"A\", \"B\"]");
        readInteractionFactors(r, *f, e, in, pairs);
        if (const auto* c = table.get("columns")) readInteractionColumns(r, *c, e, in, taken);
        e.interactions.push_back(std::move(in));
    }
}

}  // namespace oa::reading
