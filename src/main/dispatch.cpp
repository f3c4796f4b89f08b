#include "main/dispatch.h"

namespace ombrevale::shell {

// No command is known yet: each is added with its body, so until then every
// name is answered "Command <name> not found" by the framework.
bool dispatch_invoke(webview::InvokeRequest& /*request*/) {
    return false;
}

}  // namespace ombrevale::shell
