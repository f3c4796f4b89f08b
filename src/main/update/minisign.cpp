/*
 * Reads minisign public-key and signature files and checks data against them with libsodium. The
 * readers split the text into lines, check the comment prefixes and the Base64 payload sizes, and
 * copy the two-byte algorithm tag, the eight-byte key id and the key or signature out of the
 * decoded bytes. verify first matches key ids, then checks the Ed25519 signature over the data
 * (Plain) or over its 64-byte BLAKE2b hash (Prehashed), and last the global signature over the
 * signature followed by the trusted comment. MinisignHasher lets a caller hash a large package in
 * pieces for verify_prehashed.
 */
#include "main/update/minisign.h"

#include <sodium.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "primitives/crypto/sodium_init.h"
#include "primitives/encoding/base64.h"

namespace ombrevale::shell::update {
namespace {

constexpr std::string_view kUntrusted = "untrusted comment: ";
constexpr std::string_view kTrusted = "trusted comment: ";
// Decoded key line: a two-byte algorithm tag, an eight-byte key id and a 32-byte Ed25519 public
// key, 42 bytes in all.
constexpr std::size_t kPublicKeyBytes = 2 + 8 + 32;
// Decoded signature line: the tag, the key id and a 64-byte Ed25519 signature, 74 bytes in all.
constexpr std::size_t kSignatureBytes = 2 + 8 + 64;

// The lines of a small text file: split at "\n", one "\r" before it
// dropped, and no empty last line for a final newline.
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // For "a\r\nb\n" this yields "a" and "b"; an empty line in the middle stays as an empty
        // entry.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

bool starts_with(std::string_view text, std::string_view prefix) {
    // substr clamps to the text's length, so a text shorter than the prefix just compares unequal.
    return text.substr(0, prefix.size()) == prefix;
}

// Decodes one Base64 line that must hold exactly `size` bytes.
std::optional<std::vector<std::uint8_t>> decode_line(std::string_view line, std::size_t size) {
    auto bytes = encoding::base64_decode(line);
    // A line that decodes to another length is refused in the same way as bad Base64.
    if (!bytes || bytes->size() != size) return std::nullopt;
    return bytes;
}

Expected<std::string, std::string> decode_file(std::string_view base64, std::string_view what) {
    auto bytes = encoding::base64_decode(base64);
    if (!bytes) return unexpected(std::string(what) + " is not standard Base64");
    return std::string(bytes->begin(), bytes->end());
}

template <std::size_t N>
void copy_into(std::array<std::uint8_t, N>& out, const std::vector<std::uint8_t>& from,
               std::size_t at) {
    std::copy_n(from.begin() + static_cast<std::ptrdiff_t>(at), N, out.begin());
}

}  // namespace

std::string key_id_text(const MinisignKeyId& id) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    // Bytes are written from last to first, so the id reads as a little-endian number in hex:
    // bytes 01 02 ... 08 give 0807060504030201.
    for (std::size_t i = id.size(); i-- > 0;) {
        out += kDigits[id[i] >> 4];
        out += kDigits[id[i] & 0x0f];
    }
    return out;
}

Expected<MinisignPublicKey, std::string> read_public_key_file(std::string_view text) {
    const std::string prefix = "the update public key is not a minisign public key: ";
    const auto lines = lines_of(text);
    if (lines.size() != 2) return unexpected(prefix + "it must have exactly two lines");
    if (!starts_with(lines[0], kUntrusted))
        return unexpected(prefix + "the first line is not an untrusted comment");
    const auto bytes = decode_line(lines[1], kPublicKeyBytes);
    if (!bytes) return unexpected(prefix + "the key line is not Base64 of 42 bytes");
    // Only the tag 'Ed' is accepted for a key; bytes 2 to 9 are then the key id and bytes 10 to 41
    // the key.
    if ((*bytes)[0] != 'E' || (*bytes)[1] != 'd')
        return unexpected(prefix + "the key is not an Ed25519 key");
    MinisignPublicKey key;
    copy_into(key.key_id, *bytes, 2);
    copy_into(key.key, *bytes, 10);
    return key;
}

Expected<MinisignPublicKey, std::string> read_public_key(std::string_view base64_of_file) {
    OV_TRY(auto text, decode_file(base64_of_file, "the update public key"));
    return read_public_key_file(text);
}

