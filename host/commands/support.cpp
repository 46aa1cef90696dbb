// Reading input files.

#include "commands/support.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "experiment.h"

namespace oa {

std::string readFile(const std::string& path) {
    std::error_code error;
    if (std::filesystem::is_directory(path, error))
        throw InputError(fmt::format("{}: is a folder; give the file's path", path));
    std::ifstream in(path, std::ios::binary);
    if (!in) throw InputError(fmt::format("{}: cannot open the file; check the path", path));
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace oa
