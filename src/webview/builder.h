// How an application is put together: its plug-ins and its four hooks. The
// backend (headless.h for tests, gtk_app.h for the real window) takes the
// hooks and runs them on its main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "primitives/result.h"
#include "primitives/secure_memory.h"
#include "webview/app_handle.h"
#include "webview/events.h"
#include "webview/reply.h"

namespace ombrevale::webview {

// The refusal of a copy when the application has no secret-copy hook.
inline constexpr std::string_view kNoSecretCopyText =
    "copy refused: this application copies no secret";

// One call of the page's invoke, as the invoke handler receives it.
struct InvokeRequest {
    std::string command;  // valid UTF-8, matched by the handler byte for byte
    // The page's argument object as compact JSON. It may hold passwords, so
    // it lives in wiped memory.
    SecureString args_json;
    std::string window_label;  // the calling page's window
    // The page passed raw bytes (an ArrayBuffer or a typed array) instead
    // of an argument object; args_json then holds them as one JSON string
    // of their standard Base64.
    bool bytes_payload = false;
    AppHandle app;
    Reply reply;
};

// Answers true when the command is one of the handler's (it then answers
// request.reply, now or later, from any thread); false leaves the reply to
// the framework, which rejects it with "Command <name> not found".
using InvokeHandler = std::function<bool(InvokeRequest& request)>;
// Runs once when the main loop is ready and the window exists; an error
// stops the program ("Failed to setup app: " and the text).
using SetupHook = std::function<Expected<void, std::string>(const AppHandle& app)>;
using PageLoadHook = std::function<void(const AppHandle& app, const PageLoad& load)>;
using WindowEventHook = std::function<void(const AppHandle& app, const WindowEvent& event)>;
// Asked on the main thread each time the page asks to put a secret on the
// clipboard right after the user's input: whether the application lets a
// secret be copied now, or the refusal's text to answer the page with.
using SecretCopyHook = std::function<Expected<void, std::string>(const AppHandle& app)>;

// A facility added to the application; initialised, in the order added,
// before the main loop starts. An error stops the program.
class Plugin {
  public:
    virtual ~Plugin() = default;
    [[nodiscard]] virtual std::string_view name() const = 0;
    [[nodiscard]] virtual Expected<void, std::string> initialise(const AppHandle& app) = 0;
};

struct Hooks {
    std::vector<std::unique_ptr<Plugin>> plugins;
    SetupHook setup;
    PageLoadHook page_load;
    WindowEventHook window_event;
    InvokeHandler invoke;
    SecretCopyHook secret_copy;
};

class Builder {
  public:
    Builder& plugin(std::unique_ptr<Plugin> plugin) {
        hooks_.plugins.push_back(std::move(plugin));
        return *this;
    }
    Builder& setup(SetupHook hook) {
        hooks_.setup = std::move(hook);
        return *this;
    }
    Builder& on_page_load(PageLoadHook hook) {
        hooks_.page_load = std::move(hook);
        return *this;
    }
    Builder& on_window_event(WindowEventHook hook) {
        hooks_.window_event = std::move(hook);
        return *this;
    }
    Builder& invoke_handler(InvokeHandler handler) {
        hooks_.invoke = std::move(handler);
        return *this;
    }
    Builder& secret_copy_check(SecretCopyHook hook) {
        hooks_.secret_copy = std::move(hook);
        return *this;
    }
    [[nodiscard]] Hooks take_hooks() && { return std::move(hooks_); }

  private:
    Hooks hooks_;
};

// The part both backends share: calls the hooks on the main thread, with
// every exception caught at the boundary (one escaping a callback would end
// the process).
class HookRunner {
  public:
    HookRunner(Hooks hooks, AppHandle app) : hooks_(std::move(hooks)), app_(std::move(app)) {}

    // Initialises the plug-ins in order; the first error, prefixed with the
    // plug-in's name.
    [[nodiscard]] Expected<void, std::string> initialise_plugins();
    // The set-up hook's result; an exception becomes its message.
    [[nodiscard]] Expected<void, std::string> run_setup();
    // Hands the request to the invoke handler; answers "Command <name> not
    // found" when the handler declines or the name is not valid UTF-8 (then
    // shown with U+FFFD for each stray byte, and the handler is not asked),
    // and "Command <name> failed" when it throws without having answered.
    void invoke(std::string command, SecureString args_json, bool bytes_payload,
                std::string window_label, Reply reply);
    void page_load(const PageLoad& load);
    void window_event(const WindowEvent& event);
    // The secret-copy hook's answer; without a hook, or when it throws, no
    // secret may be copied (kNoSecretCopyText).
    [[nodiscard]] Expected<void, std::string> secret_copy_allowed();

    [[nodiscard]] const AppHandle& app() const { return app_; }

  private:
    Hooks hooks_;
    AppHandle app_;
};

}  // namespace ombrevale::webview
