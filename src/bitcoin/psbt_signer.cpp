/*
 * Checks a PSBT against an approval and signs its inputs with keys derived from the wallet's BIP39
 * seed. sign_approved_psbt verifies the approval envelope under the decoded approval key at the
 * current wall-clock second. It then decodes the PSBT, matches its inputs, collects the approved
 * outputs and change, and bounds the approved total before handing on to validate_and_sign_psbt.
 * That function derives the master key and BIP84 account and proves that every input belongs to
 * the wallet. It matches each output to an approved output or the approved change and requires the
 * exact approved fee. Only then does it sign every input and re-encode the PSBT as Base64. Any
 * failed step returns an error instead of a signed PSBT.
 */
#include "bitcoin/psbt_signer.h"

#include <algorithm>
#include <chrono>
#include <tuple>

#include "bitcoin/approval_verify.h"
#include "bitcoin/bip84_keys.h"
#include "primitives/bitcoin/address.h"
#include "primitives/bitcoin/bip143.h"
#include "primitives/bitcoin/ecdsa.h"
#include "primitives/bitcoin/hashes.h"
#include "primitives/bitcoin/secp256k1_context.h"
#include "primitives/encoding/base64.h"
#include "primitives/encoding/hex.h"
#include "security/server_keys.h"

namespace ombrevale::bitcoin {

namespace {

// Wraps a text in the invalid-PSBT error that most checks here return.
SecurityError detail(const char* text) {
    return SecurityError::invalid_bitcoin_psbt(text);
}

// Adds `value` to `total`; false when the sum leaves the unsigned 64-bit range.
bool add_checked(std::uint64_t& total, std::uint64_t value) {
    // Compares against the remaining headroom so the test itself cannot overflow. Example: with
    // total UINT64_MAX-5, a value of 6 is refused and a value of 5 is accepted.
    if (value > UINT64_MAX - total) return false;
    total += value;
    return true;
}

std::vector<std::uint8_t> p2wpkh_script_of(const btc::CompressedPublicKey& key) {
    return btc::p2wpkh_script(btc::hash160(key));
}

// The wall clock in whole seconds since the epoch, the fraction dropped.
Result<std::uint64_t> unix_seconds(const Clock& clock) {
    const auto since_epoch = clock.wall_now().time_since_epoch();
    // A clock before the epoch is refused rather than cast to a huge unsigned value.
    if (since_epoch < std::chrono::system_clock::duration::zero()) {
        return unexpected(SecurityError(ErrorKind::InvalidSigningRequest));
    }
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count());
}

// True when two inputs of `tx` spend the same outpoint. Such a transaction is
// invalid, and each copy would add the amount to the input total again.
bool spends_an_outpoint_twice(const btc::Transaction& tx) {
    // Holds pointers so outpoints are not copied. Sorting by txid and then index makes equal
    // outpoints adjacent, so one adjacent scan finds any repeat.
    std::vector<const btc::OutPoint*> outpoints;
    outpoints.reserve(tx.inputs.size());
    for (const btc::TxIn& input : tx.inputs) outpoints.push_back(&input.prevout);
    std::sort(outpoints.begin(), outpoints.end(), [](const auto* a, const auto* b) {
        return std::tie(a->txid, a->index) < std::tie(b->txid, b->index);
    });
    return std::adjacent_find(outpoints.begin(), outpoints.end(), [](const auto* a, const auto* b) {
               return *a == *b;
           }) != outpoints.end();
}

// The wallet's account keys with the master key's fingerprint, for one call.
struct WalletRoot {
    // Held by reference, so a WalletRoot must not outlive its account; here both are locals of
    // validate_and_sign_psbt.
    const Bip84Account& account;
    btc::Fingerprint fingerprint;
};

// What the ownership proof of one input found, kept for its signature so
// that the key is derived once: the key (wiped on release) and the spent
// output.
struct OwnedInput {
    // The derived key that sign_inputs later signs with.
    OwnedKey key;
    btc::TxOut utxo;
};

struct OwnedInputs {
    std::vector<OwnedInput> inputs;  // in input order
    std::uint64_t total = 0;         // of the spent amounts
};

// Every input spends a P2WPKH output of a key of this wallet, proven by
// deriving the key again.
Result<OwnedInputs> check_inputs_owned(const btc::Psbt& psbt, const WalletRoot& root) {
    OwnedInputs owned;
    owned.inputs.reserve(psbt.input_count());
    for (std::size_t i = 0; i < psbt.input_count(); ++i) {
        const auto utxo = psbt.witness_utxo(i);
        // A witness UTXO is required even when a full previous transaction is present, since the
        // amount and script checks read only the witness UTXO.
        if (!utxo) return unexpected(detail("every input needs a witness UTXO"));
        // Summed before ownership is proven; this total becomes the input side of the fee check.
        if (!add_checked(owned.total, utxo->amount))
            return unexpected(detail("input value overflow"));
        const auto derivations = psbt.input_bip32_derivations(i);
        // Exactly one derivation record is required. Zero or several leave the key ambiguous.
        if (derivations.size() != 1) {
            return unexpected(detail("input must have one BIP84 derivation"));
        }
        const btc::Bip32Derivation& record = derivations.front();
        if (record.fingerprint != root.fingerprint) {
            return unexpected(detail("input is from another wallet"));
        }
        // Re-derives the key along the record's path. The record's public key and the spent script
        // must both equal the derived key's, so PSBT metadata alone never proves ownership.
        OV_TRY(OwnedKey key, derive_owned_bip84_key(root.account, record.path));
        if (key.public_key != record.public_key ||
            p2wpkh_script_of(key.public_key) != utxo->script_pubkey) {
            return unexpected(detail("input is not owned by this wallet"));
        }
        // Stored in input order, which sign_inputs relies on when it indexes by input number.
        owned.inputs.push_back({std::move(key), std::move(*utxo)});
    }
    return owned;
}

// An output that matched no approved output must be the approved change,
// taken at most once and proven to be the wallet's own key.
Result<void> check_change_output(const btc::Psbt& psbt, std::size_t k, const btc::TxOut& output,
                                 const std::optional<ApprovedChange>& change, bool& change_taken,
                                 const WalletRoot& root) {
    // With no approved change, any output that matched no expected output is refused.
    if (!change) return unexpected(detail("unexpected output is not approved change"));
    // change_taken makes a second output equal to the change fail, so the change is paid at most
    // once.
    if (change_taken || output.amount != change->amount_sats ||
        output.script_pubkey != change->script_pubkey) {
        return unexpected(detail("change does not match the approved descriptor"));
    }
    if (k >= psbt.output_count()) return unexpected(detail("output metadata missing"));
    const auto derivations = psbt.output_bip32_derivations(k);
    if (derivations.size() != 1) {
        return unexpected(detail("unexpected output is not identified change"));
    }
    const btc::Bip32Derivation& record = derivations.front();
    // Both the fingerprint and the exact approved path must match, so a key of this wallet on
    // another path is refused.
    if (record.fingerprint != root.fingerprint || record.path != change->path) {
        return unexpected(detail("change derivation is not wallet branch 1"));
    }
    // As for inputs, the claimed public key and the output script must both equal those of the key
    // derived here.
    OV_TRY(const OwnedKey key, derive_owned_bip84_key(root.account, record.path));
    if (key.public_key != record.public_key ||
        p2wpkh_script_of(key.public_key) != output.script_pubkey) {
        return unexpected(detail("false change metadata"));
    }
    change_taken = true;
    return {};
}

// Matches each transaction output first-fit against the unused expected
// outputs, else against the change; then checks that everything approved was
// paid and that the fee is exactly the approved one.
Result<void> match_transaction_outputs(const btc::Psbt& psbt,
                                       std::span<const ExpectedOutput> expected,
                                       const std::optional<ApprovedChange>& change,
                                       std::uint64_t input_total, std::uint64_t miner_fee_sats,
                                       const WalletRoot& root) {
    // used marks expected outputs already paid, so two equal transaction outputs consume two equal
    // approvals, not one.
    std::vector<bool> used(expected.size(), false);
    bool change_taken = false;
    std::uint64_t output_total = 0;
    const auto& outputs = psbt.unsigned_tx().outputs;
    for (std::size_t k = 0; k < outputs.size(); ++k) {
        const btc::TxOut& output = outputs[k];
        if (!add_checked(output_total, output.amount))
            return unexpected(detail("output value overflow"));
        bool matched = false;
        // First-fit in approval order: an output takes the first unused expected output with the
        // same script and amount.
        for (std::size_t e = 0; e < expected.size() && !matched; ++e) {
            if (!used[e] && expected[e].script_pubkey == output.script_pubkey &&
                expected[e].amount_sats == output.amount) {
                used[e] = true;
                matched = true;
            }
        }
        // An unmatched output goes to the change check, which fails the whole call unless it is
        // the approved change.
        if (!matched) OV_TRY_VOID(check_change_output(psbt, k, output, change, change_taken, root));
    }
    const bool all_paid = std::all_of(used.begin(), used.end(), [](bool u) { return u; });
    // Every approved output must be paid and any approved change must appear. Outputs cannot
    // exceed inputs, and the difference must equal miner_fee_sats exactly. Example: inputs 100000
    // and outputs 99000 pass with fee 1000 and fail with fee 999.
    if (!all_paid || (change && !change_taken) || output_total > input_total ||
        input_total - output_total != miner_fee_sats) {
        return unexpected(detail("fee or output mismatch"));
    }
    return {};
}

// Adds a BIP143 SIGHASH_ALL signature of every input under the key its
// ownership proof derived, which is the key of its one derivation record.
// The digests shared by all inputs are computed once.
Result<void> sign_inputs(btc::Psbt& psbt, std::span<const OwnedInput> owned,
                         const btc::Secp256k1Context& ctx) {
    // owned must hold one entry per input in input order, as check_inputs_owned builds it.
    const btc::Bip143Hashes hashes = btc::bip143_hashes(psbt.unsigned_tx());
    for (std::size_t i = 0; i < psbt.input_count(); ++i) {
        const OwnedInput& input = owned[i];
        const auto sighash = btc::bip143_p2wpkh_sighash_all(
            psbt.unsigned_tx(), hashes, i, input.utxo.script_pubkey, input.utxo.amount);
        if (!sighash) return unexpected(detail("unable to compute sighash"));
        auto signature = btc::ecdsa_sign_der(ctx, *sighash, input.key.private_key.secret_key());
        if (!signature) return unexpected(SecurityError(ErrorKind::CryptoFailure));
        // The SIGHASH_ALL type byte follows the DER signature, as a segwit signature carries it.
        signature->push_back(static_cast<std::uint8_t>(btc::kSighashAll));
        // Stored under the derived public key, which equals the key in the input's single
        // derivation record.
        psbt.set_partial_signature(i, input.key.public_key, *signature);
    }
    return {};
}

}  // namespace

