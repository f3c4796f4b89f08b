/*
 * Encodes and decodes Bech32 and Bech32m text and regroups bits. Polymod keeps the BCH checksum
 * state: it is fed the expanded hrp and then the 5-bit values. The encoder feeds six zero values,
 * XORs in the encoding's constant and writes the result as six characters; the decoder feeds every
 * value including the checksum and names the encoding whose constant equals the final state.
 * convert_bits regroups bits between 8-bit bytes and 5-bit values on both sides.
 */
#include "primitives/bitcoin/bech32.h"

#include <array>

namespace ombrevale::btc {
namespace {

constexpr std::string_view kCharset = "qpzry9x8gf2tvdw0s3jn54khce6mua7l";
constexpr std::size_t kChecksumLength = 6;
constexpr std::size_t kMaxHrpLength = 83;

// Value of each lower-case character in the alphabet, -1 for every other byte.
constexpr std::array<std::int8_t, 128> make_value_table() {
    std::array<std::int8_t, 128> table{};
    for (auto& v : table) v = -1;
    for (std::size_t i = 0; i < kCharset.size(); ++i)
        table[static_cast<unsigned char>(kCharset[i])] = static_cast<std::int8_t>(i);
    return table;
}
// Only 128 entries: bech32_decode looks values up only after is_printable has kept every character
// below 127.
constexpr std::array<std::int8_t, 128> kValue = make_value_table();

// The value a correct checksum leaves in the Polymod state, one per encoding; the decoder tells
// the encodings apart by it.
constexpr std::uint32_t checksum_constant(Bech32Encoding encoding) {
    return encoding == Bech32Encoding::Bech32 ? 1u : 0x2bc830a3u;
}

// State starts at 1; each feed shifts in 5 bits, and the 5 bits shifted out choose which generator
// values are XORed in.
class Polymod {
  public:
    void feed(std::uint8_t value) {
        // Taken before the shift drops bits 25 to 29.
        const std::uint32_t top = chk_ >> 25;
        chk_ = ((chk_ & 0x1ffffff) << 5) ^ value;
        constexpr std::array<std::uint32_t, 5> kGen = {0x3b6a57b2, 0x26508e6d, 0x1ea119fa,
                                                       0x3d4233dd, 0x2a1462b3};
        for (std::size_t i = 0; i < kGen.size(); ++i)
            if ((top >> i) & 1) chk_ ^= kGen[i];
    }
    // The hrp's high bits, a zero, then its low bits (hrp already lower case).
    void feed_hrp(std::string_view hrp) {
        // The decoder lower-cases its hrp before calling this, so upper-case text gets the same
        // checksum.
        for (char c : hrp) feed(static_cast<std::uint8_t>(static_cast<unsigned char>(c) >> 5));
        feed(0);
        for (char c : hrp) feed(static_cast<std::uint8_t>(static_cast<unsigned char>(c) & 31));
    }
    std::uint32_t value() const { return chk_; }

