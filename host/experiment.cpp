// Reading the experiment file (TOML) into an Experiment, with every complaint naming the
// file, the line and the fix.

#include "experiment.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <set>
#include <sstream>

#include <fmt/format.h>

#include "signal_factor_toml.h"
#include "text.h"
#include <toml++/toml.h>

namespace oa {

const char* goalName(Goal goal) { return goal == Goal::Maximize ? "maximize" : "minimize"; }

int Experiment::factorIndex(const std::string& name) const {
    for (std::size_t i = 0; i < factors.size(); ++i)
        if (factors[i].name == name) return static_cast<int>(i);
    return -1;
}

std::string columnName(int column) {
    if (column == kHalvesColumn) return "H";
    if (column == kHalvesInteraction) return "Hx1";
    return std::to_string(column);
}

std::string Experiment::interactionName(const Interaction& i) const {
    return factors.at(i.first).name + " x " + factors.at(i.second).name;
}

namespace {



bool hasControl(const std::string& s) {
    return std::any_of(s.begin(), s.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7f;
    });
}

long lineOf(const toml::node& node) { return static_cast<long>(node.source().begin.line); }

struct Reader {
    const std::string& file;

    [[noreturn]] void at(const toml::node& node, const std::string& message) const {
        fail({file, lineOf(node)}, message);
    }

    void onlyKeys(const toml::table& table, std::initializer_list<std::string_view> keys,
                  const std::string& where) const {
        for (const auto& [key, value] : table) {
            if (std::find(keys.begin(), keys.end(), key.str()) != keys.end()) continue;
            std::string known;
            for (auto k : keys) known += (known.empty() ? "" : ", ") + std::string(k);
            at(value, fmt::format("unknown key '{}' in {}; the keys are: {}", key.str(), where, known));
        }
    }

    std::string text(const toml::node& node, const std::string& what) const {
        const auto* s = node.as_string();
        if (s == nullptr) at(node, fmt::format("{} must be a quoted string", what));
        std::string value = trim(s->get());
        if (value.empty()) at(node, fmt::format("{} is empty; give it some text", what));
        if (hasControl(value)) at(node, fmt::format("{} contains a control character (tab, newline...); remove it", what));
        return value;
    }

    // A level label: text, or a number written as the user would read it.
    std::string label(const toml::node& node, const std::string& what) const {
        if (const auto* i = node.as_integer()) return std::to_string(i->get());
        if (const auto* f = node.as_floating_point()) {
            const double d = f->get();
            if (!std::isfinite(d)) at(node, fmt::format("{} must be a finite number or text", what));
            return fmt::format("{}", d);
        }
        if (!node.is_string()) at(node, fmt::format("{} must be text (\"150 C\") or a number", what));
        return text(node, what);
    }

    int column(const toml::node& node, const std::string& what) const {
        if (const auto* name = node.as_string()) {
            const std::string v = name->get();
            if (v == "H" || v == "h") return kHalvesColumn;
            if (v == "Hx1" || v == "hx1" || v == "HX1") return kHalvesInteraction;
            at(node, fmt::format("{} is \"{}\"; write a column number from 1, \"H\" (the two-level column of the "
                                 "runs' halves in L18_3_7, L32_4_9, L50_5_11) or \"Hx1\" (its interaction with "
                                 "column 1)", what, v));
        }
        const auto* i = node.as_integer();
        if (i == nullptr) at(node, fmt::format("{} must be a whole number (columns count from 1)", what));
        const std::int64_t v = i->get();
        if (v < 1 || v > 1000) at(node, fmt::format("{} is {}; columns count from 1", what, v));
        return static_cast<int>(v);
    }

