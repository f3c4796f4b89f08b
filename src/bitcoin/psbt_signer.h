// Signing a PSBT the wallet service prepared and approved: the approval is
// verified, matched input by input and output by output against the PSBT,
// every input is proven to be spent from a BIP84 key of the unlocked wallet
// by deriving it again, the outputs must be exactly the approved ones plus at
// most the approved change, the fee exactly the approved fee; then every
// input gets a BIP143 / SIGHASH_ALL partial signature. Nothing is finalised
// and every PSBT field is kept.
//
// Every failure below written as a quoted detail is SecurityError 20
// ("invalid bitcoin PSBT: " + detail). Nothing here keeps state; every key,
// chain code and seed derived along the way is wiped on every path.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bitcoin/approval.h"
#include "bitcoin/bip84_keys.h"
#include "platform/clock.h"
#include "primitives/bitcoin/bip32.h"
#include "primitives/bitcoin/network.h"
#include "primitives/bitcoin/psbt.h"
#include "primitives/random.h"
#include "security/security_error.h"

namespace ombrevale::bitcoin {

// One approved output as a transaction output must carry it.
struct ExpectedOutput {
    std::vector<std::uint8_t> script_pubkey;
    std::uint64_t amount_sats = 0;

    bool operator==(const ExpectedOutput&) const = default;
};

// The approved change after parsing.
struct ApprovedChange {
    btc::DerivationPath path;
    std::vector<std::uint8_t> script_pubkey;
    std::uint64_t amount_sats = 0;

