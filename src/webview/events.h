// What the framework reports to the application's hooks.
#pragma once

#include <string>

namespace ombrevale::webview {

enum class WindowEventKind {
    Resized,
    Moved,
    CloseRequested,
    Destroyed,
    Focused,
    ScaleFactorChanged,
    DragDrop,
    ThemeChanged,
};

struct WindowEvent {
    std::string window_label;
    WindowEventKind kind;
};

enum class PageLoadStage { Started, Finished };

struct PageLoad {
    std::string window_label;
    PageLoadStage stage;
    std::string url;
};

}  // namespace ombrevale::webview
