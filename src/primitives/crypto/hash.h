// Hash functions and MACs (OpenSSL libcrypto). Outputs that may be secret
// (HMAC, PBKDF2) are returned in SecureBytes.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "primitives/secure_memory.h"

namespace ombrevale::crypto {

using Sha256Digest = std::array<std::uint8_t, 32>;
using Ripemd160Digest = std::array<std::uint8_t, 20>;

Sha256Digest sha256(std::span<const std::uint8_t> data);
Sha256Digest sha256(std::string_view data);
Ripemd160Digest ripemd160(std::span<const std::uint8_t> data);

// HMAC with keys of any length (long keys are hashed first, as the standard says).
SecureBytes hmac_sha256(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data);
SecureBytes hmac_sha512(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data);

// PBKDF2-HMAC-SHA512. Takes iterations >= 1 and out_len >= 1; aborts otherwise
// (a caller bug, never input).
SecureBytes pbkdf2_hmac_sha512(std::span<const std::uint8_t> password,
                               std::span<const std::uint8_t> salt, std::uint32_t iterations,
                               std::size_t out_len);

// Incremental SHA-256 for texts assembled in parts.
class Sha256Stream {
  public:
    Sha256Stream();
    ~Sha256Stream();
    Sha256Stream(const Sha256Stream&) = delete;
    Sha256Stream& operator=(const Sha256Stream&) = delete;
    Sha256Stream& update(std::span<const std::uint8_t> data);
    Sha256Stream& update(std::string_view data);
    Sha256Digest finish();

  private:
    void* ctx_;
};

}  // namespace ombrevale::crypto
