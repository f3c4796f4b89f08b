// The shell's one invoke handler: every command the page sends by name
// arrives here on the main thread. The table of names, their arguments and
// whether they run here or on a worker is main/commands/command_table.h.
#pragma once

#include "webview/builder.h"

namespace ombrevale::shell {

// Answers true when request.command is one of the 41 commands; false leaves
// the reply to the framework, which rejects it with "Command <name> not
// found". A synchronous command is decoded (arguments, then the managed
// core), run and answered before this returns, and the request's argument
// text is wiped once decoded; an asynchronous one is moved out to
// hand_off_async and answered later from a worker. Of the request only the
// name, the argument text, the bytes flag and the application are read: the
// window label says nothing the dispatcher may rely on.
[[nodiscard]] bool dispatch_invoke(webview::InvokeRequest& request);

}  // namespace ombrevale::shell
