// The consent window. System libraries that are not loaded by every process
// (msftedit, msi, bcrypt) are loaded from system32 only: the program runs
// from the installer's temporary folder, often elevated, where a planted
// library would otherwise be found first.
#include "consent_window_win.h"

#include <richedit.h>
#include <richole.h>
#include <shellapi.h>
#include <shlobj.h>
#include <tom.h>

#include <string>
#include <string_view>
#include <vector>

#include "acceptance_record.h"
#include "entry.h"
#include "languages.h"
#include "layout.h"
#include "scroll_rule.h"

namespace ombrevale::consent {

namespace {

// Registered by run_window for the main window alone; the ClassRegistration guard unregisters it
// on every return after a successful registration, so a later run in the same process can register
// it again.
constexpr wchar_t kClassName[] = L"OmbrevaleLicenceConsentV2";
constexpr wchar_t kTitle[] = L"Ombrevale Wallet \u2014 Licence agreement";
// Shown by report_failure after a failed language load, a bad combo selection or a failed save;
// the window stays open so the user can still decline or pick another language.
constexpr wchar_t kFailureText[] =
    L"The agreement could not be verified or acceptance could not be saved. Installation is "
    L"blocked.";
// Shown when the work area cannot be read or window_in_work_area yields no placement; run_window
// then returns kResultFailed without creating anything.
constexpr wchar_t kWorkAreaText[] =
    L"Ombrevale requires a visible interactive work area of at least 480 by 400 pixels. "
    L"Installation is blocked.";
constexpr wchar_t kCaption[] = L"Ombrevale";
// Control id of the language combo box; WM_COMMAND matches it together with CBN_SELCHANGE to
// reload the agreement.
constexpr int kLanguageListId = 100;
constexpr long kAllowOffClient = 0x200;  // tomAllowOffClient, missing from mingw's tom.h
// Interface id passed to QueryInterface on the rich edit's IRichEditOle in character_rect to
// obtain its ITextDocument.
constexpr GUID kIidTextDocument = {
    0x8CC497C0, 0xA1DF, 0x11CE, {0x80, 0x98, 0x00, 0xAA, 0x00, 0x47, 0xBE, 0x5D}};

// A library loaded from system32 only, freed on scope exit.
class SystemLibrary {
  public:
    // When the library is not in system32 or fails to load, module_ stays null and get() returns
    // null, which every caller checks before use.
    explicit SystemLibrary(const wchar_t* name)
        : module_(LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32)) {}
    ~SystemLibrary() {
        if (module_) FreeLibrary(module_);
    }
    // Copying is deleted so each loaded module is freed exactly once, by the one owner that loaded
    // it.
    SystemLibrary(const SystemLibrary&) = delete;
    SystemLibrary& operator=(const SystemLibrary&) = delete;
    [[nodiscard]] HMODULE get() const { return module_; }

