/*
 * Converts between bytes and Base58 text by repeated base conversion on little-endian digit
 * vectors, mapping each leading zero byte to a leading "1" and back. base58check_encode appends
 * the first 4 bytes of double_sha256 of the payload before encoding; base58check_decode decodes
 * with room for those 4 bytes, recomputes them over the rest and strips them only on a match.
 */
#include "primitives/bitcoin/base58.h"

#include <algorithm>
#include <array>

#include "primitives/bitcoin/hashes.h"

namespace ombrevale::btc {
namespace {

constexpr std::string_view kAlphabet = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";

// Value of each ASCII character in the alphabet, -1 for every other byte.
constexpr std::array<std::int8_t, 256> make_digit_table() {
    std::array<std::int8_t, 256> table{};
    for (auto& v : table) v = -1;
    for (std::size_t i = 0; i < kAlphabet.size(); ++i)
        table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
    return table;
}
// 256 entries so that any byte, cast to unsigned char, indexes the table.
constexpr std::array<std::int8_t, 256> kDigit = make_digit_table();

constexpr std::size_t kChecksumSize = 4;

}  // namespace

std::string base58_encode(std::span<const std::uint8_t> bytes) {
    // Leading zero bytes add nothing to the number, so they are counted here and written as "1"
    // each.
    const std::size_t zeros = static_cast<std::size_t>(
        std::find_if(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b != 0; }) -
        bytes.begin());
    // log(256) / log(58) < 1.38: digits of the rest, little-endian base 58.
    std::vector<std::uint8_t> digits;
    digits.reserve((bytes.size() - zeros) * 138 / 100 + 1);
    for (std::size_t i = zeros; i < bytes.size(); ++i) {
        // Multiplies the digits by 256 and adds the byte. Example: bytes {0x01, 0x00}: after the
        // first byte digits are {1}; the second gives 256 % 58 = 24 with carry 4, so digits {24,
        // 4} and the text "5R" (4*58 + 24 = 256).
        unsigned carry = bytes[i];
        for (auto& d : digits) {
            carry += static_cast<unsigned>(d) << 8;
            d = static_cast<std::uint8_t>(carry % 58);
            carry /= 58;
        }
        while (carry != 0) {
            digits.push_back(static_cast<std::uint8_t>(carry % 58));
            carry /= 58;
        }
    }
    std::string text(zeros, '1');
    text.reserve(zeros + digits.size());
    for (auto it = digits.rbegin(); it != digits.rend(); ++it) text.push_back(kAlphabet[*it]);
    return text;
}

std::optional<std::vector<std::uint8_t>> base58_decode(std::string_view text,
                                                       std::size_t max_size) {
    // Each leading "1" is a zero digit, and so a zero byte.
    std::size_t zeros = 0;
    while (zeros < text.size() && text[zeros] == '1') ++zeros;
    if (zeros > max_size) return std::nullopt;
    // Little-endian base 256 of the digits after the leading ones.
    std::vector<std::uint8_t> value;
    value.reserve(std::min(max_size, text.size()));
    for (std::size_t i = zeros; i < text.size(); ++i) {
        // -1 covers every byte outside the alphabet, including white space, "0", "O", "I", "l" and
        // bytes above 127.
        const int digit = kDigit[static_cast<unsigned char>(text[i])];
        if (digit < 0) return std::nullopt;
        unsigned carry = static_cast<unsigned>(digit);
        // Multiplies the value by 58 and adds the digit, one byte at a time.
        for (auto& b : value) {
            carry += static_cast<unsigned>(b) * 58;
            b = static_cast<std::uint8_t>(carry & 0xff);
            carry >>= 8;
        }
        while (carry != 0) {
            value.push_back(static_cast<std::uint8_t>(carry & 0xff));
            carry >>= 8;
        }
        // Checked after each digit, so over-long text stops the work early.
        if (zeros + value.size() > max_size) return std::nullopt;
    }
    std::vector<std::uint8_t> out(zeros, 0);
    // The value is little-endian, so it is reversed after the zero bytes.
    out.insert(out.end(), value.rbegin(), value.rend());
    return out;
}

std::string base58check_encode(std::span<const std::uint8_t> payload) {
    std::vector<std::uint8_t> data(payload.begin(), payload.end());
    const auto check = double_sha256(payload);
    data.insert(data.end(), check.begin(), check.begin() + kChecksumSize);
    return base58_encode(data);
}

std::optional<std::vector<std::uint8_t>> base58check_decode(std::string_view text,
                                                            std::size_t max_payload_size) {
    // The decode limit includes room for the checksum.
    auto data = base58_decode(text, max_payload_size + kChecksumSize);
    if (!data || data->size() < kChecksumSize) return std::nullopt;
    const std::size_t payload_size = data->size() - kChecksumSize;
    // The checksum is recomputed over everything but the last 4 bytes and compared with them.
    const auto check = double_sha256(std::span(data->data(), payload_size));
    if (!std::equal(check.begin(), check.begin() + kChecksumSize, data->begin() + payload_size))
        return std::nullopt;
    data->resize(payload_size);
    return data;
}

}  // namespace ombrevale::btc
