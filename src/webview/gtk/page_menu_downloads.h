// The web view's context menu and downloads, which WebKit would otherwise
// offer and run on its own: a default menu with "Open Link", "Download
// Linked File", "Save Image As", "Back", "Reload" and "Inspect", and
// downloads saved into the home folder under a name the server chose,
// fetched past the page's policy.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace ombrevale::webview::gtk_detail {

// Replaces the default context menu: a text field gets the editing items
// (cut, copy, paste, select all) WebKit offers there, everything else no
// menu at all. With developer_tools (a test build's inspector) the default
// menu stays. `report` (test builds; may be empty) is called with the
// names of the items shown, joined by ",", or "" when no menu is shown.
void replace_context_menu(WebKitWebView* view, bool developer_tools,
                          std::function<void(const std::string&)> report);

struct DownloadSettings {
    // The application's view; nullptr once the window is closing. Only its
    // downloads can be accepted.
    std::function<WebKitWebView*()> view;
    // The window the save dialog belongs to.
    std::function<GtkWindow*()> parent;
    // Test builds and automated runs: accepted downloads are written into
    // this folder under their cleaned suggested name, without a dialog.
    std::optional<std::filesystem::path> folder;
    // Called on the main thread with the cleaned suggested name and the
    // saved file's path (as UTF-8 text for display) when a file was saved.
    std::function<void(const std::string& name, const std::string& path)> saved;
    // Called on the main thread, with the cleaned suggested name, when a
    // download the page may make was not saved (the user cancelling the
    // save dialog excepted), so that the page can say so.
    std::function<void(const std::string&)> failed;
};

// Handles every download of the context: all are refused (cancelled before
// anything is written) except a blob: address on the application origin
// that the application's page on that origin asked for. That one opens the
// save dialog (the page's suggested name cleaned, confirmation before an
// existing file is replaced) and is written with mode 0600: WebKit writes
// into a private staging folder, and the file is then copied whole to the
// place the user chose. Its failure, at any step, is reported once through
// settings.failed.
void handle_downloads(WebKitWebContext* context, DownloadSettings settings);

// For the navigation policy: when uri is a blob of the application's page
// (download_allowed), turns the navigation into a download (a link with a
// download attribute arrives here first) and answers true; otherwise
// decides nothing and answers false.
[[nodiscard]] bool download_instead(WebKitPolicyDecision* decision, const char* uri,
                                    WebKitWebView* view);

}  // namespace ombrevale::webview::gtk_detail