  private:
    HMODULE module_;
};

// One instance lives on run_window's stack; its address is stored in the user data of both the
// main window and the agreement view, so both window procedures share it, and it must outlive
// every message the loop dispatches.
struct ConsentState {
    HWND main_window = nullptr;
    HWND agreement_view = nullptr;
    HWND language_list = nullptr;
    HWND accept_button = nullptr;
    HWND decline_button = nullptr;
    HWND instruction_label = nullptr;
    HWND parent_window = nullptr;
    // The rich edit's own window procedure, saved when the view is subclassed; agreement_view_proc
    // forwards to it and falls back to DefWindowProcW while it is still null.
    WNDPROC rich_edit_proc = nullptr;
    // Row of agreement_languages() being shown; combo index and row index agree because names are
    // appended in table order.
    std::size_t language_index = 0;
    // Decides whether Accept may be enabled; this file feeds it load, busy, view-message and
    // recheck events and copies accept_enabled onto the button.
    ScrollRule rule;
    bool done = false;
    // Starts as declined, so any way out of the loop other than a saved acceptance reports a
    // decline.
    std::uint32_t exit_code = kResultDeclined;
    // Written into the acceptance record line; run_nsis_entry passes "NSIS".
    const char* source_name = "MSI";
    // Supplies the number that names the acceptance file; injectable so tests can fix it.
    TickSource ticks = system_ticks;
};

// Copies the rule's verdict onto the button; does nothing while the button does not exist yet.
void sync_accept(ConsentState& s) {
    if (s.accept_button) EnableWindow(s.accept_button, s.rule.accept_enabled() ? TRUE : FALSE);
}

// Called on resize and DPI change, whose new geometry moves the text under the reader; the button
// then shows whatever the rule now allows.
void disarm(ConsentState& s) {
    s.rule.disarm();
    sync_accept(s);
}

// The rule is told first and the button updated before the modal message box, so Accept cannot be
// pressed while the box is up.
void report_failure(ConsentState& s) {
    s.rule.fail();
    sync_accept(s);
    MessageBoxW(s.main_window, kFailureText, kCaption, MB_OK | MB_ICONERROR);
}

// Ends the dialog: the parent is enabled before the window goes, so that
// the system hands activation back to the installer.
void end_dialog(ConsentState& s, std::uint32_t code) {
    s.exit_code = code;
    s.done = true;
    if (s.parent_window) EnableWindow(s.parent_window, TRUE);
    if (s.main_window) DestroyWindow(s.main_window);
}

// Two passes: the first measures the UTF-16 length, the second fills a string of exactly that
// size. MB_ERR_INVALID_CHARS makes malformed UTF-8 fail instead of being replaced. On any failure
// `ok` stays false and an empty string comes back.
std::wstring utf8_to_wide(std::string_view text, bool& ok) {
    ok = false;
    // Empty input is refused up front, and the 0x7FFFFFFF bound keeps the cast to int below from
    // wrapping.
    if (text.empty() || text.size() > 0x7FFFFFFF) return {};
    const int size = static_cast<int>(text.size());
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
    if (n < 1) return {};
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    // The filling pass must write exactly the measured count, or the result is treated as a
    // failure.
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, out.data(), n) != n) {
        return {};
    }
    ok = true;
    return out;
}

// The operating system's SHA-256 of the text, compared with the stored
// fingerprint exactly.
bool verify_fingerprint(const AgreementLanguage& row) {
    // Loaded from system32 for this check alone and freed on return; the three entry points are
    // resolved at run time, so the window links no hashing library.
    SystemLibrary bcrypt(L"bcrypt.dll");
    if (!bcrypt.get()) return false;
    using Open = LONG(WINAPI*)(void**, LPCWSTR, LPCWSTR, ULONG);
    using Hash = LONG(WINAPI*)(void*, PUCHAR, ULONG, PUCHAR, ULONG, PUCHAR, ULONG);
    using Close = LONG(WINAPI*)(void*, ULONG);
    const auto open = reinterpret_cast<Open>(
        reinterpret_cast<void*>(GetProcAddress(bcrypt.get(), "BCryptOpenAlgorithmProvider")));
    const auto hash =
        reinterpret_cast<Hash>(reinterpret_cast<void*>(GetProcAddress(bcrypt.get(), "BCryptHash")));
    const auto close = reinterpret_cast<Close>(
        reinterpret_cast<void*>(GetProcAddress(bcrypt.get(), "BCryptCloseAlgorithmProvider")));
    // BCryptHash takes a ULONG length, so a longer text is refused rather than silently truncated
    // before hashing.
    if (!open || !hash || !close || row.text.size() > 0xFFFFFFFF) return false;
    void* provider = nullptr;
    // A negative status is a failure, and nothing is open to close at that point.
    if (open(&provider, L"SHA256", nullptr, 0) < 0) return false;
    std::array<std::uint8_t, 32> digest{};
    // One-shot hash with no secret (null, 0), which gives the plain SHA-256 of the text's bytes.
    const LONG status =
        hash(provider, nullptr, 0, reinterpret_cast<PUCHAR>(const_cast<char*>(row.text.data())),
             static_cast<ULONG>(row.text.size()), digest.data(), 32);
    // The provider is closed whatever the hash status, before the digest is compared.
    close(provider, 0);
    // hex_digest gives lowercase digits and fingerprint_matches compares exactly, so a failed hash
    // or any stored difference, case included, refuses the text.
    return status >= 0 && fingerprint_matches(row.fingerprint, hex_digest(digest));
}

