// A command's output files: checked as a set, then written all or none.

#include "io/output_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <random>
#include <string_view>
#include <stdexcept>
#include <system_error>
#include <utility>

#include <fmt/format.h>

#include "input_error.h"
#include "platform_io.h"

namespace oa {

namespace fs = std::filesystem;

namespace {

// The folder a name lies in ("." for a bare name).
fs::path folderOf(const fs::path& p) { return p.has_parent_path() ? p.parent_path() : fs::path("."); }

// The name as one absolute path with the links of its existing part resolved: two names of one
// place, existing or not yet, give the same key.
std::string keyOf(const std::string& name) {
    // A failed step falls back to the path it already had, so an unreachable name still gets a
    // key, just a less resolved one, and the caller sees no error.
    std::error_code error;
    fs::path p = fs::absolute(fs::path(name), error);
    if (error) p = fs::path(name);
    fs::path resolved = fs::weakly_canonical(p, error);
    if (error) resolved = p;
    resolved = resolved.lexically_normal();
    // A trailing separator leaves an empty last part, so "out/" and "out" would give different
    // keys; it is dropped here. The root is left alone, since it has nothing above it to fall back
    // to.
    if (!resolved.has_filename() && resolved.has_parent_path() && resolved != resolved.root_path())
        resolved = resolved.parent_path();
    return resolved.string();
}

// What a file system object other than a file or a folder is, for a message.
const char* otherKind(fs::file_type type) {
    switch (type) {
    case fs::file_type::fifo:
        return "a named pipe";
    case fs::file_type::socket:
        return "a socket";
    case fs::file_type::block:
    case fs::file_type::character:
        return "a device";
    default:
        return "not a file";
    }
}

// ", like report.html" when the target has an example name.
std::string like(const OutputTarget& t, const std::string& example) {
    return t.example.empty() ? std::string() : ", like " + example;
}

// Gives the text without the path, which the callers put in front. The target's own wording wins;
// otherwise only the refusing case offers --force, because force does not lift a ReplaceIf
// refusal.
std::string existsMessage(const OutputTarget& t) {
    if (!t.whenExists.empty()) return t.whenExists;
    if (t.existing == Existing::ReplaceIf)
        return fmt::format("exists and oa may not replace it; give {} another name or remove that file first", t.what);
    return fmt::format("the file exists; give {} another name, or add --force to replace it", t.what);
}

// A short name of its own beside `target` (within any file-name limit, however long the
// target's name): ".oa-<12 hex digits>.<kind>".
fs::path besideTarget(const fs::path& target, const char* kind) {
    // One generator per thread, seeded once; the process number goes into the upper half of the
    // seed so that processes running side by side draw different names. The mask keeps 48 bits,
    // which is the 12 hex digits. Staying in the target's own folder lets the later move be a
    // rename within one directory.
    thread_local std::mt19937_64 draw{std::random_device{}() ^ (static_cast<std::uint64_t>(platform::processId()) << 32)};
    return folderOf(target) / fmt::format(".oa-{:012x}.{}", draw() & 0xffffffffffffULL, kind);
}

// Whether a file name is one of besideTarget's temporary files: ".oa-", 12 lower-case hex
// digits, ".tmp". (An ".old" file may hold the only copy of a replaced file when a write was
// cut short after moving it aside, so it is never taken for litter.)
bool isOwnTemporaryName(const std::string& name) {
    constexpr std::string_view head = ".oa-", tail = ".tmp";
    constexpr std::size_t digits = 12;
    if (name.size() != head.size() + digits + tail.size()) return false;
    if (name.compare(0, head.size(), head) != 0 || name.compare(head.size() + digits, tail.size(), tail) != 0)
        return false;
    for (std::size_t i = head.size(); i < head.size() + digits; ++i)
        if (!((name[i] >= '0' && name[i] <= '9') || (name[i] >= 'a' && name[i] <= 'f'))) return false;
    return true;
}

// Removes from `dir` the temporary files a write killed before it could clean up left there:
// regular files (not links, not folders) of exactly besideTarget's name, last written longer
// ago than any running write takes. Best effort: whatever it cannot read or remove stays, and
// the write goes on.
void removeStaleTemporaries(const fs::path& dir) noexcept {
    try {
        std::error_code error;
        const auto now = fs::file_time_type::clock::now();
        fs::directory_iterator it(dir, error), end;
        for (; !error && it != end; it.increment(error)) {
            const fs::path& p = it->path();
            if (!isOwnTemporaryName(p.filename().string())) continue;
            std::error_code e;
            if (fs::symlink_status(p, e).type() != fs::file_type::regular || e) continue;
            const auto written = fs::last_write_time(p, e);
            if (e || now - written < OutputSet::staleTemporaryAge) continue;
            fs::remove(p, e);
        }
    } catch (...) {
        // Left for the next write.
    }
}

// One all-or-none write under way: what it has made so far (folders, temporary files, files
// put in place), so that a failure takes all of it back.
class Writing {
public:
    explicit Writing(std::size_t targets)
        : unchanged_(targets > 1 ? "none of the files was changed" : "nothing was written"), temps_(targets) {}

