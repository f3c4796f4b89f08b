// Ed25519 key pairs, signing (libsodium) and the two verification forms:
//  - strict RFC 8032 (libsodium): also refuses small-order public keys, small-order R
//    and non-canonical encodings. Used for server keys A and B.
//  - plain RFC 8032 (OpenSSL): the standard cofactorless check only. Used for server key C.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "primitives/secure_memory.h"

namespace ombrevale::crypto {

inline constexpr std::size_t kEd25519SeedSize = 32;
inline constexpr std::size_t kEd25519PublicKeySize = 32;
inline constexpr std::size_t kEd25519SignatureSize = 64;

using Ed25519PublicKey = std::array<std::uint8_t, 32>;
using Ed25519Signature = std::array<std::uint8_t, 64>;

// A key pair held from its 32-byte seed; the expanded secret is wiped on destruction.
class Ed25519KeyPair {
  public:
    // Takes exactly 32 seed bytes; another size aborts (a caller bug).
    static Ed25519KeyPair from_seed(std::span<const std::uint8_t> seed);
    const Ed25519PublicKey& public_key() const { return public_key_; }
    std::span<const std::uint8_t> seed() const { return {secret_.data(), 32}; }
    Ed25519Signature sign(std::span<const std::uint8_t> message) const;

  private:
    Ed25519KeyPair() = default;  // only from_seed makes one, so a pair always holds a key
    SecureBytes secret_;         // libsodium's 64-byte secret key: seed || public key
    Ed25519PublicKey public_key_{};
};

// Strict verification. False for any bad size, encoding, small-order key or R, or signature.
[[nodiscard]] bool ed25519_verify_strict(std::span<const std::uint8_t> public_key,
                                         std::span<const std::uint8_t> message,
                                         std::span<const std::uint8_t> signature);
// Plain RFC 8032 verification. False for any bad size or signature.
[[nodiscard]] bool ed25519_verify_plain(std::span<const std::uint8_t> public_key,
                                        std::span<const std::uint8_t> message,
                                        std::span<const std::uint8_t> signature);
// True when the 32 bytes decode to a point of the curve.
[[nodiscard]] bool ed25519_is_valid_point(std::span<const std::uint8_t> public_key);

}  // namespace ombrevale::crypto