    bool operator==(const ApprovedChange&) const = default;
};

// The whole approved send. Takes the unlocked wallet's recovery phrase and
// BIP39 passphrase (empty for none), the command's envelope and PSBT text,
// the bound server wallet id, server key C as 64 hex digits, the wall clock
// and the random source that randomises the secp256k1 context. Returns the
// partially signed PSBT as standard Base64. In order:
//  1. the key text decodes to 32 bytes, else SecurityError 9;
//  2. the wall clock, in whole seconds, is not before the epoch, else 9;
//  3. verify_approval_envelope; its error unchanged;
//  4. decode_psbt ("PSBT is not base64", "malformed PSBT");
//  5. as many PSBT inputs as approval inputs ("approval input count does not
//     match PSBT");
//  6. match_approval_inputs;
//  7. collect_approved_outputs ("approval output role is invalid");
//  8. with a change: parse_approved_change, then check_approved_change_address;
//  9. check_outputs_within_maximum;
//  10. validate_and_sign_psbt with the payload's network, outputs, change and
//      `minerFeeSats`; its result.
Result<std::string> sign_approved_psbt(
    std::string_view recovery_phrase, std::string_view passphrase, const ApprovalEnvelope& envelope,
    std::string_view psbt_base64, std::string_view bound_server_wallet_id,
    std::string_view approval_key_hex, const Clock& clock, RandomSource& random);
// The same with the wallet's BIP39 seed taken from `seed` (asked in step 10,
// for the master key) instead of derived from the phrase on every call.
Result<std::string> sign_approved_psbt(Bip39SeedSource& seed, const ApprovalEnvelope& envelope,
                                       std::string_view psbt_base64,
                                       std::string_view bound_server_wallet_id,
                                       std::string_view approval_key_hex, const Clock& clock,
                                       RandomSource& random);

// Proves the PSBT against the approved outputs, change and fee, then signs
// every input. In order:
//  1. parse_bitcoin_network ("unknown bitcoin network");
//  2. decode_psbt ("PSBT is not base64", "malformed PSBT");
//  3. resolve_expected_outputs;
//  4. one randomised secp256k1 context for the call;
//  5. the master key from the seed (once; derive_master_key from the phrase,
//     or the seed source's seed), its error unchanged, and the BIP84 account
//     keys below it (once);
//  6. check_inputs_owned, giving the input total and each input's key,
//     derived once for its ownership proof and its signature;
//  7-8. match_transaction_outputs, giving the output total;
//  9. every expected output used, the approved change (if any) taken, and
//     inputs - outputs == miner fee exactly ("fee or output mismatch");
//  10. sign_inputs with the keys of step 6;
//  11. the serialised PSBT in standard Base64.
Result<std::string> validate_and_sign_psbt(std::string_view recovery_phrase,
                                           std::string_view passphrase,
                                           std::string_view network_word,
                                           std::string_view psbt_base64,
                                           std::span<const ApprovedOutputPair> approved_outputs,
                                           const std::optional<ApprovedChange>& approved_change,
                                           std::uint64_t miner_fee_sats, RandomSource& random);
Result<std::string> validate_and_sign_psbt(Bip39SeedSource& seed, std::string_view network_word,
                                           std::string_view psbt_base64,
                                           std::span<const ApprovedOutputPair> approved_outputs,
                                           const std::optional<ApprovedChange>& approved_change,
                                           std::uint64_t miner_fee_sats, RandomSource& random);

// Decodes standard padded Base64 ("PSBT is not base64") and parses a BIP174
// version 0 PSBT ("malformed PSBT"). No two inputs may spend the same
// outpoint ("malformed PSBT"): such a transaction is invalid, and the fee
// check would count the amount twice. An input that carries its full previous
// transaction must agree with it: that transaction's id must be the input's
// outpoint, the outpoint's index must exist in it and, when the input also
// carries a witness UTXO, that output must equal it in amount and script;
// otherwise "malformed PSBT". This refuses a witness UTXO whose amount was
// misstated to hide a fee.
Result<btc::Psbt> decode_psbt(std::string_view psbt_base64);

// For each input i in order, with approval input A: A's `txid` equals the
// outpoint's id in display order as lowercase hex and A's `vout` its index
// ("approval input outpoint does not match PSBT"); the input has a witness
// UTXO ("approved input is missing witness UTXO") whose value equals A's
// `amountSats` and whose script as lowercase hex equals A's `scriptPubkey`
// ("approved input value or script does not match PSBT"); it has a
// derivation record ("approved input derivation is missing"); A's `path`
// parses ("approved input derivation path is invalid") and equals, step for
// step, the path of the record with the lowest public key ("approved input
// derivation path does not match PSBT"). Takes exactly as many approval
// inputs as the PSBT has inputs.
Result<void> match_approval_inputs(const btc::Psbt& psbt, std::span<const ApprovalInput> inputs);

// `path` parses as a BIP32 path ("approved change path is invalid") and
// `scriptPubkey` is hex of even length in either case ("approved change
// script is invalid").
Result<ApprovedChange> parse_approved_change(const ApprovalChange& change);

// The change address parses ("approved change address is invalid"), belongs
// to the network ("approved change address belongs to another network") and
// pays exactly the parsed script ("approved change address and script do
// not match").
Result<void> check_approved_change_address(const ApprovalChange& change,
                                           const ApprovedChange& parsed, btc::Network network);

// With `maximum` 0 anything passes. Otherwise the outputs' amounts (change
// not included) are summed ("approved output total overflow") and must not
// exceed `maximum` ("approved outputs exceed maximum").
Result<void> check_outputs_within_maximum(std::span<const ApprovalOutput> outputs,
                                          std::uint64_t maximum);

// The output script of an approved address: it parses ("invalid expected
// output address") and belongs to the network ("expected output belongs to
// another network").
Result<ExpectedOutput> expected_output_script(const ApprovedOutputPair& output,
                                              btc::Network network);
// expected_output_script of each pair, in order; the first failure ends it.
Result<std::vector<ExpectedOutput>> resolve_expected_outputs(
    std::span<const ApprovedOutputPair> outputs, btc::Network network);

// Standard Base64 with padding of serialised PSBT bytes.
std::string encode_psbt_base64(std::span<const std::uint8_t> psbt_bytes);

}  // namespace ombrevale::bitcoin
