// Reading a request's fields.

#include "serve/request_fields.h"

#include "input_error.h"

namespace oa::serve {

using json = nlohmann::ordered_json;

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

}  // namespace oa::serve
