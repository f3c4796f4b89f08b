#include "webview/gtk/secret_clipboard.h"

#include <array>
#include <utility>

namespace ombrevale::webview::gtk_detail {

namespace {

enum Target : guint { kText = 1, kPasswordHint = 2 };

// The password-manager hint: a clipboard manager that knows it (KDE's) does
// not keep the text in its history.
constexpr const char* kPasswordHintTarget = "x-kde-passwordManagerHint";

}  // namespace

SecretClipboard::SecretClipboard(std::chrono::milliseconds limit)
    : limit_(limit), owner_(G_OBJECT(g_object_new(G_TYPE_OBJECT, nullptr))) {
    g_object_set_data(owner_, "secret-clipboard", this);
}

SecretClipboard::~SecretClipboard() {
    stop_timer();
    g_object_unref(owner_);
}

bool SecretClipboard::copy(SecureString text) {
    if (clipboard_ == nullptr) clipboard_ = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
    if (clipboard_ == nullptr) return false;
    GtkTargetList* list = gtk_target_list_new(nullptr, 0);
    gtk_target_list_add_text_targets(list, kText);
    gtk_target_list_add(list, gdk_atom_intern_static_string(kPasswordHintTarget), 0, kPasswordHint);
    gint count = 0;
    GtkTargetEntry* targets = gtk_target_table_new_from_list(list, &count);
    gtk_target_list_unref(list);
    // The previous secret, if any, is dropped before the new one is held:
    // setting the clipboard again may call `lost` for it.
    forget();
    const bool taken = gtk_clipboard_set_with_owner(clipboard_, targets, static_cast<guint>(count),
                                                    &SecretClipboard::provide,
                                                    &SecretClipboard::lost, owner_) != FALSE;
    gtk_target_table_free(targets, count);
    if (!taken) return false;
    held_ = std::move(text);
    holding_ = true;
    timer_ = g_timeout_add(static_cast<guint>(limit_.count()), &SecretClipboard::expire, this);
    return true;
}

void SecretClipboard::clear() {
    if (holding_ && clipboard_ != nullptr && gtk_clipboard_get_owner(clipboard_) == owner_) {
        // Calls `lost`, which forgets the secret.
        gtk_clipboard_clear(clipboard_);
    }
    forget();
}

void SecretClipboard::provide(GtkClipboard*, GtkSelectionData* data, guint info, gpointer owner) {
    auto* self =
        static_cast<SecretClipboard*>(g_object_get_data(G_OBJECT(owner), "secret-clipboard"));
    if (self == nullptr || !self->holding_) return;
    if (info == kPasswordHint) {
        static constexpr std::array<guchar, 6> kSecret{'s', 'e', 'c', 'r', 'e', 't'};
        gtk_selection_data_set(data, gtk_selection_data_get_target(data), 8, kSecret.data(),
                               static_cast<gint>(kSecret.size()));
        return;
    }
    // GTK copies the text into the reply; a copy of the secret is the point.
    gtk_selection_data_set_text(data, self->held_.data(), static_cast<gint>(self->held_.size()));
}

void SecretClipboard::lost(GtkClipboard*, gpointer owner) {
    auto* self =
        static_cast<SecretClipboard*>(g_object_get_data(G_OBJECT(owner), "secret-clipboard"));
    if (self != nullptr) self->forget();
}

gboolean SecretClipboard::expire(gpointer data) {
    auto* self = static_cast<SecretClipboard*>(data);
    self->timer_ = 0;  // this source ends with this call
    self->clear();
    return G_SOURCE_REMOVE;
}

void SecretClipboard::forget() {
    stop_timer();
    holding_ = false;
    held_ = SecureString();  // the old buffer is wiped as it is released
}

void SecretClipboard::stop_timer() {
    if (timer_ != 0) g_source_remove(std::exchange(timer_, 0));
}

}  // namespace ombrevale::webview::gtk_detail
