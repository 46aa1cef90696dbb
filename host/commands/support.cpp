// Reading input files and printing to standard output.

#include "commands/support.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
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

void printOut(std::string_view text) {
    errno = 0;
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    if (!written || std::fflush(stdout) != 0 || std::ferror(stdout)) {
        const int cause = errno;
        throw InputError(fmt::format("standard output: writing failed ({}); the output is incomplete",
                                     cause != 0 ? std::strerror(cause) : "write error"));
    }
}

}  // namespace oa