Result<btc::Psbt> decode_psbt(std::string_view psbt_base64) {
    // Decoding is followed by structural checks: no outpoint spent twice, and any full previous
    // transaction must agree with its outpoint and witness UTXO.
    const auto bytes = encoding::base64_decode(psbt_base64);
    if (!bytes) return unexpected(detail("PSBT is not base64"));
    auto parsed = btc::Psbt::parse(*bytes);
    if (!parsed) return unexpected(detail("malformed PSBT"));
    const btc::Transaction& tx = parsed->unsigned_tx();
    if (spends_an_outpoint_twice(tx)) return unexpected(detail("malformed PSBT"));
    for (std::size_t i = 0; i < parsed->input_count(); ++i) {
        const auto previous = parsed->non_witness_utxo(i);
        // Inputs without a full previous transaction skip these checks.
        if (!previous) continue;
        const btc::OutPoint& outpoint = tx.inputs[i].prevout;
        // The previous transaction must hash to the spent txid and contain the spent index.
        if (btc::txid(*previous) != outpoint.txid || outpoint.index >= previous->outputs.size()) {
            return unexpected(detail("malformed PSBT"));
        }
        const auto witness = parsed->witness_utxo(i);
        // When both forms are present they must agree, because the fee and ownership checks read
        // only the witness UTXO.
        if (witness && *witness != previous->outputs[outpoint.index]) {
            return unexpected(detail("malformed PSBT"));
        }
    }
    return std::move(*parsed);
}

