// Writing output files so that a failure never leaves a half-written file behind.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace oa {

// Writes the whole text to a temporary file beside `path`, then renames it into place, so a
// failure never leaves a half-written file. Throws InputError naming the path.
void writeFile(const std::string& path, const std::string& text);

// Writes several files all or nothing: every text goes to a temporary file beside its target
// first, and only when all are written are they put in place. If putting one in place fails,
// those already placed are taken back and any file they replaced is restored. A target that
// is a folder is refused before anything is written. Throws InputError naming the file at
// fault and saying that no file was changed.
void writeFiles(const std::vector<std::pair<std::string, std::string>>& files);

}  // namespace oa
