// Where the dispatcher hands the asynchronous commands: the contact book,
// the two password proofs, the interface scale and the trusted updates.
// Their requests leave the main thread at once, so the event loop keeps
// running while they work.
#pragma once

#include "webview/builder.h"

namespace ombrevale::shell {

// Takes over the request of an asynchronous command and returns at once; a
// task on the application's AsyncRuntime (runtime_of, started on first use)
// decodes its arguments as its row of the command table says and runs the
// command's body (main/commands/async_bodies.h), which answers the reply.
// A decoding failure is answered with the decoder's text, before anything
// else happens. A name that is no asynchronous command is answered
// "Command <name> not found"; a task that cannot be started, "command
// <name> could not be started".
void hand_off_async(webview::InvokeRequest request);

}  // namespace ombrevale::shell
