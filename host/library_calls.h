// Helpers for calling the libraries' C-style exports from the host.
#pragma once

#include <stdexcept>
#include <string>

#include <fmt/format.h>

namespace oa {

// The libraries take titles and keys as char*; they only read them.
inline char* mutableText(const std::string& s) { return const_cast<char*>(s.c_str()); }

// A library refusing a call the host has already checked is an internal error, exit 1.
[[noreturn]] inline void libraryFailed(const char* what, const std::string& array) {
    throw std::runtime_error(fmt::format("the design library refused {} for {}", what, array));
}

}  // namespace oa
