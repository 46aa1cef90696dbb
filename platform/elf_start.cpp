// Start-up and shut-down of a library on an ELF system, standing in for the Windows
// loader: loading runs the module's Initialize hook and then the entry routine with
// process attach; unloading runs the entry routine with process detach and then the
// Finalize hook. MODULE_INITIALIZE and MODULE_FINALIZE name the module's hooks.

#include <dlfcn.h>

#include "dll_entry.h"

extern "C" void MODULE_INITIALIZE();
extern "C" void MODULE_FINALIZE();

namespace {

// The module handle: the library's load address, which is what a Windows module handle is.
void* moduleHandle() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&moduleHandle), &info) == 0) return nullptr;
    return info.dli_fbase;
}

__attribute__((constructor)) void start() {
    MODULE_INITIALIZE();
    DllEntryPoint(moduleHandle(), dllProcessAttach, nullptr);
}

__attribute__((destructor)) void stop() {
    DllEntryPoint(moduleHandle(), dllProcessDetach, nullptr);
    MODULE_FINALIZE();
}

}  // namespace
