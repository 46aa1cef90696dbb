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

// Text reaches its target only by renaming a finished temporary file from the same folder, since a
// move between volumes would be a copy that can stop halfway. writeFile does this for one file
// through the platform layer. writeFiles does it for a group: it refuses folders, writes the
// temporaries for the whole group, then moves them in one by one while the replaced files wait
// aside for a possible rollback. File failures in both are reported as InputError with the path at
// the head of the message.
void writeFile(const std::string& path, const std::string& text) {
    namespace fs = std::filesystem;
    const fs::path target(path);
    // A bare name such as "plan.csv" has an empty parent path, so "." stands in and gives the
    // message a folder to name.
    const fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::random_device rd;
    // The process number and a random number keep two runs that write the same target from sharing
    // a temporary; out.txt in process 412 might use .out.txt.412-9f3a.tmp.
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
        // A separate code, so that the cleanup cannot overwrite the reason that the message below
        // reports.
        std::error_code ignored;
        fs::remove(temp, ignored);
        throw InputError(fmt::format("{}: cannot put the file in place ({}); nothing was written", path, error.message()));
    }
}

namespace {

// A name beside `target` for one of writeFiles' temporary files.
std::filesystem::path besideTarget(const std::filesystem::path& target, const char* kind) {
    const std::filesystem::path dir = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    // Seeded once at the first call; later calls draw on, so a target listed twice still gets
    // different names.
    static std::random_device rd;
    static std::mt19937_64 draw(rd());
    return dir / fmt::format(".{}.{:x}.{}", target.filename().string(), draw(), kind);
}

}  // namespace

void writeFiles(const std::vector<std::pair<std::string, std::string>>& files) {
    namespace fs = std::filesystem;
    const std::size_t n = files.size();
    const std::string none = n == 1 ? "the file was not changed" : "none of the files was changed";
    for (const auto& [path, text] : files) {
        std::error_code error;
        // Step 2 would otherwise move a folder aside like any replaced file. A path that cannot be
        // queried counts as no folder here and is left to the writing step.
        if (fs::is_directory(path, error))
            throw InputError(fmt::format("{}: a folder has this name, so the file cannot be written; move the "
                                         "folder away ({})", path, none));
    }

    // 1. Every text into a temporary file beside its target.
    std::vector<fs::path> temps;
    // temps[i] belongs to files[i]; `from` skips those already renamed into place.
    auto removeTemps = [&](std::size_t from) {
        std::error_code ignored;
        for (std::size_t i = from; i < temps.size(); ++i) fs::remove(temps[i], ignored);
    };
    for (const auto& [path, text] : files) {
        const fs::path temp = besideTarget(path, "new");
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        // Recorded once open and before the text goes in, so a failed write is cleaned up too.
        if (out) temps.push_back(temp);
        if (out) out << text;
        // Closing flushes the buffer, so a full disk may show only here; hence the test after it.
        if (out) out.close();
        if (!out) {
            removeTemps(0);
            throw InputError(fmt::format("{}: cannot write here (missing folder, no permission or a full disk?); {}",
                                         path, none));
        }
    }

    // 2. Into place one by one, moving any file already there aside until all are placed.
    struct Placed {
        fs::path target, previous;  // previous: the replaced file, moved aside (empty if none)
    };
    std::vector<Placed> placed;
    for (std::size_t i = 0; i < n; ++i) {
        const fs::path target(files[i].first);
        Placed p{target, {}};
        std::error_code error, absent;
        // symlink_status looks at the link itself, so even a dangling link is moved aside and can
        // be brought back.
        if (fs::exists(fs::symlink_status(target, absent))) {
            p.previous = besideTarget(target, "old");
            fs::rename(target, p.previous, error);
            // Nothing was moved, so the rollback must have nothing to bring back.
            if (error) p.previous.clear();
        }
        if (!error) fs::rename(temps[i], target, error);
        if (error) {
            // Take back what was placed, newest first, and bring back what it replaced.
            std::error_code ignored;
            // This file is not in `placed` yet, so the loop below would miss it.
            if (!p.previous.empty()) fs::rename(p.previous, target, ignored);
            std::string stuck;
            // The order matters if a path is listed twice: the second entry's previous file is the
            // first one's new text, and only undoing it first brings back the original.
            for (auto it = placed.rbegin(); it != placed.rend(); ++it) {
                std::error_code undo;
                if (it->previous.empty()) fs::remove(it->target, undo);
                else fs::rename(it->previous, it->target, undo);
                if (undo) stuck += (stuck.empty() ? "" : ", ") + it->target.string();
            }
            removeTemps(i);
            if (!stuck.empty())
                throw InputError(fmt::format("{}: cannot put the file in place ({}); and {} could not be set back, "
                                             "so they hold the new text", target.string(), error.message(), stuck));
            throw InputError(fmt::format("{}: cannot put the file in place ({}); {}", target.string(),
                                         error.message(), none));
        }
        placed.push_back(std::move(p));
    }
    // The replaced files go only once every rename has succeeded. A failure here is ignored, as
    // the new texts already stand.
    for (const Placed& p : placed) {
        std::error_code ignored;
        if (!p.previous.empty()) fs::remove(p.previous, ignored);
    }
}

}  // namespace oa