    const toml::array& array(const toml::node& node, const std::string& what) const {
        const auto* a = node.as_array();
        if (a == nullptr) at(node, fmt::format("{} must be a list in brackets, [...]", what));
        return *a;
    }
};

std::optional<Response> responseNamed(const std::string& name) {
    if (const ResponseKind* k = responseKindNamed(name)) return k->response;
    return std::nullopt;
}

Response parseResponse(const Reader& r, const toml::node& node) {
    const std::string v = lower(r.text(node, "response"));
    const ResponseKind* kind = responseKindNamed(v);
    if (kind && !kind->fromFile)
        r.at(node, fmt::format("response \"{}\" is a dynamic characteristic's, formed from a [signal] table; add "
                               "[signal] with its levels and remove this line", v));
    if (kind) return kind->response;
    r.at(node, fmt::format("response \"{}\" is not known; use {}", v, fileResponseNames()));
}

}  // namespace

static Experiment readExperiment(const toml::table& root, const std::string& fileName, bool noise);

Experiment parseExperiment(const std::string& text, const std::string& fileName) {
    toml::table root;
    try {
        root = toml::parse(std::string_view(text), std::string_view(fileName));
    } catch (const toml::parse_error& error) {
        fail({fileName, static_cast<long>(error.source().begin.line)},
             fmt::format("not valid TOML: {}", error.description()));
    }
    return readExperiment(root, fileName, false);
}

// A compound noise: [outer] with the conditions by name (conditions = ["N1", "N2"]) and no
// array; one noise factor whose levels are the conditions, each condition one result column.
static Experiment readCompoundNoise(const Reader& r, const toml::table& table, const toml::node& conditions,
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
        f.labels.push_back(std::move(name));
    }
    if (f.labels.size() < 2)
        r.at(conditions, "a compound noise needs at least two conditions, such as conditions = [\"N1\", \"N2\"] "
                         "(the extremes of the noise)");
    for (const Factor& g : control.factors)
        if (lower(g.name) == lower(f.name))
            r.at(*table.get("noise"), fmt::format("the compound noise \"{}\" has the name of a control factor; give it "
                                                  "its own name",
                                                  f.name));
    noise.factors.push_back(std::move(f));
    return noise;
}