Expected<MinisignSignature, std::string> read_signature_file(std::string_view text) {
    const std::string prefix = "the update signature is not a minisign signature: ";
    const auto lines = lines_of(text);
    if (lines.size() != 4) return unexpected(prefix + "it must have exactly four lines");
    if (!starts_with(lines[0], kUntrusted))
        return unexpected(prefix + "the first line is not an untrusted comment");
    if (!starts_with(lines[2], kTrusted))
        return unexpected(prefix + "the third line is not a trusted comment");
    const auto bytes = decode_line(lines[1], kSignatureBytes);
    if (!bytes) return unexpected(prefix + "the signature line is not Base64 of 74 bytes");
    // The fourth line holds the global signature alone: 64 bytes, with no tag or key id.
    const auto global = decode_line(lines[3], crypto::kEd25519SignatureSize);
    if (!global) return unexpected(prefix + "the global signature is not Base64 of 64 bytes");
    MinisignSignature signature;
    // 'Ed' means the signature covers the data itself and 'ED' its 64-byte hash; verify chooses
    // its path from this.
    if ((*bytes)[0] == 'E' && (*bytes)[1] == 'd') {
        signature.algorithm = MinisignAlgorithm::Plain;
    } else if ((*bytes)[0] == 'E' && (*bytes)[1] == 'D') {
        signature.algorithm = MinisignAlgorithm::Prehashed;
    } else {
        return unexpected(prefix + "unknown signature algorithm");
    }
    copy_into(signature.key_id, *bytes, 2);
    copy_into(signature.signature, *bytes, 10);
    // Only the text after the prefix is kept, and that text is what the global signature covers.
    signature.trusted_comment = std::string(lines[2].substr(kTrusted.size()));
    copy_into(signature.global_signature, *global, 0);
    return signature;
}

Expected<MinisignSignature, std::string> read_signature(std::string_view base64_of_file) {
    OV_TRY(auto text, decode_file(base64_of_file, "the update signature"));
    return read_signature_file(text);
}

namespace {

Expected<void, std::string> check_key_id(const MinisignPublicKey& key,
                                         const MinisignSignature& signature) {
    if (signature.key_id != key.key_id)
        return unexpected("the update package was signed with another key (key id " +
                          key_id_text(signature.key_id) + ", trusted key id " +
                          key_id_text(key.key_id) + ")");
    return {};
}

Expected<void, std::string> check_signed(const MinisignPublicKey& key,
                                         const MinisignSignature& signature,
                                         std::span<const std::uint8_t> signed_data) {
    if (!crypto::ed25519_verify_strict(key.key, signed_data, signature.signature))
        return unexpected(std::string("the update package's signature is not valid"));
    // The global signature covers the 64 signature bytes followed by the trusted comment, so an
    // altered comment fails here even after the first check has passed.
    std::vector<std::uint8_t> global_message(signature.signature.begin(),
                                             signature.signature.end());
    global_message.insert(global_message.end(), signature.trusted_comment.begin(),
                          signature.trusted_comment.end());
    if (!crypto::ed25519_verify_strict(key.key, global_message, signature.global_signature))
        return unexpected(std::string("the update signature's trusted comment is not valid"));
    return {};
}

}  // namespace

MinisignHasher::MinisignHasher() {
    // state_ is raw storage for libsodium's hash state, and this check proves at compile time that
    // it is large enough.
    static_assert(sizeof(crypto_generichash_state) <= sizeof(state_));
    // libsodium is initialised before its first use here.
    crypto::detail::ensure_sodium();
    // Uses no key and the largest output, 64 bytes, the size of the hash that a Prehashed
    // signature covers.
    crypto_generichash_init(reinterpret_cast<crypto_generichash_state*>(state_.data()), nullptr, 0,
                            crypto_generichash_BYTES_MAX);
}

void MinisignHasher::update(std::span<const std::uint8_t> piece) {
    crypto_generichash_update(reinterpret_cast<crypto_generichash_state*>(state_.data()),
                              piece.data(), piece.size());
}

std::array<std::uint8_t, 64> MinisignHasher::final() {
    std::array<std::uint8_t, 64> hash{};
    crypto_generichash_final(reinterpret_cast<crypto_generichash_state*>(state_.data()),
                             hash.data(), hash.size());
    return hash;
}

Expected<void, std::string> verify(const MinisignPublicKey& key, const MinisignSignature& signature,
                                   std::span<const std::uint8_t> data) {
    OV_TRY_VOID(check_key_id(key, signature));
    // For Prehashed, the whole data is hashed in one piece, which gives the same hash as feeding
    // it through MinisignHasher in parts.
    if (signature.algorithm == MinisignAlgorithm::Plain) return check_signed(key, signature, data);
    MinisignHasher hasher;
    hasher.update(data);
    const std::array<std::uint8_t, 64> hash = hasher.final();
    return check_signed(key, signature, hash);
}

Expected<void, std::string> verify_prehashed(const MinisignPublicKey& key,
                                             const MinisignSignature& signature,
                                             std::span<const std::uint8_t, 64> hash) {
    OV_TRY_VOID(check_key_id(key, signature));
    // A Plain signature covers the data rather than a hash, so a hash cannot satisfy it and is
    // refused with the usual invalid-signature text.
    if (signature.algorithm != MinisignAlgorithm::Prehashed)
        return unexpected(std::string("the update package's signature is not valid"));
    return check_signed(key, signature, hash);
}

}  // namespace ombrevale::shell::update