    // Makes each missing level of the folder, outermost first, and remembers it.
    void makeFolder(const std::string& name) {
        fs::path dir(name);
        if (!dir.has_filename() && dir.has_parent_path()) dir = dir.parent_path();
        std::vector<fs::path> missing;
        std::error_code error;
        for (fs::path q = dir; !q.empty() && !fs::exists(fs::symlink_status(q, error)); q = q.parent_path()) {
            missing.push_back(q);
            if (!q.has_relative_path() || q == q.parent_path()) break;
        }
        for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
            if (fs::create_directory(*it, error)) made_.push_back(*it);
            if (error) fail(Location::file(name), fmt::format("cannot make the folder ({})", error.message()));
        }
    }

    // The text of target i into a temporary file beside it; the text is let go once written.
    void writeTemporary(std::size_t i, const std::string& path, std::string& text) {
        for (int attempt = 0;; ++attempt) {
            const fs::path temp = besideTarget(path, "tmp");
            std::error_code why;
            const platform::WriteResult r = platform::writeNewFileSynced(temp, text, &why);
            if (r == platform::WriteResult::Written) {
                temps_[i] = temp;
                break;
            }
            if (r == platform::WriteResult::CannotCreate && why == std::errc::file_exists && attempt < 8) continue;
            if (r == platform::WriteResult::CannotCreate)
                fail(Location::file(path), fmt::format("cannot write here ({})", why.message()));
            fail(Location::file(path), fmt::format("writing failed ({}; a full disk?)", why.message()));
        }
        std::string().swap(text);
    }

    // Target i into place only if nothing is there, in one step.
    void placeNew(std::size_t i, const OutputTarget& t) {
        const fs::path target(t.path);
        std::error_code error;
        platform::placeNewFile(temps_[i], target, error);
        if (error == std::errc::file_exists) fail(Location::file(t.path), existsMessage(t));
        if (error) fail(Location::file(t.path), fmt::format("cannot put the file in place ({})", error.message()));
        temps_[i].clear();
        placed_.push_back({target, {}});
    }

    // Target i into place over what is there, which keeps a second name until all are placed.
    void placeReplacing(std::size_t i, const OutputTarget& t) {
        const fs::path target(t.path);
        std::error_code error;
        Placed p{target, {}};
        bool asideIsLink = false;
        std::error_code absent;
        const fs::file_type there = fs::symlink_status(target, absent).type();
        if (there == fs::file_type::directory)
            fail(Location::file(t.path), "a folder has taken this name; move it away");
        if (there != fs::file_type::not_found && there != fs::file_type::none) {
            p.aside = besideTarget(target, "old");
            fs::create_hard_link(target, p.aside, error);
            asideIsLink = !error;
            if (error) platform::replaceFile(target, p.aside, error);  // no hard links here: moved aside
            if (error) fail(Location::file(t.path), fmt::format("cannot replace the file there ({})", error.message()));
        }
        platform::replaceFile(temps_[i], target, error);
        if (error) {
            std::error_code ignored;
            if (asideIsLink)
                fs::remove(p.aside, ignored);
            else if (!p.aside.empty())
                platform::replaceFile(p.aside, target, ignored);
            fail(Location::file(t.path), fmt::format("cannot put the file in place ({})", error.message()));
        }
        temps_[i].clear();
        placed_.push_back(std::move(p));
    }

