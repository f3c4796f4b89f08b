/*
 * Runs the plug-ins and hooks of the application behind one boundary, turning every thrown
 * exception into an error text or a rejection instead of letting it escape. Each method first
 * checks whether its hook is set, and exception_text turns a caught exception into the text that
 * is returned.
 */
#include "webview/builder.h"

#include <exception>
#include <utility>

#include "primitives/encoding/utf8.h"
#include "webview/bridge_request.h"

namespace ombrevale::webview {

namespace {

// Rethrowing is the only way to reach the exception held by a std::exception_ptr; the result is
// what() when the exception derives from std::exception, else a fixed text.
std::string exception_text(std::exception_ptr error) {
    try {
        std::rethrow_exception(std::move(error));
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown exception";
    }
}

}  // namespace

Expected<void, std::string> HookRunner::initialise_plugins() {
    // Plug-ins are initialised in the order they were added; the first failure returns at once,
    // and the plug-ins after it are never initialised.
    for (auto& plugin : hooks_.plugins) {
        std::string name(plugin->name());
        try {
            auto done = plugin->initialise(app_);
            if (!done) return unexpected(name + ": " + done.error());
        } catch (...) {
            return unexpected(name + ": " + exception_text(std::current_exception()));
        }
    }
    return {};
}

Expected<void, std::string> HookRunner::run_setup() {
    if (!hooks_.setup) return {};
    try {
        return hooks_.setup(app_);
    } catch (...) {
        return unexpected(exception_text(std::current_exception()));
    }
}

void HookRunner::invoke(std::string command, SecureString args_json, bool bytes_payload,
                        std::string window_label, Reply reply) {
    // A name that is not UTF-8 cannot be any handler's: refused here, shown
    // whole with U+FFFD for what cannot be shown.
    if (!encoding::is_valid_utf8(command)) {
        reply.reject("Command " + shown_name(command) + " not found");
        return;
    }
    // command is copied, not moved, into the request: the error texts below still need it after
    // the reply has moved into request.
    InvokeRequest request{command, std::move(args_json), std::move(window_label), bytes_payload,
                          app_,    std::move(reply)};
    bool handled = false;
    try {
        // An absent handler counts as declining, so the request is answered "not found".
        handled = hooks_.invoke && hooks_.invoke(request);
    } catch (...) {
        // reply was moved into request, so the rejection goes through request.reply.
        request.reply.reject("Command " + command + " failed");
        return;
    }
    if (!handled) request.reply.reject("Command " + command + " not found");
}

void HookRunner::page_load(const PageLoad& load) {
    if (!hooks_.page_load) return;
    try {
        hooks_.page_load(app_, load);
    } catch (...) {
        // The hook's own failure must not end the program; it has no answer.
    }
}

void HookRunner::window_event(const WindowEvent& event) {
    if (!hooks_.window_event) return;
    try {
        hooks_.window_event(app_, event);
    } catch (...) {
    }
}

Expected<void, std::string> HookRunner::secret_copy_allowed() {
    if (!hooks_.secret_copy) return unexpected(std::string(kNoSecretCopyText));
    try {
        return hooks_.secret_copy(app_);
    } catch (...) {
        return unexpected(std::string(kNoSecretCopyText));
    }
}

}  // namespace ombrevale::webview
