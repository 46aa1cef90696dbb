// DllEntryPoint: answers every notification with success. Neither library keeps
// per-process or per-thread data, so loading never fails on the library's account.

#include "dll_entry.h"

extern "C" int DllEntryPoint(void*, std::uint32_t, void*) { return 1; }