// The experiment in a table: the file's top level, or its [outer] table (array and the noise
// factors).
static Experiment readExperiment(const toml::table& root, const std::string& fileName, bool noise) {
    Experiment e;
    e.fileName = fileName;
    const Reader r{fileName};
    if (noise)
        r.onlyKeys(root, {"title", "array", "response", "responses", "target", "goal", "pool", "adjustment", "results",
                          "outer", "factors", "interactions"},
                   "the experiment");
    else
        r.onlyKeys(root, {"title", "array", "response", "responses", "target", "goal", "pool", "adjustment", "results",
                          "outer", "factors", "interactions", "signal", "analysis"},
                   "the experiment");

    if (const auto* t = root.get("title")) e.title = r.text(*t, "title");

    if (const auto* array = root.get("array")) {
        e.array = r.text(*array, "array");
        e.arrayLine = lineOf(*array);
    }

    if (const auto* n = noise ? nullptr : root.get("signal")) {
        // A dynamic characteristic: its responses are the dynamic S/N and the sensitivity, its
        // result columns the signal x noise combinations, its target the slope's.
        for (const char* key : {"response", "responses", "target", "results", "outer"})
            if (const auto* other = root.get(key))
                r.at(*other, fmt::format("{} does not go with [signal]: a dynamic study's responses are the dynamic "
                                         "S/N and the sensitivity, its result columns one per signal x noise "
                                         "combination, its noise noise = [...] and its target slope target = ... "
                                         "under [signal]; remove {}",
                                         key, key));
        e.signal = std::make_shared<const Signal>(parseSignal(*n, fileName));
        e.responses = {Response::DynamicSn, Response::Sensitivity};
        e.responsesLine = lineOf(*n);
        e.response = Response::DynamicSn;
        e.resultColumns = signalHeadings(*e.signal);
        e.resultsLine = lineOf(*n);
    }
    if (const auto* n = root.get("response")) e.response = parseResponse(r, *n);
    if (const auto* n = root.get("responses")) {
        if (const auto* one = root.get("response"))
            r.at(*one, "the file has both response and responses; keep responses = [...] (its first is the "
                       "main response) or response = \"...\"");
        e.responsesLine = lineOf(*n);
        for (const auto& item : r.array(*n, "responses")) {
            const Response kind = parseResponse(r, item);
            if (std::find(e.responses.begin(), e.responses.end(), kind) != e.responses.end())
                r.at(item, fmt::format("response \"{}\" is listed twice; name each response once", responseName(kind)));
            e.responses.push_back(kind);
        }
        if (e.responses.empty())
            r.at(*n, "responses is empty; list them, such as responses = [\"nominal-the-best\", \"mean\"]");
        e.response = e.responses.front();
    }
    if (const auto* n = root.get("target")) {
        e.targetLine = lineOf(*n);
        const auto* v = n->as_floating_point();
        const auto* i = n->as_integer();
        if (v == nullptr && i == nullptr) r.at(*n, "target must be a number, such as target = 12.0");
        e.target = v ? v->get() : static_cast<double>(i->get());
        if (!std::isfinite(*e.target)) r.at(*n, "target must be a finite number");
        const bool hasMean = e.responses.empty()
                                 ? e.response == Response::Mean
                                 : std::find(e.responses.begin(), e.responses.end(), Response::Mean) != e.responses.end();
        if (!hasMean)
            r.at(*n, "a target is for the mean, and the file names no mean response; list it, such as "
                     "responses = [\"nominal-the-best\", \"mean\"], or remove the target");
    }
    if (const auto* n = root.get("goal")) {
        const std::string v = lower(r.text(*n, "goal"));
        if (v == "maximize" || v == "maximise") e.goal = Goal::Maximize;
        else if (v == "minimize" || v == "minimise") e.goal = Goal::Minimize;
        else r.at(*n, fmt::format("goal \"{}\" is not known; use \"maximize\" or \"minimize\"", v));
        e.goalLine = lineOf(*n);
        // The goal is the mean's; a file without a mean response has only S/N ratios.
        const bool hasMean = e.responses.empty() ? e.response == Response::Mean
                                                 : std::count(e.responses.begin(), e.responses.end(), Response::Mean) > 0;
        if (!hasMean && e.goal == Goal::Minimize)
            r.at(*n, "the goal is the mean's, and the file names no mean response; a signal-to-noise ratio is always "
                     "maximised; remove the goal line or set it to \"maximize\"");
    }

    const auto* factors = root.get("factors");
    if (factors == nullptr || !factors->is_array_of_tables())
        fail({fileName, factors ? lineOf(*factors) : 0},
             "no factors given; add one [[factors]] table per factor with name, column and levels");
    std::set<int> taken;
    std::set<std::string> names;
    for (const auto& node : *factors->as_array()) {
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
        const auto* levels = table.get("levels");
        if (levels == nullptr)
            r.at(node, fmt::format("factor \"{}\" has no levels; add  levels = [\"low\", \"high\"]", f.name));
        const auto& list = r.array(*levels, fmt::format("the levels of factor \"{}\"", f.name));
        // A label given twice is a dummy level: that level takes two of the column's levels.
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
        e.factors.push_back(std::move(f));
    }
    if (e.factors.empty())
        fail({fileName, lineOf(*factors)}, "no factors given; add one [[factors]] table per factor");

    if (const auto* interactions = root.get("interactions")) {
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
            const auto& list = r.array(*f, "the factors of an interaction");
            if (list.size() != 2) r.at(*f, "an interaction names exactly two factors: factors = [\"A\", \"B\"]");
            int index[2];
            for (int k = 0; k < 2; ++k) {
                const std::string name = r.text(*list.get(static_cast<std::size_t>(k)), "an interaction's factor");
                index[k] = e.factorIndex(name);
                if (index[k] < 0) r.at(*f, fmt::format("interaction names factor \"{}\", which is not among the factors", name));
            }
            if (index[0] == index[1]) r.at(*f, "an interaction needs two different factors");
            in.first = index[0];
            in.second = index[1];
            if (!pairs.insert({std::min(in.first, in.second), std::max(in.first, in.second)}).second)
                r.at(*f, fmt::format("interaction {} is given twice", e.interactionName(in)));
            if (const auto* c = table.get("columns")) {
                if (std::all_of(e.factors.begin(), e.factors.end(), [](const Factor& g) { return g.column == 0; }))
                    r.at(*c, "the factors have no columns, so oa chooses the interactions' columns too; remove "
                             "columns = [...] here or give every factor its column");
                for (const auto& item : r.array(*c, "the columns of an interaction")) {
                    const int column = r.column(item, "an interaction column");
                    if (!taken.insert(column).second)
                        r.at(item, fmt::format("column {} is taken twice; the interaction {} needs a column no factor uses",
                                               columnName(column), e.interactionName(in)));
                    in.columns.push_back(column);
                }
            }
            e.interactions.push_back(std::move(in));
        }
    }

    // Control factors take columns from the file or all from oa, which keeps the studied
    // interactions apart; a noise factor without one takes the next free column when the outer
    // array is prepared.
    const auto given = std::find_if(e.factors.begin(), e.factors.end(), [](const Factor& f) { return f.column != 0; });
    const auto missing = std::find_if(e.factors.begin(), e.factors.end(), [](const Factor& f) { return f.column == 0; });
    if (!noise && given != e.factors.end() && missing != e.factors.end()) {
        int free = 1;
        while (taken.count(free)) ++free;
        std::string where = fmt::format("column {}", columnName(given->column));
        if (!given->merged.empty()) {
            where = "columns";
            for (std::size_t i = 0; i < given->merged.size(); ++i)
                where += (i == 0 ? " " : ", ") + columnName(given->merged[i]);
        }
        fail({fileName, missing->line},
             fmt::format("factor \"{}\" has no column, but factor \"{}\" has {}; give every factor a column of "
                         "its own (column {} is free for \"{}\"), or remove column from every factor and let oa "
                         "choose them all",
                         missing->name, given->name, where, free, missing->name));
    }

    if (const auto* results = root.get("results")) {
        e.resultsLine = lineOf(*results);
        std::set<std::string> seen;
        for (const auto& item : r.array(*results, "results")) {
            std::string heading = r.text(item, "a result column's heading");
            const std::string key = lower(heading);
            if (key == "run" || e.factorIndex(heading) >= 0 ||
                std::any_of(e.factors.begin(), e.factors.end(), [&](const Factor& f) { return lower(f.name) == key; }))
                r.at(item, fmt::format("results names \"{}\", which is run or a factor; name only the columns that "
                                       "hold results", heading));
            if (!seen.insert(key).second)
                r.at(item, fmt::format("results names \"{}\" twice; each result column once", heading));
            e.resultColumns.push_back(std::move(heading));
        }
        if (e.resultColumns.empty())
            r.at(*results, "results = [] names no column; list the result columns' headings or remove the line");
    }

    if (const auto* pool = root.get("pool")) {
        e.poolLine = lineOf(*pool);
        const auto names = [&](const toml::node& node, const std::string& what) {
            std::vector<std::string> list;
            for (const auto& item : r.array(node, what)) list.push_back(r.text(item, "a pooled factor"));
            return list;
        };
        if (const auto* byResponse = pool->as_table()) {
            // [pool]: one list per response, keyed by the response's name.
            std::string listed;
            for (Response kind : e.responses) listed += (listed.empty() ? "" : ", ") + std::string(responseName(kind));
            if (e.responses.empty())
                r.at(*pool, "a [pool] table keys the pooled factors by response, and the file names one response; "
                            "write pool = [\"...\"] instead");
            std::vector<Response> seen;
            for (const auto& [key, value] : *byResponse) {
                const auto kind = responseNamed(std::string(key.str()));
                if (!kind || std::find(e.responses.begin(), e.responses.end(), *kind) == e.responses.end())
                    r.at(value, fmt::format("[pool] names response \"{}\", which is not among the responses ({}); "
                                            "key each list by one of them",
                                            key.str(), listed));
                if (std::find(seen.begin(), seen.end(), *kind) != seen.end())
                    r.at(value, fmt::format("[pool] lists response \"{}\" twice; give each response one list",
                                            responseName(*kind)));
                seen.push_back(*kind);
                const std::string what = fmt::format("the pooled factors of the {} response", responseName(*kind));
                if (*kind == e.response) {
                    e.poolLine = lineOf(value);
                    addPooled(e, names(value, what), false);
                } else {
                    Experiment further;  // the same factors, to check the names as addPooled does
                    further.fileName = e.fileName;
                    further.factors = e.factors;
                    further.interactions = e.interactions;
                    further.poolLine = lineOf(value);
                    addPooled(further, names(value, what), false);
                    e.responsePool.emplace_back(*kind, std::move(further.pool));
                }
            }
        } else {
            addPooled(e, names(*pool, "pool"), false);
        }
    }

    if (const auto* n = root.get("adjustment")) {
        e.adjustmentLine = lineOf(*n);
        e.adjustment = r.text(*n, "adjustment");
        const int index = e.factorIndex(e.adjustment);
        if (index < 0) {
            std::string known;
            for (const auto& f : e.factors) known += (known.empty() ? "\"" : ", \"") + f.name + "\"";
            r.at(*n, fmt::format("adjustment names \"{}\", which is not among the factors; the factors are {}",
                                 e.adjustment, known));
        }
        // An S/N ratio and a response the adjustment sets (the mean, a dynamic study's sensitivity).
        const auto has = [&](bool ResponseKind::*role) {
            return std::any_of(e.responses.begin(), e.responses.end(),
                               [&](Response k) { return responseKind(k).*role; });
        };
        const bool twoStep = has(&ResponseKind::ratio) && has(&ResponseKind::adjusts);
        if (!twoStep)
            r.at(*n, "an adjustment factor is for the two-step recommendation, which needs an S/N ratio and the mean "
                     "among the responses; list them, such as responses = [\"nominal-the-best\", \"mean\"], or "
                     "remove the adjustment line");
        for (const Interaction& in : e.interactions)
            if (in.first == index || in.second == index)
                r.at(*n, fmt::format("the adjustment factor \"{}\" is in the interaction {}, so its level would "
                                     "change the other factor's effect too; name a factor in no interaction",
                                     e.adjustment, e.interactionName(in)));
    }

    if (const auto* analysis = root.get("analysis")) {
        const auto* table = analysis->as_table();
        if (table == nullptr)
            r.at(*analysis, "analysis must be a table: [analysis] with the analysis options, e.g. pool-rule = "
                            "\"pool-up\" or confidence = 99");
        r.onlyKeys(*table, {"pool", "pool-rule", "pool-threshold", "confidence", "ne", "confirmation-runs", "per-run", "model"},
                   "the [analysis] table");
        for (const auto& [key, value] : *table) {
            const std::string name(key.str());
            if (name == "pool") {
                if (root.get("pool"))
                    r.at(value, "the file pools factors both in pool = [...] and in [analysis]; keep one list");
                e.poolLine = lineOf(value);
                std::vector<std::string> list;
                for (const auto& item : r.array(value, "pool")) list.push_back(r.text(item, "a pooled factor"));
                addPooled(e, list, false);
                continue;
            }
            std::string typed;
            if (name == "pool-rule" || name == "ne" || name == "model") {
                typed = r.text(value, name);
            } else if (name == "per-run") {
                const auto* b = value.as_boolean();
                if (b == nullptr) r.at(value, "per-run must be true or false");
                typed = b->get() ? "true" : "false";
            } else if (name == "pool-threshold") {
                if (const auto* i = value.as_integer()) typed = std::to_string(i->get());
                else if (const auto* f = value.as_floating_point()) typed = fmt::format("{}", f->get());
                else r.at(value, "pool-threshold must be a number, e.g. 2");
            } else {  // confidence, confirmation-runs
                const auto* i = value.as_integer();
                if (i == nullptr) r.at(value, fmt::format("{} must be a whole number", name));
                typed = std::to_string(i->get());
            }
            e.analysisOptions.push_back({name, typed, lineOf(value)});
        }
    }

    if (const auto* outer = root.get("outer")) {
        const auto* table = outer->as_table();
        if (table == nullptr)
            r.at(*outer, "outer must be a table: [outer] with array = \"...\", then one [[outer.factors]] per noise "
                         "factor");
        r.onlyKeys(*table, {"array", "factors", "conditions", "noise"}, "the [outer] table");
        std::shared_ptr<Experiment> noise;
        if (const auto* conditions = table->get("conditions")) {
            noise = std::make_shared<Experiment>(readCompoundNoise(r, *table, *conditions, e));
        } else {
            if (table->get("noise") != nullptr)
                r.at(*table->get("noise"), "noise = \"...\" names a compound noise; give its conditions too, "
                                           "conditions = [\"N1\", \"N2\"], or remove the line");
            if (table->get("array") == nullptr)
                r.at(*outer, "the outer array is not named; add  array = \"L4_2_3\"  under [outer], or give a "
                             "compound noise's conditions, conditions = [\"N1\", \"N2\"]");
            noise = std::make_shared<Experiment>(readExperiment(*table, fileName, true));
        }
        for (const Factor& f : noise->factors)
            for (const Factor& g : e.factors)
                if (lower(f.name) == lower(g.name))
                    fail({fileName, f.line}, fmt::format("noise factor \"{}\" has the name of a control factor; give it "
                                                       "its own name", f.name));
        e.outerLine = lineOf(*outer);
        e.outer = std::move(noise);
    }
    return e;
}

