/*
 * Wraps OpenSSL's EVP cipher interface for AES-256-GCM seal and open. Both paths call in the same
 * order: check sizes, start a context with key, nonce and all associated data, transform the body
 * in chunks of at most 1 GiB, then finish. Seal appends the tag it reads out afterwards; open
 * installs the expected tag before finishing, so the final call is the authentication check. Any
 * library failure clears OpenSSL's error queue and reports CipherFailure.
 */
#include "primitives/crypto/aes_gcm.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace ombrevale::crypto {
namespace {

struct CtxFree {
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

// OpenSSL counts in int; feed long inputs in pieces it can take.
constexpr std::size_t kChunk = 1u << 30;

void check_sizes(std::span<const std::uint8_t> key, std::span<const std::uint8_t> nonce) {
    // Checked before any OpenSSL call, because AES-256-GCM reads exactly 32 key bytes and, by
    // default, 12 nonce bytes from these pointers.
    if (key.size() != kAesKeySize || nonce.size() != kGcmNonceSize) std::abort();
}

// The library failed: drop its error queue and report the cipher unusable.
Unexpected<GcmError> cipher_failure() {
    ERR_clear_error();
    return unexpected(GcmError::CipherFailure);
}

Expected<CipherCtx, GcmError> start(bool encrypt, std::span<const std::uint8_t> key,
                                    std::span<const std::uint8_t> nonce,
                                    std::span<const std::uint8_t> aad) {
    CipherCtx ctx(EVP_CIPHER_CTX_new());
    if (!ctx || EVP_CipherInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), nonce.data(),
                                  encrypt ? 1 : 0) != 1)
        return cipher_failure();
    // Associated data must be fed before any plaintext or ciphertext; the null output pointer
    // marks these updates as AAD, and an empty aad skips the loop.
    for (std::size_t at = 0; at < aad.size(); at += kChunk) {
        const std::size_t n = std::min(kChunk, aad.size() - at);
        int out_len = 0;
        if (EVP_CipherUpdate(ctx.get(), nullptr, &out_len, aad.data() + at, static_cast<int>(n)) !=
            1)
            return cipher_failure();
    }
    return ctx;
}

// Runs the cipher over in, writing the same number of bytes to out.
Expected<void, GcmError> transform(EVP_CIPHER_CTX* ctx, std::span<const std::uint8_t> in,
                                   std::uint8_t* out) {
    for (std::size_t at = 0; at < in.size(); at += kChunk) {
        const std::size_t n = std::min(kChunk, in.size() - at);
        int out_len = 0;
        // GCM is a stream mode, so each update must return exactly as many bytes as went in; any
        // other count is treated as a library failure.
        if (EVP_CipherUpdate(ctx, out + at, &out_len, in.data() + at, static_cast<int>(n)) != 1 ||
            static_cast<std::size_t>(out_len) != n)
            return cipher_failure();
    }
    return {};
}

}  // namespace

Expected<std::vector<std::uint8_t>, GcmError> aes256_gcm_seal(
    std::span<const std::uint8_t> key, std::span<const std::uint8_t> nonce,
    std::span<const std::uint8_t> plaintext, std::span<const std::uint8_t> aad) {
    check_sizes(key, nonce);
    OV_TRY(const CipherCtx ctx, start(true, key, nonce, aad));
    // One buffer holds ciphertext then tag: a 5-byte plaintext gives 21 bytes, with the tag at
    // offsets 5 to 20.
    std::vector<std::uint8_t> sealed(plaintext.size() + kGcmTagSize);
    OV_TRY_VOID(transform(ctx.get(), plaintext, sealed.data()));
    int final_len = 0;
    // The final call must write nothing in GCM, and only after it is the tag available, copied
    // into the last 16 bytes.
    if (EVP_EncryptFinal_ex(ctx.get(), sealed.data() + plaintext.size(), &final_len) != 1 ||
        final_len != 0 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kGcmTagSize),
                            sealed.data() + plaintext.size()) != 1)
        return cipher_failure();
    return sealed;
}

Expected<SecureBytes, GcmError> aes256_gcm_open(std::span<const std::uint8_t> key,
                                                std::span<const std::uint8_t> nonce,
                                                std::span<const std::uint8_t> sealed,
                                                std::span<const std::uint8_t> aad) {
    check_sizes(key, nonce);
    // Exactly 16 bytes is accepted as an empty ciphertext followed by its tag.
    if (sealed.size() < kGcmTagSize) return unexpected(GcmError::NotAuthentic);
    const auto ciphertext = sealed.first(sealed.size() - kGcmTagSize);
    // OpenSSL takes the expected tag through a non-const pointer; it only reads it.
    std::array<std::uint8_t, kGcmTagSize> tag{};
    std::copy(sealed.end() - kGcmTagSize, sealed.end(), tag.begin());

    OV_TRY(const CipherCtx ctx, start(false, key, nonce, aad));
    // On every failure below, plaintext's storage is wiped as it goes out of scope.
    SecureBytes plaintext(ciphertext.size());
    OV_TRY_VOID(transform(ctx.get(), ciphertext, plaintext.data()));
    // The expected tag must be set before EVP_DecryptFinal_ex, which compares it against the
    // computed one.
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kGcmTagSize),
                            tag.data()) != 1)
        return cipher_failure();
    std::array<std::uint8_t, kGcmTagSize> no_output{};  // GCM writes nothing at the end
    int final_len = 0;
    // A failing final step means the tag did not match, so it is reported as NotAuthentic rather
    // than CipherFailure and the decrypted bytes are not returned.
    if (EVP_DecryptFinal_ex(ctx.get(), no_output.data(), &final_len) != 1) {
        ERR_clear_error();
        return unexpected(GcmError::NotAuthentic);
    }
    return plaintext;
}

}  // namespace ombrevale::crypto
