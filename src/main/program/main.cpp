// The desktop program's entry point: the built-in configuration and the GTK
// backend handed to the shell's start-up.
//
// The program users run reads no arguments and no environment of its own.
// The test build (OMBREVALE_TEST_BUILD, "ombrevale-desktop-test") also takes
//   --automation          allow WebKitWebDriver to drive the window (with
//                         accelerated compositing, which its screenshots need)
//   --ephemeral           keep website data in memory only
//   --developer-tools     enable the web inspector
//   --report-first-reply  print "first-reply" on standard output when the
//                         page has its first command answer; a page that
//                         has sent none by the end of its load is made to
//                         ask for the security status
//   --report-window-close after the window hook has handled a close request
//                         or the window's destruction, print on standard
//                         output "window close-requested: " or "window
//                         destroyed: " and the core's state then ("LOCKED",
//                         "UNLOCKED", "SECURITY_HOLD"; "+wallet" when a
//                         wallet is still held), which nothing else can see
//                         once the process has ended
#include <cstdio>
#include <memory>
#include <string_view>
#include <utility>

#include "config/app_config.h"
#include "main/startup.h"
#include "main/update_facility.h"
#include "webview/gtk/gtk_app.h"

#ifdef OMBREVALE_TEST_BUILD
#include <webkit2/webkit2.h>

#include <string>

#include "ipc/shared_core.h"
#endif

namespace {

using namespace ombrevale;

struct ProgramOptions {
    webview::GtkOptions gtk;
    bool report_window_close = false;  // test builds only
};

#ifdef OMBREVALE_TEST_BUILD
// The core's state as the report prints it; read under the core's lock,
// changing nothing.
std::string core_state_text(const webview::AppHandle& app) {
    const auto shared = app.state<SharedCore>();
    if (!shared) return "no core";
    auto core = shared->lock();
    if (!core) return "poisoned";
    std::string text(lock_state_text((*core)->activity.state));
    if ((*core)->unlocked_wallet.has_value()) text += "+wallet";
    return text;
}

// The shell's application with its window hook followed by the report.
webview::Builder reporting_window_close(webview::Builder builder) {
    webview::Hooks hooks = std::move(builder).take_hooks();
    webview::Builder reporting;
    for (auto& plugin : hooks.plugins) reporting.plugin(std::move(plugin));
    reporting.setup(std::move(hooks.setup))
        .on_page_load(std::move(hooks.page_load))
        .invoke_handler(std::move(hooks.invoke))
        .on_window_event([hook = std::move(hooks.window_event)](const webview::AppHandle& app,
                                                                const webview::WindowEvent& event) {
            if (hook) hook(app, event);
            const char* kind = event.kind == webview::WindowEventKind::CloseRequested
                                   ? "close-requested"
                               : event.kind == webview::WindowEventKind::Destroyed ? "destroyed"
                                                                                   : nullptr;
            if (kind == nullptr) return;
            std::printf("window %s: %s\n", kind, core_state_text(app).c_str());
            std::fflush(stdout);
        });
    return reporting;
}
#endif

ProgramOptions program_options([[maybe_unused]] int argc, [[maybe_unused]] char** argv) {
    ProgramOptions program;
    [[maybe_unused]] webview::GtkOptions& options = program.gtk;
#ifdef OMBREVALE_TEST_BUILD
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--report-window-close") {
            program.report_window_close = true;
        } else if (arg == "--automation") {
            options.automation = true;
            options.hardware_acceleration = true;
        } else if (arg == "--ephemeral") {
            options.ephemeral = true;
        } else if (arg == "--developer-tools") {
            options.developer_tools = true;
        } else if (arg == "--report-first-reply") {
            options.on_first_reply = [] {
                std::printf("first-reply\n");
                std::fflush(stdout);
            };
            options.on_window_created = [](void*, void* view) {
                g_signal_connect(
                    view, "load-changed",
                    G_CALLBACK(+[](WebKitWebView* web_view, WebKitLoadEvent event, gpointer) {
                        if (event != WEBKIT_LOAD_FINISHED) return;
                        static constexpr char kAsk[] =
                            "window.__WEBVIEW__.invoke('security_status', {})"
                            ".catch(() => {});";
                        webkit_web_view_evaluate_javascript(web_view, kAsk, -1, nullptr, nullptr,
                                                            nullptr, nullptr, nullptr);
                    }),
                    nullptr);
            };
        }
    }
#endif
    return program;
}

std::unique_ptr<webview::Plugin> update_facility() {
    config::UpdateSettings settings = config::update_settings();
    return std::make_unique<shell::UpdateFacility>(shell::UpdateFacilitySettings{
        std::move(settings.endpoint), std::move(settings.public_key),
        std::move(settings.windows_install_mode), std::move(settings.certificate_pem)});
}

}  // namespace

int main(int argc, char** argv) {
    shell::StartHooks hooks;
    hooks.build_context = []() -> shell::ContextResult { return config::built_in_context(); };
    hooks.run = [program = program_options(argc, argv)](webview::Builder builder,
                                                        webview::Context context) mutable {
#ifdef OMBREVALE_TEST_BUILD
        if (program.report_window_close) builder = reporting_window_close(std::move(builder));
#endif
        return webview::run_gtk(std::move(builder), std::move(context), std::move(program.gtk));
    };
    hooks.plugins.push_back(update_facility());
    return shell::desktop_main(std::move(hooks));
}
