// The library entry notification of mwp1filter.dll.
//
// The filter keeps no global state to set up or tear down: every record is made by VwAllocProc
// and VwLocalUp and released by VwFreeProc and VwLocalDown. So the notification succeeds for
// every reason (process and thread attach and detach) and does nothing else. Built on Windows
// only; the C runtime's DLL start-up calls it.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE /*module*/, DWORD /*reason*/, LPVOID /*reserved*/) {
    return TRUE;
}
