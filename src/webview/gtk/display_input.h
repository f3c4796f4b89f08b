// The user's own input on the web view, read from the events the display
// server delivers to the widget (user_input.h says what counts and why no
// page script can cause one).
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <optional>

#include "webview/user_input.h"

namespace ombrevale::webview::gtk_detail {

// Notes every pointer button press and release and every key press and
// release on `view` into `record` (which outlives the view) before the
// engine handles the event, which it still does. A key event the page
// leaves unhandled comes here a second time: the engine hands it back to
// GTK, stamps and all.
void watch_user_input(GtkWidget* view, UserInputRecord& record);

// Main thread: the X server's time stamp now, through a round trip on
// `window`'s display, after which every event the server sent before is in
// the program's queue; nothing for a null or unrealized window or a display
// other than X11's.
[[nodiscard]] std::optional<std::uint32_t> display_time(GtkWidget* window);

}  // namespace ombrevale::webview::gtk_detail
