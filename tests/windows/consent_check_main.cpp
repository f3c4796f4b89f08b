// Checks of the consent program's Windows files under wine and Xvfb:
//   consent_check FOLDER AGREEMENTS [--small-screen]
// FOLDER holds the cross build (ombrevale-consent.exe, the custom action's
// DLL and the test builds); AGREEMENTS is the folder of the texts built in.
//
// - The DLL loads and its export runs in real installer sessions (a database
//   made here): UILevel values that are not the full interface get the
//   refusal message as an installer error and 1602, the others the window.
// - The wizard entry refuses every command line but the one accepted form
//   (1603); it opens the window over a parent of ours, which stays disabled
//   until the window goes; DECLINE, Escape and closing give 1602.
// - The test builds (character rectangles from EM_POSFROMCHAR, because
//   wine's text object model cannot give them) prove the accept path: a
//   downward scroll with the end visible enables ACCEPT, zoom, size and
//   language changes disable it, ACCEPT writes one record and exits 0, an
//   existing record of the same name is never overwritten, a text changed
//   after the build is never shown, and a text longer than the rich edit's
//   default limit enables ACCEPT only at its true end.
// - With --small-screen (a screen below 480 by 400): the work-area message
//   and 1603.
// Screenshots of the window are saved into FOLDER for people to look at.
#include <windows.h>
// After windows.h.
#include <bcrypt.h>
#include <msi.h>
#include <msiquery.h>
#include <richedit.h>
#include <shlobj.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

int failures = 0;

void check(bool ok, const std::string& what) {
    std::printf("%s: %s\n", ok ? "ok" : "FAILED", what.c_str());
    std::fflush(stdout);
    if (!ok) ++failures;
}

constexpr wchar_t kFailureText[] =
    L"The agreement could not be verified or acceptance could not be saved. Installation is "
    L"blocked.";
constexpr wchar_t kWorkAreaText[] =
    L"Ombrevale requires a visible interactive work area of at least 480 by 400 pixels. "
    L"Installation is blocked.";
constexpr wchar_t kRefusalText[] =
    L"Ombrevale refuses unattended installation. Full interactive licence acceptance is "
    L"required.";

// Generous: a loaded machine runs wine slowly, and every wait below ends as
// soon as its condition holds.
constexpr DWORD kPatience = 60000;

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
        MsgWaitForMultipleObjects(process ? 1 : 0, process ? &process : nullptr, FALSE, 20,
                                  QS_ALLINPUT);
    }
}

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

DWORD finish(Started& s, DWORD timeout_ms = kPatience) {
    DWORD code = 0xFFFFFFFF;
    if (!pump_until(s.info.hProcess, timeout_ms)) TerminateProcess(s.info.hProcess, 99);
    WaitForSingleObject(s.info.hProcess, 5000);
    GetExitCodeProcess(s.info.hProcess, &code);
    CloseHandle(s.info.hThread);
    CloseHandle(s.info.hProcess);
    return code;
}

std::string handle_text(HWND h) {
    return std::to_string(reinterpret_cast<std::uintptr_t>(h));
}

std::string read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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

std::wstring window_text(HWND h) {
    wchar_t text[512] = {};
    GetWindowTextW(h, text, 512);
    return text;
}

// Posts a key to the view the way a key press reaches it, through the
// program's loop and its dialog-message handling.
void press(const Consent& c, WPARAM key) {
    PostMessageW(c.view, WM_KEYDOWN, key, 1);
    PostMessageW(c.view, WM_KEYUP, key, 0xC0000001);
}

void wheel(const Consent& c, WORD keys, short delta) {
    RECT r{};
    GetWindowRect(c.view, &r);
    PostMessageW(c.view, WM_MOUSEWHEEL, MAKEWPARAM(keys, delta),
                 MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2));
}

