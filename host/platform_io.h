// What the operating system does differently under Windows and elsewhere, in one place: where
// the program itself lies, a fresh temporary folder, a file written through to the disk and
// one file put in place of another in one step.
#pragma once

#include <filesystem>
#include <string>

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
// the disk (fsync, FlushFileBuffers). On WriteFailed the partial file is removed again.
WriteResult writeNewFileSynced(const std::filesystem::path& file, const std::string& text);

// Puts `from` in the place of `to` in one step, replacing a file already there (rename;
// MoveFileExW with MOVEFILE_REPLACE_EXISTING on Windows).
void replaceFile(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& error);

}  // namespace oa::platform
