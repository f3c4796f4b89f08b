// ombrevale-consent.exe: the installer wizard's entry,
// `ombrevale-consent.exe --nsis --parent <window handle>`.
#include <windows.h>

#include "consent_window_win.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    // Before anything else is loaded: system libraries from system32 only,
    // never from the installer's temporary folder beside the program.
    if (!SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32)) return 1603;
    return static_cast<int>(ombrevale::consent::run_nsis_entry());
}
