/*
 * Replaces the web view's context menu and takes over downloads for a WebKit context. The menu
 * handler keeps only cut, copy, paste and select-all in an editable spot, or leaves the whole
 * default menu when developer tools are on. on_download_started checks each download against the
 * view's current page; an accepted one gets a Transfer attached as object data, which every later
 * handler finds through transfer_of. The target comes from the settings folder or a native save
 * dialog, WebKit writes into a fresh temporary folder, and on_finished copies the staged file to
 * the target, then drops the object data so the Transfer and its staged files go.
 */
#include "webview/gtk/page_menu_downloads.h"

#include <glib/gstdio.h>

#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

#include "webview/downloads.h"

namespace ombrevale::webview::gtk_detail {

namespace {

// The editing items a text field keeps, and the names the test report uses.
const char* editing_item_name(WebKitContextMenuAction action) {
    // Matches stock actions only; a custom item or any other stock action yields nullptr and is
    // left out of the menu.
    switch (action) {
        case WEBKIT_CONTEXT_MENU_ACTION_CUT:
            return "cut";
        case WEBKIT_CONTEXT_MENU_ACTION_COPY:
            return "copy";
        case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
            return "paste";
        case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
            return "select-all";
        default:
            return nullptr;
    }
}

// Owned by the context-menu signal connection and deleted by its destroy notify, so it lives
// exactly as long as that connection.
struct MenuSettings {
    bool developer_tools;
    std::function<void(const std::string&)> report;
};

gboolean on_context_menu(WebKitWebView*, WebKitContextMenu* menu, GdkEvent*,
                         WebKitHitTestResult* hit, gpointer data) {
    const auto* settings = static_cast<const MenuSettings*>(data);
    std::string shown;
    // Returning FALSE lets WebKit show its own menu unchanged; the report then says "default"
    // instead of listing items.
    if (settings->developer_tools) {
        if (settings->report) settings->report("default");
        return FALSE;
    }
    std::vector<WebKitContextMenuItem*> kept;
    // Outside an editable spot nothing is kept, so the menu is emptied and the handler returns
    // TRUE.
    if (webkit_hit_test_result_context_is_editable(hit)) {
        for (GList* at = webkit_context_menu_get_items(menu); at != nullptr; at = at->next) {
            auto* item = WEBKIT_CONTEXT_MENU_ITEM(at->data);
            if (webkit_context_menu_item_is_separator(item)) continue;
            const char* name = editing_item_name(webkit_context_menu_item_get_stock_action(item));
            if (name == nullptr) continue;
            // The extra reference keeps the item alive across webkit_context_menu_remove_all
            // below; it is released once the item has been appended again.
            kept.push_back(WEBKIT_CONTEXT_MENU_ITEM(g_object_ref(item)));
            // For example, a field offering Cut, Copy, Paste, a separator and Select All reports
            // "cut,copy,paste,select-all".
            shown += (shown.empty() ? "" : ",") + std::string(name);
        }
    }
    webkit_context_menu_remove_all(menu);
    for (WebKitContextMenuItem* item : kept) {
        webkit_context_menu_append(menu, item);
        g_object_unref(item);
    }
    if (settings->report) settings->report(shown);
    // TRUE: no menu is shown at all.
    return kept.empty() ? TRUE : FALSE;
}

// One accepted download's way to its file.
struct Transfer {
    // A copy of the shared pointer, so the settings stay reachable for as long as this download's
    // Transfer lives.
    std::shared_ptr<const DownloadSettings> settings;
    std::filesystem::path staging_dir;  // private (0700), removed at the end
    std::filesystem::path staged;       // where WebKit writes
    std::filesystem::path target;       // where the file goes
    std::string name;                   // the page's name for it, cleaned
    // Set once the failure is reported, or on a cancellation, so settings->failed is called at
    // most once and on_finished skips the copy.
    bool failed = false;

