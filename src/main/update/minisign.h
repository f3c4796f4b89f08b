// Minisign signatures (the format of the minisign tool), checked with
// libsodium. Releases are signed with minisign; the program trusts one
// public key, fixed in its configuration.
//
// Public-key file (two lines):
//   "untrusted comment: <text>"
//   Base64("Ed" || key id (8 bytes) || Ed25519 public key (32 bytes))
// Signature file (four lines):
//   "untrusted comment: <text>"
//   Base64(algorithm (2 bytes) || key id (8 bytes) || signature (64 bytes))
//   "trusted comment: <text>"
//   Base64(global signature (64 bytes))
// The algorithm is "Ed" (the signature is over the data itself) or "ED"
// (over the data's BLAKE2b-512 hash, which the tool writes by default). The
// global signature is over the signature's 64 bytes followed by the trusted
// comment's text, so the trusted comment cannot be changed either.
//
// Lines end with "\n" (a "\r" before it is dropped); the last line's
// newline may be missing. Base64 is standard with padding, read strictly.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "primitives/crypto/ed25519.h"
#include "primitives/result.h"

namespace ombrevale::shell::update {

using MinisignKeyId = std::array<std::uint8_t, 8>;

struct MinisignPublicKey {
    MinisignKeyId key_id{};
    crypto::Ed25519PublicKey key{};
};

enum class MinisignAlgorithm : std::uint8_t { Plain /* "Ed" */, Prehashed /* "ED" */ };

struct MinisignSignature {
    MinisignAlgorithm algorithm = MinisignAlgorithm::Prehashed;
    MinisignKeyId key_id{};
    crypto::Ed25519Signature signature{};
    std::string trusted_comment;  // the text after "trusted comment: "
    crypto::Ed25519Signature global_signature{};
};

// The key id as minisign prints it: the 8 bytes read as a little-endian
// number, 16 upper-case hex digits.
[[nodiscard]] std::string key_id_text(const MinisignKeyId& id);

// Reads the public-key file. Refuses a missing "untrusted comment: " line, a
// second line that is not Base64 of exactly 42 bytes beginning "Ed", and
// anything after it. Errors name what is wrong.
[[nodiscard]] Expected<MinisignPublicKey, std::string> read_public_key_file(std::string_view text);
// The same from the configured form: standard Base64 of the whole file.
[[nodiscard]] Expected<MinisignPublicKey, std::string> read_public_key(
    std::string_view base64_of_file);

// Reads the signature file, refusing any other shape: four lines with the
// two comment prefixes, the signature line Base64 of exactly 74 bytes with
// algorithm "Ed" or "ED", the last line Base64 of exactly 64 bytes.
[[nodiscard]] Expected<MinisignSignature, std::string> read_signature_file(std::string_view text);
// The same from the feed's form: standard Base64 of the whole file.
[[nodiscard]] Expected<MinisignSignature, std::string> read_signature(
    std::string_view base64_of_file);

// Checks `signature` for `data` under `key`: the key ids must be equal, the
// signature must verify over the data (or its BLAKE2b-512 hash for "ED") and
// the global signature over signature || trusted comment. The Ed25519 check
// is libsodium's, which also refuses non-canonical and small-order values.
[[nodiscard]] Expected<void, std::string> verify(const MinisignPublicKey& key,
                                                 const MinisignSignature& signature,
                                                 std::span<const std::uint8_t> data);

// BLAKE2b-512 as minisign prehashes with it, fed in pieces, so that a large
// package is verified without being held whole.
class MinisignHasher {
  public:
    MinisignHasher();
    void update(std::span<const std::uint8_t> piece);
    [[nodiscard]] std::array<std::uint8_t, 64> final();

  private:
    alignas(64) std::array<std::uint8_t, 384> state_{};  // crypto_generichash_state
};

// verify for a prehashed ("ED") signature, given the data's BLAKE2b-512
// hash. A plain ("Ed") signature is refused: it needs the data itself.
[[nodiscard]] Expected<void, std::string> verify_prehashed(const MinisignPublicKey& key,
                                                           const MinisignSignature& signature,
                                                           std::span<const std::uint8_t, 64> hash);

}  // namespace ombrevale::shell::update