    // All placed: the second names of the files replaced go.
    void finish() {
        for (const Placed& p : placed_) {
            std::error_code ignored;
            if (!p.aside.empty()) fs::remove(p.aside, ignored);
        }
    }

    // After a failure that did not come through fail(): everything taken back.
    void abandon() {
        if (!undone_) undo();
    }

private:
    struct Placed {
        fs::path target, aside;  // aside: a second name of the file replaced (empty if none)
    };

    // Takes everything back; returns the targets that could not be set back.
    std::string undo() {
        std::string stuck;
        for (auto it = placed_.rbegin(); it != placed_.rend(); ++it) {
            std::error_code error;
            if (it->aside.empty())
                fs::remove(it->target, error);
            else
                platform::replaceFile(it->aside, it->target, error);
            if (error) stuck += (stuck.empty() ? "" : ", ") + it->target.string();
        }
        placed_.clear();
        for (const fs::path& temp : temps_) {
            std::error_code ignored;
            if (!temp.empty()) fs::remove(temp, ignored);
        }
        for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
            std::error_code ignored;
            fs::remove(*it, ignored);
        }
        return stuck;
    }

    [[noreturn]] void fail(const Location& where, const std::string& head) {
        undone_ = true;
        const std::string stuck = undo();
        if (stuck.empty()) throw InputError(where, head + "; " + unchanged_);
        throw InputError(where, fmt::format("{}; and {} could not be set back, so the new text is there", head, stuck));
    }

    const std::string unchanged_;
    std::vector<fs::path> made_;  // folders made, outermost first
    std::vector<fs::path> temps_;  // emptied once placed
    std::vector<Placed> placed_;
    bool undone_ = false;
};

}  // namespace

OutputSet::OutputSet(std::vector<std::string> inputs) : inputs_(std::move(inputs)) {}

// True when making one of the declared folders also makes this one, because missing parents are
// made too. With a folder keyed /w/out/day1, both /w/out and /w pass. The climb ends at the root,
// which has no relative part.
bool OutputSet::madeByFolder(const std::string& dirKey) const {
    for (const Folder& f : folders_)
        for (fs::path q(f.key);; q = q.parent_path()) {
            if (q.string() == dirKey) return true;
            if (!q.has_relative_path()) break;
        }
    return false;
}

// Returns what the clashing output is, or an empty string when there is no clash. `self` is the
// target's own index; add() passes the index the target is about to get, so there nothing is
// skipped.
std::string OutputSet::sameNameAs(const std::string& key, std::size_t self) const {
    for (std::size_t i = 0; i < targets_.size(); ++i)
        if (i != self && targets_[i].key == key) return targets_[i].t.what;
    for (const Folder& f : folders_)
        if (f.key == key) return f.what;
    return {};
}

void OutputSet::checkFolder(const Folder& f) const {
    std::error_code error;
    const fs::file_status st = fs::status(f.dir, error);
    if (st.type() == fs::file_type::directory) return;
    if (st.type() != fs::file_type::not_found) {
        if (st.type() == fs::file_type::none)
            throw InputError(Location::file(f.dir), fmt::format("cannot be used as a folder's name ({}); give {} another name",
                                         error.message(), f.what));
        throw InputError(Location::file(f.dir), fmt::format("is {}, not a folder; give {} another name",
                                     st.type() == fs::file_type::regular ? "a file" : otherKind(st.type()), f.what));
    }
    // Missing: made with any missing folders above it, in the nearest existing one.
    fs::path above = fs::absolute(fs::path(f.dir), error).lexically_normal();
    fs::file_status ast;
    do {
        above = above.parent_path();
        ast = fs::status(above, error);
    } while (ast.type() == fs::file_type::not_found && above.has_relative_path());
    if (ast.type() != fs::file_type::directory)
        throw InputError(Location::file(f.dir), fmt::format("cannot make the folder: {} is not a folder; give {} another name",
                                     above.string(), f.what));
    if (!platform::folderWritable(above, error))
        throw InputError(Location::file(f.dir), fmt::format("cannot make the folder: {} does not take new files ({}); give {} another "
                                     "name",
                                     above.string(), error.message(), f.what));
}

