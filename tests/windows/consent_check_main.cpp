// Checks of the consent program's two Windows files under wine:
//   consent_check DLL EXE [--window [SCREENSHOT.bmp] | --small-screen | --accept]
// The custom-action DLL loads and its export refuses without an
// installation (1602, no window). The wizard entry exits with 1603 for every
// command line that is not the one accepted form. With --window (a display
// is needed), the entry opens the consent window over a parent of ours,
// keeps the parent disabled while open, and Escape gives 1602 with the
// parent enabled again.
#include <windows.h>
// After windows.h.
#include <shlobj.h>

#include <cstdio>
#include <string>

namespace {

int failures = 0;

void check(bool ok, const std::string& what) {
    std::printf("%s: %s\n", ok ? "ok" : "FAILED", what.c_str());
    if (!ok) ++failures;
}

// Pumps our own messages while waiting: the program sends to our parent
// window (enabling it) and would otherwise wait on us.
bool pump_until(HANDLE process, DWORD timeout_ms) {
    const DWORD start = GetTickCount();
    for (;;) {
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageW(&m);
        }
        if (process && WaitForSingleObject(process, 0) == WAIT_OBJECT_0) return true;
        if (GetTickCount() - start > timeout_ms) return false;
        MsgWaitForMultipleObjects(process ? 1 : 0, process ? &process : nullptr, FALSE, 50,
                                  QS_ALLINPUT);
    }
}

struct Started {
    PROCESS_INFORMATION info{};
    bool ok = false;
};

Started start(const std::string& exe, const std::string& args) {
    Started s;
    std::string line = "\"" + exe + "\"" + (args.empty() ? "" : " " + args);
    STARTUPINFOA si{};
    si.cb = sizeof si;
    s.ok = CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                          &s.info) != 0;
    return s;
}

DWORD finish(Started& s, DWORD timeout_ms) {
    DWORD code = 0xFFFFFFFF;
    if (!pump_until(s.info.hProcess, timeout_ms)) TerminateProcess(s.info.hProcess, 99);
    WaitForSingleObject(s.info.hProcess, 5000);
    GetExitCodeProcess(s.info.hProcess, &code);
    CloseHandle(s.info.hThread);
    CloseHandle(s.info.hProcess);
    return code;
}

// Generous: a loaded machine runs wine slowly, and every wait below ends as
// soon as its condition holds.
constexpr DWORD kPatience = 60000;

// Waits, pumping our own messages, until `done` holds; false on timeout.
template <class Condition>
bool wait_until(Condition done, DWORD timeout_ms = kPatience) {
    const DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > timeout_ms) return false;
        pump_until(nullptr, 20);
    }
    return true;
}

// The consent window and its controls, once all of them exist.
struct Consent {
    HWND window = nullptr;
    HWND list = nullptr;
    HWND view = nullptr;
    HWND accept = nullptr;
    HWND decline = nullptr;
};

// Asks a control of the consent program for its button state; its thread
// answers between the messages of its queue.
bool pushed(HWND button) {
    DWORD_PTR state = 0;
    if (!SendMessageTimeoutW(button, BM_GETSTATE, 0, 0, SMTO_NORMAL, kPatience, &state)) {
        return false;
    }
    return (state & BST_PUSHED) != 0;
}

// Returns once the consent program has handled every message posted to it
// before the call and every message those posted in turn (the recheck a
// scroll posts). The program's thread handles posted messages in order, so
// two marker round trips on DECLINE (pushed, then released: its look only)
// pass everything queued ahead of them.
bool settle(const Consent& c) {
    for (const BOOL state : {TRUE, FALSE}) {
        if (!PostMessageW(c.decline, BM_SETSTATE, state, 0)) return false;
        if (!wait_until([&] { return pushed(c.decline) == (state != FALSE); })) return false;
    }
    return true;
}

// Waits for the consent window with all five controls, then for the program
// to finish its start-up (the window shown, ACCEPT disabled, the parent
// disabled) and enter its message loop, which is what lets `settle` pass.
// Finding the window alone is not enough: it exists before its controls.
Consent wait_for_consent() {
    Consent c;
    const bool found = wait_until([&] {
        c.window = FindWindowW(L"OmbrevaleLicenceConsentV2", nullptr);
        if (!c.window) return false;
        c.list = GetDlgItem(c.window, 100);
        c.view = FindWindowExW(c.window, nullptr, L"RICHEDIT50W", nullptr);
        c.accept = GetDlgItem(c.window, IDOK);
        c.decline = GetDlgItem(c.window, IDCANCEL);
        return c.list && c.view && c.accept && c.decline;
    });
    if (!found || !settle(c)) return Consent{};
    return c;
}

bool enabled(HWND h) {
    return h && IsWindowEnabled(h);
}

bool disabled(HWND h) {
    return h && !IsWindowEnabled(h);
}

