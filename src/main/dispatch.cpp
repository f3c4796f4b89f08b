#include "main/dispatch.h"

#include <utility>

#include "ipc/shared_core.h"
#include "main/async_handoff.h"
#include "main/commands/arguments.h"
#include "main/commands/command_table.h"
#include "main/commands/sync_bodies.h"

namespace ombrevale::shell {

namespace {

// Decodes the arguments, then the managed core, then runs the body. Only
// the first failure is answered; the core is not touched before the last
// argument has decoded.
Answer run_sync(const CommandSpec& command, webview::InvokeRequest& request) {
    auto arguments = decode_arguments(command, request.args_json.view(), request.bytes_payload);
    // The page's text is not read again: wiped now rather than after the
    // body's slow work.
    request.args_json = SecureString();
    if (!arguments) return unexpected(std::move(arguments).error());
    const auto shared = request.app.state<SharedCore>();
    if (!shared) return unexpected(missing_state_text(command.name));
    return run_sync_body(command.name, *shared, request.app, std::move(*arguments));
}

}  // namespace

bool dispatch_invoke(webview::InvokeRequest& request) {
    const CommandSpec* command = find_command(request.command);
    if (command == nullptr) return false;
    if (command->mode == CommandMode::Async) {
        hand_off_async(std::move(request));
        return true;
    }
    Answer answer = run_sync(*command, request);
    if (answer)
        request.reply.resolve(std::move(*answer));
    else
        request.reply.reject(answer.error().view());
    return true;
}

}  // namespace ombrevale::shell
