#include "primitives/encoding/base64.h"

#include <array>

namespace ombrevale::encoding {
namespace {

constexpr std::string_view kStandard =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view kUrlSafe =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Maps every byte to its 6-bit value in the alphabet, or -1.
using ReverseTable = std::array<std::int8_t, 256>;

constexpr ReverseTable reverse(std::string_view alphabet) {
    ReverseTable table{};
    for (auto& v : table) v = -1;
    for (std::size_t i = 0; i < alphabet.size(); ++i)
        table[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
    return table;
}

constexpr ReverseTable kStandardReverse = reverse(kStandard);
constexpr ReverseTable kUrlSafeReverse = reverse(kUrlSafe);

std::string encode(std::span<const std::uint8_t> bytes, std::string_view alphabet, bool pad) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t n = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        out.push_back(alphabet[(n >> 18) & 63]);
        out.push_back(alphabet[(n >> 12) & 63]);
        out.push_back(alphabet[(n >> 6) & 63]);
        out.push_back(alphabet[n & 63]);
    }
    const std::size_t rest = bytes.size() - i;
    if (rest == 0) return out;
    const std::uint32_t n = (bytes[i] << 16) | (rest == 2 ? bytes[i + 1] << 8 : 0);
    out.push_back(alphabet[(n >> 18) & 63]);
    out.push_back(alphabet[(n >> 12) & 63]);
    if (rest == 2) out.push_back(alphabet[(n >> 6) & 63]);
    if (pad) out.append(rest == 2 ? "=" : "==");
    return out;
}

// Decodes unpadded text: every character from the table, a length that is
// not 1 mod 4, and zero surplus bits in the last character, so that exactly
// one text encodes each byte string. Out is a byte vector with any allocator.
template <class Out>
std::optional<Out> decode_unpadded(std::string_view text, const ReverseTable& table) {
    if (text.size() % 4 == 1) return std::nullopt;
    Out out;
    out.reserve(text.size() / 4 * 3 + 2);
    std::uint32_t acc = 0;
    int bits = 0;
    for (const char c : text) {
        const std::int8_t v = table[static_cast<unsigned char>(c)];
        if (v < 0) return std::nullopt;
        acc = (acc << 6) | static_cast<std::uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>(acc >> bits));
            acc &= (1u << bits) - 1;
        }
    }
    if (acc != 0) return std::nullopt;  // non-zero surplus bits
    return out;
}

// Standard form: a multiple of 4 characters, with one or two "=" only where
// the last group is short.
template <class Out>
std::optional<Out> decode_padded(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::size_t pad = 0;
    while (pad < 2 && pad < text.size() && text[text.size() - 1 - pad] == '=') ++pad;
    // Any further "=" is outside the alphabet and refused by the body decoder.
    return decode_unpadded<Out>(text.substr(0, text.size() - pad), kStandardReverse);
}

}  // namespace

std::string base64_encode(std::span<const std::uint8_t> bytes) {
    return encode(bytes, kStandard, true);
}

std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text) {
    return decode_padded<std::vector<std::uint8_t>>(text);
}

std::optional<SecureBytes> base64_decode_secure(std::string_view text) {
    return decode_padded<SecureBytes>(text);
}

std::string base64url_encode_unpadded(std::span<const std::uint8_t> bytes) {
    return encode(bytes, kUrlSafe, false);
}

std::optional<std::vector<std::uint8_t>> base64url_decode_unpadded(std::string_view text) {
    return decode_unpadded<std::vector<std::uint8_t>>(text, kUrlSafeReverse);
}

}  // namespace ombrevale::encoding
