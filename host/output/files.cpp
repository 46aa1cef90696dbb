// Atomic file writing: a temporary file beside the target, renamed into place.

#include "output/files.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>

#include <fmt/format.h>

#include "experiment.h"

namespace oa {

void writeFile(const std::string& path, const std::string& text) {
    namespace fs = std::filesystem;
    const fs::path target(path);
    const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::random_device rd;
    const fs::path temp = dir / fmt::format(".{}.{}-{:x}.tmp", target.filename().string(), getpid(), rd());
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) throw InputError(fmt::format("{}: cannot write here; check that the folder {} exists and is writable",
                                               path, dir.string()));
        out << text;
        out.flush();
        if (!out) {
            std::error_code ignored;
            fs::remove(temp, ignored);
            throw InputError(fmt::format("{}: writing failed (disk full?); nothing was written", path));
        }
    }
    std::error_code error;
    fs::rename(temp, target, error);
    if (error) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        throw InputError(fmt::format("{}: cannot put the file in place ({}); nothing was written", path, error.message()));
    }
}

}  // namespace oa
