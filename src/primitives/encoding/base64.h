// Base64: standard alphabet with "=" padding, decoded strictly (canonical
// padding, no whitespace, no non-zero surplus bits); and URL-safe without
// padding, for the one token that uses it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "primitives/secure_memory.h"

namespace ombrevale::encoding {

std::string base64_encode(std::span<const std::uint8_t> bytes);
// nullopt on any non-canonical input.
std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text);
// The same, into wiping storage, for secrets.
std::optional<SecureBytes> base64_decode_secure(std::string_view text);

std::string base64url_encode_unpadded(std::span<const std::uint8_t> bytes);
// Refuses padding, whitespace, a length of 1 mod 4 and non-zero surplus bits.
std::optional<std::vector<std::uint8_t>> base64url_decode_unpadded(std::string_view text);

}  // namespace ombrevale::encoding
