// The desktop program's start-up: assembling the application from the
// web-view framework (the update facility, the shell's four hooks), building
// the application context on a thread of its own, handing the main thread
// to the framework, and the one-time set-up that creates the program's only
// security core and starts the idle-lock watcher.
//
// Each piece that can fail is injected through StartHooks so every failure
// path can be driven by a test; the program's entry point fills them with
// the built-in configuration and the GTK backend. The shell's start-up
// reads no arguments or environment of its own and writes nothing to disk.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ipc/core_state.h"
#include "primitives/result.h"
#include "webview/builder.h"
#include "webview/config.h"

namespace ombrevale::shell {

// The exit code of every failure of the start-up.
inline constexpr int kExitFailure = 101;

// The vault file's name inside the application-data folder.
inline constexpr std::string_view kVaultFileName = "ombrevale-vault.json";

// What the start-up prints to standard error before it ends with
// kExitFailure, each followed by ": " and the cause.
inline constexpr std::string_view kConfigThreadFailedText =
    "unable to create thread with 8MiB stack";
inline constexpr std::string_view kContextFailedText =
    "failed to create the generated application context";
inline constexpr std::string_view kShellFailedText = "Ombrevale desktop shell failed";
// A second set-up's error.
inline constexpr std::string_view kCoreAlreadyRegisteredText =
    "the security core is already registered";

// ----- Set-up --------------------------------------------------------------

// Starts the idle-lock watcher for the application; called once, after the
// core is registered.
using WatcherStarter = std::function<void(webview::AppHandle app)>;

// The watcher of the running program: run_idle_lock_watcher on a new,
// detached thread with the default stack, holding a copy of the handle.
// When the thread cannot be created the program cannot keep its idle-lock
// promise, so it prints one line to standard error and ends at once with
// kExitFailure.
void start_idle_lock_watcher(webview::AppHandle app);

// The set-up hook, run once on the main thread when the main loop is ready:
// the vault path is the application-data folder (app.paths()) joined with
// kVaultFileName; a VaultStore is made for it and the core built over it
// with `services` (Locked, nothing pending, the vault not read), registered
// as the application's managed SharedCore, and only then is start_watcher
// called with a copy of the handle, so the watcher always finds the core.
// Errors: the path resolver's text when the folder cannot be determined;
// the SecurityError's text when the vault store refuses ("vault path is
// invalid"); kCoreAlreadyRegisteredText when a core is already managed (the
// registered core stays, no second watcher starts). Touches nothing on
// disk: neither the folder nor the vault file need exist.
[[nodiscard]] Expected<void, std::string> setup_security_core(const webview::AppHandle& app,
                                                              CoreServices services,
                                                              const WatcherStarter& start_watcher);

// ----- The configuration thread ---------------------------------------------

// The configuration and the embedded asset table are large values built by
// deep generated code, so they are built on a thread with a stack of its
// own, exactly this size.
inline constexpr std::size_t kConfigThreadStackBytes = 8 * 1024 * 1024;
// That thread's name (at most 15 characters, the kernel's limit).
inline constexpr char kConfigThreadName[] = "build-context";
static_assert(sizeof(kConfigThreadName) - 1 <= 15);

// The thread could not be created; code is the error number
// (pthread_attr_* or pthread_create).
struct ThreadStartError {
    int code = 0;
};

// Runs body on a new thread with a stack of kConfigThreadStackBytes named
// kConfigThreadName and waits for it to end. An exception body throws is
// caught on that thread (escaping there it would end the process) and
// rethrown here after the join. ThreadStartError when the thread cannot be
// created; body has not run then.
[[nodiscard]] Expected<void, ThreadStartError> run_on_config_thread(
    const std::function<void()>& body);

// The same for a body with a result, which is answered.
template <class T>
[[nodiscard]] Expected<T, ThreadStartError> build_on_config_thread(
    const std::function<T()>& build) {
    std::optional<T> result;
    auto ran = run_on_config_thread([&] { result.emplace(build()); });
    if (!ran) return unexpected(ran.error());
    return std::move(*result);
}

// ----- The program ------------------------------------------------------------

// The application as the program assembles it: `plugins` in order, then
// the set-up hook `setup`, the page-load hook
// cancel_profile_name_on_page_load, the window-event hook
// lock_on_window_close for every window, the invoke handler
// dispatch_invoke and the secret-copy hook allow_secret_copy.
[[nodiscard]] webview::Builder shell_builder(std::vector<std::unique_ptr<webview::Plugin>> plugins,
                                             webview::SetupHook setup);

// The application context, or why it could not be built.
using ContextResult = Expected<webview::Context, std::string>;
using ContextBuilder = std::function<ContextResult()>;
// Runs the builder on the configuration thread.
using ConfigThreadRunner =
    std::function<Expected<ContextResult, ThreadStartError>(const ContextBuilder& build)>;
// Builds and runs the application on the calling thread. Returns only when
// the application cannot be built, with the framework's error text.
using AppRunner = std::function<std::string(webview::Builder builder, webview::Context context)>;

struct StartHooks {
    // The built-in configuration and embedded assets; may fail or throw.
    ContextBuilder build_context;
    ConfigThreadRunner start_config_thread = &build_on_config_thread<ContextResult>;
    AppRunner run;
    // Added first, in this order: the update facility.
    std::vector<std::unique_ptr<webview::Plugin>> plugins;
    // What the security core is built with; the running system's unless a
    // test build brings its own clock.
    std::function<CoreServices()> core_services = &CoreServices::system;
};

// The program: makes the builder (shell_builder with hooks.plugins and
// setup_security_core with hooks.core_services and
// start_idle_lock_watcher), builds the context with hooks.build_context through
// hooks.start_config_thread, then hands both to hooks.run, which does not
// return while the program runs. Returns the exit code, kExitFailure, after
// printing one line to standard error: kConfigThreadFailedText when the
// thread cannot be created; kContextFailedText when the context cannot be
// built (an error or an exception); kShellFailedText and the framework's
// error when run returns or throws.
[[nodiscard]] int desktop_main(StartHooks hooks);

}  // namespace ombrevale::shell