Result<void> match_approval_inputs(const btc::Psbt& psbt, std::span<const ApprovalInput> inputs) {
    const btc::Transaction& tx = psbt.unsigned_tx();
    // Indexes the transaction's inputs by approval position, so inputs must not outnumber them.
    // sign_approved_psbt checks that the counts are equal before calling this.
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const ApprovalInput& approved = inputs[i];
        const btc::OutPoint& outpoint = tx.inputs[i].prevout;
        if (approved.txid != btc::display_hex(outpoint.txid) || approved.vout != outpoint.index) {
            return unexpected(detail("approval input outpoint does not match PSBT"));
        }
        const auto utxo = psbt.witness_utxo(i);
        if (!utxo) return unexpected(detail("approved input is missing witness UTXO"));
        if (utxo->amount != approved.amount_sats ||
            encoding::hex_lower(utxo->script_pubkey) != approved.script_pubkey) {
            return unexpected(detail("approved input value or script does not match PSBT"));
        }
        const auto derivations = psbt.input_bip32_derivations(i);
        if (derivations.empty()) return unexpected(detail("approved input derivation is missing"));
        const auto path = btc::parse_derivation_path(approved.path);
        if (!path) return unexpected(detail("approved input derivation path is invalid"));
        // Only the first derivation record is compared here; check_inputs_owned later requires
        // exactly one.
        if (derivations.front().path != *path) {
            return unexpected(detail("approved input derivation path does not match PSBT"));
        }
    }
    return {};
}

