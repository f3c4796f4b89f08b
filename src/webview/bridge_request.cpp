#include "webview/bridge_request.h"

#include <cstdint>
#include <optional>

#include "primitives/encoding/utf8.h"
#include "primitives/json/reader.h"
#include "primitives/json/writer.h"

namespace ombrevale::webview {

namespace {

// U+FFFD in UTF-8, used for each lone surrogate and for each byte shown_name cannot decode.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Encodes one code point as one to four UTF-8 bytes; e.g. 0xE9 gives 0xC3 0xA9 (0xC0|3, then
// 0x80|0x29).
void append_utf8(std::string& out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Reads the first four characters of text as hex digits of either case; "00e9" gives 0xE9, while
// fewer than four characters or any non-hex digit gives nullopt.
std::optional<std::uint32_t> hex4(std::string_view text) {
    if (text.size() < 4) return std::nullopt;
    std::uint32_t unit = 0;
    for (char c : text.substr(0, 4)) {
        unit <<= 4;
        if (c >= '0' && c <= '9')
            unit |= static_cast<std::uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            unit |= static_cast<std::uint32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            unit |= static_cast<std::uint32_t>(c - 'A' + 10);
        else
            return std::nullopt;
    }
    return unit;
}

struct ScannedName {
    std::string name;
    bool lone_surrogate = false;
};

// The JSON reader refuses a lone surrogate anywhere in the text, so a name
// that holds one would take the whole request with it. The bridge writes
// the name first; this reads that one string literal with U+FFFD for each
// lone surrogate. nullopt when the text does not begin that way or the
// literal is malformed (the reader then says why).
std::optional<ScannedName> scan_leading_command(std::string_view text) {
    constexpr std::string_view kHead = "{\"command\":\"";
    // Only the exact byte layout the bridge writes is scanned; any whitespace, or another key
    // first, leaves the text to the JSON reader.
    if (!text.starts_with(kHead)) return std::nullopt;
    text.remove_prefix(kHead.size());
    ScannedName out;
    while (!text.empty()) {
        const char c = text.front();
        // The closing quote ends the name; whatever follows it is not looked at here.
        if (c == '"') return out;
        if (c != '\\') {
            out.name += c;
            text.remove_prefix(1);
            continue;
        }
        if (text.size() < 2) return std::nullopt;
        const char escape = text[1];
        text.remove_prefix(2);
        switch (escape) {
            case '"':
            case '\\':
            case '/':
                out.name += escape;
                continue;
            case 'b':
                out.name += '\b';
                continue;
            case 'f':
                out.name += '\f';
                continue;
            case 'n':
                out.name += '\n';
                continue;
            case 'r':
                out.name += '\r';
                continue;
            case 't':
                out.name += '\t';
                continue;
            case 'u':
                break;
            default:
                return std::nullopt;
        }
        auto unit = hex4(text);
        if (!unit) return std::nullopt;
        text.remove_prefix(4);
        if (*unit >= 0xD800 && *unit <= 0xDBFF && text.starts_with("\\u")) {
            auto low = hex4(text.substr(2));
            if (low && *low >= 0xDC00 && *low <= 0xDFFF) {
                text.remove_prefix(6);
                append_utf8(out.name, 0x10000 + ((*unit - 0xD800) << 10) + (*low - 0xDC00));
                continue;
            }
        }
        // Reached by a high surrogate without a valid low one after it, or by a low surrogate
        // alone; an escape that follows an unpaired high surrogate is read on the next pass.
        if (*unit >= 0xD800 && *unit <= 0xDFFF) {
            out.lone_surrogate = true;
            out.name += kReplacement;
            continue;
        }
        append_utf8(out.name, *unit);
    }
    return std::nullopt;
}

std::string refused(std::string_view why) {
    return "invoke refused: " + std::string(why);
}

}  // namespace

Expected<BridgeRequest, std::string> read_bridge_request(std::string_view text) {
    if (text.size() > kMaxRequestBytes) return unexpected(std::string(kRequestTooLarge));
    // Only a lone surrogate takes this shortcut; a scanned name without one is parsed in full
    // below, so the reader still checks the rest of the request.
    if (auto scanned = scan_leading_command(text); scanned && scanned->lone_surrogate) {
        // Whatever else it holds, a request for no command is answered as
        // such.
        return BridgeRequest{"invoke", std::move(scanned->name), SecureString("{}"), false, {}};
    }
    json::ParseOptions options;
    options.max_depth = 128;  // the request object around arguments of depth 127
    auto parsed = json::parse(text, options);
    if (!parsed)
        return unexpected(refused("the request cannot be read: " + parsed.error().message));
    if (!parsed->is_object()) return unexpected(refused("the request is not an object"));
    const json::Value* kind = parsed->find("kind");
    if (kind == nullptr || !kind->is_string())
        return unexpected(refused("the request has no kind"));
    BridgeRequest request;
    request.kind = std::string(kind->as_string());
    // Only copy_secret carries text; it is read before the kind check below so that it leaves with
    // the early return.
    if (request.kind == "copy_secret") {
        const json::Value* text = parsed->find("text");
        if (text == nullptr || !text->is_string())
            return unexpected(refused("the text to copy must be a string"));
        request.text = SecureString(text->as_string());
    }
    // Every kind other than invoke returns here with empty arguments; command, bytes and args are
    // not looked at.
    if (request.kind != "invoke") {
        request.args_json = SecureString("{}");
        return request;
    }
    const json::Value* command = parsed->find("command");
    if (command == nullptr || !command->is_string())
        return unexpected(refused("command must be a string"));
    request.command = std::string(command->as_string());
    if (const json::Value* bytes = parsed->find("bytes"); bytes != nullptr) {
        if (!bytes->is_bool()) return unexpected(refused("bytes must be true or false"));
        request.bytes_payload = bytes->as_bool();
    }
    const json::Value* args = parsed->find("args");
    if (args == nullptr) {
        // A bytes request needs its Base64 string; an absent args is allowed only for an invoke
        // without bytes, which gets "{}".
        if (request.bytes_payload) return unexpected(refused("bytes must travel as Base64"));
        request.args_json = SecureString("{}");
        return request;
    }
    if (request.bytes_payload && !args->is_string())
        return unexpected(refused("bytes must travel as Base64"));
    // The parsed args value is written back out as compact JSON into the wiped buffer, whatever
    // its layout was in the request.
    json::Writer(request.args_json).value(*args);
    return request;
}

std::string shown_name(std::string_view name) {
    std::string shown;
    shown.reserve(name.size());
    while (!name.empty()) {
        // A well-formed sequence is copied as it is; a byte that starts none becomes U+FFFD and
        // decoding resumes at the next byte, so "a\xFFb" is shown as "a", U+FFFD, "b".
        if (auto scalar = encoding::utf8_decode_next(name)) {
            shown.append(name.substr(0, scalar->length));
            name.remove_prefix(scalar->length);
        } else {
            shown += kReplacement;
            name.remove_prefix(1);
        }
    }
    return shown;
}

}  // namespace ombrevale::webview
