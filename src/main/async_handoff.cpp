#include "main/async_handoff.h"

#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "main/commands/arguments.h"
#include "main/commands/command_table.h"

namespace ombrevale::shell {

namespace {

// The worker's whole task: answers the reply exactly once.
void run_async(webview::InvokeRequest& request) {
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
    request.reply.reject("command " + request.command + " is not available yet");
}

}  // namespace

void hand_off_async(webview::InvokeRequest request) {
    auto task = std::make_shared<webview::InvokeRequest>(std::move(request));
    try {
        std::thread([task] {
            try {
                run_async(*task);
            } catch (...) {
                // Escaping a thread's function would end the process.
                task->reply.reject("Command " + task->command + " failed");
            }
        }).detach();
    } catch (...) {
        task->reply.reject("command " + task->command + " could not be started");
    }
}

}  // namespace ombrevale::shell
