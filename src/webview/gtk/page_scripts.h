// The scripts the framework injects into the top frame of every page.
//
// The page-world script defines window.__WEBVIEW__, the whole page API:
//   invoke(command, args)  -> Promise of the command's JSON result; rejects
//                             with the handler's error text (a plain string)
//   listen(event, handler) -> Promise of an async unlisten function
//   appVersion()           -> Promise of the configured version text
//   closeWindow()          -> Promise; asks the window to close
// It reaches native code only through DOM events on the document, answered
// by the bridge script, which runs in an isolated script world: the message
// handler exists in that world only, and the bridge script is injected into
// the top frame only. Page code, and any frame of another origin, cannot
// post to native directly. The bridge reads each request and posts it as
// one JSON text of its own making (bridge_request.h); raw bytes travel as
// Base64. A request that cannot be serialised, or whose text is over 16 MiB,
// is rejected in the page, without reaching native code.
#pragma once

#include <string>
#include <string_view>

namespace ombrevale::webview::gtk_detail {

// The isolated world of the bridge script and its message handler's name.
inline constexpr const char* kBridgeWorld = "webview-bridge";
inline constexpr const char* kBridgeHandler = "bridge";

// The page-world script.
[[nodiscard]] std::string_view page_api_script();
// The bridge script; accepts requests only while the document is on origin.
[[nodiscard]] std::string bridge_script(std::string_view origin);
// Script run in the bridge world that delivers one event; name and
// payload_json are quoted as JSON strings, so neither can change the script.
[[nodiscard]] std::string emit_script(std::string_view name, std::string_view payload_json);

}  // namespace ombrevale::webview::gtk_detail
