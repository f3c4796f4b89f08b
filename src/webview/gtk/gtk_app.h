// The real backend: one GTK 3 window holding a WebKitGTK web view that
// shows the embedded assets on the application's own scheme. The GTK main
// loop runs on the thread that calls run_gtk; every other thread reaches it
// through the Runtime operations of AppHandle.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "webview/builder.h"

namespace ombrevale::webview {

struct GtkOptions {
    // Keep website data (local storage) in memory only; for tests.
    bool ephemeral = false;
    // Per-user folders the website data and cache go under, in a folder
    // named after the identifier with ".webview" appended (mode 0700);
    // nullopt takes $XDG_DATA_HOME (else ~/.local/share) and
    // $XDG_CACHE_HOME (else ~/.cache).
    std::optional<std::filesystem::path> data_home;
    std::optional<std::filesystem::path> cache_home;
    // Off in the program users run.
    bool developer_tools = false;
    // Accelerated compositing. Off by default: the page is a plain document
    // and without it the web process needs about 100 MB less (no GL stack).
    // WebKitWebDriver's screenshots need it, so automated runs turn it on.
    bool hardware_acceleration = false;
    // WebKit's remote automation (WebKitWebDriver); off in the program users
    // run, where the inspector variables are also cleared before WebKit
    // starts so no inspector port is ever opened.
    bool automation = false;
    // Test builds: called on the main thread once the window exists, with
    // the GtkWindow* and the WebKitWebView*.
    std::function<void(void* window, void* web_view)> on_window_created;
    // Test builds: called on the main thread when the first invoke reply has
    // been handed to the page (start-up benchmarks).
    std::function<void()> on_first_reply;
    // Test builds: accepted downloads are written into this folder without
    // the save dialog (which an automated run cannot answer).
    std::optional<std::filesystem::path> download_folder;
    // Test builds: called on the main thread with each saved download's
    // path, and with the items of each context menu ("cut,copy,paste,
    // select-all", "" for none, "default" for WebKit's own menu).
    std::function<void(const std::string&)> on_download_saved;
    std::function<void(const std::string&)> on_context_menu;
    // How long a secret the page copied stays on the clipboard. Test builds
    // may shorten it; the program users run keeps 60 s.
    std::chrono::milliseconds secret_clipboard_limit{60'000};
};

// Initialises GTK and the plug-ins, creates the window from the
// configuration, runs the set-up hook and enters the main loop. It returns
// only when the application cannot be built (no display, a plug-in's
// error, a trusted certificate that cannot be read), with the error's text,
// before any window exists. The configuration's trusted certificates are
// accepted for their hosts in the pages' HTTPS requests, on top of the
// system's trust. Once the loop runs the process ends inside: with 0 when
// the last window is gone, with the code given to Runtime::exit, and with
// 101 after printing "Failed to setup app: " and the error when set-up
// fails.
[[nodiscard]] std::string run_gtk(Builder builder, Context context, GtkOptions options);

}  // namespace ombrevale::webview
