#include "primitives/bitcoin/ecdsa.h"

#include <cstdlib>

namespace ombrevale::btc {

namespace {

CompressedPublicKey serialize_compressed(const secp256k1_pubkey& key) {
    CompressedPublicKey out{};
    std::size_t length = out.size();
    if (secp256k1_ec_pubkey_serialize(secp256k1_context_static, out.data(), &length, &key,
                                      SECP256K1_EC_COMPRESSED) != 1 ||
        length != out.size()) {
        std::abort();  // cannot happen for a parsed or created key
    }
    return out;
}

bool valid_secret_key(const Secp256k1Context& ctx, const SecureBytes& secret_key) {
    return secret_key.size() == 32 && secp256k1_ec_seckey_verify(ctx.get(), secret_key.data()) == 1;
}

// libsecp256k1 treats a null pointer as a caller bug and aborts, and an empty
// span may have one: lengths are checked before any call.
bool public_key_length(std::size_t size) {
    return size == 33 || size == 65;
}

}  // namespace

std::optional<CompressedPublicKey> parse_public_key(std::span<const std::uint8_t> bytes) {
    if (!public_key_length(bytes.size())) return std::nullopt;
    secp256k1_pubkey key;
    if (secp256k1_ec_pubkey_parse(secp256k1_context_static, &key, bytes.data(), bytes.size()) !=
        1) {
        return std::nullopt;
    }
    return serialize_compressed(key);
}

Expected<CompressedPublicKey, EcdsaError> public_key_from_secret(const Secp256k1Context& ctx,
                                                                 const SecureBytes& secret_key) {
    if (!valid_secret_key(ctx, secret_key)) return unexpected(EcdsaError::InvalidSecretKey);
    secp256k1_pubkey key;
    if (secp256k1_ec_pubkey_create(ctx.get(), &key, secret_key.data()) != 1) {
        return unexpected(EcdsaError::InvalidSecretKey);
    }
    return serialize_compressed(key);
}

Expected<std::vector<std::uint8_t>, EcdsaError> ecdsa_sign_der(const Secp256k1Context& ctx,
                                                               const Hash256& digest,
                                                               const SecureBytes& secret_key) {
    if (!valid_secret_key(ctx, secret_key)) return unexpected(EcdsaError::InvalidSecretKey);
    secp256k1_ecdsa_signature signature;
    // Null nonce function and data select RFC 6979 with no extra entropy.
    if (secp256k1_ecdsa_sign(ctx.get(), &signature, digest.data(), secret_key.data(), nullptr,
                             nullptr) != 1) {
        return unexpected(EcdsaError::InvalidSecretKey);
    }
    // libsecp256k1 already signs in low-S form; a normalisation that changes
    // anything would mean a broken library, so it aborts rather than sign.
    if (secp256k1_ecdsa_signature_normalize(ctx.get(), nullptr, &signature) != 0) std::abort();
    std::vector<std::uint8_t> der(72);
    std::size_t length = der.size();
    if (secp256k1_ecdsa_signature_serialize_der(ctx.get(), der.data(), &length, &signature) != 1) {
        std::abort();  // 72 bytes always suffice
    }
    der.resize(length);
    return der;
}

bool ecdsa_verify_der(const Secp256k1Context& ctx, const Hash256& digest,
                      std::span<const std::uint8_t> der, std::span<const std::uint8_t> public_key) {
    if (der.empty() || !public_key_length(public_key.size())) return false;
    secp256k1_ecdsa_signature signature;
    secp256k1_pubkey key;
    if (secp256k1_ecdsa_signature_parse_der(ctx.get(), &signature, der.data(), der.size()) != 1 ||
        secp256k1_ec_pubkey_parse(ctx.get(), &key, public_key.data(), public_key.size()) != 1) {
        return false;
    }
    // secp256k1_ecdsa_verify refuses high-S signatures itself.
    return secp256k1_ecdsa_verify(ctx.get(), &signature, digest.data(), &key) == 1;
}

}  // namespace ombrevale::btc
