// Loading a library file at run time and resolving its exports by exported name (and, on
// Windows, by ordinal), as a host does: LoadLibrary and GetProcAddress on Windows, dlopen and
// dlsym elsewhere. Both the test suites and the oa program reach the libraries through this.
#pragma once

#include <filesystem>
#include <string>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <dlfcn.h>
#endif

class Library {
public:
    Library() = default;
    // Loads the file at once; loaded() tells whether that worked and error() why not.
    explicit Library(const std::filesystem::path& path) { open(path); }
    ~Library() { close(); }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    // Loads the file (a bare file name is looked for as the system's loader looks for it),
    // releasing whatever this held before. False, with error() set, if it cannot be loaded.
    bool open(const std::filesystem::path& path) {
        close();
#ifdef _WIN32
        handle_ = LoadLibraryW(path.c_str());
        if (handle_ == nullptr) error_ = lastWindowsError();
#else
        handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle_ == nullptr) {
            const char* why = dlerror();
            error_ = why != nullptr ? why : "cannot be loaded";
        }
#endif
        return handle_ != nullptr;
    }

    void close() {
        if (handle_ != nullptr) {
#ifdef _WIN32
            FreeLibrary(handle_);
#else
            dlclose(handle_);
#endif
        }
        handle_ = nullptr;
        error_.clear();
    }

    bool loaded() const { return handle_ != nullptr; }
    // Why the last open failed, in the system loader's words.
    const std::string& error() const { return error_; }

    // The export with this name, or null.
    void* address(const char* name) const {
        if (handle_ == nullptr) return nullptr;
#ifdef _WIN32
        return reinterpret_cast<void*>(GetProcAddress(handle_, name));
#else
        return dlsym(handle_, name);
#endif
    }

#ifdef _WIN32
    // The export at this ordinal, as a host that binds by ordinal resolves it, or null.
    void* addressOfOrdinal(unsigned ordinal) const {
        if (handle_ == nullptr) return nullptr;
        return reinterpret_cast<void*>(GetProcAddress(handle_, MAKEINTRESOURCEA(ordinal)));
    }
#endif

    // The export with this name as a pointer of the given function type, or null.
    template <class Fn>
    Fn get(const char* name) const {
        return reinterpret_cast<Fn>(address(name));
    }

private:
#ifdef _WIN32
    static std::string lastWindowsError() {
        const DWORD code = GetLastError();
        char* text = nullptr;
        const DWORD length = FormatMessageA(
            FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
            code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
        std::string message = length != 0 && text != nullptr ? std::string(text, length) : std::string();
        if (text != nullptr) LocalFree(text);
        while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
            message.pop_back();
        if (message.empty()) message = "cannot be loaded";
        return message + " (error " + std::to_string(code) + ")";
    }

    HMODULE handle_ = nullptr;
#else
    void* handle_ = nullptr;
#endif
    std::string error_;
};
