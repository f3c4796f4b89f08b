// Apart from display_input.cpp, and with its header read first: Xlib's
// header names macros after the event kinds the user-input record reads.
#include "webview/gtk/display_input.h"

#include <gdk/gdkx.h>

namespace ombrevale::webview::gtk_detail {

std::optional<std::uint32_t> display_time(GtkWidget* window) {
    GdkWindow* native = window != nullptr ? gtk_widget_get_window(window) : nullptr;
    if (native == nullptr || !GDK_IS_X11_WINDOW(native)) return std::nullopt;
    // GDK's own windows all listen for property changes, which the round
    // trip waits for.
    return gdk_x11_get_server_time(native);
}

}  // namespace ombrevale::webview::gtk_detail
