// The segwit version 0 signature hash (BIP143) with SIGHASH_ALL.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "primitives/bitcoin/transaction.h"
#include "primitives/result.h"

namespace ombrevale::btc {

inline constexpr std::uint32_t kSighashAll = 0x01;

// The three digests that SIGHASH_ALL shares between all inputs of one
// transaction. Computed once, they make signing n inputs linear in n.
struct Bip143Hashes {
    Hash256 hash_prevouts{};  // dSHA256 of every input's outpoint
    Hash256 hash_sequence{};  // dSHA256 of every input's sequence
    Hash256 hash_outputs{};   // dSHA256 of every output (amount, script)
};

Bip143Hashes bip143_hashes(const Transaction& tx);

enum class SighashError : std::uint8_t {
    InputIndexOutOfRange,  // no input at that position
    NotP2wpkh,             // spent script is not 0x0014{20-byte hash}
};

// The scriptCode (without its length prefix) of a P2WPKH output script
// 0x0014{h}: 0x76a914{h}88ac. nullopt for any other script.
std::optional<std::vector<std::uint8_t>> p2wpkh_script_code(
    std::span<const std::uint8_t> script_pubkey);

// The BIP143 preimage of input `index` under SIGHASH_ALL: version,
// hashPrevouts, hashSequence, outpoint, scriptCode with its length, `amount`
// (satoshis of the spent output), sequence, hashOutputs, lock time, 0x01000000.
// `hashes` must be bip143_hashes(tx). Fails with InputIndexOutOfRange.
Expected<std::vector<std::uint8_t>, SighashError> bip143_preimage_all(
    const Transaction& tx, const Bip143Hashes& hashes, std::size_t index,
    std::span<const std::uint8_t> script_code, std::uint64_t amount);

// The digest to sign for input `index` spending the P2WPKH output
// `script_pubkey` worth `amount`: dSHA256 of the preimage above with the
// P2WPKH scriptCode. Fails with InputIndexOutOfRange or NotP2wpkh.
Expected<Hash256, SighashError> bip143_p2wpkh_sighash_all(
    const Transaction& tx, const Bip143Hashes& hashes, std::size_t index,
    std::span<const std::uint8_t> script_pubkey, std::uint64_t amount);

}  // namespace ombrevale::btc