// GTL_PRECISE with GTL_NUMCHARS under code page 1200 (UTF-16) counts characters as the control
// holds them, comparable with a std::wstring's size.
LONG view_text_length(HWND view) {
    GETTEXTLENGTHEX query{GTL_PRECISE | GTL_NUMCHARS, 1200};
    return static_cast<LONG>(
        SendMessageW(view, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&query), 0));
}

// Shows the language at `language_index`; false when it must not be shown.
bool load_agreement_language(ConsentState& s) {
    // The rule enters its loading state before any check, and finish_load is reached only if every
    // step below succeeds, so every early return leaves the rule still loading.
    s.rule.begin_load();
    sync_accept(s);
    // Guards the table index; a bad index reads nothing.
    if (s.language_index >= kLanguageCount) return false;
    const AgreementLanguage row = agreement_languages()[s.language_index];
    // The fingerprint is recomputed on every show, not only by the build-time check.
    if (!verify_fingerprint(row)) return false;
    bool ok = false;
    const std::wstring text = utf8_to_wide(row.text, ok);
    if (!ok) return false;
    // Raise the limit first, and check the view holds all of it: a cut text
    // would pass the end test without its end ever being shown.
    SendMessageW(s.agreement_view, EM_EXLIMITTEXT, 0, static_cast<LPARAM>(text.size() + 1024));
    if (!SetWindowTextW(s.agreement_view, text.c_str())) return false;
    // The control keeps a CRLF pair as one paragraph mark. For example "a\r\nb" is 4 wide
    // characters but 3 in the control, so expected becomes 3, and a smaller control length means
    // the text was cut.
    long expected = static_cast<long>(text.size());
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == L'\r' && text[i + 1] == L'\n') --expected;  // one paragraph mark
    }
    if (view_text_length(s.agreement_view) < expected) return false;
    const std::wstring accept = utf8_to_wide(row.accept_label, ok);
    if (!ok || !SetWindowTextW(s.accept_button, accept.c_str())) return false;
    const std::wstring decline = utf8_to_wide(row.decline_label, ok);
    if (!ok || !SetWindowTextW(s.decline_button, decline.c_str())) return false;
    const std::wstring instruction = utf8_to_wide(row.instruction, ok);
    if (!ok || !SetWindowTextW(s.instruction_label, instruction.c_str())) return false;
    // Caret, scroll position and scroll bar are all reset, so each language starts at its first
    // line.
    SendMessageW(s.agreement_view, EM_SETSEL, 0, 0);
    POINT top{0, 0};
    SendMessageW(s.agreement_view, EM_SETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&top));
    SendMessageW(s.agreement_view, WM_VSCROLL, SB_TOP, 0);
    // Reached only after the text and all three labels are in place.
    s.rule.finish_load();
    return true;
}

#ifdef OMBREVALE_CONSENT_TEST_BUILD
// Test builds only: wine's text object model cannot give character
// rectangles, so the accept path is proven there with EM_POSFROMCHAR and the
// font's line height instead.
bool character_rect(HWND view, long position, Box& out) {
    // Approximates the character box: a one-pixel-wide box at the character's top-left, as tall as
    // the font's line height.
    POINTL at{};
    SendMessageW(view, EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&at), position);
    HDC dc = GetDC(view);
    if (!dc) return false;
    // The view's own font is selected so the line height matches the text as drawn; the old object
    // is restored before the DC is released.
    HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(view, WM_GETFONT, 0, 0)));
    TEXTMETRICW metrics{};
    const BOOL got = GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(view, dc);
    if (!got) return false;
    // For example, a character at (10, 300) with tmHeight 16 gives the box {10, 300, 11, 316}.
    out = {at.x, at.y, at.x + 1, at.y + metrics.tmHeight};
    return true;
}
#else
// Releases a COM pointer on scope exit, including every early return below.
template <class T>
struct Released {
    T* p = nullptr;
    ~Released() {
        if (p) p->Release();
    }
};

