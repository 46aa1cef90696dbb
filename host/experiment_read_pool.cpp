// The factors pooled into the error: pool = [...] for the main response, or a [pool] table
// with one list per response, keyed by the response's name.

#include <algorithm>

#include <fmt/format.h>

#include "experiment_reader.h"

namespace oa::reading {

namespace {

// One list of a [pool] table: the main response's pool, or a further response's.
void readResponsePool(const Reader& r, const toml::node& value, Response kind, Experiment& e) {
    const std::string what = fmt::format("the pooled factors of the {} response", responseName(kind));
    if (kind == e.response) {
        e.poolLine = lineOf(value);
        addPooled(e, pooledNames(r, value, what), false);
        return;
    }
    Experiment further;  // the same factors, to check the names as addPooled does
    further.fileName = e.fileName;
    further.factors = e.factors;
    further.interactions = e.interactions;
    further.poolLine = lineOf(value);
    addPooled(further, pooledNames(r, value, what), false);
    e.responsePool.emplace_back(kind, std::move(further.pool));
}

// [pool]: one list per response, keyed by the response's name, each response once.
void readPoolTable(const Reader& r, const toml::node& pool, const toml::table& byResponse, Experiment& e) {
    std::string listed;
    for (Response kind : e.responses) listed += (listed.empty() ? "" : ", ") + std::string(responseName(kind));
    if (e.responses.empty())
        r.at(pool, "a [pool] table keys the pooled factors by response, and the file names one response; "
                   "write pool = [\"...\"] instead");
    std::vector<Response> seen;
    for (const auto& [key, value] : byResponse) {
        const auto kind = responseNamed(std::string(key.str()));
        if (!kind || std::find(e.responses.begin(), e.responses.end(), *kind) == e.responses.end())
            r.at(value, fmt::format("[pool] names response \"{}\", which is not among the responses ({}); "
                                    "key each list by one of them",
                                    key.str(), listed));
        if (std::find(seen.begin(), seen.end(), *kind) != seen.end())
            r.at(value, fmt::format("[pool] lists response \"{}\" twice; give each response one list",
                                    responseName(*kind)));
        seen.push_back(*kind);
        readResponsePool(r, value, *kind, e);
    }
}

}  // namespace

std::vector<std::string> pooledNames(const Reader& r, const toml::node& node, const std::string& what) {
    std::vector<std::string> list;
    for (const auto& item : r.array(node, what)) list.push_back(r.text(item, "a pooled factor"));
    return list;
}

void readPool(const Reader& r, const toml::table& root, Experiment& e) {
    const auto* pool = root.get("pool");
    if (pool == nullptr) return;
    e.poolLine = lineOf(*pool);
    if (const auto* byResponse = pool->as_table()) readPoolTable(r, *pool, *byResponse, e);
    else addPooled(e, pooledNames(r, *pool, "pool"), false);
}

}  // namespace oa::reading
