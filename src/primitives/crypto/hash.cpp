/*
 * Wraps OpenSSL libcrypto for SHA-256, RIPEMD-160, HMAC-SHA256/512 and PBKDF2-HMAC-SHA512, and
 * aborts the process on any library failure instead of returning an error. Fixed-size digests come
 * back as std::array, while HMAC and PBKDF2 output goes into SecureBytes. An empty key, password
 * or salt is passed as a pointer to a static zero byte with length zero. Sha256Stream owns one
 * OpenSSL digest context: the constructor initialises it, update feeds it and finish finalises it.
 */
#include "primitives/crypto/hash.h"
#include "primitives/bytes.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstdlib>

namespace ombrevale::crypto {
namespace {

// N must equal the digest size of md; the length check aborts when it does not, so a mismatched
// pair fails at its first call.
template <std::size_t N>
std::array<std::uint8_t, N> digest(const EVP_MD* md, std::span<const std::uint8_t> data) {
    std::array<std::uint8_t, N> out{};
    unsigned int len = 0;
    if (EVP_Digest(data.data(), data.size(), out.data(), &len, md, nullptr) != 1 || len != N)
        std::abort();
    return out;
}

SecureBytes hmac(const EVP_MD* md, std::span<const std::uint8_t> key,
                 std::span<const std::uint8_t> data) {
    // The output is sized from the algorithm itself, so one helper serves both SHA-256 (32 bytes)
    // and SHA-512 (64 bytes).
    SecureBytes out(static_cast<std::size_t>(EVP_MD_get_size(md)));
    unsigned int len = 0;
    // OpenSSL refuses a null key pointer even with length 0.
    static const std::uint8_t kEmpty = 0;
    const std::uint8_t* key_ptr = key.empty() ? &kEmpty : key.data();
    if (HMAC(md, key_ptr, static_cast<int>(key.size()), data.data(), data.size(), out.data(),
             &len) == nullptr ||
        len != out.size())
        std::abort();
    return out;
}

}  // namespace

Sha256Digest sha256(std::span<const std::uint8_t> data) {
    return digest<32>(EVP_sha256(), data);
}
Sha256Digest sha256(std::string_view data) {
    return sha256(bytes_of(data));
}

Ripemd160Digest ripemd160(std::span<const std::uint8_t> data) {
    Ripemd160Digest out{};
    // RIPEMD-160 is fetched by name, and the fetch returns null when no loaded provider offers it;
    // that case aborts.
    EVP_MD* md = EVP_MD_fetch(nullptr, "RIPEMD160", nullptr);
    if (md == nullptr) std::abort();
    unsigned int len = 0;
    const int ok = EVP_Digest(data.data(), data.size(), out.data(), &len, md, nullptr);
    // The fetched method is freed before the result is checked, so it is released on both the
    // success and the failure path.
    EVP_MD_free(md);
    if (ok != 1 || len != out.size()) std::abort();
    return out;
}

SecureBytes hmac_sha256(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data) {
    return hmac(EVP_sha256(), key, data);
}

SecureBytes hmac_sha512(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data) {
    return hmac(EVP_sha512(), key, data);
}

SecureBytes pbkdf2_hmac_sha512(std::span<const std::uint8_t> password,
                               std::span<const std::uint8_t> salt, std::uint32_t iterations,
                               std::size_t out_len) {
    // Both preconditions abort before anything is allocated.
    if (iterations == 0 || out_len == 0) std::abort();
    SecureBytes out(out_len);
    static const std::uint8_t kEmpty = 0;
    if (PKCS5_PBKDF2_HMAC(password.empty() ? reinterpret_cast<const char*>(&kEmpty)
                                           : reinterpret_cast<const char*>(password.data()),
                          static_cast<int>(password.size()), salt.empty() ? &kEmpty : salt.data(),
                          static_cast<int>(salt.size()), static_cast<int>(iterations), EVP_sha512(),
                          static_cast<int>(out_len), out.data()) != 1)
        std::abort();
    return out;
}

Sha256Stream::Sha256Stream() : ctx_(EVP_MD_CTX_new()) {
    if (ctx_ == nullptr ||
        EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(ctx_), EVP_sha256(), nullptr) != 1)
        std::abort();
}

Sha256Stream::~Sha256Stream() {
    EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(ctx_));
}

Sha256Stream& Sha256Stream::update(std::span<const std::uint8_t> data) {
    if (EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(ctx_), data.data(), data.size()) != 1)
        std::abort();
    return *this;
}

Sha256Stream& Sha256Stream::update(std::string_view data) {
    return update(bytes_of(data));
}

// The context is not re-initialised, so each stream gives one digest: construct, call update any
// number of times, then call finish once.
Sha256Digest Sha256Stream::finish() {
    Sha256Digest out{};
    unsigned int len = 0;
    if (EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(ctx_), out.data(), &len) != 1) std::abort();
    return out;
}

}  // namespace ombrevale::crypto
