// Finding the library files and resolving every export by its exported name.

#include "libraries.h"

#include <filesystem>

#include <fmt/format.h>

#include "platform_io.h"

namespace oa {

void SharedLibrary::load(const std::string& fileName, const std::vector<std::string>& directories) {
    std::string tried;
    for (const std::string& dir : directories) {
        const std::string candidate = (std::filesystem::path(dir) / fileName).string();
        if (!std::filesystem::exists(candidate)) {
            tried += "\n  " + candidate + " (not there)";
            continue;
        }
        if (library_.open(candidate)) {
            path_ = candidate;
            return;
        }
        tried += "\n  " + candidate + " (" + library_.error() + ")";
    }
    throw LibraryError(fmt::format("cannot load {}; looked for it at:{}\nbuild the libraries "
                                   "(scripts/demo.sh or cmake --build build/native) or pass --lib-dir DIR",
                                   fileName, tried));
}

void* SharedLibrary::symbol(const char* name) const {
    void* address = library_.address(name);
    if (address == nullptr)
        throw LibraryError(fmt::format("{} has no export named {}; it is not a library this program can use",
                                       path_, name));
    return address;
}

namespace {

#ifdef _WIN32
constexpr const char* orvaneFile = "Orvane.dll";
constexpr const char* halvexFile = "Halvex.dll";
#else
constexpr const char* orvaneFile = "liborvane.so";
constexpr const char* halvexFile = "libhalvex.so";
#endif

std::vector<std::string> searchPath(const std::string& libDir) {
    if (!libDir.empty()) return {libDir};
    const auto exe = platform::executablePath();
    if (exe.empty()) return {"."};
    const auto dir = exe.parent_path();
    return {(dir.parent_path() / "lib" / "orvane").string(), dir.parent_path().string(), dir.string()};
}

template <class Fn>
Fn resolve(const SharedLibrary& lib, const char* name) {
    return reinterpret_cast<Fn>(lib.symbol(name));
}

}  // namespace

Libraries::Libraries(const std::string& libDir) {
    const auto dirs = searchPath(libDir);
    orvaneLib.load(orvaneFile, dirs);
    halvexLib.load(halvexFile, dirs);
    listTableTitle = resolve<orvane::ListTableTitleFn>(orvaneLib, orvane::listTableTitleName);
    getProperty = resolve<orvane::GetPropertyFn>(orvaneLib, orvane::getPropertyName);
    getTable = resolve<orvane::GetTableFn>(orvaneLib, orvane::getTableName);
    getPlanTable = resolve<orvane::GetPlanTableFn>(orvaneLib, orvane::getPlanTableName);
    getAverage = resolve<orvane::GetAverageFn>(orvaneLib, orvane::getAverageName);
    getSValue = resolve<orvane::GetSValueFn>(orvaneLib, orvane::getSValueName);
    getInteractValue = resolve<orvane::GetInteractValueFn>(orvaneLib, orvane::getInteractValueName);
    find = resolve<halvex::FindFn>(halvexLib, halvex::findName);
    evidence = resolve<halvex::EvidenceFn>(halvexLib, halvex::evidenceName);
}

Libraries::Libraries(const LibraryFunctions& functions) : LibraryFunctions(functions) {
    if (!listTableTitle || !getProperty || !getTable || !getPlanTable || !getAverage || !getSValue ||
        !getInteractValue || !find || !evidence)
        throw LibraryError("a library function was not given");
}

std::vector<std::string> Libraries::titles() const {
    std::vector<char*> raw(orvane::tableCount + 5, nullptr);
    const int n = listTableTitle(raw.data());
    std::vector<std::string> out;
    for (int i = 0; i < n && i < static_cast<int>(raw.size()); ++i)
        if (raw[static_cast<std::size_t>(i)] != nullptr) out.emplace_back(raw[static_cast<std::size_t>(i)]);
    return out;
}

}  // namespace oa