void check_dll(const char* path) {
    HMODULE dll = LoadLibraryA(path);
    check(dll != nullptr, "the custom-action DLL loads");
    if (!dll) return;
    using Export = UINT(WINAPI*)(unsigned long);
    const auto consent = reinterpret_cast<Export>(
        reinterpret_cast<void*>(GetProcAddress(dll, "OmbrevaleMsiConsent")));
    check(consent != nullptr, "OmbrevaleMsiConsent is exported");
    if (consent) check(consent(0) == 1602, "the export refuses without an installation (1602)");
    FreeLibrary(dll);
}

void check_command_lines(const std::string& exe, HWND own) {
    const std::string handle = std::to_string(reinterpret_cast<std::uintptr_t>(own));
    char hex[32];
    std::snprintf(hex, sizeof hex, "0x%llx",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(own)));
    const std::string refused[] = {
        "",
        "--nsis --parent 0",
        std::string("--nsis --parent ") + hex,
        "--NSIS --parent " + handle,
        "--nsis --parent " + handle + " extra",
        "--nsis --parent",
        "--nsis --parent 12345678901234567890123",
        // The desktop window is no installer window.
        "--nsis --parent " + std::to_string(reinterpret_cast<std::uintptr_t>(GetDesktopWindow())),
    };
    for (const std::string& args : refused) {
        Started s = start(exe, args);
        if (!s.ok) {
            check(false, "start with [" + args + "]");
            continue;
        }
        check(finish(s, kPatience) == 1603, "[" + args + "] exits with 1603");
    }
}

// Saves what the screen shows of `window` as a 24-bit BMP, for people to
// look at; false when any step fails.
bool save_screenshot(HWND window, const char* path) {
    RECT r{};
    if (!GetWindowRect(window, &r)) return false;
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0) return false;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), w, h, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool ok = false;
    if (bitmap && bits) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        ok = BitBlt(memory, 0, 0, w, h, screen, r.left, r.top, SRCCOPY) != 0;
        SelectObject(memory, old);
        GdiFlush();
        const DWORD row = static_cast<DWORD>((w * 3 + 3) & ~3);
        const DWORD size = row * static_cast<DWORD>(h);
        BITMAPFILEHEADER file{
            0x4D42, static_cast<DWORD>(sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER) + size),
            0, 0, sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER)};
        if (ok) {
            if (FILE* f = std::fopen(path, "wb")) {
                ok = std::fwrite(&file, sizeof file, 1, f) == 1 &&
                     std::fwrite(&info.bmiHeader, sizeof info.bmiHeader, 1, f) == 1 &&
                     std::fwrite(bits, size, 1, f) == 1;
                ok = std::fclose(f) == 0 && ok;
            } else {
                ok = false;
            }
        }
    }
    if (bitmap) DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return ok;
}

void check_window(const std::string& exe, HWND parent, const char* screenshot) {
    const std::string handle = std::to_string(reinterpret_cast<std::uintptr_t>(parent));
    Started s = start(exe, "--nsis --parent " + handle);
    check(s.ok, "the wizard entry starts");
    if (!s.ok) return;
    const Consent c = wait_for_consent();
    check(c.window != nullptr, "the consent window opens with its controls");
    if (c.window) {
        check(!IsWindowEnabled(parent), "the parent is disabled while the window is open");
        check(disabled(c.accept), "ACCEPT starts disabled");
        if (screenshot) check(save_screenshot(c.window, screenshot), "screenshot saved");
        PostMessageW(c.window, WM_COMMAND, IDCANCEL, 0);  // DECLINE, as Escape becomes
    }
    const DWORD code = finish(s, kPatience);
    check(code == 1602, "DECLINE gives 1602 (got " + std::to_string(code) + ")");
    check(IsWindowEnabled(parent) != FALSE, "the parent is enabled again");
}

// On a screen smaller than 480 by 400 the entry shows the work-area message
// and exits with 1603 once it is dismissed.
void check_small_screen(const std::string& exe, HWND parent) {
    const std::string handle = std::to_string(reinterpret_cast<std::uintptr_t>(parent));
    Started s = start(exe, "--nsis --parent " + handle);
    check(s.ok, "the wizard entry starts on a small screen");
    if (!s.ok) return;
    HWND box = nullptr;
    const DWORD begin = GetTickCount();
    while (!box && GetTickCount() - begin < kPatience) {
        pump_until(nullptr, 100);
        box = FindWindowW(L"#32770", L"Ombrevale");
    }
    check(box != nullptr, "the work-area message is shown");
    check(FindWindowW(L"OmbrevaleLicenceConsentV2", nullptr) == nullptr,
          "no consent window opens on a small screen");
    if (box) PostMessageW(box, WM_COMMAND, IDOK, 0);
    const DWORD code = finish(s, kPatience);
    check(code == 1603, "a small work area gives 1603 (got " + std::to_string(code) + ")");
}

