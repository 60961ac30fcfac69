// SPDX-License-Identifier: MIT
// The DLL's load hook: nothing of the module's own runs at load or unload.
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
    return TRUE;
}
