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
#endif

namespace {

using namespace ombrevale;

webview::GtkOptions gtk_options([[maybe_unused]] int argc, [[maybe_unused]] char** argv) {
    webview::GtkOptions options;
#ifdef OMBREVALE_TEST_BUILD
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--automation") {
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
    return options;
}

std::unique_ptr<webview::Plugin> update_facility() {
    config::UpdateSettings settings = config::update_settings();
    return std::make_unique<shell::UpdateFacility>(
        shell::UpdateFacilitySettings{std::move(settings.endpoint), std::move(settings.public_key),
                                      std::move(settings.windows_install_mode)});
}

}  // namespace

int main(int argc, char** argv) {
    shell::StartHooks hooks;
    hooks.build_context = []() -> shell::ContextResult { return config::built_in_context(); };
    hooks.run = [options = gtk_options(argc, argv)](webview::Builder builder,
                                                    webview::Context context) mutable {
        return webview::run_gtk(std::move(builder), std::move(context), std::move(options));
    };
    hooks.plugins.push_back(update_facility());
    return shell::desktop_main(std::move(hooks));
}