Result<ApprovedChange> parse_approved_change(const ApprovalChange& change) {
    auto path = btc::parse_derivation_path(change.path);
    if (!path) return unexpected(detail("approved change path is invalid"));
    auto script = encoding::hex_decode(change.script_pubkey);
    if (!script) return unexpected(detail("approved change script is invalid"));
    return ApprovedChange{std::move(*path), std::move(*script), change.amount_sats};
}

Result<void> check_approved_change_address(const ApprovalChange& change,
                                           const ApprovedChange& parsed, btc::Network network) {
    const auto address = btc::parse_address(change.address);
    if (!address) return unexpected(detail("approved change address is invalid"));
    if (!address_matches_network(*address, network)) {
        return unexpected(detail("approved change address belongs to another network"));
    }
    if (btc::address_script(*address) != parsed.script_pubkey) {
        return unexpected(detail("approved change address and script do not match"));
    }
    return {};
}

Result<void> check_outputs_within_maximum(std::span<const ApprovalOutput> outputs,
                                          std::uint64_t maximum) {
    // A maximum of 0 disables the limit.
    if (maximum == 0) return {};
    std::uint64_t total = 0;
    for (const ApprovalOutput& output : outputs) {
        if (!add_checked(total, output.amount_sats)) {
            return unexpected(detail("approved output total overflow"));
        }
    }
    // Example: outputs of 60000 and 50000 total 110000 and exceed a maximum of 100000.
    if (total > maximum) return unexpected(detail("approved outputs exceed maximum"));
    return {};
}

Result<ExpectedOutput> expected_output_script(const ApprovedOutputPair& output,
                                              btc::Network network) {
    const auto address = btc::parse_address(output.address);
    if (!address) return unexpected(detail("invalid expected output address"));
    // The address must belong to the requested network. Its script is what transaction outputs are
    // matched against.
    if (!address_matches_network(*address, network)) {
        return unexpected(detail("expected output belongs to another network"));
    }
    return ExpectedOutput{btc::address_script(*address), output.amount_sats};
}

Result<std::vector<ExpectedOutput>> resolve_expected_outputs(
    std::span<const ApprovedOutputPair> outputs, btc::Network network) {
    std::vector<ExpectedOutput> expected;
    expected.reserve(outputs.size());
    for (const ApprovedOutputPair& output : outputs) {
        OV_TRY(ExpectedOutput one, expected_output_script(output, network));
        expected.push_back(std::move(one));
    }
    return expected;
}

std::string encode_psbt_base64(std::span<const std::uint8_t> psbt_bytes) {
    return encoding::base64_encode(psbt_bytes);
}

