/*
 * Implements the byte-level Bitcoin wire codec: ByteReader consumes a span front to back and
 * returns a WireError instead of throwing, while the write_ functions append to a vector. Integers
 * are little-endian and lengths use CompactSize, read strictly in shortest form and no larger than
 * kMaxCompactSize, so every accepted length encoding is the one write_compact_size would produce.
 * wire_error_name turns each error into short text.
 */
#include "primitives/bitcoin/serialize.h"

namespace ombrevale::btc {

// Every enumerator has a case; the trailing return is reached only for a value outside the enum.
const char* wire_error_name(WireError error) {
    switch (error) {
        case WireError::Truncated:
            return "truncated";
        case WireError::NonCanonicalSize:
            return "non-canonical size";
        case WireError::SizeTooLarge:
            return "size too large";
        case WireError::TrailingBytes:
            return "trailing bytes";
        case WireError::UnknownTxFlags:
            return "unknown transaction flags";
        case WireError::SuperfluousWitness:
            return "superfluous witness";
        case WireError::NotBase64:
            return "not base64";
        case WireError::BadMagic:
            return "bad magic";
        case WireError::MissingUnsignedTx:
            return "missing unsigned transaction";
        case WireError::UnsignedTxNotEmpty:
            return "unsigned transaction not empty";
        case WireError::UnsupportedVersion:
            return "unsupported version";
        case WireError::DuplicateKey:
            return "duplicate key";
        case WireError::BadKeyLength:
            return "bad key length";
        case WireError::InvalidPublicKey:
            return "invalid public key";
        case WireError::BadValue:
            return "bad value";
    }
    return "unknown";
}

namespace {

template <class T>
T load_le(std::span<const std::uint8_t> bytes) {
    T value = 0;
    // Walks from the last byte to the first so the first byte ends up lowest: bytes 01 02 become
    // 0x0201.
    for (std::size_t i = bytes.size(); i-- > 0;) value = static_cast<T>((value << 8) | bytes[i]);
    return value;
}

template <class T>
void store_le(std::vector<std::uint8_t>& out, T value) {
    // Writes exactly sizeof(T) bytes, lowest first; 0x0201 as uint16 gives 01 02.
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

}  // namespace

WireResult<std::span<const std::uint8_t>> ByteReader::read_bytes(std::size_t count) {
    // On failure nothing is consumed, so the reader stays where it was.
    if (count > rest_.size()) return unexpected(WireError::Truncated);
    auto taken = rest_.first(count);
    rest_ = rest_.subspan(count);
    return taken;
}

WireResult<std::uint8_t> ByteReader::read_u8() {
    OV_TRY(auto bytes, read_bytes(1));
    return bytes[0];
}

WireResult<std::uint32_t> ByteReader::read_u32_le() {
    OV_TRY(auto bytes, read_bytes(4));
    return load_le<std::uint32_t>(bytes);
}

WireResult<std::uint64_t> ByteReader::read_u64_le() {
    OV_TRY(auto bytes, read_bytes(8));
    return load_le<std::uint64_t>(bytes);
}

WireResult<std::uint64_t> ByteReader::read_compact_size() {
    // Look ahead first so a failed read consumes nothing.
    if (rest_.empty()) return unexpected(WireError::Truncated);
    const std::uint8_t first = rest_[0];
    std::size_t width = 0;
    // The smallest value each width may carry: fd fc 00 decodes to 0xfc, which fits in one byte,
    // so it is NonCanonicalSize, while fd fd 00 is accepted as 253.
    std::uint64_t minimum = 0;
    if (first == 0xfd) {
        width = 2;
        minimum = 0xfd;
    } else if (first == 0xfe) {
        width = 4;
        minimum = 0x10000;
    } else if (first == 0xff) {
        width = 8;
        minimum = 0x100000000;
    }
    if (rest_.size() < 1 + width) return unexpected(WireError::Truncated);
    const std::uint64_t value =
        width == 0 ? first : load_le<std::uint64_t>(rest_.subspan(1, width));
    if (value < minimum) return unexpected(WireError::NonCanonicalSize);
    if (value > kMaxCompactSize) return unexpected(WireError::SizeTooLarge);
    rest_ = rest_.subspan(1 + width);
    return value;
}

WireResult<std::span<const std::uint8_t>> ByteReader::read_sized_bytes() {
    // The position is restored on a short read, so a failed call consumes nothing, just like
    // read_bytes and read_compact_size.
    const auto saved = rest_;
    OV_TRY(const std::uint64_t size, read_compact_size());
    auto bytes = read_bytes(static_cast<std::size_t>(size));
    if (!bytes) rest_ = saved;
    return bytes;
}

Expected<void, WireError> ByteReader::expect_end() const {
    if (!rest_.empty()) return unexpected(WireError::TrailingBytes);
    return {};
}

void write_u8(std::vector<std::uint8_t>& out, std::uint8_t value) {
    out.push_back(value);
}

void write_u32_le(std::vector<std::uint8_t>& out, std::uint32_t value) {
    store_le(out, value);
}

void write_u64_le(std::vector<std::uint8_t>& out, std::uint64_t value) {
    store_le(out, value);
}

void write_compact_size(std::vector<std::uint8_t>& out, std::uint64_t value) {
    // Mirrors the reader's minimums: 252 is one byte, 253 is fd fd 00, and 65536 is fe 00 00 01
    // 00.
    if (value < 0xfd) {
        out.push_back(static_cast<std::uint8_t>(value));
    } else if (value <= 0xffff) {
        out.push_back(0xfd);
        store_le(out, static_cast<std::uint16_t>(value));
    } else if (value <= 0xffffffff) {
        out.push_back(0xfe);
        store_le(out, static_cast<std::uint32_t>(value));
    } else {
        out.push_back(0xff);
        store_le(out, value);
    }
}

void write_bytes(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

void write_sized_bytes(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> bytes) {
    write_compact_size(out, bytes.size());
    write_bytes(out, bytes);
}

}  // namespace ombrevale::btc
