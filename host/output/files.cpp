// Atomic file writing: a temporary file beside the target, written through to the disk and
// renamed into place.

#include "output/files.h"

#include <filesystem>
#include <fstream>
#include <random>

#include <fmt/format.h>

#include "experiment.h"
#include "platform_io.h"

namespace oa {

void writeFile(const std::string& path, const std::string& text) {
    namespace fs = std::filesystem;
    const fs::path target(path);
    const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::random_device rd;
    const fs::path temp =
        dir / fmt::format(".{}.{}-{:x}.tmp", target.filename().string(), platform::processId(), rd());
    switch (platform::writeNewFileSynced(temp, text)) {
    case platform::WriteResult::Written:
        break;
    case platform::WriteResult::CannotCreate:
        throw InputError(fmt::format("{}: cannot write here; check that the folder {} exists and is writable",
                                     path, dir.string()));
    case platform::WriteResult::WriteFailed:
        throw InputError(fmt::format("{}: writing failed (disk full?); nothing was written", path));
    }
    std::error_code error;
    platform::replaceFile(temp, target, error);
    if (error) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        throw InputError(fmt::format("{}: cannot put the file in place ({}); nothing was written", path, error.message()));
    }
}

}  // namespace oa
