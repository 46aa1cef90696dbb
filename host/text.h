// Text helpers for reading the user's files.
#pragma once

#include <cctype>
#include <string>

namespace oa {

// Without leading and trailing blanks (spaces and tabs).
inline std::string trim(const std::string& s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const auto last = s.find_last_not_of(" \t");
    return s.substr(first, last - first + 1);
}

// ASCII lower case; other bytes unchanged.
inline std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

}  // namespace oa
