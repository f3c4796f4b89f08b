#include "main/async_handoff.h"

#include <memory>
#include <string>
#include <utility>

#include "main/async_runtime.h"
#include "main/commands/arguments.h"
#include "main/commands/async_bodies.h"
#include "main/commands/command_table.h"

namespace ombrevale::shell {

namespace {

// The task's whole work, on a worker: answers the reply exactly once, now
// or from the tasks the body starts.
void run_async(webview::InvokeRequest& request, AsyncRuntime& runtime) {
    const CommandSpec* command = find_command(request.command);
    if (command == nullptr || command->mode != CommandMode::Async) {
        request.reply.reject("Command " + request.command + " not found");
        return;
    }
    auto arguments = decode_arguments(*command, request.args_json.view(), request.bytes_payload);
    request.args_json = SecureString();
    if (!arguments) {
        request.reply.reject(arguments.error().view());
        return;
    }
    run_async_body(
        AsyncCall{std::move(request.command), std::move(*arguments),
                  std::move(request.window_label), request.app, std::move(request.reply)},
        runtime);
}

}  // namespace

void hand_off_async(webview::InvokeRequest request) {
    std::shared_ptr<AsyncRuntime> runtime;
    try {
        runtime = runtime_of(request.app);
    } catch (...) {
    }
    if (!runtime) {
        request.reply.reject("command " + request.command + " could not be started");
        return;
    }
    // Shared with the task, so the reply can still be answered here when the
    // task is refused.
    auto held = std::make_shared<webview::InvokeRequest>(std::move(request));
    AsyncRuntime* pool = runtime.get();
    const bool queued = pool->spawn(Task([held, runtime = std::move(runtime)] {
        try {
            run_async(*held, *runtime);
        } catch (...) {
            // Only memory running out throws here; what was not answered
            // rejects as it is released.
        }
    }));
    if (!queued) held->reply.reject("command " + held->command + " could not be started");
}

}  // namespace ombrevale::shell
