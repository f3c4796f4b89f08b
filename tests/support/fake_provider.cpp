/*
 * Implements the fake provider's protect and unprotect with a reversible keyed scheme built from
 * the project's SHA-256 and HMAC-SHA256. protect writes the magic, then the data XORed with a
 * keystream derived from the id and entropy, then a 16-byte truncated MAC. unprotect checks the
 * length and magic, unmasks the body and recomputes the MAC over the recovered data. Both methods
 * first use up any scripted failure or output, which they can change while const because those
 * slots are mutable.
 */
#include "support/fake_provider.h"

#include <algorithm>
#include <array>

#include "primitives/bytes.h"
#include "primitives/crypto/hash.h"

namespace ombrevale::test {
namespace {

constexpr std::array<std::uint8_t, 4> kMagic = {'F', 'A', 'K', 'E'};
// A protected value is magic, body, then kMacSize tag bytes, so anything shorter than 4 + 16 = 20
// bytes cannot be one.
constexpr std::size_t kMacSize = 16;
constexpr std::string_view kFixedKey = "fake provider key, tests only";

// Length-prefixed, so that no two (id, entropy, data) triples share an input.
void add_field(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> field) {
    // The length goes first as four big-endian bytes; for example, a 5-byte field is written as 00
    // 00 00 05 followed by its five bytes.
    const auto size = static_cast<std::uint32_t>(field.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>(size >> shift));
    out.insert(out.end(), field.begin(), field.end());
}

SecureBytes mac(std::string_view id, std::span<const std::uint8_t> entropy,
                std::span<const std::uint8_t> data) {
    std::vector<std::uint8_t> input;
    add_field(input, bytes_of(id));
    add_field(input, entropy);
    add_field(input, data);
    // HMAC-SHA256 yields 32 bytes, and only the first kMacSize of them are kept as the tag.
    SecureBytes full = crypto::hmac_sha256(bytes_of(kFixedKey), input);
    full.resize(kMacSize);
    return full;
}

// XOR with SHA-256(key || id || entropy || block number) blocks; its own inverse.
SecureBytes mask(std::string_view id, std::span<const std::uint8_t> entropy,
                 std::span<const std::uint8_t> data) {
    SecureBytes out(data.begin(), data.end());
    // Each 32 bytes of data take one 32-byte SHA-256 block. For example, 40 bytes use blocks 0 and
    // 1, and block 1 masks bytes 32 to 39 with its first 8 stream bytes. Empty data runs no block
    // at all.
    for (std::size_t block = 0; block * 32 < out.size(); ++block) {
        std::vector<std::uint8_t> input;
        add_field(input, bytes_of(kFixedKey));
        add_field(input, bytes_of(id));
        add_field(input, entropy);
        // The block number is hashed as decimal text, so each block's keystream differs.
        add_field(input, bytes_of(std::to_string(block)));
        const auto stream = crypto::sha256(input);
        for (std::size_t i = 0; i < 32 && block * 32 + i < out.size(); ++i) {
            out[block * 32 + i] ^= stream[i];
        }
    }
    return out;
}

template <class T>
std::optional<T> take(std::optional<T>& slot) {
    // Moving out of an optional leaves it engaged, so the reset is what makes a scripted value
    // apply to only one call.
    std::optional<T> out = std::move(slot);
    slot.reset();
    return out;
}

}  // namespace

ProtectionResult<SecureBytes> FakeProvider::protect(std::span<const std::uint8_t> data,
                                                    std::span<const std::uint8_t> entropy) const {
    // The call is counted and any scripted failure is used up before the availability check, so an
    // injected error wins even when the provider is unavailable.
    ++protect_calls_;
    if (auto failure = take(protect_failure_)) return unexpected(*failure);
    if (!options_.available || data.empty() || entropy.empty()) {
        return unexpected(ProtectionError::Unavailable);
    }
    // A scripted output replaces the encoding entirely and is returned unchecked.
    if (auto output = take(protect_output_)) return std::move(*output);
    // For example, a 32-byte secret becomes 4 + 32 + 16 = 52 bytes.
    SecureBytes out(kMagic.begin(), kMagic.end());
    const SecureBytes masked = mask(options_.id, entropy, data);
    const SecureBytes tag = mac(options_.id, entropy, data);
    out.insert(out.end(), masked.begin(), masked.end());
    out.insert(out.end(), tag.begin(), tag.end());
    return out;
}

ProtectionResult<SecureBytes> FakeProvider::unprotect(std::span<const std::uint8_t> protected_data,
                                                      std::span<const std::uint8_t> entropy) const {
    ++unprotect_calls_;
    if (auto failure = take(unprotect_failure_)) return unexpected(*failure);
    if (!options_.available || protected_data.empty() || entropy.empty()) {
        return unexpected(ProtectionError::Unavailable);
    }
    // A value that is too short or carries the wrong magic is reported as AccountMismatch, not
    // Unavailable.
    if (protected_data.size() < kMagic.size() + kMacSize ||
        !std::equal(kMagic.begin(), kMagic.end(), protected_data.begin())) {
        return unexpected(ProtectionError::AccountMismatch);
    }
    const auto body =
        protected_data.subspan(kMagic.size(), protected_data.size() - kMagic.size() - kMacSize);
    const auto tag = protected_data.last(kMacSize);
    // XOR with the same keystream is its own inverse, so the masking call also unmasks.
    SecureBytes data = mask(options_.id, entropy, body);
    // The MAC is recomputed over the recovered data with this id and entropy. Other entropy,
    // another id or a damaged byte makes the tags differ.
    if (!ct_equal(mac(options_.id, entropy, data), tag)) {
        return unexpected(ProtectionError::AccountMismatch);
    }
    // A scripted unprotect output is reached only by a value that opened correctly.
    if (auto output = take(unprotect_output_)) return std::move(*output);
    // A bare 20-byte value has an empty body; if its tag matches, it still fails here with
    // Unavailable.
    if (data.size() != kProtectedSecretSize) {
        return unexpected(ProtectionError::Unavailable);
    }
    return data;
}

}  // namespace ombrevale::test
