/*
 * Derives BIP32 hierarchical keys and converts extended public keys and paths to and from text. A
 * master key comes from HMAC-SHA512 of a seed. derive_path copies the key and calls step once per
 * index, reusing one scratch buffer. Each step replaces the secret key, chain code, cached public
 * key, parent fingerprint, child number and depth. neuter copies the cached public parts into an
 * ExtendedPublicKey. derive_public_child performs unhardened derivation from the public parts
 * alone. The text functions write and read a fixed 78-byte base58check payload.
 */
#include "primitives/bitcoin/bip32.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

#include "primitives/bitcoin/base58.h"
#include "primitives/bitcoin/hashes.h"
#include "primitives/crypto/hash.h"

namespace ombrevale::btc {
namespace {

constexpr std::uint32_t kXpubVersion = 0x0488B21E;
constexpr std::uint32_t kTpubVersion = 0x043587CF;
// 4 version + 1 depth + 4 fingerprint + 4 child number + 32 chain code + 33 key = 78 bytes.
constexpr std::size_t kExtendedKeySize = 78;
constexpr std::size_t kKeySize = 32;
// The depth is stored in one byte, so 255 is the deepest key that can exist; a child of such a key
// is refused.
constexpr std::size_t kMaxDepth = 255;
constexpr std::string_view kMasterHmacKey = "Bitcoin seed";

// Big-endian, most significant byte first: 0x80000000 is written as 80 00 00 00.
void put_be32(std::uint8_t* out, std::uint32_t v) {
    out[0] = static_cast<std::uint8_t>(v >> 24);
    out[1] = static_cast<std::uint8_t>(v >> 16);
    out[2] = static_cast<std::uint8_t>(v >> 8);
    out[3] = static_cast<std::uint8_t>(v);
}

std::uint32_t get_be32(const std::uint8_t* in) {
    return (std::uint32_t{in[0]} << 24) | (std::uint32_t{in[1]} << 16) |
           (std::uint32_t{in[2]} << 8) | std::uint32_t{in[3]};
}

// The public key of a valid secret key, which cannot fail.
CompressedPublicKey public_key_of(const Secp256k1Context& ctx, const SecureBytes& secret_key) {
    auto key = public_key_from_secret(ctx, secret_key);
    if (!key) std::abort();
    return *key;
}

CompressedPublicKey serialize_compressed(const secp256k1_context* ctx,
                                         const secp256k1_pubkey& point) {
    CompressedPublicKey out{};
    std::size_t size = out.size();
    if (secp256k1_ec_pubkey_serialize(ctx, out.data(), &size, &point, SECP256K1_EC_COMPRESSED) !=
            1 ||
        size != out.size())
        std::abort();
    return out;
}

}  // namespace

Expected<ExtendedPrivateKey, Bip32Error> ExtendedPrivateKey::from_seed(
    const Secp256k1Context& ctx, std::span<const std::uint8_t> seed, KeyKind kind) {
    if (seed.size() < 16 || seed.size() > 64) return unexpected(Bip32Error::InvalidSeed);
    const auto hmac_key = std::span(reinterpret_cast<const std::uint8_t*>(kMasterHmacKey.data()),
                                    kMasterHmacKey.size());
    const SecureBytes i = crypto::hmac_sha512(hmac_key, seed);
    // Only the first 32 bytes of the 64-byte I, its left half, are read here. That left half
    // becomes the secret key, and the right half becomes the chain code.
    if (secp256k1_ec_seckey_verify(ctx.get(), i.data()) != 1)
        return unexpected(Bip32Error::InvalidKey);
    SecureBytes key(i.begin(), i.begin() + kKeySize);
    const CompressedPublicKey public_key = public_key_of(ctx, key);
    return ExtendedPrivateKey(std::move(key), SecureBytes(i.begin() + kKeySize, i.end()),
                              public_key, kind);
}

Expected<void, Bip32Error> ExtendedPrivateKey::step(const Secp256k1Context& ctx,
                                                    std::uint32_t index, SecureBytes& scratch) {
    // Checked before anything is modified, so this error leaves the key intact.
    if (depth_ == kMaxDepth) return unexpected(Bip32Error::DepthExceeded);
    // Copied before public_key_ is recomputed, because the parent's key is still needed for the
    // unhardened data and for the fingerprint.
    const CompressedPublicKey parent = public_key_;
    // Data: 0x00 || k_par || ser32(i) when hardened, serP(K_par) || ser32(i) otherwise.
    scratch.assign(37, 0);
    if (index >= kHardened) {
        std::copy(key_.begin(), key_.end(), scratch.begin() + 1);
    } else {
        std::copy(parent.begin(), parent.end(), scratch.begin());
    }
    put_be32(scratch.data() + 33, index);
    const SecureBytes i = crypto::hmac_sha512(chain_code_, scratch);
    // k_i = IL + k_par (mod n); libsecp256k1 refuses IL >= n and a zero sum.
    if (secp256k1_ec_seckey_tweak_add(ctx.get(), key_.data(), i.data()) != 1)
        return unexpected(Bip32Error::InvalidKey);
    // The chain code is overwritten only after the tweak succeeds.
    std::copy(i.begin() + kKeySize, i.end(), chain_code_.begin());
    public_key_ = public_key_of(ctx, key_);
    // The fingerprint is taken from the parent's public key, not the child's.
    const auto parent_hash = hash160(parent);
    std::copy_n(parent_hash.begin(), parent_fingerprint_.size(), parent_fingerprint_.begin());
    child_number_ = index;
    ++depth_;
    return {};
}

Expected<ExtendedPrivateKey, Bip32Error> ExtendedPrivateKey::derive_child(
    const Secp256k1Context& ctx, std::uint32_t index) const {
    // A one-step path, so both functions share the same error behaviour.
    return derive_path(ctx, std::span(&index, 1));
}

Expected<ExtendedPrivateKey, Bip32Error> ExtendedPrivateKey::derive_path(
    const Secp256k1Context& ctx, std::span<const std::uint32_t> path) const {
    // Each step works on a copy, so *this is unchanged even when a later step fails and leaves the
    // copy unusable.
    ExtendedPrivateKey key = *this;
    SecureBytes scratch;
    scratch.reserve(37);
    for (std::uint32_t index : path) OV_TRY_VOID(key.step(ctx, index, scratch));
    return key;
}

// The context goes unused because the public key was cached when the key was made.
ExtendedPublicKey ExtendedPrivateKey::neuter(const Secp256k1Context&) const {
    ExtendedPublicKey out;
    out.kind = kind_;
    out.depth = depth_;
    out.parent_fingerprint = parent_fingerprint_;
    out.child_number = child_number_;
    std::copy(chain_code_.begin(), chain_code_.end(), out.chain_code.begin());
    out.key = public_key_;
    return out;
}

Fingerprint key_fingerprint(const CompressedPublicKey& key) {
    const auto hash = hash160(key);
    Fingerprint out{};
    std::copy_n(hash.begin(), out.size(), out.begin());
    return out;
}

Expected<ExtendedPublicKey, Bip32Error> derive_public_child(const Secp256k1Context& ctx,
                                                            const ExtendedPublicKey& parent,
                                                            std::uint32_t index) {
    // Checked before the depth, so a hardened index at depth 255 reports HardenedFromPublic.
    if (index >= kHardened) return unexpected(Bip32Error::HardenedFromPublic);
    if (parent.depth == kMaxDepth) return unexpected(Bip32Error::DepthExceeded);
    secp256k1_pubkey point;
    if (secp256k1_ec_pubkey_parse(ctx.get(), &point, parent.key.data(), parent.key.size()) != 1)
        return unexpected(Bip32Error::InvalidExtendedKey);
    // This holds only public data: the 33-byte parent key, then the index in bytes 33 to 36.
    std::array<std::uint8_t, 37> data{};
    std::copy(parent.key.begin(), parent.key.end(), data.begin());
    put_be32(data.data() + 33, index);
    const SecureBytes i = crypto::hmac_sha512(parent.chain_code, data);
    // K_i = point(IL) + K_par; libsecp256k1 refuses IL >= n and the infinity.
    if (secp256k1_ec_pubkey_tweak_add(ctx.get(), &point, i.data()) != 1)
        return unexpected(Bip32Error::InvalidKey);
    ExtendedPublicKey child;
    child.kind = parent.kind;
    // The depth cannot exceed 255 here, because depth 255 was refused above.
    child.depth = static_cast<std::uint8_t>(parent.depth + 1);
    child.parent_fingerprint = key_fingerprint(parent.key);
    child.child_number = index;
    std::copy(i.begin() + kKeySize, i.end(), child.chain_code.begin());
    child.key = serialize_compressed(ctx.get(), point);
    return child;
}

std::string encode_extended_public_key(const ExtendedPublicKey& key) {
    std::array<std::uint8_t, kExtendedKeySize> payload{};
    // Any kind other than Main gets the tpub version.
    put_be32(payload.data(), key.kind == KeyKind::Main ? kXpubVersion : kTpubVersion);
    payload[4] = key.depth;
    std::copy(key.parent_fingerprint.begin(), key.parent_fingerprint.end(), payload.begin() + 5);
    put_be32(payload.data() + 9, key.child_number);
    std::copy(key.chain_code.begin(), key.chain_code.end(), payload.begin() + 13);
    std::copy(key.key.begin(), key.key.end(), payload.begin() + 45);
    return base58check_encode(payload);
}

Expected<ExtendedPublicKey, Bip32Error> parse_extended_public_key(const Secp256k1Context& ctx,
                                                                  std::string_view text) {
    const auto invalid = unexpected(Bip32Error::InvalidExtendedKey);
    const auto payload = base58check_decode(text, kExtendedKeySize);
    // The size is rechecked here even though it was also passed to the decoder.
    if (!payload || payload->size() != kExtendedKeySize) return invalid;
    const std::uint8_t* p = payload->data();
    ExtendedPublicKey key;
    // Any version not matched here, private versions included, is rejected by the default case.
    switch (get_be32(p)) {
        case kXpubVersion:
            key.kind = KeyKind::Main;
            break;
        case kTpubVersion:
            key.kind = KeyKind::Test;
            break;
        default:
            return invalid;
    }
    key.depth = p[4];
    std::copy_n(p + 5, key.parent_fingerprint.size(), key.parent_fingerprint.begin());
    key.child_number = get_be32(p + 9);
    std::copy_n(p + 13, key.chain_code.size(), key.chain_code.begin());
    std::copy_n(p + 45, key.key.size(), key.key.begin());
    // Only depth 0 is checked for consistency; for other depths any fingerprint and child number
    // are accepted.
    if (key.depth == 0 && (key.parent_fingerprint != Fingerprint{} || key.child_number != 0))
        return invalid;
    secp256k1_pubkey point;
    if ((key.key[0] != 0x02 && key.key[0] != 0x03) ||
        secp256k1_ec_pubkey_parse(ctx.get(), &point, key.key.data(), key.key.size()) != 1)
        return invalid;
    return key;
}

std::optional<DerivationPath> parse_derivation_path(std::string_view text) {
    // "m" alone yields an empty path.
    if (text.empty() || text[0] != 'm') return std::nullopt;
    text.remove_prefix(1);
    DerivationPath path;
    while (!text.empty()) {
        // Each step must begin with '/', which refuses an empty or trailing step. A path that
        // already has 255 steps refuses a further one.
        if (text[0] != '/' || path.size() == kMaxDepth) return std::nullopt;
        text.remove_prefix(1);
        std::size_t digits = 0;
        while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
        // A bare "0" is accepted, but "01" is refused. Ten digits can still exceed 2^31:
        // "2147483648" passes this test and is rejected by the next check.
        if (digits == 0 || digits > 10 || (digits > 1 && text[0] == '0')) return std::nullopt;
        std::uint64_t value = 0;
        // Every character in the range is a digit and the value fits in 64 bits, so the unchecked
        // result always parses.
        std::from_chars(text.data(), text.data() + digits, value);
        if (value >= kHardened) return std::nullopt;
        text.remove_prefix(digits);
        std::uint32_t index = static_cast<std::uint32_t>(value);
        // "m/84'" and "m/84h" both give 84 | kHardened = 0x80000054.
        if (!text.empty() && (text[0] == '\'' || text[0] == 'h')) {
            index |= kHardened;
            text.remove_prefix(1);
        }
        path.push_back(index);
    }
    return path;
}

// Hardened steps are always written with "'", so "m/0h" parses and formats back as "m/0'".
std::string format_derivation_path(std::span<const std::uint32_t> path) {
    std::string text = "m";
    for (std::uint32_t index : path) {
        text += '/';
        text += std::to_string(index & ~kHardened);
        if (index & kHardened) text += '\'';
    }
    return text;
}

}  // namespace ombrevale::btc