// Walks from IRichEditOle to ITextDocument to a one-character range, then asks for the range's
// top-left and bottom-right points in the view's client coordinates.
bool character_rect(HWND view, long position, Box& out) {
    Released<IRichEditOle> ole;
    if (!SendMessageW(view, EM_GETOLEINTERFACE, 0, reinterpret_cast<LPARAM>(&ole.p)) || !ole.p) {
        return false;
    }
    Released<ITextDocument> document;
    if (FAILED(ole.p->QueryInterface(kIidTextDocument, reinterpret_cast<void**>(&document.p))) ||
        !document.p) {
        return false;
    }
    Released<ITextRange> range;
    if (FAILED(document.p->Range(position, position + 1, &range.p)) || !range.p) return false;
    LONG left = 0, top = 0, right = 0, bottom = 0;
    // Client coordinates match the formatting rectangle from EM_GETRECT; kAllowOffClient lets
    // GetPoint report a character scrolled out of view instead of failing the call.
    const long base = tomStart | tomClientCoord | kAllowOffClient;
    if (FAILED(range.p->GetPoint(base | TA_TOP | TA_LEFT, &left, &top))) return false;
    if (FAILED(range.p->GetPoint(base | TA_BOTTOM | TA_RIGHT, &right, &bottom))) return false;
    out = {left, top, right, bottom};
    return true;
}
#endif

// True only when the text is non-empty, the last visible character can be found and read, and its
// whole box lies inside the formatting rectangle; every failure gives false, which keeps Accept
// from taking effect.
bool is_last_character_visible(HWND view) {
    const LONG length = view_text_length(view);
    if (length <= 0) return false;
    // Reads one UTF-16 unit at a position for last_visible_character; a read that copies anything
    // other than one character counts as unreadable.
    const CharAt read = [view](long p) -> std::optional<char16_t> {
        wchar_t buffer[2] = {};
        TEXTRANGEW range{{p, p + 1}, buffer};
        if (SendMessageW(view, EM_GETTEXTRANGE, 0, reinterpret_cast<LPARAM>(&range)) != 1) {
            return std::nullopt;
        }
        return static_cast<char16_t>(buffer[0]);
    };
    const auto last = last_visible_character(length, read);
    if (!last) return false;
    Box character;
    if (!character_rect(view, *last, character)) return false;
    RECT format{};
    // The formatting rectangle is the area the text is drawn in, in client coordinates like the
    // character box.
    SendMessageW(view, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&format));
    return wholly_inside(character, {format.left, format.top, format.right, format.bottom});
}

// While the controls move, the rule is marked busy so scroll messages caused by resizing the view
// are not tracked as reading; the earlier busy state is restored so a caller that set busy itself
// keeps it.
void layout_consent_window(ConsentState& s) {
    RECT client{};
    GetClientRect(s.main_window, &client);
    const bool was_busy = s.rule.busy();
    s.rule.set_busy(true);
    const ControlLayout l = layout_controls(client.right - client.left, client.bottom - client.top);
    const auto place = [](HWND h, const Rect& r) {
        MoveWindow(h, r.x, r.y, r.width, r.height, TRUE);
    };
    place(s.language_list, l.language_list);
    place(s.agreement_view, l.agreement_view);
    place(s.instruction_label, l.instruction);
    place(s.decline_button, l.decline);
    place(s.accept_button, l.accept);
    s.rule.set_busy(was_busy);
}

