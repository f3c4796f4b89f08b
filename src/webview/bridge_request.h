// One request of the page's bridge, as native code reads it. The bridge
// script serialises each request in its isolated world to one JSON text
//
//   {"command":"unlock_wallet","kind":"invoke","bytes":false,"args":{...}}
//
// and posts that text, so WebKit hands over one string instead of
// converting an object graph of the page's making (a deep or huge one
// stalled or crashed it). Raw bytes travel as one string of standard
// Base64 with "bytes":true. Kinds other than "invoke" carry the kind alone,
// but "copy_secret", which carries "text": a secret for the clipboard.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "primitives/result.h"
#include "primitives/secure_memory.h"

namespace ombrevale::webview {

// The largest request text accepted, in bytes of UTF-8: the bridge script
// refuses a larger one before posting it, and native code again.
inline constexpr std::size_t kMaxRequestBytes = 16 * 1024 * 1024;
inline constexpr std::string_view kRequestTooLarge =
    "invoke refused: the request is larger than 16 MiB";

struct BridgeRequest {
    std::string kind;
    // The name exactly as sent, NUL characters included; a name that is not
    // well-formed UTF-16 (a lone surrogate) arrives with U+FFFD in place of
    // each lone surrogate, so it names no command and is shown in full.
    std::string command;
    // The arguments as compact JSON (wiped memory: they may hold
    // passwords); for bytes, one JSON string of their Base64; "{}" when the
    // request has none.
    SecureString args_json;
    bool bytes_payload = false;
    // For the kind "copy_secret": the text to put on the clipboard (wiped
    // memory).
    SecureString text;
};

// Reads one request text. The error's text, to answer the page with, when
// the text is over kMaxRequestBytes, is not JSON (nesting deeper than the
// JSON reader takes included) or not a request object.
[[nodiscard]] Expected<BridgeRequest, std::string> read_bridge_request(std::string_view text);

// name as an error text may show it: every byte that does not belong to a
// well-formed UTF-8 sequence becomes U+FFFD, the rest is kept, NUL
// included.
[[nodiscard]] std::string shown_name(std::string_view name);

}  // namespace ombrevale::webview
