// Writing output files so that a failure never leaves a half-written file behind.
#pragma once

#include <string>

namespace oa {

// Writes the whole text to a temporary file beside `path`, then renames it into place, so a
// failure never leaves a half-written file. Throws InputError naming the path.
void writeFile(const std::string& path, const std::string& text);

}  // namespace oa
