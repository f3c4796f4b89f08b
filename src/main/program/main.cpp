// The desktop program's entry point: the built-in configuration and the GTK
// backend handed to the shell's start-up.
//
// The program users run reads no arguments and no environment of its own.
// The test build (OMBREVALE_TEST_BUILD, "ombrevale-desktop-test") takes the
// options below and refuses any other argument with one line on standard
// error that names it and lists these, ending with exit code 2:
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
//                         (and likewise "window web-process-terminated: "
//                         when the page's web process has ended)
//   --report-page-loads   print "page loaded: " and the address whenever a
//                         page load has finished
//   --report-zoom         print "zoom " and the web view's zoom level on
//                         standard output whenever it changes
//   --download-dir=DIR    write the downloads the page may make (a blob of its
//                         own, such as a wallet backup) into DIR without the
//                         save dialog, and print "download saved: " and the
//                         file's path on standard output for each
//   --report-context-menu print "context-menu: " and the items of every
//                         context menu shown ("cut,copy,paste,select-all";
//                         nothing after the blank when no menu is shown)
//   --secret-clipboard-ms=N
//                         a secret the page copies leaves the clipboard after
//                         N ms instead of 60 s, so a test need not wait
//   --step-clock-on-sigusr2
//                         each SIGUSR2 moves the security core's monotonic
//                         clock one hour on and prints "clock stepped 3600 s",
//                         so a test can let any idle limit pass at once (wall
//                         time, which the wallet service checks, stays)
#include <charconv>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/app_config.h"
#include "main/command_line.h"
#include "main/startup.h"
#include "main/update_facility.h"
#include "webview/gtk/gtk_app.h"

#ifdef OMBREVALE_TEST_BUILD
#include <glib-unix.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <chrono>
#include <csignal>

#include "ipc/shared_core.h"
#include "main/core_hold.h"
#include "platform/clock.h"
#endif

namespace {

using namespace ombrevale;

struct ProgramOptions {
    webview::GtkOptions gtk;
    // Test builds only.
    bool report_window_close = false;
    // The security core's services when a test replaces its clock; empty:
    // the running system's.
    std::function<CoreServices()> core_services;
    // Run on the main thread just before the main loop.
    std::function<void()> before_loop;
};

#ifdef OMBREVALE_TEST_BUILD
// How far one SIGUSR2 moves the core's clock: past the longest idle limit.
constexpr std::chrono::seconds kClockStep{3600};

// The security core's clock in a test run that lets idle time pass at once:
// the system's clocks, the monotonic one moved on by every step taken. It
// only ever moves forward, so it stays monotonic.
class SteppedClock final : public Clock {
  public:
    std::chrono::system_clock::time_point wall_now() const override {
        return std::chrono::system_clock::now();
    }
    std::chrono::steady_clock::time_point monotonic_now() const override {
        return std::chrono::steady_clock::now() +
               std::chrono::steady_clock::duration(skipped_.load());
    }
    void step(std::chrono::seconds by) {
        skipped_ += std::chrono::duration_cast<std::chrono::steady_clock::duration>(by).count();
    }

  private:
    std::atomic<std::chrono::steady_clock::rep> skipped_{0};
};

// Steps `clock` on every SIGUSR2, which the main loop delivers (no work in
// a signal handler), and says so on standard output. Not SIGUSR1: WebKit's
// JavaScript engine takes that one for its garbage collector.
void step_clock_on_sigusr2(std::shared_ptr<SteppedClock> clock) {
    using Held = std::shared_ptr<SteppedClock>;
    (void)g_unix_signal_add_full(
        G_PRIORITY_DEFAULT, SIGUSR2,
        +[](gpointer data) -> gboolean {
            (*static_cast<Held*>(data))->step(kClockStep);
            std::printf("clock stepped %lld s\n", static_cast<long long>(kClockStep.count()));
            std::fflush(stdout);
            return G_SOURCE_CONTINUE;
        },
        new Held(std::move(clock)), +[](gpointer data) { delete static_cast<Held*>(data); });
}

// Prints the view's zoom level whenever it changes: the zoom the interface
// scale command had the framework apply.
void report_zoom(void* /*window*/, void* view) {
    g_signal_connect(view, "notify::zoom-level",
                     G_CALLBACK(+[](WebKitWebView* web_view, GParamSpec*, gpointer) {
                         std::printf("zoom %.4g\n", webkit_web_view_get_zoom_level(web_view));
                         std::fflush(stdout);
                     }),
                     nullptr);
}

// Prints the address of every page load that has finished.
void report_page_loads(void* /*window*/, void* view) {
    g_signal_connect(view, "load-changed",
                     G_CALLBACK(+[](WebKitWebView* web_view, WebKitLoadEvent event, gpointer) {
                         if (event != WEBKIT_LOAD_FINISHED) return;
                         const char* uri = webkit_web_view_get_uri(web_view);
                         std::printf("page loaded: %s\n", uri ? uri : "");
                         std::fflush(stdout);
                     }),
                     nullptr);
}

// Makes the page ask for the security status once its load has finished,
// so that a page that sends nothing by itself still gets a first answer.
void ask_after_load(void* /*window*/, void* view) {
    g_signal_connect(view, "load-changed",
                     G_CALLBACK(+[](WebKitWebView* web_view, WebKitLoadEvent event, gpointer) {
                         if (event != WEBKIT_LOAD_FINISHED) return;
                         static constexpr char kAsk[] =
                             "window.__WEBVIEW__.invoke('security_status', {})"
                             ".catch(() => {});";
                         webkit_web_view_evaluate_javascript(web_view, kAsk, -1, nullptr, nullptr,
                                                             nullptr, nullptr, nullptr);
                     }),
                     nullptr);
}

// The core's state as the report prints it; read under the core's lock,
// changing nothing.
std::string core_state_text(const webview::AppHandle& app) {
    const auto shared = app.state<SharedCore>();
    if (!shared) return "no core";
    auto core = shell::hold_core(*shared, app);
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
        .secret_copy_check(std::move(hooks.secret_copy))
        .on_window_event([hook = std::move(hooks.window_event)](const webview::AppHandle& app,
                                                                const webview::WindowEvent& event) {
            if (hook) hook(app, event);
            const char* kind = event.kind == webview::WindowEventKind::CloseRequested
                                   ? "close-requested"
                               : event.kind == webview::WindowEventKind::Destroyed ? "destroyed"
                               : event.kind == webview::WindowEventKind::WebProcessTerminated
                                   ? "web-process-terminated"
                                   : nullptr;
            if (kind == nullptr) return;
            std::printf("window %s: %s\n", kind, core_state_text(app).c_str());
            std::fflush(stdout);
        });
    return reporting;
}
#endif

#ifdef OMBREVALE_TEST_BUILD
// The test build's options, in the order its refusal lists them.
constexpr shell::CommandLineOption kTestOptions[] = {
    {"--automation", ""},
    {"--ephemeral", ""},
    {"--developer-tools", ""},
    {"--report-first-reply", ""},
    {"--report-window-close", ""},
    {"--report-page-loads", ""},
    {"--report-zoom", ""},
    {"--download-dir", "DIR"},
    {"--report-context-menu", ""},
    {"--secret-clipboard-ms", "N"},
    {"--step-clock-on-sigusr2", ""},
};

// A whole number of milliseconds from 1 to one hour, or nothing.
std::optional<std::chrono::milliseconds> clipboard_limit(std::string_view text) {
    long long ms = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), ms);
    if (error != std::errc{} || end != text.data() + text.size() || ms < 1 || ms > 3'600'000) {
        return std::nullopt;
    }
    return std::chrono::milliseconds(ms);
}
#endif

