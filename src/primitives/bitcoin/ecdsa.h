// ECDSA over secp256k1 (libsecp256k1): deterministic RFC 6979 signatures in
// low-S DER form, compressed public keys, verification.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "primitives/bitcoin/secp256k1_context.h"
#include "primitives/bitcoin/transaction.h"
#include "primitives/result.h"
#include "primitives/secure_memory.h"

namespace ombrevale::btc {

// SEC1 compressed point: 0x02 or 0x03, then the 32-byte x coordinate.
using CompressedPublicKey = std::array<std::uint8_t, 33>;

enum class EcdsaError : std::uint8_t {
    InvalidSecretKey,  // not 32 bytes, zero, or not below the group order
};

// The compressed form of a SEC1 public key of 33 bytes (compressed) or 65
// bytes (uncompressed or hybrid); nullopt when it is not a point on the
// curve. Needs no secret, so it uses libsecp256k1's static context.
std::optional<CompressedPublicKey> parse_public_key(std::span<const std::uint8_t> bytes);

// The compressed public key of the 32-byte `secret_key`.
Expected<CompressedPublicKey, EcdsaError> public_key_from_secret(const Secp256k1Context& ctx,
                                                                 const SecureBytes& secret_key);

// Signs `digest` with `secret_key` using libsecp256k1's RFC 6979 nonce
// function without extra data, so equal inputs give equal signatures. The
// result is the DER encoding (at most 72 bytes) of a low-S signature.
Expected<std::vector<std::uint8_t>, EcdsaError> ecdsa_sign_der(const Secp256k1Context& ctx,
                                                               const Hash256& digest,
                                                               const SecureBytes& secret_key);

// True when `der` is a strict DER, low-S signature of `digest` by
// `public_key` (33 or 65 bytes). Anything unparsable is false.
[[nodiscard]] bool ecdsa_verify_der(const Secp256k1Context& ctx, const Hash256& digest,
                                    std::span<const std::uint8_t> der,
                                    std::span<const std::uint8_t> public_key);

}  // namespace ombrevale::btc