void OutputSet::checkTarget(const Target& x, std::size_t self) const {
    const OutputTarget& t = x.t;
    const bool named = !t.option.empty();  // a name the user gave, rather than one oa made
    const fs::path target(t.path);
    if (t.path.empty()) {
        const std::string tail = fmt::format("the name is empty; give {} a file name{}", t.what, like(t, t.example));
        throw InputError(Location::input(named ? t.option : t.what), tail);
    }

    std::error_code error;
    const fs::file_status lst = fs::symlink_status(target, error);
    if (lst.type() == fs::file_type::none)
        throw InputError(Location::file(t.path), fmt::format("cannot be a file's name here ({}); give {} another name",
                                     error.message(), t.what));
    const bool exists = lst.type() != fs::file_type::not_found;
    const fs::file_type type = exists ? fs::status(target, error).type() : fs::file_type::not_found;
    if (type == fs::file_type::directory || !target.has_filename()) {
        if (named)
            throw InputError(Location::file(t.path), fmt::format("is a folder; give {} a file name{}", t.what,
                                         like(t, (target / t.example).string())));
        throw InputError(Location::file(t.path), fmt::format("a folder has this name, so {} cannot be written; move the folder away "
                                     "(none of the files was changed)",
                                     t.what));
    }
    if (exists && type != fs::file_type::regular && type != fs::file_type::not_found) {
        if (named)
            throw InputError(Location::file(t.path), fmt::format("is {}, not a file; give {} the name of a file{}",
                                         otherKind(type), t.what, like(t, t.example)));
        throw InputError(Location::file(t.path), fmt::format("is {}, so {} cannot be written; move it away (none of the files was "
                                     "changed)",
                                     otherKind(type), t.what));
    }

    for (const std::string& input : inputs_) {
        std::error_code ignored;
        if ((exists && fs::equivalent(target, input, ignored)) || keyOf(input) == x.key)
            throw InputError(Location::file(t.path), named ? fmt::format("is one of the input files; give {} another name{}",
                                                 t.what, like(t, t.example))
                                   : fmt::format("is one of the input files, so {} cannot be written there; "
                                                 "write into another folder",
                                                 t.what));
    }
    if (const std::string other = sameNameAs(x.key, self); !other.empty())
        throw InputError(Location::file(t.path), fmt::format("is also the name of {}; give {} another name", other, t.what));

    const fs::path dir = folderOf(target);
    const fs::file_status dst = fs::status(dir, error);
    if (dst.type() == fs::file_type::not_found) {
        if (!madeByFolder(keyOf(dir.string())))
            throw InputError(Location::file(t.path), fmt::format("cannot write here: there is no folder {}; make it first, or give {} "
                                         "another name",
                                         dir.string(), t.what));
    } else if (dst.type() == fs::file_type::none) {
        throw InputError(Location::file(t.path), fmt::format("cannot write here: the folder {} cannot be reached ({}); give {} another "
                                     "folder",
                                     dir.string(), error.message(), t.what));
    } else if (dst.type() != fs::file_type::directory) {
        throw InputError(Location::file(t.path), fmt::format("cannot write here: {} is not a folder; give {} another name",
                                     dir.string(), t.what));
    } else if (!platform::folderWritable(dir, error)) {
        throw InputError(Location::file(t.path), fmt::format("cannot write here: the folder {} does not take new files ({}); give {} "
                                     "another folder",
                                     dir.string(), error.message(), t.what));
    }

    if (!exists) return;
    if (t.existing == Existing::Refuse && !t.force) throw InputError(Location::file(t.path), existsMessage(t));
    if (t.existing == Existing::ReplaceIf) {
        std::string start;
        if (!platform::readFileStart(target, readStartLimit, start))
            throw InputError(Location::file(t.path), fmt::format("exists and cannot be read, so oa cannot tell whether it may replace "
                                         "it; give {} another name or remove that file first",
                                         t.what));
        if (!t.mayReplace(start)) throw InputError(Location::file(t.path), existsMessage(t));
    }
}

