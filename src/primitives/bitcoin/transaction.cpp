/*
 * Parses and writes Bitcoin transactions on top of ByteReader and the write helpers.
 * read_transaction takes the version, the inputs, the outputs, any witness stacks and the lock
 * time in wire order, and the parse wrappers also require the reader to end exactly there.
 * write_transaction emits the same fields in the same order and picks the segwit form only when it
 * is allowed and a witness exists, so parsing its output gives an equal Transaction. txid hashes
 * the witness-free form, and display_hex turns such a hash into the reversed hex people read.
 */
#include "primitives/bitcoin/transaction.h"

#include <algorithm>

#include "primitives/bitcoin/hashes.h"
#include "primitives/encoding/hex.h"

namespace ombrevale::btc {

namespace {

// Copies the span's bytes, so a parsed transaction does not point into the buffer the reader was
// given.
std::vector<std::uint8_t> to_vector(std::span<const std::uint8_t> bytes) {
    return {bytes.begin(), bytes.end()};
}

WireResult<TxIn> read_tx_in(ByteReader& reader) {
    TxIn input;
    // The 32 txid bytes are kept in wire order, which is the internal order; display_hex reverses
    // them only for display.
    OV_TRY(auto txid_bytes, reader.read_bytes(32));
    std::copy(txid_bytes.begin(), txid_bytes.end(), input.prevout.txid.begin());
    OV_TRY(input.prevout.index, reader.read_u32_le());
    OV_TRY(auto script, reader.read_sized_bytes());
    input.script_sig = to_vector(script);
    OV_TRY(input.sequence, reader.read_u32_le());
    return input;
}

// Counts are only trusted as far as the bytes behind them go: nothing is
// reserved up front, so a huge count fails at the first missing element.
WireResult<std::vector<TxIn>> read_inputs(ByteReader& reader) {
    OV_TRY(const std::uint64_t count, reader.read_compact_size());
    std::vector<TxIn> inputs;
    for (std::uint64_t i = 0; i < count; ++i) {
        OV_TRY(auto input, read_tx_in(reader));
        inputs.push_back(std::move(input));
    }
    return inputs;
}

// Same count-then-elements pattern as read_inputs, with no reserve either, so a large count fails
// at the first missing output.
WireResult<std::vector<TxOut>> read_outputs(ByteReader& reader) {
    OV_TRY(const std::uint64_t count, reader.read_compact_size());
    std::vector<TxOut> outputs;
    for (std::uint64_t i = 0; i < count; ++i) {
        OV_TRY(auto output, read_tx_out(reader));
        outputs.push_back(std::move(output));
    }
    return outputs;
}

void write_tx_in(std::vector<std::uint8_t>& out, const TxIn& input) {
    write_bytes(out, input.prevout.txid);
    write_u32_le(out, input.prevout.index);
    write_sized_bytes(out, input.script_sig);
    write_u32_le(out, input.sequence);
}

}  // namespace

bool Transaction::has_witness() const {
    return std::any_of(inputs.begin(), inputs.end(),
                       [](const TxIn& input) { return !input.witness.empty(); });
}

WireResult<TxOut> read_tx_out(ByteReader& reader) {
    TxOut output;
    OV_TRY(output.amount, reader.read_u64_le());
    OV_TRY(auto script, reader.read_sized_bytes());
    output.script_pubkey = to_vector(script);
    return output;
}

WireResult<TxOut> parse_tx_out(std::span<const std::uint8_t> bytes) {
    ByteReader reader(bytes);
    OV_TRY(auto output, read_tx_out(reader));
    OV_TRY_VOID(reader.expect_end());
    return output;
}

WireResult<std::vector<std::vector<std::uint8_t>>> read_witness_stack(ByteReader& reader) {
    OV_TRY(const std::uint64_t count, reader.read_compact_size());
    std::vector<std::vector<std::uint8_t>> stack;
    for (std::uint64_t i = 0; i < count; ++i) {
        OV_TRY(auto item, reader.read_sized_bytes());
        stack.push_back(to_vector(item));
    }
    return stack;
}

WireResult<Transaction> read_transaction(ByteReader& reader, WitnessMode mode) {
    Transaction tx;
    OV_TRY(tx.version, reader.read_u32_le());
    OV_TRY(tx.inputs, read_inputs(reader));
    // flags stays 0 on the Forbid path and whenever the input list is non-empty, so the flag
    // checks below fall straight through to lock_time.
    std::uint8_t flags = 0;
    if (tx.inputs.empty() && mode == WitnessMode::Allow) {
        // An empty input list here is the segwit marker; the next byte is the
        // flag, or (when zero) the empty output list of a legacy transaction.
        OV_TRY(flags, reader.read_u8());
        // A zero flag means the byte was an output count of 0, so outputs stay empty and a legacy
        // transaction goes on to lock_time. A non-zero flag is followed by the real input and
        // output lists, e.g. 00 01 then a count of 1 reads marker, flag 0x01 and a one-input list.
        if (flags != 0) {
            OV_TRY(tx.inputs, read_inputs(reader));
            OV_TRY(tx.outputs, read_outputs(reader));
        }
    } else {
        OV_TRY(tx.outputs, read_outputs(reader));
    }
    if (flags & 0x01) {
        // Clearing the handled bit leaves only unknown bits: a flag of 0x03 reads witnesses, keeps
        // 0x02 and then fails with UnknownTxFlags.
        flags ^= 0x01;
        for (auto& input : tx.inputs) {
            // There is one witness stack per input, in input order, each an item count followed by
            // sized items.
            OV_TRY(input.witness, read_witness_stack(reader));
        }
        // The segwit form is only for transactions that carry a witness, so
        // each transaction has exactly one encoding.
        if (!tx.has_witness()) return unexpected(WireError::SuperfluousWitness);
    }
    // Any flag other than 0x01 fails here, after the inputs and outputs have already been read.
    if (flags != 0) return unexpected(WireError::UnknownTxFlags);
    OV_TRY(tx.lock_time, reader.read_u32_le());
    return tx;
}

WireResult<Transaction> parse_transaction(std::span<const std::uint8_t> bytes, WitnessMode mode) {
    ByteReader reader(bytes);
    OV_TRY(auto tx, read_transaction(reader, mode));
    OV_TRY_VOID(reader.expect_end());
    return tx;
}

void write_tx_out(std::vector<std::uint8_t>& out, const TxOut& output) {
    write_u64_le(out, output.amount);
    write_sized_bytes(out, output.script_pubkey);
}

void write_transaction(std::vector<std::uint8_t>& out, const Transaction& tx, WitnessMode mode) {
    // The segwit form needs both permission and a witness. With Forbid, or with every stack empty,
    // witnesses are dropped and legacy bytes come out, which matches read_transaction's
    // SuperfluousWitness rule.
    const bool segwit = mode == WitnessMode::Allow && tx.has_witness();
    write_u32_le(out, tx.version);
    if (segwit) {
        // Marker 0x00, then flag 0x01; a reader using Allow sees the 0x00 where the input count
        // would be.
        write_u8(out, 0x00);
        write_u8(out, 0x01);
    }
    write_compact_size(out, tx.inputs.size());
    for (const auto& input : tx.inputs) write_tx_in(out, input);
    write_compact_size(out, tx.outputs.size());
    for (const auto& output : tx.outputs) write_tx_out(out, output);
    if (segwit) {
        // Witness stacks follow all outputs and come before lock_time. Each input gets one, so an
        // input with no witness is written as a count of 0.
        for (const auto& input : tx.inputs) {
            write_compact_size(out, input.witness.size());
            for (const auto& item : input.witness) write_sized_bytes(out, item);
        }
    }
    write_u32_le(out, tx.lock_time);
}

std::vector<std::uint8_t> serialize_transaction(const Transaction& tx, WitnessMode mode) {
    std::vector<std::uint8_t> out;
    write_transaction(out, tx, mode);
    return out;
}

Hash256 txid(const Transaction& tx) {
    // Forbid keeps witness data out of the hash, so adding or changing witnesses leaves the txid
    // unchanged.
    return double_sha256(serialize_transaction(tx, WitnessMode::Forbid));
}

std::string display_hex(const Hash256& hash) {
    Hash256 reversed;
    // Reverses a copy, so internal bytes 00 01 … 1f are shown starting with 1f and ending with 00.
    std::reverse_copy(hash.begin(), hash.end(), reversed.begin());
    return encoding::hex_lower(reversed);
}

}  // namespace ombrevale::btc