const std::vector<std::string>& pooledFor(const Experiment& e, Response response) {
    static const std::vector<std::string> none;
    if (response == e.response) return e.pool;
    for (const auto& [kind, names] : e.responsePool)
        if (kind == response) return names;
    return none;
}

namespace {

// A name with its runs of spaces made one and its ends trimmed: "Cure temperature  x Cure time".
std::string spaced(const std::string& name) {
    std::string out;
    for (char c : name) {
        if (c == ' ' || c == '\t') {
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else {
            out += c;
        }
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// The name under which a pooled term is kept: the factor's name, or the interaction's as oa
// prints it ("A x B"), whichever way round and however spaced it was typed; empty for none.
std::string pooledTermName(const Experiment& e, const std::string& name) {
    if (e.factorIndex(name) >= 0) return name;
    const std::string typed = spaced(name);
    for (const Interaction& in : e.interactions) {
        const std::string& a = e.factors.at(in.first).name;
        const std::string& b = e.factors.at(in.second).name;
        if (typed == spaced(a + " x " + b) || typed == spaced(b + " x " + a)) return e.interactionName(in);
    }
    return {};
}

}  // namespace

void addPooled(Experiment& e, const std::vector<std::string>& names, bool fromCommandLine) {
    for (const std::string& typed : names) {
        const std::string name = pooledTermName(e, typed);
        if (name.empty()) {
            std::string known;
            for (const auto& f : e.factors) known += (known.empty() ? "\"" : ", \"") + f.name + "\"";
            std::string interactions;
            for (const Interaction& in : e.interactions)
                interactions += (interactions.empty() ? "\"" : ", \"") + e.interactionName(in) + "\"";
            if (!interactions.empty()) known += "; the interactions are " + interactions;
            if (fromCommandLine)
                throw InputError(Location::input(fmt::format("--pool \"{}\"", typed)), fmt::format("{} has no such factor or interaction; the factors are {}",
                                             e.fileName, known));
            fail({e.fileName, e.poolLine},
                 fmt::format("cannot pool \"{}\": there is no such factor or interaction; the factors are {}", typed,
                             known));
        }
        if (std::find(e.pool.begin(), e.pool.end(), name) == e.pool.end()) e.pool.push_back(name);
    }
}

}  // namespace oa
