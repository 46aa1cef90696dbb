// Reading input files.

#include "commands/support.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "input_error.h"

namespace oa {

std::string readFile(const std::string& path) {
    std::error_code error;
    if (std::filesystem::is_directory(path, error))
        throw InputError(Location::file(path), "is a folder; give the file's path");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw InputError(Location::file(path), "cannot open the file; check the path");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace oa
