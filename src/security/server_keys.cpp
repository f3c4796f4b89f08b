/*
 * Supplies the built-in pinned server keys and turns a key's hex text into its 32 bytes, refusing
 * any other length.
 */
#include "security/server_keys.h"

#include <algorithm>

#include "ombrevale/server_keys.h"
#include "primitives/encoding/hex.h"

namespace ombrevale {

// The configured hex texts are copied unchecked; they are validated only when decoded.
ServerKeys ServerKeys::built_in() {
    return ServerKeys{build::kServerKeyAHex, build::kServerKeyBHex, build::kServerKeyCHex};
}

std::optional<std::array<std::uint8_t, 32>> decode_server_key(std::string_view hex) {
    const auto bytes = encoding::hex_decode(hex);
    if (!bytes || bytes->size() != 32) return std::nullopt;
    std::array<std::uint8_t, 32> key{};
    std::ranges::copy(*bytes, key.begin());
    return key;
}

}  // namespace ombrevale