// The program's options from its arguments; refused with the line to print
// when the test build is given an argument it does not know.
Expected<ProgramOptions, std::string> program_options([[maybe_unused]] int argc,
                                                      [[maybe_unused]] char** argv) {
    ProgramOptions program;
    [[maybe_unused]] webview::GtkOptions& options = program.gtk;
#ifdef OMBREVALE_TEST_BUILD
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    auto given = shell::read_command_line(args, kTestOptions);
    if (!given) return unexpected(std::move(given).error());
    std::vector<void (*)(void*, void*)> on_window_created;
    for (const shell::GivenOption& option : *given) {
        const std::string_view arg = option.name;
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
            on_window_created.push_back(&ask_after_load);
        } else if (arg == "--download-dir") {
            options.download_folder = std::string(option.value);
            options.on_download_saved = [](const std::string& path) {
                std::printf("download saved: %s\n", path.c_str());
                std::fflush(stdout);
            };
        } else if (arg == "--report-context-menu") {
            options.on_context_menu = [](const std::string& items) {
                std::printf("context-menu: %s\n", items.c_str());
                std::fflush(stdout);
            };
        } else if (arg == "--secret-clipboard-ms") {
            const auto limit = clipboard_limit(option.value);
            if (!limit) {
                return unexpected(
                    std::string("--secret-clipboard-ms takes a whole number of "
                                "milliseconds from 1 to 3600000"));
            }
            options.secret_clipboard_limit = *limit;
        } else if (arg == "--report-page-loads") {
            on_window_created.push_back(&report_page_loads);
        } else if (arg == "--report-zoom") {
            on_window_created.push_back(&report_zoom);
        } else if (arg == "--step-clock-on-sigusr2" && !program.core_services) {
            auto clock = std::make_shared<SteppedClock>();
            program.core_services = [clock] {
                CoreServices services = CoreServices::system();
                services.clock = clock;
                return services;
            };
            program.before_loop = [clock] { step_clock_on_sigusr2(clock); };
        }
    }
    if (!on_window_created.empty()) {
        options.on_window_created = [hooks = std::move(on_window_created)](void* window,
                                                                           void* view) {
            for (auto* hook : hooks) hook(window, view);
        };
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
    auto read = program_options(argc, argv);
    if (!read) {
        std::fprintf(stderr, "ombrevale-desktop-test: %s\n", read.error().c_str());
        return 2;
    }
    ProgramOptions options = std::move(read).value();
    shell::StartHooks hooks;
    hooks.build_context = []() -> shell::ContextResult { return config::built_in_context(); };
    if (options.core_services) hooks.core_services = std::move(options.core_services);
    hooks.run = [program = std::move(options)](webview::Builder builder,
                                               webview::Context context) mutable {
#ifdef OMBREVALE_TEST_BUILD
        if (program.report_window_close) builder = reporting_window_close(std::move(builder));
#endif
        if (program.before_loop) program.before_loop();
        return webview::run_gtk(std::move(builder), std::move(context), std::move(program.gtk));
    };
    hooks.plugins.push_back(update_facility());
    return shell::desktop_main(std::move(hooks));
}