Result<std::string> validate_and_sign_psbt(Bip39SeedSource& seed, std::string_view network_word,
                                           std::string_view psbt_base64,
                                           std::span<const ApprovedOutputPair> approved_outputs,
                                           const std::optional<ApprovedChange>& approved_change,
                                           std::uint64_t miner_fee_sats, RandomSource& random) {
    // The PSBT and the approved outputs are checked before the seed is read or any key is derived.
    OV_TRY(const btc::Network network, parse_bitcoin_network(network_word));
    OV_TRY(btc::Psbt psbt, decode_psbt(psbt_base64));
    OV_TRY(const std::vector<ExpectedOutput> expected,
           resolve_expected_outputs(approved_outputs, network));
    const btc::Secp256k1Context ctx(random);
    OV_TRY(const std::span<const std::uint8_t> bip39_seed, seed.bip39_seed());
    OV_TRY(const btc::ExtendedPrivateKey master, master_key_from_seed(bip39_seed, network, ctx));
    const Bip84Account account(ctx, master, network);
    // Input and change derivation records must carry this master fingerprint.
    const WalletRoot root{account, btc::key_fingerprint(master.public_key(ctx))};

    OV_TRY(const OwnedInputs owned, check_inputs_owned(psbt, root));
    OV_TRY_VOID(match_transaction_outputs(psbt, expected, approved_change, owned.total,
                                          miner_fee_sats, root));
    // Signing runs only after ownership, outputs and fee have all passed.
    OV_TRY_VOID(sign_inputs(psbt, owned.inputs, ctx));
    return encode_psbt_base64(psbt.serialize());
}

Result<std::string> validate_and_sign_psbt(std::string_view recovery_phrase,
                                           std::string_view passphrase,
                                           std::string_view network_word,
                                           std::string_view psbt_base64,
                                           std::span<const ApprovedOutputPair> approved_outputs,
                                           const std::optional<ApprovedChange>& approved_change,
                                           std::uint64_t miner_fee_sats, RandomSource& random) {
    // Wraps the phrase and passphrase as a seed source and delegates.
    PhraseSeed seed(recovery_phrase, passphrase);
    return validate_and_sign_psbt(seed, network_word, psbt_base64, approved_outputs,
                                  approved_change, miner_fee_sats, random);
}

Result<std::string> sign_approved_psbt(Bip39SeedSource& seed, const ApprovalEnvelope& envelope,
                                       std::string_view psbt_base64,
                                       std::string_view bound_server_wallet_id,
                                       std::string_view approval_key_hex, const Clock& clock,
                                       RandomSource& random) {
    const auto approval_key = decode_server_key(approval_key_hex);
    // An undecodable approval key gives InvalidSigningRequest rather than a PSBT error.
    if (!approval_key) return unexpected(SecurityError(ErrorKind::InvalidSigningRequest));
    OV_TRY(const std::uint64_t now, unix_seconds(clock));
    // The envelope is verified against the PSBT text, the bound wallet id and the current second
    // before the PSBT is decoded.
    OV_TRY(const ApprovalPayload payload,
           verify_approval_envelope(envelope, psbt_base64, bound_server_wallet_id, now,
                                    *approval_key));
    OV_TRY(const btc::Psbt psbt, decode_psbt(psbt_base64));
    // The counts must be equal before match_approval_inputs compares the inputs one by one.
    if (psbt.input_count() != payload.inputs.size()) {
        return unexpected(detail("approval input count does not match PSBT"));
    }
    OV_TRY_VOID(match_approval_inputs(psbt, payload.inputs));
    OV_TRY(const std::vector<ApprovedOutputPair> outputs,
           collect_approved_outputs(payload.outputs));
    std::optional<ApprovedChange> change;
    if (payload.change) {
        OV_TRY(ApprovedChange parsed, parse_approved_change(*payload.change));
        // The change address is checked against the payload's network, and the same network word
        // is passed on for signing.
        OV_TRY(const btc::Network network, parse_bitcoin_network(payload.network));
        OV_TRY_VOID(check_approved_change_address(*payload.change, parsed, network));
        change = std::move(parsed);
    }
    OV_TRY_VOID(check_outputs_within_maximum(payload.outputs, payload.maximum));
    // Network, outputs, change and miner fee all come from the verified payload.
    return validate_and_sign_psbt(seed, payload.network, psbt_base64, outputs, change,
                                  payload.miner_fee_sats, random);
}

Result<std::string> sign_approved_psbt(
    std::string_view recovery_phrase, std::string_view passphrase, const ApprovalEnvelope& envelope,
    std::string_view psbt_base64, std::string_view bound_server_wallet_id,
    std::string_view approval_key_hex, const Clock& clock, RandomSource& random) {
    PhraseSeed seed(recovery_phrase, passphrase);
    return sign_approved_psbt(seed, envelope, psbt_base64, bound_server_wallet_id, approval_key_hex,
                              clock, random);
}

}  // namespace ombrevale::bitcoin
