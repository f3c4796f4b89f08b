// The Windows Installer custom action: a DLL exporting OmbrevaleMsiConsent.
// msi.dll is loaded from system32 and its functions taken by ordinal.
#include <windows.h>

#include <cstdint>

#include "consent_window_win.h"
#include "entry.h"

namespace {

using MsiHandle = unsigned long;
using GetProperty = UINT(WINAPI*)(MsiHandle, LPCWSTR, LPWSTR, DWORD*);
using CreateRecord = MsiHandle(WINAPI*)(UINT);
using RecordSetString = UINT(WINAPI*)(MsiHandle, UINT, LPCWSTR);
using ProcessMessage = int(WINAPI*)(MsiHandle, int, MsiHandle);
using CloseHandleFn = UINT(WINAPI*)(MsiHandle);
constexpr int kErrorMessage = 0x01000000;

template <class F>
F by_ordinal(HMODULE module, WORD ordinal) {
    // The cast goes through void* to turn the looked-up address into F; an ordinal that is not
    // found gives a null F.
    return reinterpret_cast<F>(
        reinterpret_cast<void*>(GetProcAddress(module, MAKEINTRESOURCEA(ordinal))));
}

std::uint32_t msi_consent(MsiHandle install) {
    using namespace ombrevale::consent;
    HMODULE msi = LoadLibraryExW(L"msi.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!msi) return kResultFailed;
    // Frees msi.dll on every return from here on, including when an exception leaves the function.
    struct Free {
        HMODULE m;
        ~Free() { FreeLibrary(m); }
    } free_msi{msi};
    const auto get_property = by_ordinal<GetProperty>(msi, 74);
    const auto create_record = by_ordinal<CreateRecord>(msi, 17);
    const auto set_string = by_ordinal<RecordSetString>(msi, 125);
    const auto process_message = by_ordinal<ProcessMessage>(msi, 103);
    const auto close_handle = by_ordinal<CloseHandleFn>(msi, 8);
    // Any function that is not found ends the action as failed before the installation handle is
    // used.
    if (!get_property || !create_record || !set_string || !process_message || !close_handle) {
        return kResultFailed;
    }
    wchar_t value[kUiLevelBufferChars] = {};
    DWORD size = kUiLevelBufferChars;
    // A read counts only when it succeeds and the returned length leaves room for the terminator
    // in the 15-character buffer.
    const bool read = get_property(install, L"UILevel", value, &size) == ERROR_SUCCESS &&
                      size < kUiLevelBufferChars;
    // A failed read passes an empty view, so buffer contents are never looked at.
    const std::u16string_view level(reinterpret_cast<const char16_t*>(value), read ? size : 0);
    // With the full interface, the consent window's result becomes the action's result.
    if (ui_level_is_full(read, level)) return run_consent_window(nullptr, "MSI");
    // A zero record means none was created: the refusal is not shown, but the action still
    // declines.
    if (const MsiHandle record = create_record(0)) {
        set_string(record, 0, reinterpret_cast<const wchar_t*>(kRefusalMessage));
        process_message(install, kErrorMessage, record);
        close_handle(record);
    }
    return kResultDeclined;
}

}  // namespace

extern "C" __declspec(dllexport) UINT WINAPI OmbrevaleMsiConsent(unsigned long install) {
    // Any exception becomes the failed result, so none crosses the exported C boundary.
    try {
        return msi_consent(install);
    } catch (...) {
        return ombrevale::consent::kResultFailed;
    }
}
