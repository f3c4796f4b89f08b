// Bitcoin's wire encoding: little-endian integers and CompactSize lengths,
// read through a reader that never looks past the bytes it was given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "primitives/result.h"

namespace ombrevale::btc {

// Why a transaction or PSBT parse refused its input.
enum class WireError : std::uint8_t {
    Truncated,           // a read needed more bytes than remain
    NonCanonicalSize,    // a CompactSize not in its shortest form
    SizeTooLarge,        // a CompactSize above kMaxCompactSize
    TrailingBytes,       // bytes left after a complete object
    UnknownTxFlags,      // segwit flag byte other than 0x01
    SuperfluousWitness,  // segwit form with every witness stack empty
    NotBase64,           // PSBT text that is not strict standard Base64
    BadMagic,            // PSBT not starting with "psbt\xff"
    MissingUnsignedTx,   // PSBT global map without the unsigned transaction
    UnsignedTxNotEmpty,  // unsigned transaction with a scriptSig or witness
    UnsupportedVersion,  // PSBT version other than 0
    DuplicateKey,        // two entries of one map with the same key bytes
    BadKeyLength,        // key of a known type with the wrong length
    InvalidPublicKey,    // key data that must be a public key and is not a point
    BadValue,            // value of a known type that does not decode exactly
};

// Stable lower-case name of `error`, for diagnostics.
const char* wire_error_name(WireError error);

// Largest CompactSize any length or count may carry (Bitcoin's MAX_SIZE).
inline constexpr std::uint64_t kMaxCompactSize = 0x02000000;

template <class T>
using WireResult = Expected<T, WireError>;

// Reads from a borrowed byte span front to back. Every read checks the bytes
// that remain first and fails with Truncated without consuming anything; the
// spans it hands out point into the borrowed bytes.
class ByteReader {
  public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) : rest_(bytes) {}

    std::size_t remaining() const { return rest_.size(); }
    bool empty() const { return rest_.empty(); }

    WireResult<std::uint8_t> read_u8();
    WireResult<std::uint32_t> read_u32_le();
    WireResult<std::uint64_t> read_u64_le();
    // The next `count` bytes.
    WireResult<std::span<const std::uint8_t>> read_bytes(std::size_t count);
    // A CompactSize; refuses a non-shortest encoding (NonCanonicalSize) and a
    // value above kMaxCompactSize (SizeTooLarge).
    WireResult<std::uint64_t> read_compact_size();
    // A CompactSize length followed by that many bytes.
    WireResult<std::span<const std::uint8_t>> read_sized_bytes();
    // Succeeds only when nothing remains (TrailingBytes otherwise).
    Expected<void, WireError> expect_end() const;

  private:
    std::span<const std::uint8_t> rest_;
};

void write_u8(std::vector<std::uint8_t>& out, std::uint8_t value);
void write_u32_le(std::vector<std::uint8_t>& out, std::uint32_t value);
void write_u64_le(std::vector<std::uint8_t>& out, std::uint64_t value);
// Shortest CompactSize encoding of `value`.
void write_compact_size(std::vector<std::uint8_t>& out, std::uint64_t value);
void write_bytes(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> bytes);
// CompactSize length, then the bytes.
void write_sized_bytes(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> bytes);

}  // namespace ombrevale::btc
