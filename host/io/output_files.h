// The files a command writes (the results sheet, the plots, the report), as one set: every
// name is checked before anything is written, then all are written or none.
//
//   OutputSet out({experimentPath, resultsPath});
//   out.folder(plotDir, "the plot folder");
//   out.add({plotDir + "/main_effects.svg", "a plot", Existing::Replace});
//   out.add({reportPath, "the report", Existing::ReplaceIf, false, isEarlierReport, "--report", "report.html"});
//   ... compute the texts ...
//   out.write({svg, html});
//
// Each refusal is an InputError: one line that starts with the name at fault and says what to do.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace oa {

// What may happen to a file already at a target's name.
enum class Existing {
    Refuse,     // a file the user may have typed into (the results sheet): refused unless forced
    Replace,    // a file oa makes under a name of its own (a plot): replaced
    ReplaceIf,  // replaced only when mayReplace says so of its start (an earlier report)
};

struct OutputTarget {
    std::string path;
    std::string what;  // "the results sheet", "the report", "a plot": named in the messages
    Existing existing = Existing::Refuse;
    bool force = false;  // Refuse: replace the file anyway (--force); an input file is never replaced
    // ReplaceIf: given the first readStartLimit bytes of the file there, whether it may go.
    std::function<bool(const std::string& start)> mayReplace;
    // The option that gave the name ("--template"), for a message about an empty name. Empty when
    // oa made the name (a plot in the plot folder): the fix is then to move the obstacle away.
    std::string option;
    std::string example;  // a file name to suggest, "report.html"
    // The message after "<path>: " when an existing file is refused; a plain one when empty.
    std::string whenExists;
};

class OutputSet {
public:
    // How much of an existing file a ReplaceIf predicate is shown.
    static constexpr std::size_t readStartLimit = 64 * 1024;
    // A temporary file of write's own name older than this, in a folder it writes into, was
    // left by a write that was killed (a running write lasts seconds) and is removed.
    static constexpr std::chrono::hours staleTemporaryAge{1};

    // The command's input files: never written, --force or not. A name is compared with them as
    // the same file (std::filesystem::equivalent) and as the same absolute path.
    explicit OutputSet(std::vector<std::string> inputs = {});

    // A folder to make (with any missing folders above it) when writing, and the targets in it
    // need not exist yet. Folders made are removed again if the writing fails. Throws
    // InputError when the name is empty, names something that is not a folder, or the nearest
    // existing folder above it is no folder or cannot be written into.
    void folder(const std::string& dir, const std::string& what = "the folder");

    // Checks the target at once, without opening anything but an existing regular file of a
    // ReplaceIf target, and returns its place in the set (the index of its text for write).
    // Throws InputError for an empty name; a folder, named pipe, device or socket there; one of
    // the inputs; a name another target or folder of the set has; an existing file under Refuse
    // without force or under ReplaceIf whose predicate says no; a folder above that is missing
    // (unless folder() makes it), no folder, or not writable; a name the system cannot take.
    std::size_t add(OutputTarget target);

    // Writes texts[i] to target i, all or none. The checks are made again; every text goes to a
    // temporary file beside its target (a short name of its own, so any name the file system
    // takes for the target will do); then they are put in place in order. A Refuse target
    // without force is put in place only if nothing is there, in one step, so of several
    // processes writing it at once exactly one succeeds and the others get InputError. A file
    // replaced is kept aside (a second link to it) until all are placed, and is put back if a
    // later target fails, which is then removed with any folder made. No temporary file is left.
    // A temporary file a killed write left in a target's folder (its name, a regular file, older
    // than staleTemporaryAge) is removed first; that cleanup never fails the write.
    // May be called once.
    void write(std::vector<std::string> texts);

    // For tests: called with a target's index just before it is put in place, to bring about a
    // failure there.
    void beforePlacing(std::function<void(std::size_t)> hook) { beforePlacing_ = std::move(hook); }

private:
    struct Folder {
        std::string dir, what, key;
    };
    struct Target {
        OutputTarget t;
        std::string key;
    };

    void checkFolder(const Folder& f) const;
    void checkTarget(const Target& t, std::size_t self) const;
    bool madeByFolder(const std::string& dirKey) const;
    std::string sameNameAs(const std::string& key, std::size_t self) const;

    std::vector<std::string> inputs_;
    std::vector<Folder> folders_;
    std::vector<Target> targets_;
    std::function<void(std::size_t)> beforePlacing_;
    bool written_ = false;
};

// Writes the text to standard output, after whatever std::cout holds, and flushes it. Throws
// InputError when the system does not take it all (a full disk, a closed pipe), so the command
// ends with one oa: line and a non-zero exit instead of a cut-off output and 0.
void writeStandardOutput(std::string_view text);

}  // namespace oa
