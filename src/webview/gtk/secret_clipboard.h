// A secret the page copies (a recovery key, an authenticator's setup key)
// is put on the system clipboard by native code, which alone can tell
// whether the clipboard still holds it: the page may neither read the
// clipboard nor write it outside a click. The secret leaves the clipboard
// after its time limit, when the application says so
// (Runtime::clear_copied_secret: the shell does when the wallet session
// ends) and when the window closes, in each case only while the clipboard
// still holds it (what the user copied since is left alone). It is never handed to a clipboard
// manager for keeping after the program ends, and clipboard managers that honour the hint are told
// not to record it.
#pragma once

#include <gtk/gtk.h>

#include <chrono>

#include "primitives/secure_memory.h"

namespace ombrevale::webview::gtk_detail {

class SecretClipboard {
  public:
    explicit SecretClipboard(std::chrono::milliseconds limit);
    ~SecretClipboard();
    SecretClipboard(const SecretClipboard&) = delete;
    SecretClipboard& operator=(const SecretClipboard&) = delete;

    // Main thread. Puts `text` on the clipboard in place of whatever it held
    // and starts the time limit anew. False when the clipboard refused it.
    [[nodiscard]] bool copy(SecureString text);

    // Main thread. Empties the clipboard when it still holds the copied
    // secret; forgets (wipes) the secret in every case.
    void clear();

  private:
    static void provide(GtkClipboard*, GtkSelectionData* data, guint info, gpointer self);
    static void lost(GtkClipboard*, gpointer self);
    static gboolean expire(gpointer self);
    void forget();
    void stop_timer();

    std::chrono::milliseconds limit_;
    GtkClipboard* clipboard_ = nullptr;
    // Identifies this object as the clipboard's owner.
    GObject* owner_ = nullptr;
    SecureString held_;
    bool holding_ = false;
    guint timer_ = 0;
};

}  // namespace ombrevale::webview::gtk_detail
