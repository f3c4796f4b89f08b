/*
 * Builds error messages in wiping storage, appending the place as decimal numbers, and wipes the
 * message when a JsonError is destroyed.
 */
#include "primitives/json/json_error.h"

#include <charconv>

#include "primitives/secure_memory.h"

namespace ombrevale::json {
namespace {

void append_decimal(SecureString& out, std::size_t n) {
    // 24 characters hold any 64-bit size_t in decimal, which needs at most 20 digits.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
    out.append(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

}  // namespace

JsonError::~JsonError() {
    secure_wipe(message);
}

JsonError error_at(std::string_view message, Position where) {
    SecureString text(message);
    if (where.known()) {
        text.append(" at line ");
        append_decimal(text, where.line);
        text.append(" column ");
        append_decimal(text, where.column);
    }
    // This is the only copy of the assembled text into non-wiping std::string storage; the
    // JsonError holding it wipes it later.
    return JsonError(std::string(text.view()));
}

}  // namespace ombrevale::json