  private:
    std::uint32_t chk_ = 1;
};

bool is_lower(char c) {
    return c >= 'a' && c <= 'z';
}
bool is_upper(char c) {
    return c >= 'A' && c <= 'Z';
}
// 33 to 126 excludes space and control characters and keeps every character below 128.
bool is_printable(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 33 && u <= 126;
}

}  // namespace

std::optional<std::string> bech32_encode(Bech32Encoding encoding, std::string_view hrp,
                                         std::span<const std::uint8_t> values,
                                         std::size_t max_length) {
    if (hrp.empty() || hrp.size() > kMaxHrpLength) return std::nullopt;
    for (char c : hrp)
        if (!is_printable(c) || is_upper(c)) return std::nullopt;
    // Length check before any work, e.g. hrp "bc" with 33 values gives 2 + 1 + 33 + 6 = 42, within
    // 90.
    if (hrp.size() + 1 + values.size() + kChecksumLength > max_length) return std::nullopt;
    Polymod poly;
    poly.feed_hrp(hrp);
    std::string text(hrp);
    text.reserve(hrp.size() + 1 + values.size() + kChecksumLength);
    text.push_back('1');
    for (std::uint8_t v : values) {
        // A value of 32 or more ends the encoding with nullopt, and the partial text is dropped.
        if (v >= 32) return std::nullopt;
        poly.feed(v);
        text.push_back(kCharset[v]);
    }
    // Six zero values reserve room for the checksum; XORing the constant makes the decoder's final
    // state equal that constant.
    for (std::size_t i = 0; i < kChecksumLength; ++i) poly.feed(0);
    const std::uint32_t checksum = poly.value() ^ checksum_constant(encoding);
    // 30 checksum bits come out in six 5-bit groups, most significant first: i = 0 shifts by 25, i
    // = 5 by 0.
    for (std::size_t i = 0; i < kChecksumLength; ++i)
        text.push_back(kCharset[(checksum >> (5 * (kChecksumLength - 1 - i))) & 31]);
    return text;
}

std::optional<Bech32Data> bech32_decode(std::string_view text, std::size_t max_length) {
    if (text.size() > max_length) return std::nullopt;
    bool lower = false;
    bool upper = false;
    for (char c : text) {
        if (!is_printable(c)) return std::nullopt;
        lower = lower || is_lower(c);
        upper = upper || is_upper(c);
    }
    // All-digit text is neither lower nor upper case and passes.
    if (lower && upper) return std::nullopt;
    // The last "1" is the separator because the hrp may contain "1" but the data alphabet has
    // none.
    const std::size_t sep = text.rfind('1');
    // sep 0 means an empty hrp; at least six characters must follow for the checksum.
    if (sep == std::string_view::npos || sep == 0 || sep > kMaxHrpLength ||
        text.size() - sep - 1 < kChecksumLength)
        return std::nullopt;

    Bech32Data out{Bech32Encoding::Bech32, std::string(text.substr(0, sep)), {}};
    for (char& c : out.hrp)
        if (is_upper(c)) c = static_cast<char>(c - 'A' + 'a');
    Polymod poly;
    poly.feed_hrp(out.hrp);
    out.values.reserve(text.size() - sep - 1);
    for (std::size_t i = sep + 1; i < text.size(); ++i) {
        char c = text[i];
        if (is_upper(c)) c = static_cast<char>(c - 'A' + 'a');
        const int v = kValue[static_cast<unsigned char>(c)];
        if (v < 0) return std::nullopt;
        poly.feed(static_cast<std::uint8_t>(v));
        out.values.push_back(static_cast<std::uint8_t>(v));
    }
    // Any other final state means the text is corrupt under both encodings.
    if (poly.value() == checksum_constant(Bech32Encoding::Bech32)) {
        out.encoding = Bech32Encoding::Bech32;
    } else if (poly.value() == checksum_constant(Bech32Encoding::Bech32m)) {
        out.encoding = Bech32Encoding::Bech32m;
    } else {
        return std::nullopt;
    }
    // At least six values exist here, as checked at the separator.
    out.values.resize(out.values.size() - kChecksumLength);
    return out;
}

std::optional<std::vector<std::uint8_t>> convert_bits(std::span<const std::uint8_t> in,
                                                      unsigned from_bits, unsigned to_bits,
                                                      bool pad) {
    // Beyond 8 bits per value the shifts and the 16-bit accumulator mask no longer fit.
    if (from_bits < 1 || from_bits > 8 || to_bits < 1 || to_bits > 8) return std::nullopt;
    const std::uint32_t max_out = (1u << to_bits) - 1;
    std::uint32_t acc = 0;
    unsigned bits = 0;
    std::vector<std::uint8_t> out;
    out.reserve((in.size() * from_bits + to_bits - 1) / to_bits);
    for (std::uint8_t v : in) {
        if ((static_cast<std::uint32_t>(v) >> from_bits) != 0) return std::nullopt;
        acc = ((acc << from_bits) | v) & 0xffff;  // only the last 16 bits are ever needed
        bits += from_bits;
        // Emits every complete group; fewer than to_bits bits stay behind in acc.
        while (bits >= to_bits) {
            bits -= to_bits;
            out.push_back(static_cast<std::uint8_t>((acc >> bits) & max_out));
        }
    }
    if (pad) {
        // Example: 32 bytes to 5-bit values leave 1 bit, shifted up 4 places to make the 52nd
        // value; 20 bytes leave none.
        if (bits > 0) out.push_back(static_cast<std::uint8_t>((acc << (to_bits - bits)) & max_out));
    } else if (bits >= from_bits || ((acc << (to_bits - bits)) & max_out) != 0) {
        return std::nullopt;
    }
    return out;
}

}  // namespace ombrevale::btc
