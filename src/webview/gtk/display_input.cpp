#include "webview/gtk/display_input.h"

namespace ombrevale::webview::gtk_detail {

namespace {

InputKey input_key(guint keyval) {
    switch (keyval) {
        case GDK_KEY_Return:
        case GDK_KEY_KP_Enter:
        case GDK_KEY_ISO_Enter:
            return InputKey::Enter;
        case GDK_KEY_space:
            return InputKey::Space;
        default:
            return InputKey::Other;
    }
}

// Ctrl, Alt, Super, Hyper or Meta, whichever real modifier carries them;
// Num Lock, Caps Lock, Shift and AltGr are left out.
bool command_modifier_held(const GdkEventKey& key) {
    auto state = static_cast<GdkModifierType>(key.state);
    if (key.window != nullptr)
        gdk_keymap_add_virtual_modifiers(
            gdk_keymap_get_for_display(gdk_window_get_display(key.window)), &state);
    constexpr auto kCommand =
        GDK_CONTROL_MASK | GDK_MOD1_MASK | GDK_SUPER_MASK | GDK_HYPER_MASK | GDK_META_MASK;
    return (state & kCommand) != 0;
}

// `event` as the user-input record reads it; nothing for an event that is
// none of a pointer button's single press or release or a key press or
// release.
[[nodiscard]] std::optional<DisplayInput> display_input(const GdkEvent& event) {
    DisplayInput input;
    // XSendEvent's mark: another client made the event.
    input.sent = event.any.send_event != 0;
    switch (event.type) {
        case GDK_BUTTON_PRESS:
        case GDK_BUTTON_RELEASE:
            input.kind = event.type == GDK_BUTTON_PRESS ? DisplayInput::Kind::PointerPress
                                                        : DisplayInput::Kind::PointerRelease;
            input.button = event.button.button;
            input.time = event.button.time;
            return input;
        case GDK_KEY_PRESS:
        case GDK_KEY_RELEASE:
            input.kind = event.type == GDK_KEY_PRESS ? DisplayInput::Kind::KeyPress
                                                     : DisplayInput::Kind::KeyRelease;
            input.key = input_key(event.key.keyval);
            input.command_modifier = command_modifier_held(event.key);
            input.keycode = event.key.hardware_keycode;
            input.time = event.key.time;
            return input;
        default:
            // Double and triple presses come after the single press they
            // follow, which counts.
            return std::nullopt;
    }
}

// Runs ahead of the engine's own handler (the event signals run their
// class handler last) and lets the event go on to it.
gboolean on_input_event(GtkWidget*, GdkEvent* event, gpointer data) {
    if (auto input = display_input(*event))
        static_cast<UserInputRecord*>(data)->note_display_input(*input);
    return FALSE;
}

}  // namespace

void watch_user_input(GtkWidget* view, UserInputRecord& record) {
    for (const char* signal :
         {"button-press-event", "button-release-event", "key-press-event", "key-release-event"})
        g_signal_connect(view, signal, G_CALLBACK(on_input_event), &record);
}

}  // namespace ombrevale::webview::gtk_detail
