// ombrevale-consent.exe: the installer wizard's entry,
// `ombrevale-consent.exe --nsis --parent <window handle>`.
#include <windows.h>

#include "consent_window_win.h"

#ifdef OMBREVALE_CONSENT_TEST_BUILD
#include <cwchar>

namespace {

// Test builds only: the tick count from OMBREVALE_CONSENT_TEST_TICK when it
// is set, so that a check can know the record's file name in advance.
std::uint64_t test_ticks() noexcept {
    wchar_t value[32] = {};
    const DWORD n = GetEnvironmentVariableW(L"OMBREVALE_CONSENT_TEST_TICK", value, 32);
    if (n == 0 || n >= 32) return ombrevale::consent::system_ticks();
    return std::wcstoull(value, nullptr, 10);
}

}  // namespace
#endif

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    // Before anything else is loaded: system libraries from system32 only,
    // never from the installer's temporary folder beside the program.
    if (!SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32)) return 1603;
#ifdef OMBREVALE_CONSENT_TEST_BUILD
    return static_cast<int>(ombrevale::consent::run_nsis_entry(test_ticks));
#else
    return static_cast<int>(ombrevale::consent::run_nsis_entry());
#endif
}
