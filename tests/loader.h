// The loader seam: the suites reach the libraries only through this, as a host does, by
// loading the library file and resolving each export by its exported name.
#pragma once

#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

class Library {
public:
    explicit Library(const std::string& path) {
#ifdef _WIN32
        handle_ = LoadLibraryA(path.c_str());
#else
        handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
#endif
    }
    ~Library() {
        if (handle_ == nullptr) return;
#ifdef _WIN32
        FreeLibrary(handle_);
#else
        dlclose(handle_);
#endif
    }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    bool loaded() const { return handle_ != nullptr; }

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
    HMODULE handle_ = nullptr;
#else
    void* handle_ = nullptr;
#endif
};
