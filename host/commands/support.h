// What the commands share: reading an input file whole.
#pragma once

#include <string>

namespace oa {

// The file's bytes; InputError naming the path when it is a folder or cannot be opened.
std::string readFile(const std::string& path);

}  // namespace oa