    // Runs when on_finished clears the object data or when the download object is finalised; the
    // file goes before its folder because g_rmdir removes only an empty directory.
    ~Transfer() {
        if (!staged.empty()) (void)g_remove(staged.c_str());
        if (!staging_dir.empty()) (void)g_rmdir(staging_dir.c_str());
    }
};

// The object-data key through which every handler finds a download's Transfer.
constexpr char kTransferKey[] = "ombrevale-transfer";

Transfer* transfer_of(WebKitDownload* download) {
    return static_cast<Transfer*>(g_object_get_data(G_OBJECT(download), kTransferKey));
}

// Serves both downloads without a Transfer and, through abandon, accepted ones; it leaves the
// failed flag alone.
void refuse(WebKitDownload* download, const char* why) {
    std::fprintf(stderr, "webview: download refused: %s\n", why);
    webkit_download_cancel(download);
}

// The page is told once that the file it asked for was not saved.
void report_failure(Transfer& transfer) {
    if (transfer.failed) return;
    transfer.failed = true;
    if (transfer.settings->failed) transfer.settings->failed(transfer.name);
}

// An accepted download that cannot go on: cancelled, and the page told.
void abandon(WebKitDownload* download, Transfer& transfer, const char* why) {
    // Order matters: if the cancel below emits failed with the cancelled error at once, on_failed
    // sets failed, and a report_failure after it would then stay silent.
    report_failure(transfer);
    refuse(download, why);
}

// Lets WebKit write into a fresh private folder; the file reaches its place
// when the transfer has finished.
void start_transfer(WebKitDownload* download, Transfer& transfer) {
    // g_dir_make_tmp creates the folder in the temporary directory with mode 0700; on nullptr (the
    // error is not kept) the download is abandoned.
    char* dir = g_dir_make_tmp("ombrevale-download-XXXXXX", nullptr);
    if (dir == nullptr) {
        abandon(download, transfer, "no staging folder");
        return;
    }
    transfer.staging_dir = dir;
    g_free(dir);
    // A fixed name inside the fresh folder; the page's name is used only for the target.
    transfer.staged = transfer.staging_dir / "download";
    // WebKit takes its destination as a file URI, not as a path.
    char* uri = g_filename_to_uri(transfer.staged.c_str(), nullptr, nullptr);
    if (uri == nullptr) {
        abandon(download, transfer, "no staging file");
        return;
    }
    // With overwriting off, WebKit fails rather than replace a file already at the staged path.
    webkit_download_set_allow_overwrite(download, FALSE);
    webkit_download_set_destination(download, uri);
    g_free(uri);
}

// Holds the download reference taken when the response handler was connected; that reference and
// the dialog are released here whatever the answer.
void on_dialog_response(GtkNativeDialog* dialog, gint response, gpointer data) {
    auto* download = WEBKIT_DOWNLOAD(data);
    Transfer* transfer = transfer_of(download);
    char* chosen = response == GTK_RESPONSE_ACCEPT
                       ? gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))
                       : nullptr;
    // A missing Transfer, or no chosen file (the dialog cancelled or closed), cancels; on_failed
    // then takes the cancellation as the user's answer and reports nothing.
    if (transfer == nullptr || chosen == nullptr) {
        webkit_download_cancel(download);
    } else {
        transfer->target = chosen;
        start_transfer(download, *transfer);
    }
    g_free(chosen);
    g_object_unref(dialog);
    g_object_unref(download);
}

// Returns TRUE in every branch, telling WebKit the destination is handled here, even when the
// dialog's response sets it only later.
gboolean on_decide_destination(WebKitDownload* download, const gchar* suggested, gpointer) {
    Transfer* transfer = transfer_of(download);
    if (transfer == nullptr) {
        refuse(download, "not a file of the application's page");
        return TRUE;
    }
    // A nullptr suggestion is cleaned as an empty name.
    const std::string name = clean_download_name(suggested ? suggested : "");
    transfer->name = name;
    if (transfer->settings->folder) {
        // For example, with folder /tmp/out and a cleaned name "report.pdf", the target is
        // /tmp/out/report.pdf.
        transfer->target = *transfer->settings->folder / name;
        start_transfer(download, *transfer);
        return TRUE;
    }
    // Asked without blocking the loop; the download waits for the answer.
    GtkWindow* parent = transfer->settings->parent ? transfer->settings->parent() : nullptr;
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
        nullptr, parent, GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(dialog), TRUE);
    gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog), name.c_str());
    // The extra reference keeps the download alive until on_dialog_response, which releases it.
    g_signal_connect(dialog, "response", G_CALLBACK(on_dialog_response), g_object_ref(download));
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
    return TRUE;
}

