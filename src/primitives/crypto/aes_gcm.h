// AES-256-GCM with a 12-byte nonce and a 16-byte tag (OpenSSL libcrypto,
// which also runs without AES-NI).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "primitives/result.h"
#include "primitives/secure_memory.h"

namespace ombrevale::crypto {

inline constexpr std::size_t kAesKeySize = 32;
inline constexpr std::size_t kGcmNonceSize = 12;
inline constexpr std::size_t kGcmTagSize = 16;

// Why an AES-GCM call gave no result.
enum class GcmError : std::uint8_t {
    CipherFailure,  // the cipher could not be set up or run (a library failure)
    NotAuthentic,   // open only: input shorter than the tag, or the tag does not match
};

// Returns ciphertext || tag (plaintext.size() + 16 bytes), or CipherFailure.
// Takes a 32-byte key and a 12-byte nonce; other sizes abort (a caller bug).
Expected<std::vector<std::uint8_t>, GcmError> aes256_gcm_seal(
    std::span<const std::uint8_t> key, std::span<const std::uint8_t> nonce,
    std::span<const std::uint8_t> plaintext, std::span<const std::uint8_t> aad);

// Takes ciphertext || tag. Returns the plaintext; NotAuthentic when the input
// is shorter than the tag or authentication fails, CipherFailure when the
// cipher cannot be set up or run (nothing of the plaintext is returned or
// left behind then). Key and nonce sizes as for seal.
Expected<SecureBytes, GcmError> aes256_gcm_open(std::span<const std::uint8_t> key,
                                                std::span<const std::uint8_t> nonce,
                                                std::span<const std::uint8_t> sealed,
                                                std::span<const std::uint8_t> aad);

}  // namespace ombrevale::crypto
