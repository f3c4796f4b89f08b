// Bitcoin transactions in their legacy and segwit (BIP144) serialisations.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "primitives/bitcoin/serialize.h"

namespace ombrevale::btc {

// A double SHA-256 digest in internal byte order.
using Hash256 = std::array<std::uint8_t, 32>;

struct OutPoint {
    Hash256 txid{};  // internal byte order (reverse of the displayed form)
    std::uint32_t index = 0;

    bool operator==(const OutPoint&) const = default;
};

struct TxIn {
    OutPoint prevout;
    std::vector<std::uint8_t> script_sig;
    std::uint32_t sequence = 0xffffffff;
    std::vector<std::vector<std::uint8_t>> witness;  // stack items, empty when none

    bool operator==(const TxIn&) const = default;
};

struct TxOut {
    std::uint64_t amount = 0;  // satoshis, as the 8 bytes on the wire
    std::vector<std::uint8_t> script_pubkey;

    bool operator==(const TxOut&) const = default;
};

struct Transaction {
    std::uint32_t version = 2;
    std::vector<TxIn> inputs;
    std::vector<TxOut> outputs;
    std::uint32_t lock_time = 0;

    // True when any input carries a witness stack item.
    bool has_witness() const;
    bool operator==(const Transaction&) const = default;
};

// Whether a parse may read, and a serialisation may write, the segwit form.
enum class WitnessMode : std::uint8_t { Allow, Forbid };

// Reads one transaction. With Allow, an empty input list followed by a flag
// byte selects the segwit form, as Bitcoin Core reads it: flag 0x01 with at
// least one non-empty witness is accepted, any other non-zero flag fails with
// UnknownTxFlags and all-empty witnesses with SuperfluousWitness. With Forbid
// the legacy form alone is read, so 0x00 is an empty input list. Lengths and
// counts fail as ByteReader's reads do.
WireResult<Transaction> read_transaction(ByteReader& reader, WitnessMode mode);
// read_transaction over all of `bytes`; leftover bytes fail with TrailingBytes.
WireResult<Transaction> parse_transaction(std::span<const std::uint8_t> bytes, WitnessMode mode);

// Reads amount and script of one output.
WireResult<TxOut> read_tx_out(ByteReader& reader);
// read_tx_out over all of `bytes`; leftover bytes fail with TrailingBytes.
WireResult<TxOut> parse_tx_out(std::span<const std::uint8_t> bytes);

// A witness stack: an item count, then each item with its length.
WireResult<std::vector<std::vector<std::uint8_t>>> read_witness_stack(ByteReader& reader);

void write_tx_out(std::vector<std::uint8_t>& out, const TxOut& output);
// Writes the segwit form when `mode` is Allow and the transaction has a
// witness, the legacy form otherwise.
void write_transaction(std::vector<std::uint8_t>& out, const Transaction& tx, WitnessMode mode);
std::vector<std::uint8_t> serialize_transaction(const Transaction& tx, WitnessMode mode);

// Double SHA-256 of the legacy (witness-free) serialisation, internal order.
Hash256 txid(const Transaction& tx);

// A hash as it is displayed: bytes reversed, lowercase hexadecimal.
std::string display_hex(const Hash256& hash);

}  // namespace ombrevale::btc
