// The interaction table and the suggestions, rendered.

#include "output/plan_help.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "output/text_util.h"

namespace oa {

namespace {

std::string spreadNote(const std::string& array) {
    return fmt::format("In {} the interaction of two columns is spread over the other columns (no pair's "
                       "interaction lives in columns of its own), so interactions cannot be assigned to columns "
                       "here. Leave columns out of [[interactions]] (the interaction then stays in the error "
                       "term) or choose an array whose interactions can be assigned.",
                       array);
}

std::string columnList(const std::vector<int>& columns, const char* separator) {
    std::string out;
    for (int c : columns) out += (out.empty() ? "" : separator) + std::to_string(c + 1);
    return out;
}

}  // namespace

std::string interactionsReport(const std::string& array, const ColumnInteractions& t, Format format) {
    const ArrayShape& s = t.shape;
    if (format == Format::Json) {
        nlohmann::ordered_json j;
        j["array"] = array;
        j["runs"] = s.runs;
        j["levels"] = s.levels;
        j["columns"] = s.columns;
        j["assignable"] = t.assignable;
        if (t.assignable) {
            j["pairs"] = nlohmann::ordered_json::array();
            for (int a = 0; a < s.columns; ++a)
                for (int b = a + 1; b < s.columns; ++b) {
                    nlohmann::ordered_json p;
                    p["columns"] = {a + 1, b + 1};
                    auto carried = nlohmann::ordered_json::array();
                    for (int c : t.of(a, b)) carried.push_back(c + 1);
                    p["interaction"] = carried;
                    j["pairs"].push_back(p);
                }
        } else {
            j["note"] = spreadNote(array);
        }
        return j.dump(2) + "\n";
    }
    std::string out = fmt::format("{}: {} runs, {} levels, {} columns\n", array, s.runs, s.levels, s.columns);
    if (!t.assignable) return out + spreadNote(array) + "\n";
    out += fmt::format("The interaction of column a (row) and column b (heading) lives in the column{} shown.\n\n",
                       s.levels == 2 ? "" : "s");
    Table table;
    table.header.push_back("a\\b");
    table.right.push_back(true);
    for (int b = 1; b < s.columns; ++b) {
        table.header.push_back(std::to_string(b + 1));
        table.right.push_back(true);
    }
    for (int a = 0; a + 1 < s.columns; ++a) {
        std::vector<std::string> row{std::to_string(a + 1)};
        for (int b = 1; b < s.columns; ++b) row.push_back(b > a ? columnList(t.of(a, b), ",") : "");
        table.rows.push_back(std::move(row));
    }
    return out + render(table, Format::Text, "  ");
}

}  // namespace oa
