// The shell's one invoke handler: every command the page sends by name
// arrives here on the main thread.
#pragma once

#include "webview/builder.h"

namespace ombrevale::shell {

// Answers true when request.command is one of the shell's commands (its
// reply is then answered, now or later); false leaves the reply to the
// framework, which rejects it with "Command <name> not found".
[[nodiscard]] bool dispatch_invoke(webview::InvokeRequest& request);

}  // namespace ombrevale::shell
