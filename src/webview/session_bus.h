// Whether the desktop's session bus can be reached at all, decided before
// GTK starts. GTK's accessibility bridge, its document portal and WebKit each
// look the bus up at start; with no address, no per-user bus and no
// launcher, every lookup forks the whole program to try `dbus-launch`
// through each folder of PATH and fails all the same. An address that fails
// at once takes the place of those attempts there, and only there.
#pragma once

#include <optional>
#include <string_view>

namespace ombrevale::webview {

// What the process can see of the session bus.
struct SessionBusFacts {
    // DBUS_SESSION_BUS_ADDRESS is set and not empty.
    bool address_set = false;
    // $XDG_RUNTIME_DIR/bus exists (the per-user bus of a systemd session).
    bool user_bus_present = false;
    // `dbus-launch`, which starts or finds a bus for the display, is on PATH.
    bool launcher_found = false;
};

// The session bus address that fails at once without a fork.
inline constexpr std::string_view kUnreachableSessionBus = "disabled:";

// The value to put in DBUS_SESSION_BUS_ADDRESS before GTK starts, or nullopt
// to leave the environment alone: only when none of the three ways to a bus
// exists, so a desktop that has one is never cut off from it.
[[nodiscard]] std::optional<std::string_view> session_bus_override(const SessionBusFacts& facts);

}  // namespace ombrevale::webview
