// Argon2id version 1.3 (libsodium crypto_pwhash).
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "primitives/secure_memory.h"

namespace ombrevale::crypto {

struct Argon2Params {
    std::uint32_t memory_kib;   // memory cost in KiB
    std::uint32_t iterations;   // time cost (passes)
    std::uint32_t parallelism;  // lanes; libsodium supports exactly 1
};

// Derives out_len bytes from password and salt. Returns nullopt when the
// parameters are outside what the implementation supports (parallelism other
// than 1, salt not 16 bytes, out_len < 16, limits of libsodium) or memory
// cannot be had.
std::optional<SecureBytes> argon2id(std::span<const std::uint8_t> password,
                                    std::span<const std::uint8_t> salt, const Argon2Params& params,
                                    std::size_t out_len);

}  // namespace ombrevale::crypto