// noexcept with a catch-all because string building can throw and this runs inside a window
// procedure; every failure returns false.
bool save_acceptance_record(const ConsentState& s) noexcept {
    try {
        PWSTR base = nullptr;
        // Per-user local application data; the returned path is copied and then freed with
        // CoTaskMemFree.
        if (FAILED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &base))) return false;
        std::wstring folder = base;
        CoTaskMemFree(base);
        folder += L"\\OmbrevaleLicenceConsent";
        // Creates missing intermediate folders; an existing folder is accepted as success.
        const int created = SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
        if (created != ERROR_SUCCESS && created != ERROR_ALREADY_EXISTS &&
            created != ERROR_FILE_EXISTS) {
            return false;
        }
        SYSTEMTIME now{};
        // GetSystemTime gives UTC, so the record does not depend on the local time zone.
        GetSystemTime(&now);
        const AgreementLanguage row = agreement_languages()[s.language_index];
        const std::string line =
            acceptance_record_line(row.code, row.fingerprint,
                                   {now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute,
                                    now.wSecond, now.wMilliseconds},
                                   s.source_name);
        // The name combines the tick count and process id; CREATE_NEW then fails rather than
        // overwrite an existing record of the same name.
        const std::u16string name = acceptance_file_name(s.ticks(), GetCurrentProcessId());
        const std::wstring path = folder + L"\\" + std::wstring(name.begin(), name.end());
        HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return false;
        DWORD written = 0;
        // Success needs every byte written and flushed to disk; otherwise the partial file is
        // deleted so no half record remains.
        const bool ok =
            WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr) &&
            written == line.size() && FlushFileBuffers(file);
        CloseHandle(file);
        if (!ok) DeleteFileW(path.c_str());
        return ok;
    } catch (...) {
        return false;
    }
}

// Null until WM_NCCREATE stores the pointer; the view uses the same accessor because its user data
// holds the same state.
ConsentState* state_of(HWND h) {
    return reinterpret_cast<ConsentState*>(GetWindowLongPtrW(h, GWLP_USERDATA));
}

LRESULT handle_consent_message(ConsentState& s, HWND h, UINT m, WPARAM w, LPARAM l) {
    switch (m) {
        // Sizing messages that arrive during CreateWindowExW, before the view exists, are ignored.
        case WM_SIZE:
            if (s.agreement_view) {
                disarm(s);
                layout_consent_window(s);
            }
            return 0;
        case WM_GETMINMAXINFO: {
            auto* info = reinterpret_cast<MINMAXINFO*>(l);
            // Keeps the user from shrinking the window below the size the layout is built for.
            info->ptMinTrackSize = {kMinTrackWidth, kMinTrackHeight};
            return 0;
        }
        case WM_CLOSE:
            end_dialog(s, kResultDeclined);
            return 0;
        case WM_NCDESTROY:
            // However the window goes, the loop ends with the result so far.
            s.done = true;
            // Cleared so the loop skips IsDialogMessageW and cleanup does not destroy the window a
            // second time.
            s.main_window = nullptr;
            break;
        case WM_COMMAND: {
            const int id = LOWORD(w);
            if (id == kLanguageListId && HIWORD(w) == CBN_SELCHANGE) {
                const LRESULT selection = SendMessageW(s.language_list, CB_GETCURSEL, 0, 0);
                // CB_ERR (-1) or an index past the table is reported as a failure without touching
                // the shown language.
                if (selection < 0 || static_cast<std::size_t>(selection) >= kLanguageCount) {
                    report_failure(s);
                    break;
                }
                s.language_index = static_cast<std::size_t>(selection);
                // On failure language_index already points at the new row, and the rule stays in
                // its loading state.
                if (!load_agreement_language(s)) {
                    report_failure(s);
                    break;
                }
                return 0;
            }
            if (id == IDCANCEL) {
                end_dialog(s, kResultDeclined);
                return 0;
            }
            if (id == IDOK) {
                // Every condition is checked again at the click, including a fresh geometric test
                // of the last character, so the button's state alone never accepts; when any check
                // fails the click is ignored.
                if (s.rule.accept_enabled() && s.rule.text_loaded() && !s.rule.busy() &&
                    is_last_character_visible(s.agreement_view)) {
                    if (save_acceptance_record(s)) {
                        end_dialog(s, kResultAccepted);
                    } else {
                        report_failure(s);
                    }
                }
                return 0;
            }
            break;
        }
        // lParam holds the suggested window rectangle; moving there produces WM_SIZE, which lays
        // the controls out again.
        case WM_DPICHANGED: {
            disarm(s);
            if (const auto* r = reinterpret_cast<const RECT*>(l)) {
                SetWindowPos(h, nullptr, r->left, r->top, r->right - r->left, r->bottom - r->top,
                             SWP_NOZORDER | SWP_NOACTIVATE);
            }
            return 0;
        }
        // Posted by agreement_view_proc with a generation in wParam. UpdateWindow flushes pending
        // painting so the character geometry is current before it is measured.
        case msg::kConsentRecheck: {
            UpdateWindow(s.agreement_view);
            const bool visible = s.rule.text_loaded() && !s.rule.busy() && s.rule.reached_end() &&
                                 is_last_character_visible(s.agreement_view);
            // The rule compares the generation and the result; the button is updated only when the
            // rule reports a change.
            if (s.rule.recheck(static_cast<std::uint64_t>(w), visible)) sync_accept(s);
            return 0;
        }
        default:
            break;
    }
    return DefWindowProcW(h, m, w, l);
}

