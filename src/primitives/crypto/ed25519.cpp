/*
 * Implements Ed25519 over two libraries: libsodium makes key pairs, signs and runs the strict
 * check, while OpenSSL runs the plain check and the big-number arithmetic for point decoding.
 * from_seed and the strict check call ensure_sodium; sign relies on a pair existing only through
 * from_seed, which has already done so. OpenSSL objects are held in unique_ptrs with the deleters
 * below, so every early return frees them. Allocation or library faults abort, while bad keys or
 * signatures give false.
 */
#include "primitives/crypto/ed25519.h"

#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <sodium.h>

#include <cstdlib>
#include <memory>

#include "primitives/crypto/sodium_init.h"

namespace ombrevale::crypto {
namespace {

struct PkeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct MdCtxFree {
    void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};
struct BnFree {
    void operator()(BIGNUM* bn) const { BN_free(bn); }
};
struct BnCtxFree {
    void operator()(BN_CTX* ctx) const { BN_CTX_free(ctx); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;

// libsodium and OpenSSL want a valid pointer even for an empty message.
const std::uint8_t* message_ptr(std::span<const std::uint8_t> message) {
    static const std::uint8_t kEmpty = 0;
    return message.empty() ? &kEmpty : message.data();
}

// Allocation failure aborts, so the arithmetic below never sees a null BIGNUM.
Bn new_bn() {
    Bn bn(BN_new());
    if (!bn) std::abort();
    return bn;
}

Bn bn_from_dec(const char* decimal) {
    BIGNUM* bn = nullptr;
    // The decimal strings are fixed, so a parse failure can only come from allocation or the
    // library.
    if (BN_dec2bn(&bn, decimal) == 0) std::abort();
    return Bn(bn);
}

}  // namespace

Ed25519KeyPair Ed25519KeyPair::from_seed(std::span<const std::uint8_t> seed) {
    if (seed.size() != kEd25519SeedSize) std::abort();
    detail::ensure_sodium();
    Ed25519KeyPair pair;
    // The secret must be sized before libsodium writes 64 bytes into it; seed() relies on the seed
    // being the first 32 of them.
    pair.secret_.resize(crypto_sign_ed25519_SECRETKEYBYTES);
    if (crypto_sign_ed25519_seed_keypair(pair.public_key_.data(), pair.secret_.data(),
                                         seed.data()) != 0)
        std::abort();
    return pair;
}

Ed25519Signature Ed25519KeyPair::sign(std::span<const std::uint8_t> message) const {
    Ed25519Signature signature{};
    // The length out-parameter is null because a detached Ed25519 signature always has 64 bytes.
    if (crypto_sign_ed25519_detached(signature.data(), nullptr, message_ptr(message),
                                     message.size(), secret_.data()) != 0)
        std::abort();
    return signature;
}

bool ed25519_verify_strict(std::span<const std::uint8_t> public_key,
                           std::span<const std::uint8_t> message,
                           std::span<const std::uint8_t> signature) {
    // Wrong sizes are refused before libsodium is reached, since it reads a fixed 32 and 64 bytes
    // through these pointers.
    if (public_key.size() != kEd25519PublicKeySize || signature.size() != kEd25519SignatureSize)
        return false;
    detail::ensure_sodium();
    return crypto_sign_ed25519_verify_detached(signature.data(), message_ptr(message),
                                               message.size(), public_key.data()) == 0;
}

bool ed25519_verify_plain(std::span<const std::uint8_t> public_key,
                          std::span<const std::uint8_t> message,
                          std::span<const std::uint8_t> signature) {
    if (public_key.size() != kEd25519PublicKeySize || signature.size() != kEd25519SignatureSize)
        return false;
    // If OpenSSL cannot build the key, key is null and ok becomes false rather than aborting.
    std::unique_ptr<EVP_PKEY, PkeyFree> key(EVP_PKEY_new_raw_public_key(
        EVP_PKEY_ED25519, nullptr, public_key.data(), public_key.size()));
    std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
    // OpenSSL's Ed25519 takes no digest, hence the null digest in the init call, and it verifies
    // in one shot over the whole message.
    const bool ok = key && ctx &&
                    EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) == 1 &&
                    EVP_DigestVerify(ctx.get(), signature.data(), signature.size(),
                                     message_ptr(message), message.size()) == 1;
    // A refused signature leaves entries on this thread's error queue; drop them
    // so they cannot be mistaken for a later call's failure.
    if (!ok) ERR_clear_error();
    return ok;
}

bool ed25519_is_valid_point(std::span<const std::uint8_t> public_key) {
    if (public_key.size() != kEd25519PublicKeySize) return false;
    // Decoding as RFC 8032 5.1.3: y < p, and x^2 = (y^2 - 1) / (d y^2 + 1) must
    // have a root; x = 0 with the sign bit set is refused. The inputs are public,
    // so variable-time arithmetic is fine here.
    std::array<std::uint8_t, 32> y_bytes{};
    std::copy(public_key.begin(), public_key.end(), y_bytes.begin());
    // The top bit of the last byte carries the sign of x; clearing it leaves y as a 255-bit
    // little-endian number.
    const bool x_sign = (y_bytes[31] & 0x80) != 0;
    y_bytes[31] &= 0x7f;

    static const char* const kP =
        "57896044618658097711785492504343953926634992332820282019728792003956564819949";
    static const char* const kD =
        "37095705934669439343138083508754565189542113879843219016388785533085940283555";
    std::unique_ptr<BN_CTX, BnCtxFree> ctx(BN_CTX_new());
    if (!ctx) std::abort();
    const Bn p = bn_from_dec(kP);
    const Bn d = bn_from_dec(kD);
    Bn y(BN_lebin2bn(y_bytes.data(), static_cast<int>(y_bytes.size()), nullptr));
    if (!y) std::abort();
    // A y at or above the modulus is a non-canonical encoding and is refused.
    if (BN_cmp(y.get(), p.get()) >= 0) return false;

    Bn y2 = new_bn(), u = new_bn(), v = new_bn(), w = new_bn(), e = new_bn(), r = new_bn();
    // Computes u = y^2 - 1 and v = d*y^2 + 1 mod p, the numerator and denominator of x^2.
    bool ok = BN_mod_sqr(y2.get(), y.get(), p.get(), ctx.get()) == 1 &&
              BN_mod_sub(u.get(), y2.get(), BN_value_one(), p.get(), ctx.get()) == 1 &&
              BN_mod_mul(v.get(), d.get(), y2.get(), p.get(), ctx.get()) == 1 &&
              BN_mod_add(v.get(), v.get(), BN_value_one(), p.get(), ctx.get()) == 1;
    if (!ok) std::abort();
    // For example, bytes 01 00 … 00 give y = 1, u = 0 and x = 0, so they are accepted; the same
    // bytes with the last one 0x80 are refused.
    if (BN_is_zero(u.get())) return !x_sign;  // x = 0 has no negative form
    // v is never zero because d is not a square; Euler's criterion on u / v.
    ok = BN_mod_inverse(w.get(), v.get(), p.get(), ctx.get()) != nullptr &&
         BN_mod_mul(w.get(), w.get(), u.get(), p.get(), ctx.get()) == 1 &&
         BN_sub(e.get(), p.get(), BN_value_one()) == 1 && BN_rshift1(e.get(), e.get()) == 1 &&
         BN_mod_exp(r.get(), w.get(), e.get(), p.get(), ctx.get()) == 1;
    if (!ok) std::abort();
    // With u non-zero, w = u / v is non-zero, so r = w^((p-1)/2) is 1 exactly when w is a square
    // and a root x exists. Otherwise r is p - 1 and the bytes are not a point.
    return BN_is_one(r.get());
}

}  // namespace ombrevale::crypto