void choose_language(const Consent& c, int index) {
    PostMessageW(c.list, CB_SETCURSEL, index, 0);
    PostMessageW(c.window, WM_COMMAND, MAKEWPARAM(100, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(c.list));
}

// The message box of process `pid` whose text is `text`, or nothing.
HWND message_box(DWORD pid, const wchar_t* text) {
    struct Search {
        DWORD pid;
        const wchar_t* text;
        HWND found;
    } search{pid, text, nullptr};
    EnumWindows(
        [](HWND h, LPARAM l) -> BOOL {
            auto* s = reinterpret_cast<Search*>(l);
            wchar_t cls[16] = {};
            DWORD owner = 0;
            GetWindowThreadProcessId(h, &owner);
            if (owner != s->pid || !GetClassNameW(h, cls, 16) || std::wstring(cls) != L"#32770") {
                return TRUE;
            }
            for (HWND child = GetWindow(h, GW_CHILD); child;
                 child = GetWindow(child, GW_HWNDNEXT)) {
                if (window_text(child) == s->text) {
                    s->found = h;
                    return FALSE;
                }
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Memory in the consent program for messages whose parameters point to
// memory (they are not carried across processes).
class RemoteBuffer {
  public:
    RemoteBuffer(HANDLE process, SIZE_T size)
        : process_(process),
          address_(
              VirtualAllocEx(process, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE)) {}
    ~RemoteBuffer() {
        if (address_) VirtualFreeEx(process_, address_, 0, MEM_RELEASE);
    }
    RemoteBuffer(const RemoteBuffer&) = delete;
    RemoteBuffer& operator=(const RemoteBuffer&) = delete;

    template <class T>
    bool write(const T& value) {
        return address_ && WriteProcessMemory(process_, address_, &value, sizeof value, nullptr);
    }
    template <class T>
    bool read(T& value) const {
        return address_ && ReadProcessMemory(process_, address_, &value, sizeof value, nullptr);
    }
    [[nodiscard]] LPARAM address() const { return reinterpret_cast<LPARAM>(address_); }

  private:
    HANDLE process_;
    void* address_;
};

// Sends a message and waits for the answer; false on time-out.
bool send(HWND h, UINT message, WPARAM w, LPARAM l, LRESULT* result = nullptr) {
    DWORD_PTR answer = 0;
    const bool ok = SendMessageTimeoutW(h, message, w, l, SMTO_NORMAL, kPatience, &answer) != 0;
    if (result) *result = static_cast<LRESULT>(answer);
    return ok;
}

// The view's text length in UTF-16 units, as the program checks it.
long view_length(HANDLE process, HWND view) {
    RemoteBuffer query(process, sizeof(GETTEXTLENGTHEX));
    LRESULT length = -1;
    if (!query.write(GETTEXTLENGTHEX{GTL_PRECISE | GTL_NUMCHARS, 1200}) ||
        !send(view, EM_GETTEXTLENGTHEX, static_cast<WPARAM>(query.address()), 0, &length)) {
        return -1;
    }
    return static_cast<long>(length);
}

// True when the top-left corner of character `position` lies inside the
// view's formatting rectangle. EM_GETRECT is one of the system's messages
// that are carried across processes; EM_POSFROMCHAR's point is not.
bool character_shown(HANDLE process, HWND view, long position) {
    RemoteBuffer point(process, sizeof(POINTL));
    POINTL at{-1, -1};
    RECT r{};
    if (!point.write(at) ||
        !send(view, EM_POSFROMCHAR, static_cast<WPARAM>(point.address()), position) ||
        !point.read(at) || !send(view, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&r))) {
        return false;
    }
    return at.x >= r.left && at.x < r.right && at.y >= r.top && at.y < r.bottom;
}

// Lowercase hexadecimal SHA-256 with the system's provider.
std::string sha256_hex(const std::string& bytes) {
    BCRYPT_ALG_HANDLE provider = nullptr;
    if (BCryptOpenAlgorithmProvider(&provider, BCRYPT_SHA256_ALGORITHM, nullptr, 0) < 0) return {};
    unsigned char digest[32] = {};
    const NTSTATUS status =
        BCryptHash(provider, nullptr, 0, reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data())),
                   static_cast<ULONG>(bytes.size()), digest, sizeof digest);
    BCryptCloseAlgorithmProvider(provider, 0);
    if (status < 0) return {};
    std::string hex;
    for (unsigned char b : digest) {
        static constexpr char kHex[] = "0123456789abcdef";
        hex += kHex[b >> 4];
        hex += kHex[b & 0x0F];
    }
    return hex;
}

// Saves what the screen shows of `window` as a 24-bit BMP, for people to
// look at; false when any step fails.
bool save_screenshot(HWND window, const std::string& path) {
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
            if (FILE* f = std::fopen(path.c_str(), "wb")) {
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

// The acceptance records' folder, with a trailing backslash.
std::wstring record_folder() {
    PWSTR base = nullptr;
    if (FAILED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &base))) return {};
    std::wstring folder = std::wstring(base) + L"\\OmbrevaleLicenceConsent\\";
    CoTaskMemFree(base);
    return folder;
}

std::vector<std::wstring> record_names() {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found{};
    HANDLE h = FindFirstFileW((record_folder() + L"consent-*.json").c_str(), &found);
    if (h == INVALID_HANDLE_VALUE) return names;
    do {
        names.emplace_back(found.cFileName);
    } while (FindNextFileW(h, &found));
    FindClose(h);
    return names;
}

std::string read_record(const std::wstring& name) {
    std::string text;
    if (FILE* f = _wfopen((record_folder() + name).c_str(), L"rb")) {
        char buffer[1024];
        text.assign(buffer, std::fread(buffer, 1, sizeof buffer, f));
        std::fclose(f);
    }
    return text;
}

void check_dll(const std::string& path) {
    HMODULE dll = LoadLibraryA(path.c_str());
    check(dll != nullptr, "the custom-action DLL loads");
    if (!dll) return;
    using Export = UINT(WINAPI*)(MSIHANDLE);
    const auto consent = reinterpret_cast<Export>(
        reinterpret_cast<void*>(GetProcAddress(dll, "OmbrevaleMsiConsent")));
    check(consent != nullptr, "OmbrevaleMsiConsent is exported");
    if (consent) check(consent(0) == 1602, "the export refuses without an installation (1602)");
    FreeLibrary(dll);
}

// What the installer's external interface received.
struct Received {
    std::vector<std::pair<UINT, std::wstring>> messages;
};

INT CALLBACK receive_message(LPVOID context, UINT type, LPCWSTR text) {
    static_cast<Received*>(context)->messages.emplace_back(type, text ? text : L"");
    return IDOK;  // handled: no dialog of the installer's own
}

// An installer database with the summary information a package needs.
bool create_database(const std::wstring& path) {
    DeleteFileW(path.c_str());
    MSIHANDLE db = 0;
    if (MsiOpenDatabaseW(path.c_str(), reinterpret_cast<LPCWSTR>(MSIDBOPEN_CREATE), &db) !=
        ERROR_SUCCESS)
        return false;
    MSIHANDLE info = 0;
    bool ok = MsiGetSummaryInformationW(db, nullptr, 10, &info) == ERROR_SUCCESS;
    ok = ok && MsiSummaryInfoSetPropertyW(info, PIDSI_TEMPLATE, VT_LPSTR, 0, nullptr,
                                          L"x64;1033") == ERROR_SUCCESS;
    ok = ok &&
         MsiSummaryInfoSetPropertyW(info, PIDSI_REVNUMBER, VT_LPSTR, 0, nullptr,
                                    L"{8C6F3B1E-4D2A-4F6B-9E1D-2A7C5B3E9F10}") == ERROR_SUCCESS;
    ok = ok && MsiSummaryInfoSetPropertyW(info, PIDSI_PAGECOUNT, VT_I4, 200, nullptr, nullptr) ==
                   ERROR_SUCCESS;
    ok = ok && MsiSummaryInfoSetPropertyW(info, PIDSI_WORDCOUNT, VT_I4, 2, nullptr, nullptr) ==
                   ERROR_SUCCESS;
    ok = ok && MsiSummaryInfoPersist(info) == ERROR_SUCCESS;
    if (info) MsiCloseHandle(info);
    ok = ok && MsiDatabaseCommit(db) == ERROR_SUCCESS;
    MsiCloseHandle(db);
    return ok;
}

using MsiConsent = UINT(WINAPI*)(MSIHANDLE);

// How a check ends the window of an action: the window, and the id of the
// thread the action runs on.
using EndWindow = void (*)(const Consent&, DWORD thread);

struct ActionRun {
    UINT result = 0;
    HWND window = nullptr;  // the window that opened, if any
    HWND owner = nullptr;   // and its owner
    WPARAM quit_code = 0;   // of a quit message the thread finds afterwards
};

// Runs the custom action in a session of `database` with `level` on a
// thread of its own, as the installer's process does. With `end`, waits
// for the window and lets `end` end it from here; a window that is still
// open when the action should have returned is closed so the run goes on.
std::optional<ActionRun> run_action(MsiConsent consent, const std::wstring& database,
                                    const wchar_t* level, EndWindow end) {
    MSIHANDLE session = 0;
    if (MsiOpenPackageW(database.c_str(), &session) != ERROR_SUCCESS ||
        MsiSetPropertyW(session, L"UILevel", level) != ERROR_SUCCESS) {
        if (session) MsiCloseHandle(session);
        return std::nullopt;
    }
    ActionRun run;
    std::atomic<DWORD> thread_id{0};
    std::atomic<bool> done{false};
    std::thread action([&] {
        thread_id = GetCurrentThreadId();
        run.result = consent(session);
        MSG m{};
        if (PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) run.quit_code = m.wParam;
        done = true;
    });
    if (end) {
        const Consent c = wait_for_consent();
        run.window = c.window;
        if (c.window) {
            run.owner = GetWindow(c.window, GW_OWNER);
            end(c, thread_id);
        }
    }
    if (!wait_until([&] { return done.load(); })) {
        if (HWND left = FindWindowW(L"OmbrevaleLicenceConsentV2", nullptr)) {
            PostMessageW(left, WM_CLOSE, 0, 0);
        }
        wait_until([&] { return done.load(); });
    }
    action.join();
    MsiCloseHandle(session);
    return run;
}

void decline(const Consent& c, DWORD) {
    PostMessageW(c.window, WM_COMMAND, IDCANCEL, 0);
}

void escape(const Consent& c, DWORD) {
    press(c, VK_ESCAPE);
}

void close_button(const Consent& c, DWORD) {
    PostMessageW(c.window, WM_SYSCOMMAND, SC_CLOSE, 0);
}

// The installer's own request to quit its loop, arriving while the window
// is open.
void quit(const Consent&, DWORD thread) {
    PostThreadMessageW(thread, WM_QUIT, 7, 0);
}

// The custom action in real installer sessions, one per UILevel value.
void check_msi_sessions(const std::string& dll_path) {
    HMODULE dll = LoadLibraryA(dll_path.c_str());
    const auto consent = dll ? reinterpret_cast<MsiConsent>(reinterpret_cast<void*>(
                                   GetProcAddress(dll, "OmbrevaleMsiConsent")))
                             : nullptr;
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring database = std::wstring(temp) + L"ombrevale-consent-check.msi";
    const bool created = consent && create_database(database);
    check(created, "an installer database for the sessions");
    if (!created) return;
    MsiSetInternalUI(INSTALLUILEVEL_NONE, nullptr);
    Received received;
    MsiSetExternalUIW(receive_message, INSTALLLOGMODE_ERROR, &received);

    struct Case {
        const wchar_t* level;
        const char* shown;
        EndWindow end;  // null: the action must refuse without a window
    };
    const Case cases[] = {
        {L"5", "5", decline},
        {L"4", "4", nullptr},
        {L"3", "3", nullptr},
        {L"2", "2", nullptr},
        {L"", "empty", nullptr},
        {L"-1", "-1", escape},
        {L" 5", "\" 5\"", close_button},
        {L"+5", "+5", decline},
        {L"5x", "5x", decline},
        {L"0x5", "0x5", nullptr},
        {L"000000000000005", "15 characters", nullptr},
    };
    for (const Case& c : cases) {
        const std::string name = std::string("UILevel ") + c.shown;
        received.messages.clear();
        const auto run = run_action(consent, database, c.level, c.end);
        if (!run) {
            check(false, name + ": an installer session");
            continue;
        }
        if (c.end) {
            check(run->window && !run->owner && received.messages.empty(),
                  name + ": the window opens without a parent, with no refusal message");
        } else {
            check(received.messages.size() == 1 && received.messages[0].first == 0x01000000 &&
                      received.messages[0].second == kRefusalText &&
                      FindWindowW(L"OmbrevaleLicenceConsentV2", nullptr) == nullptr,
                  name +
                      ": no window; the refusal reaches the installer as an error message "
                      "(type 0x01000000)");
        }
        check(run->result == 1602, name + ": 1602 (got " + std::to_string(run->result) + ")");
    }

    // A quit request of the installer's own loop ends the window with 1602
    // and is posted again for that loop.
    const auto run = run_action(consent, database, L"5", quit);
    check(run && run->window && run->result == 1602 && !IsWindow(run->window),
          "a quit message ends the window with 1602");
    check(run && run->quit_code == 7, "and is posted again for the installer");

    MsiSetExternalUIW(nullptr, 0, nullptr);
    DeleteFileW(database.c_str());
    FreeLibrary(dll);
}

void check_command_lines(const std::string& exe, HWND own) {
    const std::string handle = handle_text(own);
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
        "--nsis --parent " + handle_text(GetDesktopWindow()),
    };
    for (const std::string& args : refused) {
        Started s = start(exe, args);
        if (!s.ok) {
            check(false, "start with [" + args + "]");
            continue;
        }
        check(finish(s) == 1603, "[" + args + "] exits with 1603");
    }
}

// The window users see, over a parent of ours, ended by a key or the
// title bar's close button.
void check_window(const std::string& exe, HWND parent, const std::string& screenshot,
                  bool close_button) {
    const std::string how = close_button ? "closing the window" : "Escape";
    Started s = start(exe, "--nsis --parent " + handle_text(parent));
    check(s.ok, "the wizard entry starts");
    if (!s.ok) return;
    const Consent c = wait_for_consent();
    check(c.window != nullptr, "the consent window opens with its controls");
    if (c.window) {
        check(!IsWindowEnabled(parent), "the parent is disabled while the window is open");
        check(disabled(c.accept), "ACCEPT starts disabled");
        check(GetWindow(c.window, GW_OWNER) == parent, "the window is owned by the parent");
        if (!screenshot.empty()) {
            check(save_screenshot(c.window, screenshot), "screenshot saved: " + screenshot);
        }
        press(c, VK_RETURN);
        settle(c);
        check(IsWindow(c.window) && disabled(c.accept),
              "Enter while ACCEPT is disabled does nothing");
        if (close_button) {
            PostMessageW(c.window, WM_SYSCOMMAND, SC_CLOSE, 0);
        } else {
            press(c, VK_ESCAPE);
        }
    }
    const DWORD code = finish(s);
    check(code == 1602, how + " gives 1602 (got " + std::to_string(code) + ")");
    check(IsWindowEnabled(parent) != FALSE, "the parent is enabled again");
}

// On a screen smaller than 480 by 400 the entry shows the work-area message
// and exits with 1603 once it is dismissed.
void check_small_screen(const std::string& exe, HWND parent) {
    Started s = start(exe, "--nsis --parent " + handle_text(parent));
    check(s.ok, "the wizard entry starts on a small screen");
    if (!s.ok) return;
    HWND box = nullptr;
    wait_until([&] { return (box = message_box(s.info.dwProcessId, kWorkAreaText)) != nullptr; });
    check(box != nullptr, "the work-area message is shown");
    check(FindWindowW(L"OmbrevaleLicenceConsentV2", nullptr) == nullptr,
          "no consent window opens on a small screen");
    if (box) PostMessageW(box, WM_COMMAND, IDOK, 0);
    const DWORD code = finish(s);
    check(code == 1603, "a small work area gives 1603 (got " + std::to_string(code) + ")");
}

// The accept path with the test build.
void check_accept(const std::string& exe, HWND parent, const std::string& french_text,
                  const std::string& screenshot) {
    const std::size_t records_before = record_names().size();
    Started s = start(exe, "--nsis --parent " + handle_text(parent));
    check(s.ok, "the test build starts");
    if (!s.ok) return;
    const Consent c = wait_for_consent();
    check(c.window != nullptr, "the consent window opens with its controls");
    if (c.window) {
        check(disabled(c.accept), "ACCEPT is disabled before any scroll");
        PostMessageW(c.window, WM_COMMAND, IDOK, 0);
        settle(c);
        check(IsWindow(c.window) && record_names().size() == records_before,
              "ACCEPT before a scroll does nothing");
        press(c, VK_END);
        settle(c);
        check(enabled(c.accept), "End enables ACCEPT when the end is visible");
        if (!screenshot.empty()) {
            check(save_screenshot(c.window, screenshot), "screenshot saved: " + screenshot);
        }
        PostMessageW(c.view, WM_SIZE, 0, MAKELPARAM(300, 200));
        settle(c);
        check(disabled(c.accept), "a size change disables ACCEPT");
        press(c, VK_DOWN);
        settle(c);
        check(enabled(c.accept), "a downward scroll enables it again");
        wheel(c, MK_CONTROL, WHEEL_DELTA);
        settle(c);
        check(disabled(c.accept), "Control and the wheel (zoom) disable ACCEPT");
        wheel(c, 0, -WHEEL_DELTA);
        settle(c);
        check(enabled(c.accept), "a wheel turn downwards enables it again");
        // Another language: back to the top, ACCEPT disabled until a scroll.
        choose_language(c, 1);
        settle(c);
        check(disabled(c.accept), "a language change disables ACCEPT");
        check(window_text(c.accept) == L"J'accepte", "the French labels are shown");
        press(c, VK_NEXT);
        settle(c);
        check(enabled(c.accept), "Page Down enables ACCEPT for French");
        PostMessageW(c.window, WM_COMMAND, IDOK, 0);
    }
    const DWORD code = finish(s);
    check(code == 0, "ACCEPT gives 0 (got " + std::to_string(code) + ")");
    const auto names = record_names();
    check(names.size() == records_before + 1, "one acceptance record is written");
    std::wstring newest;
    for (const std::wstring& n : names) {
        const std::wstring suffix = L"-" + std::to_wstring(s.info.dwProcessId) + L".json";
        if (n.size() > suffix.size() &&
            n.compare(n.size() - suffix.size(), suffix.size(), suffix) == 0) {
            newest = n;
        }
    }
    const std::string record = read_record(newest);
    const std::string head =
        "{\"action\":\"ACCEPT\",\"version\":\"1.0\",\"language\":\"fr\","
        "\"contentSha256\":\"" +
        sha256_hex(french_text) + "\",\"acceptedAt\":\"";
    const std::string tail = "\",\"source\":\"NSIS\"}\n";
    const bool shape = record.size() == head.size() + 24 + tail.size() &&
                       record.compare(0, head.size(), head) == 0 &&
                       record.compare(head.size() + 24, tail.size(), tail) == 0 &&
                       record[head.size() + 10] == 'T' && record[head.size() + 23] == 'Z';
    check(shape, "the record names French with its text's fingerprint and the wizard: " +
                     record.substr(0, record.find('\n')));
}

// A record file of the name the acceptance would take already exists: the
// acceptance fails with the fixed message, the file is left as it was, and
// ACCEPT stays disabled.
void check_existing_record(const std::string& exe, HWND parent) {
    SetEnvironmentVariableW(L"OMBREVALE_CONSENT_TEST_TICK", L"4242");
    Started s = start(exe, "--nsis --parent " + handle_text(parent));
    SetEnvironmentVariableW(L"OMBREVALE_CONSENT_TEST_TICK", nullptr);
    check(s.ok, "the test build starts with a fixed tick count");
    if (!s.ok) return;
    const std::wstring name = L"consent-4242-" + std::to_wstring(s.info.dwProcessId) + L".json";
    const std::string earlier = "an earlier record\n";
    SHCreateDirectoryExW(nullptr, record_folder().c_str(), nullptr);
    if (FILE* f = _wfopen((record_folder() + name).c_str(), L"wb")) {
        std::fwrite(earlier.data(), 1, earlier.size(), f);
        std::fclose(f);
    }
    const std::size_t records_before = record_names().size();
    const Consent c = wait_for_consent();
    check(c.window != nullptr, "the consent window opens with its controls");
    if (c.window) {
        press(c, VK_END);
        settle(c);
        check(enabled(c.accept), "End enables ACCEPT");
        PostMessageW(c.window, WM_COMMAND, IDOK, 0);
        settle(c);
        HWND box = message_box(s.info.dwProcessId, kFailureText);
        check(box != nullptr, "accepting onto an existing record shows the failure message");
        check(IsWindow(c.window) && disabled(c.accept), "the window stays open, ACCEPT disabled");
        check(read_record(name) == earlier && record_names().size() == records_before,
              "the existing record is left untouched and no other is written");
        if (box) PostMessageW(box, WM_COMMAND, IDOK, 0);
        wait_until([&] { return !IsWindow(box); });
        press(c, VK_END);
        settle(c);
        check(disabled(c.accept), "ACCEPT stays disabled after the failure until a language loads");
        PostMessageW(c.window, WM_COMMAND, IDCANCEL, 0);
    }
    const DWORD code = finish(s);
    check(code == 1602, "DECLINE then gives 1602 (got " + std::to_string(code) + ")");
    DeleteFileW((record_folder() + name).c_str());
}

// A copy of the test build whose French text differs in one byte from the
// text its fingerprint was computed from, as if the file had been changed
// after the build. Empty when the text is not found exactly once.
std::string tampered_copy(const std::string& exe, const std::string& french_text,
                          const std::string& output) {
    std::string bytes = read_bytes(exe);
    const std::size_t at = bytes.find(french_text);
    if (french_text.empty() || at == std::string::npos ||
        bytes.find(french_text, at + 1) != std::string::npos) {
        return {};
    }
    for (std::size_t i = at; i < at + french_text.size(); ++i) {
        const char ch = bytes[i];
        if ((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z')) {
            bytes[i] = static_cast<char>(ch ^ 0x20);  // the other letter case
            break;
        }
    }
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    out << bytes;
    out.close();
    return out ? output : std::string();
}

void check_tampered(const std::string& exe, HWND parent, const std::string& french_text,
                    const std::string& output) {
    const std::string tampered = tampered_copy(exe, french_text, output);
    check(!tampered.empty(), "a copy of the test build with its French text changed");
    if (tampered.empty()) return;
    const std::size_t records_before = record_names().size();
    Started s = start(tampered, "--nsis --parent " + handle_text(parent));
    check(s.ok, "the changed copy starts");
    if (!s.ok) return;
    const Consent c = wait_for_consent();
    check(c.window != nullptr, "the consent window opens with its controls");
    if (c.window) {
        press(c, VK_END);
        settle(c);
        check(enabled(c.accept), "the unchanged English text loads and can be accepted");
        choose_language(c, 1);
        settle(c);
        HWND box = message_box(s.info.dwProcessId, kFailureText);
        check(box != nullptr, "choosing the changed French text shows the failure message");
        check(disabled(c.accept) && window_text(c.accept) == L"ACCEPT",
              "ACCEPT is disabled and the French labels are not shown");
        press(c, VK_END);
        settle(c);
        check(disabled(c.accept), "a scroll to the end does not enable ACCEPT");
        if (box) PostMessageW(box, WM_COMMAND, IDOK, 0);
        wait_until([&] { return !IsWindow(box); });
        PostMessageW(c.window, WM_COMMAND, IDOK, 0);
        settle(c);
        check(IsWindow(c.window) && disabled(c.accept), "ACCEPT does nothing after the failure");
        choose_language(c, 2);
        settle(c);
        check(window_text(c.accept) == L"Ich stimme zu" && disabled(c.accept),
              "another language still loads, ACCEPT disabled");
        press(c, VK_END);
        settle(c);
        check(enabled(c.accept), "and can be read to its end");
        PostMessageW(c.window, WM_COMMAND, IDCANCEL, 0);
    }
    const DWORD code = finish(s);
    check(code == 1602, "DECLINE gives 1602 (got " + std::to_string(code) + ")");
    check(record_names().size() == records_before, "no record is written");
}

// An English text of more than 32,767 characters, the rich edit's default
// limit: the view holds all of it, and ACCEPT enables only when its true
// end is shown, not where a text cut at the limit would end.
void check_long_text(const std::string& exe, HWND parent, long expected_length) {
    Started s = start(exe, "--nsis --parent " + handle_text(parent));
    check(s.ok, "the long-text build starts");
    if (!s.ok) return;
    const Consent c = wait_for_consent();
    check(c.window != nullptr, "the consent window opens with its controls");
    if (c.window) {
        const long length = view_length(s.info.hProcess, c.view);
        check(expected_length > 32767 && length == expected_length,
              "the view holds the whole text (" + std::to_string(length) + " of " +
                  std::to_string(expected_length) + " characters)");
        // Bring the 32,767th character into view, then scroll down a line.
        PostMessageW(c.view, EM_SETSEL, 32766, 32766);
        PostMessageW(c.view, WM_VSCROLL, SB_LINEDOWN, 0);
        settle(c);
        check(character_shown(s.info.hProcess, c.view, 32766) &&
                  !character_shown(s.info.hProcess, c.view, expected_length - 4),
              "the 32,767th character is shown and the end is not");
        check(disabled(c.accept), "ACCEPT stays disabled there");
        // Page by page to the end (the text ends in three line breaks, which
        // do not count): no page that does not show the last character
        // enables ACCEPT, and the last page does.
        const long last = expected_length - 4;
        bool early = false;
        int pages = 0;
        for (; pages < 200 && !enabled(c.accept); ++pages) {
            press(c, VK_NEXT);
            settle(c);
            if (enabled(c.accept) && !character_shown(s.info.hProcess, c.view, last)) early = true;
        }
        check(!early && enabled(c.accept) && character_shown(s.info.hProcess, c.view, last),
              "ACCEPT enables only on the page that shows the true end (" + std::to_string(pages) +
                  " pages on)");
        PostMessageW(c.window, WM_COMMAND, IDCANCEL, 0);
    }
    const DWORD code = finish(s);
    check(code == 1602, "DECLINE gives 1602 (got " + std::to_string(code) + ")");
}

// UTF-16 units of a UTF-8 text.
long utf16_length(const std::string& text) {
    return MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: consent_check FOLDER AGREEMENTS [--small-screen]\n");
        return 2;
    }
    const std::string folder = argv[1];
    const std::string agreements = argv[2];
    const bool small_screen = argc > 3 && std::string(argv[3]) == "--small-screen";
    const std::string program = folder + "/ombrevale-consent.exe";
    const std::string dll = folder + "/ombrevale-consent-msi.dll";
    const std::string test_build = folder + "/ombrevale-consent-test.exe";
    const std::string french = read_bytes(agreements + "/fr.txt");
    check(!french.empty(), "the French agreement text is readable");

    check_dll(dll);
    HWND own = CreateWindowExW(0, L"STATIC", L"installer", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100,
                               nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    check(own != nullptr, "a parent window for the checks");
    if (own && small_screen) {
        check_small_screen(program, own);
    } else if (own) {
        check_command_lines(program, own);
        check_window(program, own, folder + "/consent-window.bmp", false);
        check_window(program, own, "", true);
        check_msi_sessions(dll);
        check_accept(test_build, own, french, folder + "/consent-window-accept.bmp");
        check_existing_record(test_build, own);
        check_tampered(test_build, own, french, folder + "/ombrevale-consent-tampered.exe");
        const std::string long_text = read_bytes(folder + "/generated/long-agreements/en-US.txt");
        check_long_text(folder + "/ombrevale-consent-long.exe", own, utf16_length(long_text));
    }
    if (own) DestroyWindow(own);
    std::printf("%s\n", failures == 0 ? "all consent program checks passed"
                                      : "some consent program checks FAILED");
    return failures == 0 ? 0 : 1;
}
