// Bech32 (BIP173) and Bech32m (BIP350) for any human-readable part, and the
// regrouping of bits between 8-bit bytes and 5-bit values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ombrevale::btc {

enum class Bech32Encoding : std::uint8_t { Bech32, Bech32m };

// The length limit of BIP173; callers with longer texts of their own pass a
// larger limit (error detection is then weaker than the BIP guarantees).
inline constexpr std::size_t kBech32MaxLength = 90;

struct Bech32Data {
    Bech32Encoding encoding;
    std::string hrp;                   // lower case
    std::vector<std::uint8_t> values;  // 5-bit values, checksum removed
    bool operator==(const Bech32Data&) const = default;
};

// Lower-case text "hrp" + "1" + values + checksum of the given encoding.
// nullopt when hrp is empty, longer than 83 characters, or has a character
// outside ASCII 33-126 or an upper-case letter; when a value is 32 or more; or
// when the text would exceed max_length characters.
std::optional<std::string> bech32_encode(Bech32Encoding encoding, std::string_view hrp,
                                         std::span<const std::uint8_t> values,
                                         std::size_t max_length = kBech32MaxLength);

// Decodes text in either letter case and reports which checksum matched.
// nullopt when the text is longer than max_length; has a character outside
// ASCII 33-126; mixes upper and lower case; has no separator "1" with 1 to 83
// characters before its last "1" and at least 6 after it; has a data character
// outside the Bech32 alphabet; or matches neither checksum.
std::optional<Bech32Data> bech32_decode(std::string_view text,
                                        std::size_t max_length = kBech32MaxLength);

// Regroups values of from_bits bits into values of to_bits bits, most
// significant bit first (1 <= bits <= 8). With pad, a last incomplete group is
// filled with zero bits. Without pad, nullopt when the leftover bits are
// from_bits or more or are not all zero. nullopt also when an input value does
// not fit in from_bits bits.
std::optional<std::vector<std::uint8_t>> convert_bits(std::span<const std::uint8_t> in,
                                                      unsigned from_bits, unsigned to_bits,
                                                      bool pad);

}  // namespace ombrevale::btc
