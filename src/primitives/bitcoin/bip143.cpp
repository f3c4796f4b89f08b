/*
 * Computes the segwit version 0 signature hash for SIGHASH_ALL. bip143_hashes digests every
 * input's outpoint, every input's sequence and every output once per transaction.
 * bip143_preimage_all combines those digests with one input's own fields into the preimage.
 * bip143_p2wpkh_sighash_all builds that input's scriptCode from its P2WPKH script, then the
 * preimage, and double-SHA256s it. The shared hashes must come from the same transaction passed to
 * the later calls, or the preimage mixes two transactions.
 */
#include "primitives/bitcoin/bip143.h"

#include "primitives/bitcoin/hashes.h"

namespace ombrevale::btc {

// Inputs feed prevouts and sequences in input order, so reordering inputs changes both digests. A
// transaction with no inputs or outputs hashes empty buffers rather than failing.
Bip143Hashes bip143_hashes(const Transaction& tx) {
    std::vector<std::uint8_t> prevouts;
    std::vector<std::uint8_t> sequences;
    std::vector<std::uint8_t> outputs;
    for (const auto& input : tx.inputs) {
        write_bytes(prevouts, input.prevout.txid);
        write_u32_le(prevouts, input.prevout.index);
        write_u32_le(sequences, input.sequence);
    }
    for (const auto& output : tx.outputs) write_tx_out(outputs, output);
    return {double_sha256(prevouts), double_sha256(sequences), double_sha256(outputs)};
}

std::optional<std::vector<std::uint8_t>> p2wpkh_script_code(
    std::span<const std::uint8_t> script_pubkey) {
    // Only the exact 22-byte form is accepted: a 0x00 byte, a 0x14 length byte, then 20 bytes of
    // hash.
    if (script_pubkey.size() != 22 || script_pubkey[0] != 0x00 || script_pubkey[1] != 0x14) {
        return std::nullopt;
    }
    // A 22-byte script gives 3 + 20 + 2 = 25 bytes of code, with the 20-byte hash copied between
    // the fixed prefix and suffix.
    std::vector<std::uint8_t> code{0x76, 0xa9, 0x14};
    write_bytes(code, script_pubkey.subspan(2));
    code.push_back(0x88);
    code.push_back(0xac);
    return code;
}

Expected<std::vector<std::uint8_t>, SighashError> bip143_preimage_all(
    const Transaction& tx, const Bip143Hashes& hashes, std::size_t index,
    std::span<const std::uint8_t> script_code, std::uint64_t amount) {
    // The index is checked before tx.inputs is read, so an out-of-range index returns an error
    // instead of reading past the end.
    if (index >= tx.inputs.size()) return unexpected(SighashError::InputIndexOutOfRange);
    const TxIn& input = tx.inputs[index];
    std::vector<std::uint8_t> preimage;
    write_u32_le(preimage, tx.version);
    write_bytes(preimage, hashes.hash_prevouts);
    write_bytes(preimage, hashes.hash_sequence);
    write_bytes(preimage, input.prevout.txid);
    write_u32_le(preimage, input.prevout.index);
    write_sized_bytes(preimage, script_code);
    write_u64_le(preimage, amount);
    write_u32_le(preimage, input.sequence);
    write_bytes(preimage, hashes.hash_outputs);
    write_u32_le(preimage, tx.lock_time);
    // kSighashAll is written as four little-endian bytes, so the preimage ends 01 00 00 00.
    write_u32_le(preimage, kSighashAll);
    return preimage;
}

Expected<Hash256, SighashError> bip143_p2wpkh_sighash_all(
    const Transaction& tx, const Bip143Hashes& hashes, std::size_t index,
    std::span<const std::uint8_t> script_pubkey, std::uint64_t amount) {
    // The script is checked before the index, so a bad script with a bad index reports NotP2wpkh.
    const auto script_code = p2wpkh_script_code(script_pubkey);
    if (!script_code) return unexpected(SighashError::NotP2wpkh);
    OV_TRY(const auto preimage, bip143_preimage_all(tx, hashes, index, *script_code, amount));
    return double_sha256(preimage);
}

}  // namespace ombrevale::btc
