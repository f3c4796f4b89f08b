// Helpers of the update facility's tests: the committed fixtures under
// tests/data/update and a minisign signer on libsodium (checked against the
// minisign tool's own signatures in minisign_test.cpp), so that tests can
// sign packages they build.
#pragma once

#include <sodium.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "main/update/minisign.h"
#include "ombrevale/test_paths.h"
#include "primitives/crypto/ed25519.h"
#include "primitives/crypto/hash.h"
#include "primitives/encoding/base64.h"

namespace ombrevale::shell::update::test {

// The tests' limit on a connection, a feed or a package from their own
// server. It is there to end a hang, not to judge speed: a sanitized build
// on a machine busy with other work takes many times its quiet time
// (seconds at most), and each transfer must still finish well inside it.
inline constexpr std::chrono::minutes kTransferHangGuard{5};

inline std::string fixture_path(std::string_view name) {
    return std::string(OMBREVALE_TEST_DATA_DIR) + "/" + std::string(name);
}

inline std::string read_text(std::string_view name) {
    std::ifstream in(fixture_path(name), std::ios::binary);
    if (!in) throw std::runtime_error("missing fixture " + std::string(name));
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::vector<std::uint8_t> read_bytes(std::string_view name) {
    const std::string text = read_text(name);
    return {text.begin(), text.end()};
}

inline std::string base64_of(std::string_view text) {
    return encoding::base64_encode(
        std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

inline std::span<const std::uint8_t> bytes_of(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A minisign signing key: an Ed25519 key pair and its key id.
class MinisignSigner {
  public:
    // The development update key of tests/data/dev-update-key.pem (PKCS #8:
    // the seed is the last 32 bytes of the DER), with the key id
    // scripts/gen-dev-update-key derives (first 8 bytes of SHA-256 of the
    // public key).
    static MinisignSigner development() {
        const std::string pem = read_text("dev-update-key.pem");
        const auto begin = pem.find("-----BEGIN PRIVATE KEY-----\n");
        const auto end = pem.find("\n-----END PRIVATE KEY-----");
        if (begin == std::string::npos || end == std::string::npos)
            throw std::runtime_error("bad development key");
        const std::size_t body = begin + 28;
        const auto der = encoding::base64_decode(pem.substr(body, end - body));
        if (!der || der->size() < 32) throw std::runtime_error("bad development key");
        return MinisignSigner(std::span(*der).last(32));
    }
    // A key from a fixed seed byte, for a second, different key.
    static MinisignSigner from_byte(std::uint8_t byte) {
        std::array<std::uint8_t, 32> seed;
        seed.fill(byte);
        return MinisignSigner(seed);
    }

    const MinisignKeyId& key_id() const { return key_id_; }

    // The two-line public-key file, and its Base64 (the configured form).
    std::string public_key_file() const {
        std::vector<std::uint8_t> blob{'E', 'd'};
        blob.insert(blob.end(), key_id_.begin(), key_id_.end());
        blob.insert(blob.end(), pair_.public_key().begin(), pair_.public_key().end());
        return "untrusted comment: minisign public key " + key_id_text(key_id_) + "\n" +
               encoding::base64_encode(blob) + "\n";
    }
    std::string public_key() const { return base64_of(public_key_file()); }

    // The four-line signature file of `data`, as the minisign tool writes it.
    std::string signature_file(std::span<const std::uint8_t> data, bool prehashed = true,
                               std::string_view trusted_comment = "timestamp:1700000000") const {
        std::vector<std::uint8_t> signed_data(data.begin(), data.end());
        if (prehashed) {
            signed_data.assign(crypto_generichash_BYTES_MAX, 0);
            crypto_generichash(signed_data.data(), signed_data.size(), data.data(), data.size(),
                               nullptr, 0);
        }
        return signature_file_over(signed_data, prehashed, trusted_comment);
    }
    // The Base64 of a prehashed signature file, given the data's BLAKE2b-512
    // hash (data too large to hold).
    std::string signature_of_hash(std::span<const std::uint8_t> hash) const {
        return base64_of(signature_file_over(hash, true, "timestamp:1700000000"));
    }

  private:
    std::string signature_file_over(std::span<const std::uint8_t> signed_data, bool prehashed,
                                    std::string_view trusted_comment) const {
        const auto signature = pair_.sign(signed_data);
        std::vector<std::uint8_t> line{'E', static_cast<std::uint8_t>(prehashed ? 'D' : 'd')};
        line.insert(line.end(), key_id_.begin(), key_id_.end());
        line.insert(line.end(), signature.begin(), signature.end());
        std::vector<std::uint8_t> global(signature.begin(), signature.end());
        global.insert(global.end(), trusted_comment.begin(), trusted_comment.end());
        const auto global_signature = pair_.sign(global);
        return "untrusted comment: signature from minisign secret key\n" +
               encoding::base64_encode(line) +
               "\ntrusted comment: " + std::string(trusted_comment) + "\n" +
               encoding::base64_encode(global_signature) + "\n";
    }

  public:
    // Its Base64 (the feed's form).
    std::string signature(std::span<const std::uint8_t> data, bool prehashed = true) const {
        return base64_of(signature_file(data, prehashed));
    }

  private:
    explicit MinisignSigner(std::span<const std::uint8_t> seed)
        : pair_(crypto::Ed25519KeyPair::from_seed(seed)) {
        const auto digest = crypto::sha256(pair_.public_key());
        std::copy_n(digest.begin(), key_id_.size(), key_id_.begin());
    }
    crypto::Ed25519KeyPair pair_;
    MinisignKeyId key_id_{};
};

}  // namespace ombrevale::shell::update::test
