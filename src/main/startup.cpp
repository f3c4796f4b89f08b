/*
 * Assembles and starts the desktop program. desktop_main first makes the builder, whose set-up
 * hook creates the core and starts the idle-lock watcher only when the framework calls it. It then
 * builds the context through the injected runner, which by default runs on a joined pthread with
 * its own stack and carries any exception back. Only after that is the main thread handed to
 * hooks.run. Each failure prints one flattened line to standard error and gives kExitFailure.
 */
#include "main/startup.h"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <thread>
#include <utility>

#include "ipc/shared_core.h"
#include "main/dispatch.h"
#include "main/secret_copy.h"
#include "main/window_hooks.h"
#include "vault/vault_store.h"

namespace ombrevale::shell {

namespace {

// One line on standard error, line breaks inside the text made spaces.
void print_line(std::string text) {
    // Line breaks become spaces so every message is exactly one line, whatever the cause text
    // holds.
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    text += '\n';
    // Flushed straight away so the line is out even when the process then ends with _Exit, which
    // flushes no streams.
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

void print_line(std::string_view prefix, std::string_view cause) {
    print_line(std::string(prefix) + ": " + std::string(cause));
}

std::string exception_text(const std::exception_ptr& error) {
    try {
        // Rethrowing is how an exception_ptr is inspected: a std::exception gives what(), anything
        // else gives a fixed text.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown exception";
    }
}

// What the configuration thread runs: the body, with its exception kept
// for the waiting thread.
struct ConfigThreadTask {
    // Points at the caller's function object, which outlives the thread because
    // run_on_config_thread joins before returning.
    const std::function<void()>* body;
    std::exception_ptr error;
};

void* config_thread_entry(void* argument) {
    auto* task = static_cast<ConfigThreadTask*>(argument);
    // The name only helps a debugger; a refusal changes nothing.
    (void)pthread_setname_np(pthread_self(), kConfigThreadName);
    try {
        (*task->body)();
    } catch (...) {
        // Kept rather than let out: an exception escaping the thread's entry would end the whole
        // process.
        task->error = std::current_exception();
    }
    return nullptr;
}

// Owns the attribute object from pthread_attr_init on.
class ThreadAttributes {
  public:
    // status_ is pthread_attr_init's result; the destructor destroys only an object whose init
    // succeeded.
    ThreadAttributes() : status_(pthread_attr_init(&attr_)) {}
    ~ThreadAttributes() {
        if (status_ == 0) pthread_attr_destroy(&attr_);
    }
    ThreadAttributes(const ThreadAttributes&) = delete;
    ThreadAttributes& operator=(const ThreadAttributes&) = delete;

    [[nodiscard]] int status() const { return status_; }
    pthread_attr_t* get() { return &attr_; }

  private:
    pthread_attr_t attr_{};
    int status_;
};

// Makes a context, or prints why not.
std::optional<webview::Context> make_context(const StartHooks& hooks) {
    try {
        auto built = hooks.start_config_thread(hooks.build_context);
        if (!built) {
            // The outer Expected failed, so no thread was made; its error number is turned into
            // the system's message text.
            print_line(kConfigThreadFailedText,
                       std::error_code(built.error().code, std::generic_category()).message());
            return std::nullopt;
        }
        // The thread ran but the builder answered an error; any exception from it is caught below.
        if (!*built) {
            print_line(kContextFailedText, built->error());
            return std::nullopt;
        }
        return std::move(**built);
    } catch (...) {
        print_line(kContextFailedText, exception_text(std::current_exception()));
        return std::nullopt;
    }
}

}  // namespace

void start_idle_lock_watcher(webview::AppHandle app) {
    try {
        // std::thread reports a failure to create the thread by throwing, which is caught below.
        std::thread(run_idle_lock_watcher, std::move(app), WatcherSleep{}).detach();
    } catch (...) {
        print_line("unable to start the idle-lock watcher",
                   exception_text(std::current_exception()));
        std::_Exit(kExitFailure);
    }
}

Expected<void, std::string> setup_security_core(const webview::AppHandle& app,
                                                CoreServices services,
                                                const WatcherStarter& start_watcher) {
    auto folder = app.paths().app_data_dir();
    if (!folder) return unexpected(std::move(folder).error());
    auto store = VaultStore::create(*folder / std::string(kVaultFileName));
    if (!store) return unexpected(store.error().to_string());
    auto core = std::make_shared<SharedCore>(std::move(*store), std::move(services));
    // A refused manage returns before start_watcher, so no second watcher starts.
    if (!app.manage(std::move(core))) return unexpected(std::string(kCoreAlreadyRegisteredText));
    // Only now: the watcher looks the core up on its first tick.
    start_watcher(app);
    return {};
}

Expected<void, ThreadStartError> run_on_config_thread(const std::function<void()>& body) {
    ThreadAttributes attributes;
    if (attributes.status() != 0) return unexpected(ThreadStartError{attributes.status()});
    if (int status = pthread_attr_setstacksize(attributes.get(), kConfigThreadStackBytes);
        status != 0) {
        return unexpected(ThreadStartError{status});
    }
    // task lives on this stack; the join below keeps it alive for the thread's whole run.
    ConfigThreadTask task{&body, nullptr};
    pthread_t thread;
    if (int status = pthread_create(&thread, attributes.get(), config_thread_entry, &task);
        status != 0) {
        return unexpected(ThreadStartError{status});
    }
    // A joinable thread we created: joining cannot fail.
    (void)pthread_join(thread, nullptr);
    // The body's exception surfaces on the caller's thread, only after the thread has ended.
    if (task.error) std::rethrow_exception(task.error);
    return {};
}

webview::Builder shell_builder(std::vector<std::unique_ptr<webview::Plugin>> plugins,
                               webview::SetupHook setup) {
    webview::Builder builder;
    for (auto& plugin : plugins) builder.plugin(std::move(plugin));
    builder.setup(std::move(setup))
        .on_page_load(cancel_profile_name_on_page_load)
        .on_window_event(lock_on_window_close)
        .invoke_handler(dispatch_invoke)
        .secret_copy_check(allow_secret_copy);
    return builder;
}

int desktop_main(StartHooks hooks) {
    webview::Builder builder = shell_builder(
        std::move(hooks.plugins), [services = hooks.core_services](const webview::AppHandle& app) {
            return setup_security_core(app, services(), start_idle_lock_watcher);
        });

    auto context = make_context(hooks);
    if (!context) return kExitFailure;

    std::string error;
    try {
        error = hooks.run(std::move(builder), std::move(*context));
    } catch (...) {
        error = exception_text(std::current_exception());
    }
    // Reached whenever run returns or throws, so desktop_main never gives anything but
    // kExitFailure.
    print_line(kShellFailedText, error);
    return kExitFailure;
}

}  // namespace ombrevale::shell
