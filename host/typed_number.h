// A number as a person types it into a box ("3", " 12 ", "2,5"): read whole, or refused naming
// what was asked for ("the confidence") and what to type instead.
#pragma once

#include <algorithm>
#include <charconv>
#include <string>

#include <fmt/format.h>

#include "input_error.h"

namespace oa {

inline std::string withoutBlanks(std::string s) {
    s.erase(0, s.find_first_not_of(" \t"));
    s.erase(s.find_last_not_of(" \t") + 1);
    return s;
}

// A whole number typed into the page ("3", " 12 "); what names it when it is not one.
template <typename T>
T wholeNumber(const std::string& typed, const std::string& what) {
    const std::string s = withoutBlanks(typed);
    T v{};
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size())
        throw InputError(Location::input(what), fmt::format("\"{}\" is not a whole number; type one such as 3", typed));
    return v;
}

// A decimal number typed into the page, with a decimal point or comma ("2", "2.5", "2,5").
inline double decimalNumber(const std::string& typed, const std::string& what) {
    std::string s = typed;
    std::replace(s.begin(), s.end(), ',', '.');
    s = withoutBlanks(s);
    double v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size())
        throw InputError(Location::input(what), fmt::format("\"{}\" is not a number; type one such as 2.0", typed));
    return v;
}

}  // namespace oa
