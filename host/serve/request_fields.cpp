// The fields of a request's body, each checked for its kind.

#include "serve/request_fields.h"

#include <algorithm>

namespace oa::serve {

std::string stringField(const json& j, const char* key, const std::string& fallback) {
    const auto it = j.find(key);
    if (it == j.end() || it->is_null()) return fallback;
    if (it->is_string()) return it->get<std::string>();
    if (it->is_number_integer()) return std::to_string(it->get<long long>());
    throw InputError(Location::input(key), "not text; send it as a string");
}

bool boolField(const json& j, const char* key) {
    const auto it = j.find(key);
    if (it == j.end() || it->is_null()) return false;
    if (!it->is_boolean()) throw InputError(Location::input(key), "not true or false");
    return it->get<bool>();
}

std::vector<std::string> stringList(const json& j, const char* key) {
    std::vector<std::string> out;
    const auto it = j.find(key);
    if (it == j.end() || it->is_null()) return out;
    if (!it->is_array()) throw InputError(Location::input(key), "not a list");
    for (const json& v : *it) {
        if (!v.is_string()) throw InputError(Location::input(key), "holds something other than text");
        out.push_back(v.get<std::string>());
    }
    return out;
}

double decimalNumber(const std::string& typed, const std::string& what) {
    std::string s = typed;
    std::replace(s.begin(), s.end(), ',', '.');
    s.erase(0, s.find_first_not_of(" \t"));
    s.erase(s.find_last_not_of(" \t") + 1);
    double v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size())
        throw InputError(Location::input(what), fmt::format("\"{}\" is not a number; type one such as 2.0", typed));
    return v;
}

}  // namespace oa::serve