// A cancellation is the user's answer to the save dialog, or a refusal
// already reported; any other failure is the page's to hear of.
void on_failed(WebKitDownload* download, GError* error, gpointer) {
    Transfer* transfer = transfer_of(download);
    if (transfer == nullptr) return;
    if (error != nullptr &&
        g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER)) {
        // Marked failed so that on_finished copies nothing and any later report_failure stays
        // silent.
        transfer->failed = true;
        return;
    }
    std::fprintf(stderr, "webview: download failed: %s\n",
                 error != nullptr ? error->message : "unknown error");
    report_failure(*transfer);
}

void on_finished(WebKitDownload* download, gpointer) {
    Transfer* transfer = transfer_of(download);
    // Nothing is copied for a failed transfer, or for one whose target or staged path was never
    // set.
    if (transfer == nullptr || transfer->failed || transfer->target.empty() ||
        transfer->staged.empty())
        return;
    auto copied = copy_to_private_file(transfer->staged, transfer->target);
    if (!copied) {
        std::fprintf(stderr, "webview: download not saved: %s\n", copied.error().c_str());
        report_failure(*transfer);
    } else if (transfer->settings->saved) {
        char* shown = g_filename_display_name(transfer->target.c_str());
        transfer->settings->saved(transfer->name, shown);
        g_free(shown);
    }
    // The staged copy goes now, not when WebKit lets the download go.
    g_object_set_data(G_OBJECT(download), kTransferKey, nullptr);
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer data) {
    // data is the heap-held shared_ptr owned by the connection made in handle_downloads; the
    // Transfer below copies it.
    const auto& settings = *static_cast<std::shared_ptr<const DownloadSettings>*>(data);
    const char* uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
    WebKitWebView* ours = settings->view ? settings->view() : nullptr;
    WebKitWebView* from = webkit_download_get_web_view(download);
    // page stays nullptr for a download from another view, or once the view callback returns
    // nullptr, and such a download is refused.
    const char* page = ours != nullptr && from == ours ? webkit_web_view_get_uri(ours) : nullptr;
    // Without a transfer the destination handler refuses it too, should
    // WebKit still ask.
    g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
    if (uri == nullptr || page == nullptr || !download_allowed(uri, page)) {
        refuse(download, "not a file of the application's page");
        return;
    }
    // Deleted by the object data's destroy notify; the failed and finished handlers are connected
    // only for accepted downloads.
    auto* transfer = new Transfer{settings, {}, {}, {}, {}, false};
    g_object_set_data_full(G_OBJECT(download), kTransferKey, transfer,
                           [](gpointer p) { delete static_cast<Transfer*>(p); });
    g_signal_connect(download, "failed", G_CALLBACK(on_failed), nullptr);
    g_signal_connect(download, "finished", G_CALLBACK(on_finished), nullptr);
}

}  // namespace

void replace_context_menu(WebKitWebView* view, bool developer_tools,
                          std::function<void(const std::string&)> report) {
    // Deleted by the connection's destroy notify when the handler is disconnected or the view is
    // finalised.
    auto* settings = new MenuSettings{developer_tools, std::move(report)};
    g_signal_connect_data(
        view, "context-menu", G_CALLBACK(on_context_menu), settings,
        [](gpointer p, GClosure*) { delete static_cast<MenuSettings*>(p); }, GConnectFlags(0));
}

bool download_instead(WebKitPolicyDecision* decision, const char* uri, WebKitWebView* view) {
    const char* page = webkit_web_view_get_uri(view);
    // The check uses the view's current URI, so a view that has no URI yet refuses.
    if (uri == nullptr || page == nullptr || !download_allowed(uri, page)) return false;
    webkit_policy_decision_download(decision);
    return true;
}

void handle_downloads(WebKitWebContext* context, DownloadSettings settings) {
    // Kept on the heap so the signal data can be a plain pointer, while each Transfer shares
    // ownership of the settings.
    auto* shared = new std::shared_ptr<const DownloadSettings>(
        std::make_shared<DownloadSettings>(std::move(settings)));
    g_signal_connect_data(
        context, "download-started", G_CALLBACK(on_download_started), shared,
        [](gpointer p, GClosure*) {
            delete static_cast<std::shared_ptr<const DownloadSettings>*>(p);
        },
        GConnectFlags(0));
}

}  // namespace ombrevale::webview::gtk_detail
