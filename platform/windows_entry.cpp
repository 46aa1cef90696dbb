// Start-up and shut-down of a library on Windows. The C runtime's DLL start-up routine
// passes every loader notification on to DllMain, which brackets the entry routine with the
// module's hooks: on process attach the Initialize hook runs first and then DllEntryPoint;
// on process detach DllEntryPoint runs first and then the Finalize hook; thread
// notifications reach DllEntryPoint alone. The loader gets DllEntryPoint's answer.
// MODULE_INITIALIZE and MODULE_FINALIZE name the module's hooks.

#include <windows.h>

#include "dll_entry.h"

extern "C" void MODULE_INITIALIZE();
extern "C" void MODULE_FINALIZE();

static_assert(DLL_PROCESS_DETACH == dllProcessDetach && DLL_PROCESS_ATTACH == dllProcessAttach &&
              DLL_THREAD_ATTACH == dllThreadAttach && DLL_THREAD_DETACH == dllThreadDetach);

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    if (reason == DLL_PROCESS_ATTACH) MODULE_INITIALIZE();
    const int answer = DllEntryPoint(instance, reason, reserved);
    if (reason == DLL_PROCESS_DETACH) MODULE_FINALIZE();
    return answer;
}
