// What the operating system does differently under Windows and elsewhere, in one place: where
// the program itself lies, a fresh temporary folder, a file written through to the disk, one
// file put in place of another in one step (or only where none is), whether a folder takes
// new files, and the start of a file read without waiting on a pipe.
#pragma once

#include <filesystem>
#include <cstddef>
#include <string>
#include <system_error>

namespace oa::platform {

// The running program's own file (GetModuleFileNameW on Windows, /proc/self/exe on Linux);
// empty if the system does not tell.
std::filesystem::path executablePath();

// Creates a new, empty folder named <prefix><random letters> in the system's temporary folder
// and returns it. Throws std::runtime_error if none can be made.
std::filesystem::path makeTemporaryFolder(const std::string& prefix);

// A number for this process, for names of temporary files.
unsigned long processId();

enum class WriteResult { Written, CannotCreate, WriteFailed };

// Creates `file`, which must not exist yet, writes the text and waits until it has reached
// the disk (fsync, FlushFileBuffers). On WriteFailed the partial file is removed again. When
// `why` is given it receives the system's reason for a failure.
WriteResult writeNewFileSynced(const std::filesystem::path& file, const std::string& text,
                               std::error_code* why = nullptr);

// Puts `from` in the place of `to` in one step, replacing a file already there (rename;
// MoveFileExW with MOVEFILE_REPLACE_EXISTING on Windows).
void replaceFile(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& error);

// Puts `from` in the place of `to` in one step only if nothing is there, so that of several
// processes doing so at once exactly one succeeds: renameat2 with RENAME_NOREPLACE on Linux (link
// and unlink where the file system lacks it, and elsewhere), MoveFileExW without
// MOVEFILE_REPLACE_EXISTING on Windows. `error` is std::errc::file_exists when `to` exists.
void placeNewFile(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& error);

// Whether new files may be made in the folder, as far as the system tells without making one:
// access(2) with W_OK, which also knows a read-only file system (and lets root write anywhere
// else). Always true on Windows, where only writing tells.
bool folderWritable(const std::filesystem::path& dir, std::error_code& why);

// Up to `limit` bytes from the start of `file`. It is opened without waiting (O_NONBLOCK) and
// read only if it is a regular file, so a named pipe put in its place is never waited on. False
// when it cannot be read.
bool readFileStart(const std::filesystem::path& file, std::size_t limit, std::string& text);

}  // namespace oa::platform