std::size_t record_count() {
    PWSTR base = nullptr;
    if (FAILED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &base))) return 0;
    std::wstring pattern = std::wstring(base) + L"\\OmbrevaleLicenceConsent\\consent-*.json";
    CoTaskMemFree(base);
    WIN32_FIND_DATAW found{};
    HANDLE h = FindFirstFileW(pattern.c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return 0;
    std::size_t n = 1;
    while (FindNextFileW(h, &found)) ++n;
    FindClose(h);
    return n;
}

// The text of the newest acceptance record, or nothing.
std::string newest_record() {
    PWSTR base = nullptr;
    if (FAILED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &base))) return {};
    const std::wstring folder = std::wstring(base) + L"\\OmbrevaleLicenceConsent\\";
    CoTaskMemFree(base);
    WIN32_FIND_DATAW found{};
    HANDLE h = FindFirstFileW((folder + L"consent-*.json").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return {};
    std::wstring newest;
    FILETIME newest_time{};
    do {
        if (newest.empty() || CompareFileTime(&found.ftLastWriteTime, &newest_time) > 0) {
            newest = found.cFileName;
            newest_time = found.ftLastWriteTime;
        }
    } while (FindNextFileW(h, &found));
    FindClose(h);
    std::string text;
    if (FILE* f = _wfopen((folder + newest).c_str(), L"rb")) {
        char buffer[512];
        const std::size_t n = std::fread(buffer, 1, sizeof buffer, f);
        text.assign(buffer, n);
        std::fclose(f);
    }
    return text;
}

// The accept path, with a test build that takes character rectangles from
// EM_POSFROMCHAR (wine's text object model cannot give them): ACCEPT enables
// only after a downward scroll, and accepting writes one record and exits 0.
void check_accept(const std::string& exe, HWND parent) {
    const std::size_t records_before = record_count();
    const std::string handle = std::to_string(reinterpret_cast<std::uintptr_t>(parent));
    Started s = start(exe, "--nsis --parent " + handle);
    check(s.ok, "the test build starts");
    if (!s.ok) return;
    const Consent c = wait_for_consent();
    check(c.window != nullptr, "the consent window opens with its controls");
    if (c.window) {
        check(disabled(c.accept), "ACCEPT is disabled before any scroll");
        PostMessageW(c.window, WM_COMMAND, IDOK, 0);
        settle(c);
        check(IsWindow(c.window) && record_count() == records_before,
              "ACCEPT before a scroll does nothing");
        PostMessageW(c.view, WM_KEYDOWN, VK_END, 0);
        settle(c);
        check(enabled(c.accept), "End enables ACCEPT when the end is visible");
        PostMessageW(c.view, WM_SIZE, 0, MAKELPARAM(300, 200));
        settle(c);
        check(disabled(c.accept), "a size change disables ACCEPT");
        PostMessageW(c.view, WM_KEYDOWN, VK_DOWN, 0);
        settle(c);
        check(enabled(c.accept), "a downward scroll enables it again");
        // Another language: back to the top, ACCEPT disabled until a scroll.
        PostMessageW(c.list, CB_SETCURSEL, 1, 0);
        PostMessageW(c.window, WM_COMMAND, MAKEWPARAM(100, CBN_SELCHANGE),
                     reinterpret_cast<LPARAM>(c.list));
        settle(c);
        check(disabled(c.accept), "a language change disables ACCEPT");
        wchar_t label[64] = {};
        GetWindowTextW(c.accept, label, 64);
        check(std::wstring(label) == L"J'accepte", "the French labels are shown");
        PostMessageW(c.view, WM_KEYDOWN, VK_NEXT, 0);
        settle(c);
        check(enabled(c.accept), "Page Down enables ACCEPT for French");
        PostMessageW(c.window, WM_COMMAND, IDOK, 0);
    }
    const DWORD code = finish(s, kPatience);
    check(code == 0, "ACCEPT gives 0 (got " + std::to_string(code) + ")");
    check(record_count() == records_before + 1, "one acceptance record is written");
    const std::string record = newest_record();
    check(record.rfind("{\"action\":\"ACCEPT\",\"version\":\"1.0\",\"language\":\"fr\",", 0) == 0 &&
              record.size() > 30 &&
              record.compare(record.size() - 17, 17, "\"source\":\"NSIS\"}\n") == 0,
          "the record names French and the wizard: " + record);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    check_dll(argv[1]);
    HWND own = CreateWindowExW(0, L"STATIC", L"installer", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100,
                               nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    check(own != nullptr, "a parent window for the checks");
    const std::string mode = argc > 3 ? argv[3] : "";
    if (own && mode == "--accept") {
        check_accept(argv[2], own);
    } else if (own && mode == "--small-screen") {
        check_small_screen(argv[2], own);
    } else if (own) {
        check_command_lines(argv[2], own);
        if (mode == "--window") check_window(argv[2], own, argc > 4 ? argv[4] : nullptr);
    }
    if (own) DestroyWindow(own);
    return failures == 0 ? 0 : 1;
}