// WM_NCCREATE carries the &s given to CreateWindowExW and stores it for every later message;
// messages before it have no state and get default handling.
LRESULT CALLBACK consent_window_proc(HWND h, UINT m, WPARAM w, LPARAM l) noexcept {
    try {
        if (m == WM_NCCREATE) {
            auto* s =
                static_cast<ConsentState*>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams);
            s->main_window = h;
            SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(s));
            return DefWindowProcW(h, m, w, l);
        }
        ConsentState* s = state_of(h);
        if (!s) return DefWindowProcW(h, m, w, l);
        return handle_consent_message(*s, h, m, w, l);
    } catch (...) {
        if (ConsentState* s = state_of(h)) {
            s->rule.fail();
            sync_accept(*s);
        }
        return 0;
    }
}

// Subclass of the rich edit control: each message is classified, the rule is told before the
// original procedure runs, and for scroll messages the vertical position is read before and after.
// When the rule returns a generation, a recheck is posted so the visibility test runs once the
// view has settled.
LRESULT CALLBACK agreement_view_proc(HWND h, UINT m, WPARAM w, LPARAM l) noexcept {
    ConsentState* s = state_of(h);
    if (!s || !s->rich_edit_proc) return DefWindowProcW(h, m, w, l);
    try {
        const MessageKind kind =
            classify_view_message({m, static_cast<std::uint64_t>(w), GetKeyState(VK_CONTROL) < 0});
        const bool was_enabled = s->rule.accept_enabled();
        s->rule.before_view_message(kind);
        if (was_enabled != s->rule.accept_enabled() || kind.disarms_when_idle) sync_accept(*s);
        POINT before{};
        // Zoom messages are excluded from scroll tracking, so their before and after positions are
        // never compared.
        if (kind.scroll && !kind.zoom) {
            CallWindowProcW(s->rich_edit_proc, h, EM_GETSCROLLPOS, 0,
                            reinterpret_cast<LPARAM>(&before));
        }
        const LRESULT result = CallWindowProcW(s->rich_edit_proc, h, m, w, l);
        // While busy, for non-scroll messages and for zoom, the result is returned without telling
        // the rule.
        if (s->rule.busy() || !kind.scroll || kind.zoom) return result;
        POINT after{};
        CallWindowProcW(s->rich_edit_proc, h, EM_GETSCROLLPOS, 0, reinterpret_cast<LPARAM>(&after));
        if (const auto generation = s->rule.after_view_message(kind, before.y, after.y)) {
            // Posted rather than sent, so the measurement happens after the current message has
            // finished being handled.
            PostMessageW(s->main_window, msg::kConsentRecheck, static_cast<WPARAM>(*generation), 0);
        }
        return result;
    } catch (...) {
        s->rule.fail();
        sync_accept(*s);
        return 0;
    }
}

