// The fields of a request's JSON body as the workbench reads them: text, true or false, a list
// of text, and numbers as typed into the page. A field of the wrong kind is bad input named by
// its key.
#pragma once

#include <charconv>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "input_error.h"

namespace oa::serve {

using json = nlohmann::ordered_json;

std::string stringField(const json& j, const char* key, const std::string& fallback = "");
bool boolField(const json& j, const char* key);
std::vector<std::string> stringList(const json& j, const char* key);
// A number typed into the page (" 2,5 " is 2.5); `what` names it when it is not one.
double decimalNumber(const std::string& typed, const std::string& what);

// A whole number typed into the page ("3", " 12 "); what names it when it is not one.
template <typename T>
T wholeNumber(const std::string& typed, const std::string& what) {
    std::string s = typed;
    s.erase(0, s.find_first_not_of(" \t"));
    s.erase(s.find_last_not_of(" \t") + 1);
    T v{};
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size())
        throw InputError(Location::input(what), fmt::format("\"{}\" is not a whole number; type one such as 3", typed));
    return v;
}

}  // namespace oa::serve
