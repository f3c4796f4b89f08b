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
    // The process that ran the window's page ended (it crashed, ran out of
    // memory or was killed): whatever the page held is gone without its
    // knowing. The framework then loads the start page again.
    WebProcessTerminated,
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
