// Partially signed Bitcoin transactions, version 0 (BIP174).
//
// A parsed Psbt keeps every key-value pair of every map as raw bytes in its
// original order, interpreted or not, so serialize(parse(x)) == x for every
// accepted x. The fields the signer needs are decoded on demand from those
// bytes; parse() has already checked that they decode.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "primitives/bitcoin/ecdsa.h"
#include "primitives/bitcoin/serialize.h"
#include "primitives/bitcoin/transaction.h"

namespace ombrevale::btc {

// Key types this layer checks or interprets.
inline constexpr std::uint8_t kPsbtGlobalUnsignedTx = 0x00;
inline constexpr std::uint8_t kPsbtGlobalXpub = 0x01;
inline constexpr std::uint8_t kPsbtGlobalVersion = 0xfb;
inline constexpr std::uint8_t kPsbtInNonWitnessUtxo = 0x00;
inline constexpr std::uint8_t kPsbtInWitnessUtxo = 0x01;
inline constexpr std::uint8_t kPsbtInPartialSig = 0x02;
inline constexpr std::uint8_t kPsbtInSighashType = 0x03;
inline constexpr std::uint8_t kPsbtInBip32Derivation = 0x06;
inline constexpr std::uint8_t kPsbtInFinalScriptWitness = 0x08;
inline constexpr std::uint8_t kPsbtOutBip32Derivation = 0x02;

// One key-value pair as it stands in the PSBT. `key` is the whole key: the
// type byte followed by the key data, never empty.
struct PsbtEntry {
    std::vector<std::uint8_t> key;
    std::vector<std::uint8_t> value;

    std::uint8_t type() const { return key[0]; }
    bool operator==(const PsbtEntry&) const = default;
};

// The pairs of one map, in PSBT order.
using PsbtMap = std::vector<PsbtEntry>;

// A key origin: where a public key sits under a master key.
struct Bip32Derivation {
    CompressedPublicKey public_key{};           // the entry's key, compressed
    std::array<std::uint8_t, 4> fingerprint{};  // of the master key
    std::vector<std::uint32_t> path;            // child indices; bit 31 = hardened

    bool operator==(const Bip32Derivation&) const = default;
};

struct PartialSignature {
    CompressedPublicKey public_key{};     // the entry's key, compressed
    std::vector<std::uint8_t> signature;  // DER signature + sighash-type byte

    bool operator==(const PartialSignature&) const = default;
};

class Psbt {
  public:
    // Parses a serialised PSBT version 0. Refuses, with the error named:
    // - a start other than "psbt\xff" (BadMagic);
    // - any length or count past the end (Truncated), not in shortest form
    //   (NonCanonicalSize) or above kMaxCompactSize (SizeTooLarge);
    // - two entries of one map with equal key bytes (DuplicateKey);
    // - a global map without the unsigned transaction (MissingUnsignedTx);
    //   the unsigned transaction must be legacy-serialised with empty
    //   scriptSigs (UnsignedTxNotEmpty) and fill its value exactly (BadValue);
    // - a version entry other than 0 (UnsupportedVersion);
    // - keys of known types with the wrong length (BadKeyLength): keyless
    //   types with key data; public-key keys that are not 33 or 65 bytes; an
    //   xpub key that is not 78 bytes; fixed-size hash and taproot keys;
    // - public keys (partial signatures, derivations, xpubs) that are not
    //   points (InvalidPublicKey);
    // - values of interpreted types that do not decode exactly (BadValue):
    //   non-witness UTXO (a transaction), witness UTXO (amount and script),
    //   sighash type (4 bytes), final script witness (a stack), version
    //   (4 bytes), derivations (4-byte fingerprint + 4 bytes per step);
    // - fewer input or output maps than the unsigned transaction has inputs
    //   or outputs (Truncated), or bytes after the last map (TrailingBytes).
    // Unknown and proprietary types are kept as they are.
    static WireResult<Psbt> parse(std::span<const std::uint8_t> bytes);
    // Strict standard Base64 (NotBase64), then parse().
    static WireResult<Psbt> parse_base64(std::string_view text);

    // The BIP174 serialisation: magic, then the global, input and output
    // maps, each entry as it is kept and each map ended by 0x00.
    std::vector<std::uint8_t> serialize() const;
    // serialize() in standard Base64 with padding.
    std::string serialize_base64() const;

    const Transaction& unsigned_tx() const { return unsigned_tx_; }
    std::size_t input_count() const { return inputs_.size(); }
    std::size_t output_count() const { return outputs_.size(); }

    // Raw maps. `input`/`output` must be below the count; otherwise aborts.
    const PsbtMap& global_map() const { return global_; }
    const PsbtMap& input_map(std::size_t input) const;
    const PsbtMap& output_map(std::size_t output) const;

    // Typed fields of input `input` (must be below input_count(); aborts
    // otherwise).
    std::optional<TxOut> witness_utxo(std::size_t input) const;
    // The previous transaction, parsed from the kept bytes.
    std::optional<Transaction> non_witness_utxo(std::size_t input) const;
    std::optional<std::uint32_t> sighash_type(std::size_t input) const;
    // In map order.
    std::vector<PartialSignature> partial_signatures(std::size_t input) const;
    // Ordered by compressed public key, bytewise (ties keep map order).
    std::vector<Bip32Derivation> input_bip32_derivations(std::size_t input) const;
    // Output `output` (must be below output_count(); aborts otherwise);
    // ordered as above.
    std::vector<Bip32Derivation> output_bip32_derivations(std::size_t output) const;

    // Sets the partial signature of input `input` under `public_key`: an
    // entry with the same key is given the new value in place; otherwise the
    // entry is inserted before the first entry whose key sorts after it, so a
    // map in key order stays in key order. `signature` is the DER signature
    // followed by the sighash-type byte. Aborts when `input` is out of range.
    void set_partial_signature(std::size_t input, const CompressedPublicKey& public_key,
                               std::span<const std::uint8_t> signature);

  private:
    Psbt() = default;

    Transaction unsigned_tx_;
    PsbtMap global_;
    std::vector<PsbtMap> inputs_;
    std::vector<PsbtMap> outputs_;
};

}  // namespace ombrevale::btc