// Children start at 1 by 1 pixels; layout_consent_window gives them their real places. The id is
// passed in the menu slot as child windows require.
HWND create_child(ConsentState& s, DWORD ex_style, const wchar_t* cls, const wchar_t* text,
                  DWORD style, int id, HINSTANCE instance) {
    return CreateWindowExW(ex_style, cls, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 1, 1,
                           s.main_window, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                           instance, nullptr);
}

std::uint32_t run_window(HWND parent, const char* source_name, TickSource ticks) {
    // Without an input desktop the user cannot interact, so the result is a decline rather than a
    // failure.
    if (HDESK desk = OpenInputDesktop(0, FALSE, DESKTOP_READOBJECTS)) {
        CloseDesktop(desk);
    } else {
        return kResultDeclined;
    }
    RECT work{};
    std::optional<Rect> placement;
    // window_in_work_area yields nothing when the work area is too small for the window.
    if (SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0)) {
        placement = window_in_work_area({work.left, work.top, work.right, work.bottom});
    }
    if (!placement) {
        MessageBoxW(parent, kWorkAreaText, kCaption, MB_OK | MB_ICONERROR);
        return kResultFailed;
    }
    // Must stay loaded while the rich edit exists; it is declared before the state and the class
    // guard, so it is freed after both.
    SystemLibrary rich_edit(L"msftedit.dll");
    if (!rich_edit.get()) return kResultFailed;
    HMODULE instance = nullptr;
    // The module containing this code, found by address so it works whether the code lives in an
    // executable or a library; the reference count is left unchanged.
    if (!GetModuleHandleExW(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCWSTR>(&run_consent_window), &instance)) {
        return kResultFailed;
    }
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = consent_window_proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));  // IDC_ARROW
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = kClassName;
    if (!RegisterClassExW(&wc)) return kResultFailed;
    // Unregisters the class on every return after registration, including the failure returns
    // below.
    struct ClassRegistration {
        HMODULE instance;
        ~ClassRegistration() { UnregisterClassW(kClassName, instance); }
    } registration{instance};

    ConsentState s;
    s.parent_window = parent;
    s.source_name = source_name;
    s.ticks = ticks;
    // &s reaches WM_NCCREATE through lpCreateParams; a failure here returns before any child
    // exists.
    if (!CreateWindowExW(WS_EX_CONTROLPARENT, kClassName, kTitle, WS_OVERLAPPEDWINDOW, placement->x,
                         placement->y, placement->width, placement->height, parent, nullptr,
                         instance, &s)) {
        return kResultFailed;
    }
    s.language_list =
        create_child(s, 0, L"COMBOBOX", L"", WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST,
                     kLanguageListId, instance);
    s.agreement_view = create_child(
        s, WS_EX_CLIENTEDGE, MSFTEDIT_CLASS, L"",
        WS_VSCROLL | WS_TABSTOP | ES_READONLY | ES_AUTOVSCROLL | ES_MULTILINE, 0, instance);
    s.instruction_label = create_child(s, 0, L"STATIC", L"", 0, 0, instance);
    // Created disabled so Accept is never usable before the rule allows it.
    s.accept_button = create_child(s, 0, L"BUTTON", L"ACCEPT",
                                   WS_DISABLED | WS_TABSTOP | BS_DEFPUSHBUTTON, IDOK, instance);
    s.decline_button =
        create_child(s, 0, L"BUTTON", L"DECLINE", WS_TABSTOP | BS_PUSHBUTTON, IDCANCEL, instance);
    // Any missing control ends the run as a failure; destroying the main window also destroys the
    // children already created.
    if (!s.language_list || !s.agreement_view || !s.instruction_label || !s.accept_button ||
        !s.decline_button) {
        DestroyWindow(s.main_window);
        return kResultFailed;
    }
    const auto font = reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT));
    for (HWND c : {s.language_list, s.agreement_view, s.instruction_label, s.accept_button,
                   s.decline_button}) {
        SendMessageW(c, WM_SETFONT, font, FALSE);
    }
    // Display names are appended in table order, so each combo index equals its row index; a name
    // that fails to convert is added as an empty entry.
    for (const AgreementLanguage& row : agreement_languages()) {
        bool ok = false;
        const std::wstring name = utf8_to_wide(row.display_name, ok);
        SendMessageW(s.language_list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    }
    SendMessageW(s.language_list, CB_SETCURSEL, 0, 0);
    // The user data is set before the procedure is swapped, so agreement_view_proc finds the state
    // from its first message.
    SetWindowLongPtrW(s.agreement_view, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&s));
    s.rich_edit_proc = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
        s.agreement_view, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&agreement_view_proc)));
    s.language_index = 0;
    // A start-up failure is silent; the window still opens and Decline still works.
    if (!load_agreement_language(s)) s.rule.fail();  // no message at start-up

    // Layout and the first paint run while busy so they are not tracked as reading; the rule is
    // then disarmed and the button synced.
    s.rule.set_busy(true);
    layout_consent_window(s);
    ShowWindow(s.main_window, SW_SHOW);
    UpdateWindow(s.main_window);
    s.rule.set_busy(false);
    s.rule.disarm();
    sync_accept(s);
    // Disabling the parent after showing makes the window modal; end_dialog and the code after the
    // loop enable it again.
    if (parent) EnableWindow(parent, FALSE);

    MSG message{};
    while (!s.done) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) {
            // The host's quit request is not ours to swallow.
            PostQuitMessage(static_cast<int>(message.wParam));
            break;
        }
        // A GetMessageW error ends the loop with the result so far.
        if (got == -1) break;
        // IsDialogMessageW gives tab navigation and maps Enter and Escape to IDOK and IDCANCEL; it
        // is skipped once the main window is gone.
        if (!s.main_window || !IsDialogMessageW(s.main_window, &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    if (parent) EnableWindow(parent, TRUE);
    if (s.main_window && IsWindow(s.main_window)) DestroyWindow(s.main_window);
    // Hands the foreground back to the installer once the window is gone.
    if (parent) SetForegroundWindow(parent);
    return s.exit_code;
}

}  // namespace