void OutputSet::folder(const std::string& dir, const std::string& what) {
    if (dir.empty()) throw InputError(Location::input(what), "the name is empty; give a folder's name");
    Folder f{dir, what, keyOf(dir)};
    for (const Target& x : targets_)
        if (x.key == f.key)
            throw InputError(Location::file(dir), fmt::format("is also the name of {}; give {} another name", x.t.what, what));
    checkFolder(f);
    folders_.push_back(std::move(f));
}

// The target joins the set only after its check passes, so a rejected one leaves the set as it
// was. The index returned is the place of its text in the vector given to write(). A missing
// mayReplace is the calling code's mistake, hence logic_error rather than InputError.
std::size_t OutputSet::add(OutputTarget target) {
    if (target.existing == Existing::ReplaceIf && !target.mayReplace)
        throw std::logic_error("OutputSet::add: a ReplaceIf target needs mayReplace");
    Target x{std::move(target), {}};
    if (!x.t.path.empty()) x.key = keyOf(x.t.path);
    checkTarget(x, targets_.size());
    targets_.push_back(std::move(x));
    return targets_.size() - 1;
}

void OutputSet::write(std::vector<std::string> texts) {
    if (written_) throw std::logic_error("OutputSet::write: called twice");
    if (texts.size() != targets_.size()) throw std::logic_error("OutputSet::write: one text per target");
    written_ = true;
    // Again, for what changed while the texts were made.
    for (const Folder& f : folders_) checkFolder(f);
    for (std::size_t i = 0; i < targets_.size(); ++i) checkTarget(targets_[i], i);

    const std::size_t n = targets_.size();
    Writing writing(n);
    try {
        // 1. The folders, each missing level made and remembered.
        for (const Folder& f : folders_) writing.makeFolder(f.dir);

        // 2. Every text into a temporary file beside its target, in folders first cleared of
        // the temporary files of writes killed there before.
        std::vector<fs::path> cleared;
        for (const Target& x : targets_) {
            const fs::path dir = folderOf(x.t.path);
            if (std::find(cleared.begin(), cleared.end(), dir) != cleared.end()) continue;
            cleared.push_back(dir);
            removeStaleTemporaries(dir);
        }
        for (std::size_t i = 0; i < n; ++i) writing.writeTemporary(i, targets_[i].t.path, texts[i]);

        // 3. Into place in order; a file replaced keeps a second name until all are placed.
        for (std::size_t i = 0; i < n; ++i) {
            const OutputTarget& t = targets_[i].t;
            if (beforePlacing_) beforePlacing_(i);
            if (t.existing == Existing::Refuse && !t.force)
                writing.placeNew(i, t);
            else
                writing.placeReplacing(i, t);
        }
    } catch (...) {
        writing.abandon();
        throw;
    }
    writing.finish();
}

void writeStandardOutput(std::string_view text) {
    // std::cout goes through the C library's stdout (they are kept in step), so the error and
    // its reason show there.
    errno = 0;
    bool ok = std::cout.flush().good();
    if (ok) {
        errno = 0;
        ok = std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
    }
    if (ok) return;
    const int reason = errno != 0 ? errno : EIO;
    std::clearerr(stdout);
    std::cout.clear();
    throw InputError(Location::input("standard output"), fmt::format("writing failed ({}); the output is cut short: check the disk it "
                                 "goes to or the program that reads it",
                                 std::generic_category().message(reason)));
}

}  // namespace oa
