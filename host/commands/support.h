// What the commands share: reading an input file whole, and printing to standard output so
// that a failed write is an error rather than a silent loss.
#pragma once

#include <string>
#include <string_view>

namespace oa {

// The file's bytes; InputError naming the path when it is a folder or cannot be opened.
std::string readFile(const std::string& path);

// Writes the text to standard output and flushes it; InputError when that fails (a full disk,
// a closed pipe), so the command never reports success for output that was lost.
void printOut(std::string_view text);

}  // namespace oa