std::uint64_t system_ticks() noexcept {
    return GetTickCount64();
}

// If anything throws, the parent is enabled again so the installer is not left disabled.
std::uint32_t run_consent_window(HWND parent, const char* source_name, TickSource ticks) noexcept {
    try {
        return run_window(parent, source_name, ticks);
    } catch (...) {
        if (parent) EnableWindow(parent, TRUE);
        return kResultFailed;
    }
}

// The command line must be the program name followed by "--nsis", "--parent" and a non-zero
// decimal handle; anything else fails without showing a window.
std::uint32_t run_nsis_entry(TickSource ticks) noexcept {
    try {
        int count = 0;
        LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &count);
        if (!argv) return kResultFailed;
        std::vector<std::u16string> args;
        for (int i = 0; i < count; ++i) {
            const std::wstring_view a(argv[i]);
            args.emplace_back(a.begin(), a.end());
        }
        // CommandLineToArgvW's array is freed with LocalFree after its strings are copied.
        LocalFree(argv);
        const auto handle = nsis_parent_handle(args);
        if (!handle) return kResultFailed;
        // The parsed 64-bit value becomes a window handle through uintptr_t.
        HWND parent = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(*handle));
        // Only a top-level window of the installer, never the desktop or shell.
        if (!IsWindow(parent) || GetAncestor(parent, GA_ROOT) != parent ||
            parent == GetDesktopWindow() || parent == GetShellWindow()) {
            return kResultFailed;
        }
        return run_consent_window(parent, "NSIS", ticks);
    } catch (...) {
        return kResultFailed;
    }
}

}  // namespace ombrevale::consent
