// The Windows and the POSIX side of platform_io.h.

#include "platform_io.h"

#include <algorithm>
#include <fstream>
#include <random>
#include <stdexcept>
#include <system_error>
#include <vector>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace oa::platform {

namespace fs = std::filesystem;

#ifdef _WIN32

fs::path executablePath() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0) return {};
        if (n < buffer.size()) return fs::path(std::wstring(buffer.data(), n));
        if (buffer.size() >= 32768) return {};
        buffer.resize(buffer.size() * 2);
    }
}

fs::path makeTemporaryFolder(const std::string& prefix) {
    std::random_device rd;
    const fs::path base = fs::temp_directory_path();
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name = prefix;
        for (int i = 0; i < 6; ++i) name += letters[rd() % (sizeof letters - 1)];
        const fs::path dir = base / name;
        if (CreateDirectoryW(dir.c_str(), nullptr)) return dir;
        if (GetLastError() != ERROR_ALREADY_EXISTS) break;
    }
    throw std::runtime_error("cannot create a temporary folder in " + base.string());
}

unsigned long processId() { return GetCurrentProcessId(); }

namespace {

std::error_code lastError() { return std::error_code(static_cast<int>(GetLastError()), std::system_category()); }

}  // namespace

WriteResult writeNewFileSynced(const fs::path& file, const std::string& text, std::error_code* why) {
    HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        if (why) *why = lastError();
        return WriteResult::CannotCreate;
    }
    bool ok = true;
    std::size_t done = 0;
    while (ok && done < text.size()) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(text.size() - done, 1u << 30));
        DWORD written = 0;
        ok = WriteFile(h, text.data() + done, chunk, &written, nullptr) && written > 0;
        done += written;
    }
    ok = ok && FlushFileBuffers(h);
    if (!ok && why) *why = lastError();
    ok = CloseHandle(h) && ok;
    if (!ok) DeleteFileW(file.c_str());
    return ok ? WriteResult::Written : WriteResult::WriteFailed;
}

void replaceFile(const fs::path& from, const fs::path& to, std::error_code& error) {
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        error.clear();
    else
        error = lastError();
}

void placeNewFile(const fs::path& from, const fs::path& to, std::error_code& error) {
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) {
        error.clear();
        return;
    }
    const DWORD code = GetLastError();
    if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS)
        error = std::make_error_code(std::errc::file_exists);
    else
        error = std::error_code(static_cast<int>(code), std::system_category());
}

bool folderWritable(const fs::path&, std::error_code& why) {
    why.clear();
    return true;
}

bool readFileStart(const fs::path& file, std::size_t limit, std::string& text) {
    std::error_code error;
    if (!fs::is_regular_file(file, error)) return false;
    std::ifstream in(file, std::ios::binary);
    text.assign(limit, '\0');
    in.read(text.data(), static_cast<std::streamsize>(limit));
    text.resize(static_cast<std::size_t>(in.gcount()));
    return !in.bad();
}

#else

fs::path executablePath() {
    std::error_code error;
    fs::path exe = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path() : exe;
}

fs::path makeTemporaryFolder(const std::string& prefix) {
    std::string pattern = (fs::temp_directory_path() / (prefix + "XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot create a temporary folder in " + fs::temp_directory_path().string());
    return pattern;
}

unsigned long processId() { return static_cast<unsigned long>(getpid()); }

WriteResult writeNewFileSynced(const fs::path& file, const std::string& text, std::error_code* why) {
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (why) *why = std::error_code(errno, std::generic_category());
        return WriteResult::CannotCreate;
    }
    bool ok = true;
    std::size_t done = 0;
    while (ok && done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n > 0)
            done += static_cast<std::size_t>(n);
        else if (n < 0 && errno == EINTR)
            continue;
        else
            ok = false;
    }
    ok = ok && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (!ok && why) *why = std::error_code(errno != 0 ? errno : EIO, std::generic_category());
    if (!ok) unlink(file.c_str());
    return ok ? WriteResult::Written : WriteResult::WriteFailed;
}

void replaceFile(const fs::path& from, const fs::path& to, std::error_code& error) {
    if (std::rename(from.c_str(), to.c_str()) == 0)
        error.clear();
    else
        error = std::error_code(errno, std::generic_category());
}

void placeNewFile(const fs::path& from, const fs::path& to, std::error_code& error) {
#ifdef __linux__
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        error.clear();
        return;
    }
    if (errno != EINVAL && errno != ENOSYS) {
        error = std::error_code(errno, std::generic_category());
        return;
    }
#endif
    // A second name for the new file, then the temporary one goes: link(2) fails with EEXIST
    // when the name is taken, whoever took it.
    if (link(from.c_str(), to.c_str()) != 0) {
        error = std::error_code(errno, std::generic_category());
        return;
    }
    unlink(from.c_str());
    error.clear();
}

bool folderWritable(const fs::path& dir, std::error_code& why) {
    if (access(dir.c_str(), W_OK | X_OK) == 0) {
        why.clear();
        return true;
    }
    why = std::error_code(errno, std::generic_category());
    return false;
}

bool readFileStart(const fs::path& file, std::size_t limit, std::string& text) {
    const int fd = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    text.assign(ok ? limit : 0, '\0');
    std::size_t done = 0;
    while (ok && done < limit) {
        const ssize_t n = read(fd, text.data() + done, limit - done);
        if (n > 0)
            done += static_cast<std::size_t>(n);
        else if (n == 0)
            break;
        else if (errno != EINTR)
            ok = false;
    }
    close(fd);
    text.resize(done);
    return ok;
}

#endif

}  // namespace oa::platform
