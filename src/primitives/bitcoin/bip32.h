// BIP32 hierarchical deterministic keys: the master key of a seed, private and
// public child derivation, key fingerprints, extended public keys in their
// base58check text, and derivation paths. Private extended keys are never
// written out; their secret key and chain code live in wiped memory.
//
// Every function that touches curve points takes the caller's
// Secp256k1Context, so one randomised context serves a whole derivation.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "primitives/bitcoin/ecdsa.h"
#include "primitives/bitcoin/network.h"
#include "primitives/bitcoin/secp256k1_context.h"
#include "primitives/result.h"
#include "primitives/secure_memory.h"

namespace ombrevale::btc {

// Index bit of a hardened step.
inline constexpr std::uint32_t kHardened = 0x80000000u;

enum class Bip32Error : std::uint8_t {
    InvalidSeed,         // seed not 16 to 64 bytes
    InvalidKey,          // the derived key is invalid (BIP32's rare unusable index)
    HardenedFromPublic,  // a hardened child asked of a public key
    DepthExceeded,       // a child of a key at depth 255
    InvalidExtendedKey,  // text refused by parse_extended_public_key
};

using Fingerprint = std::array<std::uint8_t, 4>;
using ChainCode = std::array<std::uint8_t, 32>;
// Steps of a path from the master key; hardened steps carry kHardened.
using DerivationPath = std::vector<std::uint32_t>;

// An extended public key. Its chain code is public: it is part of the text.
struct ExtendedPublicKey {
    KeyKind kind = KeyKind::Main;  // xpub (Main) or tpub (Test) version
    std::uint8_t depth = 0;
    Fingerprint parent_fingerprint{};
    std::uint32_t child_number = 0;
    ChainCode chain_code{};
    CompressedPublicKey key{};
    bool operator==(const ExtendedPublicKey&) const = default;
};

// A private extended key. Copies are independent and wiped on release; a
// moved-from key may only be destroyed or assigned to.
class ExtendedPrivateKey {
  public:
    // The master key of a seed: HMAC-SHA512 under the key "Bitcoin seed".
    // The kind only chooses the version of extended public keys made from it.
    // Errors: InvalidSeed when the seed is not 16 to 64 bytes; InvalidKey when
    // the left half is zero or not below the curve order.
    static Expected<ExtendedPrivateKey, Bip32Error> from_seed(const Secp256k1Context& ctx,
                                                              std::span<const std::uint8_t> seed,
                                                              KeyKind kind);

    // The child at index (hardened when index >= kHardened). Errors:
    // DepthExceeded at depth 255; InvalidKey when BIP32 declares the child
    // invalid (the left half of I not below the order, or a zero key); never
    // a substitute key.
    Expected<ExtendedPrivateKey, Bip32Error> derive_child(const Secp256k1Context& ctx,
                                                          std::uint32_t index) const;
    // The key at the end of path below this key (an empty path gives a
    // copy). Errors as derive_child at the first step that fails.
    Expected<ExtendedPrivateKey, Bip32Error> derive_path(const Secp256k1Context& ctx,
                                                         std::span<const std::uint32_t> path) const;

    // The public key, compressed (33 bytes). It is computed once, when this
    // key is made: every child step needs its parent's, for the fingerprint
    // and the unhardened data, so deriving many children of one key costs one
    // point multiplication each. The context is no longer needed here (nor
    // by neuter); the parameter stays so that callers are unchanged.
    CompressedPublicKey public_key(const Secp256k1Context&) const { return public_key_; }
    // The extended public key of this key (BIP32 neutering).
    ExtendedPublicKey neuter(const Secp256k1Context& ctx) const;

    KeyKind kind() const { return kind_; }
    std::uint8_t depth() const { return depth_; }
    const Fingerprint& parent_fingerprint() const { return parent_fingerprint_; }
    std::uint32_t child_number() const { return child_number_; }
    // The 32-byte secret key, valid for secp256k1 (1 to n - 1), in the form
    // ecdsa_sign_der takes.
    const SecureBytes& secret_key() const { return key_; }
    // The 32-byte chain code.
    const SecureBytes& chain_code() const { return chain_code_; }

  private:
    ExtendedPrivateKey(SecureBytes key, SecureBytes chain_code, CompressedPublicKey public_key,
                       KeyKind kind)
        : key_(std::move(key)),
          chain_code_(std::move(chain_code)),
          public_key_(public_key),
          kind_(kind) {}
    // Replaces this key with its child at index; on error this key is unusable.
    Expected<void, Bip32Error> step(const Secp256k1Context& ctx, std::uint32_t index,
                                    SecureBytes& scratch);

    SecureBytes key_;                 // 32 bytes
    SecureBytes chain_code_;          // 32 bytes
    CompressedPublicKey public_key_;  // of key_
    KeyKind kind_;
    std::uint8_t depth_ = 0;
    Fingerprint parent_fingerprint_{};
    std::uint32_t child_number_ = 0;
};

// The first 4 bytes of HASH160 of a compressed public key.
Fingerprint key_fingerprint(const CompressedPublicKey& key);

// The public child at a non-hardened index. Errors: HardenedFromPublic for an
// index >= kHardened; DepthExceeded at depth 255; InvalidKey when the left
// half of I is not below the order or the sum is the point at infinity;
// InvalidExtendedKey when parent.key is not a valid point.
Expected<ExtendedPublicKey, Bip32Error> derive_public_child(const Secp256k1Context& ctx,
                                                            const ExtendedPublicKey& parent,
                                                            std::uint32_t index);

// The base58check text of the key with version 0488B21E ("xpub") or 043587CF
// ("tpub").
std::string encode_extended_public_key(const ExtendedPublicKey& key);

// Parses the text of an extended public key. Error InvalidExtendedKey when the
// checksum fails, the payload is not 78 bytes, the version is neither xpub
// nor tpub (private versions included), depth 0 comes with a non-zero parent
// fingerprint or child number, or the key is not a compressed point on the
// curve (prefix 02 or 03).
Expected<ExtendedPublicKey, Bip32Error> parse_extended_public_key(const Secp256k1Context& ctx,
                                                                  std::string_view text);

// Parses "m" followed by "/" steps, each a decimal index below 2^31 without
// sign or leading zeros, optionally followed by "'" or "h" for hardened, as in
// "m/84'/1'/0'/0/5". At most 255 steps. nullopt for anything else (no white
// space, no empty step, no trailing "/").
std::optional<DerivationPath> parse_derivation_path(std::string_view text);

// "m" and the steps, hardened ones written with "'" (e.g. "m/84'/1'/0'").
std::string format_derivation_path(std::span<const std::uint32_t> path);

}  // namespace ombrevale::btc
