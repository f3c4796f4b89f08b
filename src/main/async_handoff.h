// Where the dispatcher hands the asynchronous commands: the contact book,
// the two password proofs, the interface scale and the trusted updates.
// Their requests leave the main thread at once, so the event loop keeps
// running while they work.
#pragma once

#include "webview/builder.h"

namespace ombrevale::shell {

// Takes over the request of an asynchronous command and returns at once; a
// detached worker thread decodes its arguments as its row of the command
// table says and answers the reply exactly once. A decoding failure is
// answered with the decoder's text; a request that decodes is answered
// "command <name> is not available yet" until the command's body is built.
// The core is not touched. A name that is no asynchronous command is
// answered "Command <name> not found"; a worker that cannot be started,
// "command <name> could not be started".
void hand_off_async(webview::InvokeRequest request);

}  // namespace ombrevale::shell
