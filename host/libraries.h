// The two libraries, loaded at run time and reached only through their exported names.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "halvex.h"
#include "library_loader.h"
#include "orvane.h"

namespace oa {

// A library that cannot be loaded, or lacks an export: bad installation, exit code 2.
class LibraryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One library file, found in the first of several folders that holds it.
class SharedLibrary {
public:
    SharedLibrary() = default;
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    // Tries each directory in turn; throws LibraryError listing where it looked.
    void load(const std::string& fileName, const std::vector<std::string>& directories);
    void* symbol(const char* name) const;
    const std::string& path() const { return path_; }

private:
    Library library_;
    std::string path_;
};

// The nine functions the host calls, wherever they come from: the loaded libraries' exports,
// or (in unit tests and fuzz targets) the modules' own functions linked in.
struct LibraryFunctions {
    orvane::ListTableTitleFn listTableTitle = nullptr;
    orvane::GetPropertyFn getProperty = nullptr;
    orvane::GetTableFn getTable = nullptr;
    orvane::GetPlanTableFn getPlanTable = nullptr;
    orvane::GetAverageFn getAverage = nullptr;
    orvane::GetSValueFn getSValue = nullptr;
    orvane::GetInteractValueFn getInteractValue = nullptr;
    halvex::FindFn find = nullptr;
    halvex::EvidenceFn evidence = nullptr;
};

struct Libraries : LibraryFunctions {
    SharedLibrary orvaneLib, halvexLib;

    // The given functions; no library is loaded. Throws LibraryError if one is missing.
    explicit Libraries(const LibraryFunctions& functions);

    // libDir empty: the installed layout (<bin>/../lib/orvane), then the executable's parent
    // folder (a build tree's root), then the executable's own folder (a Windows package).
    explicit Libraries(const std::string& libDir);

    std::vector<std::string> titles() const;
};

}  // namespace oa
