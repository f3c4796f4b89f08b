/*
 * Tests the signer for approved PSBT sends. make_approved_send builds a known-good PSBT model
 * together with the approval that describes it, and each case mutates one or both and signs
 * through send.sign(). The result is then either checked with expect_correctly_signed or expected
 * to fail with "invalid bitcoin PSBT: " followed by the case's detail. The refusal table walks the
 * checks in groups: inputs against the approval, approved outputs and change, the wallet's keys,
 * transaction outputs, balance and PSBT form. Later tests cover determinism, many inputs, bad
 * approval keys and clocks, a passphrase, and the lower-level validate_and_sign_psbt.
 */
#include "bitcoin/psbt_signer.h"

#include <gtest/gtest.h>
#include <secp256k1.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <string>

#include "platform/random.h"
#include "primitives/bitcoin/psbt.h"
#include "primitives/encoding/base64.h"
#include "primitives/encoding/hex.h"
#include "support/approved_send.h"

namespace ombrevale::bitcoin {
namespace {

using btc::Network;
using testing::ApprovedSend;
using testing::Bytes;
using testing::make_approved_send;
using testing::wallet_key;

// Where the good send keeps things: PSBT outputs are recipient, change,
// service fee; approval outputs are recipient, service fee.
constexpr std::size_t kRecipientOut = 0;
// Only the PSBT has a change slot. The approval keeps change apart in approval.change, so this
// index is never used on approval.outputs.
constexpr std::size_t kChangeOut = 1;

// Each char goes through unsigned char because std::toupper is undefined for negative values other
// than EOF.
std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// Dereferences the parse result unchecked, so it is only given paths that parse.
btc::DerivationPath path_of(std::string_view text) {
    return *btc::parse_derivation_path(text);
}

// Copies the compressed key into plain bytes so it can be compared with the public_key bytes of
// the origin records.
Bytes key_bytes(const btc::CompressedPublicKey& key) {
    return Bytes(key.begin(), key.end());
}

// Gives input i another path in the PSBT record and in the approval alike.
void set_input_path(ApprovedSend& s, std::size_t i, std::string_view text) {
    // Only the first origin record is changed; the good send's expect_correctly_signed lookup also
    // relies on that first record.
    s.psbt.inputs[i].origins[0].path = path_of(text);
    // The approval carries the path as text and the PSBT as a parsed path, so both forms are
    // written from one string.
    s.approval.inputs[i].path = std::string(text);
}

// Moves input i's outpoint, in the PSBT and in the approval alike, to output
// `vout` of the transaction input j spends from.
void spend_from_txid_of(ApprovedSend& s, std::size_t i, std::size_t j, std::uint32_t vout) {
    // Takes input j's txid on both sides, so only the vout decides whether the two inputs share an
    // outpoint.
    s.psbt.inputs[i].prev_txid = s.psbt.inputs[j].prev_txid;
    s.psbt.inputs[i].vout = vout;
    // The approval's txid is copied as text, keeping the form the good send gave it.
    s.approval.inputs[i].txid = s.approval.inputs[j].txid;
    s.approval.inputs[i].vout = vout;
}

// Makes input i spend the P2WPKH output of `key` in the PSBT and approval.
void spend_script_of(ApprovedSend& s, std::size_t i, const testing::WalletKey& key) {
    // The spent script and the approval's lower-case hex of it change together. The approval still
    // matches, so only the ownership checks can object.
    s.psbt.inputs[i].script = key.script;
    s.approval.inputs[i].script_pubkey = encoding::hex_lower(key.script);
}

// A wallet key on branch 0 whose public key sorts after (or before) `than`.
testing::WalletKey key_sorting(Network network, const Bytes& than, bool after) {
    // Tries branch-0 keys from index 40 upward. It returns the first whose bytes compare after
    // `than` when `after` is true, or not after it when false; compressed keys compare
    // lexicographically as byte vectors.
    for (std::uint32_t index = 40;; ++index) {
        testing::WalletKey key = wallet_key(network, 0, index);
        if ((key_bytes(key.public_key) > than) == after) return key;
    }
}

// Keeps every entry except partial signatures, so comparing the results shows whether signing
// changed anything else in an input map.
std::vector<btc::PsbtEntry> without_partial_signatures(const btc::PsbtMap& map) {
    std::vector<btc::PsbtEntry> kept;
    for (const auto& entry : map)
        if (entry.type() != btc::kPsbtInPartialSig) kept.push_back(entry);
    return kept;
}

// Checks a signed PSBT against the send it came from: every input carries a
// low-S signature under its derivation key that verifies against the
// BIP143 digest computed by the builder, nothing is finalised, and every
// other field is kept.
void expect_correctly_signed(const ApprovedSend& send, const std::string& signed_base64) {
    // Both sides are parsed from bytes, so the comparisons do not depend on how the model or the
    // signer orders or encodes fields.
    const auto original = btc::Psbt::parse(send.psbt.serialize());
    const auto signed_psbt = btc::Psbt::parse(*encoding::base64_decode(signed_base64));
    ASSERT_TRUE(original && signed_psbt);
    EXPECT_EQ(signed_psbt->unsigned_tx(), original->unsigned_tx());
    EXPECT_EQ(signed_psbt->global_map(), original->global_map());
    // Every output map must come back unchanged.
    for (std::size_t k = 0; k < original->output_count(); ++k) {
        EXPECT_EQ(signed_psbt->output_map(k), original->output_map(k));
    }

    secp256k1_context* ctx = secp256k1_context_create(SECP256K1_CONTEXT_VERIFY);
    for (std::size_t i = 0; i < send.psbt.inputs.size(); ++i) {
        const auto& model = send.psbt.inputs[i];
        // Allows an earlier partial signature to be replaced while every other input field stays
        // as it was.
        EXPECT_EQ(without_partial_signatures(signed_psbt->input_map(i)),
                  without_partial_signatures(original->input_map(i)))
            << "input " << i;
        for (const auto& entry : signed_psbt->input_map(i)) {
            // Types 0x07 and 0x08 are BIP174's final scriptSig and final script witness; the
            // signer must leave every input unfinalised.
            EXPECT_NE(entry.type(), 0x07) << "finalised scriptSig on input " << i;
            EXPECT_NE(entry.type(), 0x08) << "finalised witness on input " << i;
        }
        const auto signatures = signed_psbt->partial_signatures(i);
        // The signature is looked up under the key of the input's first derivation record.
        const Bytes& signer = model.origins.at(0).public_key;
        const auto found = std::find_if(signatures.begin(), signatures.end(), [&](const auto& s) {
            return key_bytes(s.public_key) == signer;
        });
        ASSERT_NE(found, signatures.end()) << "no signature on input " << i;
        // The smallest DER signature takes 8 bytes, plus one sighash byte.
        ASSERT_GE(found->signature.size(), 9u);
        // 0x01 is SIGHASH_ALL, expected on every input whatever sighash type the PSBT asks for.
        EXPECT_EQ(found->signature.back(), 0x01) << "sighash type of input " << i;
        const Bytes der(found->signature.begin(), found->signature.end() - 1);

        secp256k1_ecdsa_signature sig;
        // Parsing and re-serialising must give back the same bytes, which holds only for strict
        // DER.
        ASSERT_EQ(secp256k1_ecdsa_signature_parse_der(ctx, &sig, der.data(), der.size()), 1);
        Bytes reencoded(72);
        std::size_t size = reencoded.size();
        ASSERT_EQ(secp256k1_ecdsa_signature_serialize_der(ctx, reencoded.data(), &size, &sig), 1);
        reencoded.resize(size);
        EXPECT_EQ(reencoded, der) << "not strict DER on input " << i;
        secp256k1_ecdsa_signature normalized;
        // secp256k1_ecdsa_signature_normalize returns 1 only when it had to lower S, so 0 confirms
        // the signature was already low-S.
        EXPECT_EQ(secp256k1_ecdsa_signature_normalize(ctx, &normalized, &sig), 0)
            << "high S on input " << i;
        secp256k1_pubkey pubkey;
        ASSERT_EQ(secp256k1_ec_pubkey_parse(ctx, &pubkey, signer.data(), signer.size()), 1);
        // The digest comes from the test's own model of the PSBT, not from the signer.
        const auto digest = send.psbt.p2wpkh_sighash(i);
        EXPECT_EQ(secp256k1_ecdsa_verify(ctx, &sig, digest.data(), &pubkey), 1)
            << "signature of input " << i << " does not verify";
    }
    secp256k1_context_destroy(ctx);
}

// A named edit to a good send. detail holds the expected refusal text after the common prefix, and
// the network defaults to signet.
struct Mutation {
    const char* name;
    std::function<void(ApprovedSend&)> mutate;
    const char* detail;  // nullptr: the send must be signed
    Network network = Network::Signet;
};

// Each run builds its own send, so cases never share state; the scoped trace names the case in any
// failure.
void run(const Mutation& m) {
    SCOPED_TRACE(m.name);
    ApprovedSend send = make_approved_send(m.network);
    m.mutate(send);
    const auto signed_psbt = send.sign();
    if (m.detail == nullptr) {
        ASSERT_TRUE(signed_psbt) << signed_psbt.error().to_string();
        expect_correctly_signed(send, *signed_psbt);
    } else {
        ASSERT_FALSE(signed_psbt);
        // Refusals are compared by their full message text, so each detail pins down which check
        // fired.
        EXPECT_EQ(signed_psbt.error().to_string(),
                  std::string("invalid bitcoin PSBT: ") + m.detail);
    }
}

TEST(ApprovedPsbtSigning, SignsApprovedSends) {
    // A maximum of 0 signs with no cap, and so does UINT64_MAX. Change may sit anywhere among the
    // outputs, or be absent when its amount goes to the miner fee.
    const Mutation cases[] = {
        {"signet send", [](ApprovedSend&) {}, nullptr},
        {"mainnet send", [](ApprovedSend&) {}, nullptr, Network::Mainnet},
        {"regtest send", [](ApprovedSend&) {}, nullptr, Network::Regtest},
        {"no cap", [](ApprovedSend& s) { s.approval.maximum = 0; }, nullptr},
        {"cap far above", [](ApprovedSend& s) { s.approval.maximum = UINT64_MAX; }, nullptr},
        {"upper-case change script",
         [](ApprovedSend& s) {
             // The hex case of the approved change script does not matter, unlike the approved
             // input scripts in the refusal table.
             s.approval.change->script_pubkey = upper(s.approval.change->script_pubkey);
         },
         nullptr},
        {"upper-case PSBT digest",
         [](ApprovedSend& s) {
             // The approval is replaced by its final form before the digest's letters are raised,
             // and an upper-case digest is still accepted.
             s.approval = s.final_approval();
             s.approval.psbt_sha256 = upper(s.approval.psbt_sha256);
             s.hash_psbt = false;
         },
         nullptr},
        {"change first",
         [](ApprovedSend& s) {
             // Rotating the first two outputs puts change first, so change is found by content,
             // not by position.
             std::rotate(s.psbt.outputs.begin(), s.psbt.outputs.begin() + kChangeOut,
                         s.psbt.outputs.begin() + kChangeOut + 1);
         },
         nullptr},
        {"change last",
         [](ApprovedSend& s) {
             // Rotates change from index 1 to the end, past the service-fee output.
             std::rotate(s.psbt.outputs.begin() + kChangeOut,
                         s.psbt.outputs.begin() + kChangeOut + 1, s.psbt.outputs.end());
         },
         nullptr},
        {"no change",
         [](ApprovedSend& s) {
             // The change amount moves into the miner fee, so inputs still equal outputs plus fee
             // after the change output is dropped.
             s.approval.miner_fee_sats += s.approval.change->amount_sats;
             s.approval.change.reset();
             s.psbt.outputs.erase(s.psbt.outputs.begin() + kChangeOut);
         },
         nullptr},
        {"change on the receive branch",
         [](ApprovedSend& s) {
             // A branch-0 key as change is accepted, and the approved path is written with the h
             // hardened marker, which is accepted alongside the apostrophe form.
             const auto key = wallet_key(s.network, 0, 9);
             s.psbt.outputs[kChangeOut].script = key.script;
             s.psbt.outputs[kChangeOut].origins = {testing::origin_of(key)};
             s.approval.change->address = key.address;
             s.approval.change->path = "m/84h/1h/0h/0/9";
             s.approval.change->script_pubkey = encoding::hex_lower(key.script);
         },
         nullptr},
        {"two equal approved outputs paid twice",
         [](ApprovedSend& s) {
             // Two approved outputs of 700 each are matched by two PSBT outputs. The 1400 comes
             // out of change so the balance holds, and the cap is lifted so the new outputs do not
             // exceed it.
             const auto [address, script] = testing::external_p2wpkh(s.network, 0xc3);
             for (int twice = 0; twice < 2; ++twice) {
                 s.approval.outputs.push_back({"recipient", address, 700});
                 s.psbt.outputs.push_back({700, script, {}, {}});
             }
             s.psbt.outputs[kChangeOut].amount -= 1400;
             s.approval.change->amount_sats -= 1400;
             s.approval.maximum = 0;
         },
         nullptr},
        {"earlier partial signature under the key is replaced",
         [](ApprovedSend& s) {
             // A partial-signature key is the type byte followed by the signer's public key. Its
             // value is a placeholder DER-shaped signature that the signer must replace with one
             // that verifies.
             Bytes key = {btc::kPsbtInPartialSig};
             const Bytes& pub = s.psbt.inputs[0].origins[0].public_key;
             key.insert(key.end(), pub.begin(), pub.end());
             s.psbt.inputs[0].extra.push_back(
                 {key, Bytes{0x30, 0x06, 0x02, 0x01, 0x01, 0x02, 0x01, 0x01, 0x01}});
         },
         nullptr},
        {"input asking for another sighash type still gets SIGHASH_ALL",
         [](ApprovedSend& s) {
             // SINGLE|ANYONECANPAY would leave outputs unsigned; the field is kept,
             // but the signature commits to the whole transaction.
             s.psbt.inputs[1].extra.push_back(
                 {Bytes{btc::kPsbtInSighashType}, Bytes{0x83, 0x00, 0x00, 0x00}});
         },
         nullptr},
        {"two outputs of one previous transaction",
         [](ApprovedSend& s) { spend_from_txid_of(s, 1, 0, s.psbt.inputs[0].vout + 1); }, nullptr},
        {"previous transactions that agree",
         [](ApprovedSend& s) {
             // Attaching the previous transactions of both inputs must still sign when they agree
             // with the witness UTXOs.
             s.attach_previous_transaction(0);
             s.attach_previous_transaction(1);
         },
         nullptr},
        {"testnet address as an output on signet",
         [](ApprovedSend& s) {
             // Testnet and signet share "tb"; only the network word differs.
             s.approval.outputs[kRecipientOut].address =
                 testing::external_p2wpkh(Network::Testnet, 0xa1).first;
         },
         nullptr},
    };
    for (const Mutation& m : cases) run(m);
}

TEST(ApprovedPsbtSigning, RefusesEveryDeviationWithItsDetail) {
    // Inputs are matched to the approval by count, outpoint, amount, script and path. The txid
    // must be lower-case hex in display byte order, and the script lower-case hex. Roles are
    // matched exactly, the cap must cover the approved total, and approved addresses must belong
    // to the send's network.
    const Mutation cases[] = {
        // Inputs against the approval.
        {"PSBT has one input more",
         [](ApprovedSend& s) {
             // Flipping a txid byte gives the extra input its own outpoint, so only the input
             // count differs.
             auto extra = s.psbt.inputs[0];
             extra.prev_txid[0] ^= 0xff;
             s.psbt.inputs.push_back(extra);
         },
         "approval input count does not match PSBT"},
        {"approval has one input less", [](ApprovedSend& s) { s.approval.inputs.pop_back(); },
         "approval input count does not match PSBT"},
        {"txid in upper case",
         [](ApprovedSend& s) { s.approval.inputs[0].txid = upper(s.approval.inputs[0].txid); },
         "approval input outpoint does not match PSBT"},
        {"txid in internal byte order",
         [](ApprovedSend& s) {
             // The internal byte order is the reverse of the display order the approval must use.
             s.approval.inputs[1].txid = encoding::hex_lower(s.psbt.inputs[1].prev_txid);
         },
         "approval input outpoint does not match PSBT"},
        {"wrong vout", [](ApprovedSend& s) { s.approval.inputs[1].vout += 1; },
         "approval input outpoint does not match PSBT"},
        {"input without witness UTXO",
         [](ApprovedSend& s) { s.psbt.inputs[1].has_witness_utxo = false; },
         "approved input is missing witness UTXO"},
        {"input amount off", [](ApprovedSend& s) { s.approval.inputs[0].amount_sats -= 1; },
         "approved input value or script does not match PSBT"},
        {"input script in upper case",
         [](ApprovedSend& s) {
             // Unlike the approved change script, the input script is compared in lower case only.
             s.approval.inputs[0].script_pubkey = upper(s.approval.inputs[0].script_pubkey);
         },
         "approved input value or script does not match PSBT"},
        {"input without derivation", [](ApprovedSend& s) { s.psbt.inputs[0].origins.clear(); },
         "approved input derivation is missing"},
        {"approved path unreadable",
         [](ApprovedSend& s) { s.approval.inputs[0].path = "m/84'/1'/0'/0/x"; },
         "approved input derivation path is invalid"},
        {"approved path of another index",
         [](ApprovedSend& s) { s.approval.inputs[0].path = "m/84'/1'/0'/0/1"; },
         "approved input derivation path does not match PSBT"},
        {"approved path with another hardened flag",
         [](ApprovedSend& s) { s.approval.inputs[0].path = "m/84'/1'/0'/0'/0"; },
         "approved input derivation path does not match PSBT"},
        {"approved path one step short",
         [](ApprovedSend& s) { s.approval.inputs[0].path = "m/84'/1'/0'/0"; },
         "approved input derivation path does not match PSBT"},
        {"approved path on the higher of two records",
         [](ApprovedSend& s) {
             // The added key sorts before the original, and the refusal is a path mismatch. In the
             // next case it sorts after and the refusal names the record count, so which message
             // appears depends on key order.
             auto& in = s.psbt.inputs[0];
             in.origins.push_back(
                 testing::origin_of(key_sorting(s.network, in.origins[0].public_key, false)));
         },
         "approved input derivation path does not match PSBT"},
        {"approved path on the lower of two records",
         [](ApprovedSend& s) {
             auto& in = s.psbt.inputs[0];
             in.origins.push_back(
                 testing::origin_of(key_sorting(s.network, in.origins[0].public_key, true)));
         },
         "input must have one BIP84 derivation"},
        // Approved outputs, change and cap.
        {"role with a capital", [](ApprovedSend& s) { s.approval.outputs[0].role = "Recipient"; },
         "approval output role is invalid"},
        {"second role with a trailing space",
         [](ApprovedSend& s) { s.approval.outputs[1].role = "service_fee "; },
         "approval output role is invalid"},
        {"change path unreadable",
         [](ApprovedSend& s) { s.approval.change->path = "84'/1'/0'/1/0"; },
         "approved change path is invalid"},
        {"change script of odd length",
         [](ApprovedSend& s) { s.approval.change->script_pubkey += "0"; },
         "approved change script is invalid"},
        {"change script not hex", [](ApprovedSend& s) { s.approval.change->script_pubkey = "zz"; },
         "approved change script is invalid"},
        {"change address unreadable",
         [](ApprovedSend& s) { s.approval.change->address = "tb1qnotanaddress"; },
         "approved change address is invalid"},
        {"change address on mainnet",
         [](ApprovedSend& s) {
             // A valid mainnet address is refused on a signet send even though it pays a wallet
             // key.
             s.approval.change->address = wallet_key(Network::Mainnet, 1, 0).address;
         },
         "approved change address belongs to another network"},
        {"change address of another key",
         [](ApprovedSend& s) { s.approval.change->address = wallet_key(s.network, 1, 1).address; },
         "approved change address and script do not match"},
        {"cap one below the outputs", [](ApprovedSend& s) { s.approval.maximum -= 1; },
         "approved outputs exceed maximum"},
        {"approved outputs overflow under a cap",
         [](ApprovedSend& s) { s.approval.outputs[0].amount_sats = UINT64_MAX; },
         "approved output total overflow"},
        {"approved address unreadable",
         [](ApprovedSend& s) { s.approval.outputs[1].address = "2Nbogus"; },
         "invalid expected output address"},
        {"approved address on mainnet",
         [](ApprovedSend& s) {
             // A valid mainnet address is refused on signet. The next case shows regtest addresses
             // are refused too, while testnet ones pass.
             s.approval.outputs[0].address = testing::external_p2wpkh(Network::Mainnet, 0xa1).first;
         },
         "expected output belongs to another network"},
        {"regtest address on signet",
         [](ApprovedSend& s) {
             s.approval.outputs[0].address = testing::external_p2wpkh(Network::Regtest, 0xa1).first;
         },
         "expected output belongs to another network"},
        // The wallet's keys.
        {"recovery phrase that does not parse",
         [](ApprovedSend& s) { s.phrase = "abandon abandon abandon"; }, "invalid recovery phrase"},
        {"input of another wallet",
         [](ApprovedSend& s) {
             // A changed fingerprint makes the input look like another wallet's. The path cases
             // that follow each alter one step and are each refused as not owned.
             s.psbt.inputs[1].origins[0].fingerprint = {1, 2, 3, 4};
         },
         "input is from another wallet"},
        {"mainnet coin type on signet",
         [](ApprovedSend& s) { set_input_path(s, 0, "m/84'/0'/0'/0/5"); },
         "input is not an owned BIP84 key"},
        {"BIP44 purpose", [](ApprovedSend& s) { set_input_path(s, 0, "m/44'/1'/0'/0/0"); },
         "input is not an owned BIP84 key"},
        {"second account", [](ApprovedSend& s) { set_input_path(s, 0, "m/84'/1'/1'/0/0"); },
         "input is not an owned BIP84 key"},
        {"branch 2", [](ApprovedSend& s) { set_input_path(s, 0, "m/84'/1'/0'/2/0"); },
         "input is not an owned BIP84 key"},
        {"hardened index", [](ApprovedSend& s) { set_input_path(s, 0, "m/84'/1'/0'/0/0'"); },
         "input is not an owned BIP84 key"},
        {"unhardened account", [](ApprovedSend& s) { set_input_path(s, 0, "m/84'/1'/0/0/0"); },
         "input is not an owned BIP84 key"},
        {"six steps", [](ApprovedSend& s) { set_input_path(s, 0, "m/84'/1'/0'/0/0/0"); },
         "input is not an owned BIP84 key"},
        {"record key is not the derived key",
         [](ApprovedSend& s) {
             // The record keeps its path but names the public key of another index, so it no
             // longer matches the key its path derives.
             s.psbt.inputs[0].origins[0].public_key =
                 key_bytes(wallet_key(s.network, 0, 7).public_key);
         },
         "input is not owned by this wallet"},
        {"spent script of another key",
         [](ApprovedSend& s) { spend_script_of(s, 0, wallet_key(s.network, 0, 7)); },
         "input is not owned by this wallet"},
        {"input total overflows",
         [](ApprovedSend& s) {
             // Both sides carry UINT64_MAX, so the approval still matches; adding the second
             // input's amount then overflows.
             s.psbt.inputs[0].amount = UINT64_MAX;
             s.approval.inputs[0].amount_sats = UINT64_MAX;
         },
         "input value overflow"},
        // Transaction outputs.
        {"output total overflows",
         [](ApprovedSend& s) {
             // The cap is removed so the approved-output check does not refuse first, leaving the
             // refusal to the transaction's own output sum.
             s.approval.maximum = 0;
             s.psbt.outputs[kRecipientOut].amount = UINT64_MAX;
             s.approval.outputs[0].amount_sats = UINT64_MAX;
         },
         "output value overflow"},
        {"recipient short by one, no change approved",
         [](ApprovedSend& s) {
             // With no change approved, a recipient output one sat short matches no approved
             // output and is an extra output that cannot be change.
             s.approval.change.reset();
             s.psbt.outputs[kRecipientOut].amount -= 1;
         },
         "unexpected output is not approved change"},
        {"recipient short by one",
         [](ApprovedSend& s) { s.psbt.outputs[kRecipientOut].amount -= 1; },
         "change does not match the approved descriptor"},
        {"change paid twice",
         [](ApprovedSend& s) { s.psbt.outputs.push_back(s.psbt.outputs[kChangeOut]); },
         "change does not match the approved descriptor"},
        {"change output without derivation",
         [](ApprovedSend& s) { s.psbt.outputs[kChangeOut].origins.clear(); },
         "unexpected output is not identified change"},
        {"change output with two derivations",
         [](ApprovedSend& s) {
             // A change output must carry a single derivation record; a second one, even of a
             // wallet key, is refused.
             s.psbt.outputs[kChangeOut].origins.push_back(
                 testing::origin_of(wallet_key(s.network, 1, 4)));
         },
         "unexpected output is not identified change"},
        {"change of another wallet",
         [](ApprovedSend& s) {
             // Another fingerprint on the change record is refused as not this wallet's branch 1.
             s.psbt.outputs[kChangeOut].origins[0].fingerprint = {0x73, 0xc5, 0xda, 0x0b};
         },
         "change derivation is not wallet branch 1"},
        {"change record on another path",
         [](ApprovedSend& s) {
             // The record's path no longer equals the approved change path, which is left as it
             // was.
             s.psbt.outputs[kChangeOut].origins[0].path = path_of("m/84'/1'/0'/1/1");
         },
         "change derivation is not wallet branch 1"},
        {"change on a path the wallet does not own",
         [](ApprovedSend& s) {
             // With both sides on branch 2 they agree with each other, and the refusal is the
             // ownership message also used for inputs.
             s.psbt.outputs[kChangeOut].origins[0].path = path_of("m/84'/1'/0'/2/0");
             s.approval.change->path = "m/84'/1'/0'/2/0";
         },
         "input is not an owned BIP84 key"},
        {"change record names another key",
         [](ApprovedSend& s) {
             // The record keeps its path but names another key.
             s.psbt.outputs[kChangeOut].origins[0].public_key =
                 key_bytes(wallet_key(s.network, 1, 5).public_key);
         },
         "false change metadata"},
        {"change pays another key than its record",
         [](ApprovedSend& s) {
             // Script, address and approved script all move to key 1/5 while the record still
             // names its original key.
             const auto other = wallet_key(s.network, 1, 5);
             s.psbt.outputs[kChangeOut].script = other.script;
             s.approval.change->address = other.address;
             s.approval.change->script_pubkey = encoding::hex_lower(other.script);
         },
         "false change metadata"},
        // Balance.
        {"duplicate approved output paid once",
         [](ApprovedSend& s) {
             // The copied approved output expects a second matching PSBT output that is not there.
             // The cap is lifted so only the balance check can object.
             s.approval.outputs.push_back(s.approval.outputs[0]);
             s.approval.maximum = 0;
         },
         "fee or output mismatch"},
        {"approved change not paid",
         [](ApprovedSend& s) {
             // The change stays approved but is dropped from the PSBT, with its amount moved to
             // the fee so that the PSBT's own sums still agree.
             s.approval.miner_fee_sats += s.psbt.outputs[kChangeOut].amount;
             s.psbt.outputs.erase(s.psbt.outputs.begin() + kChangeOut);
         },
         "fee or output mismatch"},
        {"fee one above", [](ApprovedSend& s) { s.approval.miner_fee_sats += 1; },
         "fee or output mismatch"},
        {"fee one below", [](ApprovedSend& s) { s.approval.miner_fee_sats -= 1; },
         "fee or output mismatch"},
        {"outputs above inputs",
         [](ApprovedSend& s) {
             // Change and approved change both rise by 3000 while the fee drops to 0, so the
             // approved fee no longer equals inputs minus outputs.
             s.psbt.outputs[kChangeOut].amount += 3000;
             s.approval.change->amount_sats += 3000;
             s.approval.miner_fee_sats = 0;
         },
         "fee or output mismatch"},
        // PSBT form, including the previous-transaction defence.
        {"PSBT bytes that are no PSBT",
         [](ApprovedSend& s) {
             // The magic and separator, followed by an empty global map with no unsigned
             // transaction, are refused as malformed.
             s.psbt_text = encoding::base64_encode(Bytes{'p', 's', 'b', 't', 0xff, 0x00});
         },
         "malformed PSBT"},
        {"PSBT text that is not Base64",
         [](ApprovedSend& s) {
             // Dropping the padding character leaves text that is not valid Base64.
             s.psbt_text = "cHNidP8=";
             s.psbt_text->pop_back();
         },
         "PSBT is not base64"},
        {"partial signature under a non-point",
         [](ApprovedSend& s) {
             // After the 0x02 prefix, 32 bytes of 0xff exceed the field size and so name no curve
             // point.
             Bytes key = {btc::kPsbtInPartialSig, 0x02};
             key.insert(key.end(), 32, 0xff);
             s.psbt.inputs[0].extra.push_back({key, Bytes{0x30, 0x00, 0x01}});
         },
         "malformed PSBT"},
        {"two inputs spending one outpoint",
         [](ApprovedSend& s) { spend_from_txid_of(s, 1, 0, s.psbt.inputs[0].vout); },
         "malformed PSBT"},
        {"previous transaction of another outpoint",
         [](ApprovedSend& s) {
             // The txid changes after the previous transaction is attached, so that transaction no
             // longer hashes to the outpoint it should prove.
             s.attach_previous_transaction(0);
             s.psbt.inputs[0].prev_txid[5] ^= 1;
         },
         "malformed PSBT"},
        {"witness UTXO amount above the previous transaction's",
         [](ApprovedSend& s) {
             // Raising the amount on the PSBT, the approval and the fee keeps every approval check
             // satisfied. Only the previous transaction then shows that the witness UTXO
             // overstates it.
             s.attach_previous_transaction(1);
             s.psbt.inputs[1].amount += 50000;
             s.approval.inputs[1].amount_sats += 50000;
             s.approval.miner_fee_sats += 50000;
         },
         "malformed PSBT"},
        {"witness UTXO script not the previous transaction's",
         [](ApprovedSend& s) {
             // The previous transaction is rebuilt around a different script, and the outpoint is
             // moved to its txid on both sides, so only the script disagrees with the witness
             // UTXO.
             s.attach_previous_transaction(0);
             s.psbt.inputs[0].non_witness_utxo = testing::previous_transaction(
                 s.psbt.inputs[0].vout, s.psbt.inputs[0].amount, Bytes{0x51});
             s.psbt.inputs[0].prev_txid = testing::txid_of(*s.psbt.inputs[0].non_witness_utxo);
             // display_hex gives the txid in the byte order the approval expects.
             s.approval.inputs[0].txid = btc::display_hex(s.psbt.inputs[0].prev_txid);
         },
         "malformed PSBT"},
        {"outpoint index beyond the previous transaction",
         [](ApprovedSend& s) {
             // Both sides move the vout four past the original, beyond the outputs of the attached
             // transaction.
             s.attach_previous_transaction(0);
             s.psbt.inputs[0].vout += 4;
             s.approval.inputs[0].vout += 4;
         },
         "malformed PSBT"},
    };
    for (const Mutation& m : cases) run(m);
}

// Two signings of one mainnet send must yield identical Base64 text.
TEST(ApprovedPsbtSigning, SigningIsDeterministic) {
    const ApprovedSend send = make_approved_send(Network::Mainnet, 3);
    const auto first = send.sign();
    const auto second = send.sign();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(*first, *second);
}

// A larger send must sign, with every input verified.
TEST(ApprovedPsbtSigning, SignsManyInputs) {
    const ApprovedSend send = make_approved_send(Network::Signet, 20);
    const auto signed_psbt = send.sign();
    ASSERT_TRUE(signed_psbt) << signed_psbt.error().to_string();
    expect_correctly_signed(send, *signed_psbt);
}

// Each malformed approval key is refused as InvalidSigningRequest rather than with a PSBT detail,
// and so is a wall clock before the epoch.
TEST(ApprovedPsbtSigning, UnusableKeyOrClockIsAnInvalidRequest) {
    const ApprovedSend send = make_approved_send();
    OsRandom random;
    const testing::FixedClock clock(send.now);
    const SecurityError invalid_request(ErrorKind::InvalidSigningRequest);
    // "6c7c" is two bytes, appending "00" adds one byte to the right key, and replacing the first
    // digit of the upper-cased key with g makes it non-hex.
    for (const std::string& key : {std::string("6c7c"), testing::dev_approval_key_hex() + "00",
                                   upper(testing::dev_approval_key_hex()).replace(0, 1, "g")}) {
        const auto result = sign_approved_psbt(send.phrase, "", send.envelope(), send.psbt_base64(),
                                               send.bound_wallet_id, key, clock, random);
        ASSERT_FALSE(result) << key;
        EXPECT_EQ(result.error(), invalid_request);
    }
    testing::FixedClock before_epoch(0);
    // A wall time one millisecond before the epoch.
    before_epoch.wall = std::chrono::system_clock::time_point(std::chrono::milliseconds(-1));
    const auto result = sign_approved_psbt(send.phrase, "", send.envelope(), send.psbt_base64(),
                                           send.bound_wallet_id, testing::dev_approval_key_hex(),
                                           before_epoch, random);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), invalid_request);

    // Upper-case hex digits of the right key are still the key.
    const auto upper_key = sign_approved_psbt(
        send.phrase, "", send.envelope(), send.psbt_base64(), send.bound_wallet_id,
        upper(testing::dev_approval_key_hex()), clock, random);
    // The right key in upper-case hex still signs.
    EXPECT_TRUE(upper_key);
}

// A non-empty passphrase yields different wallet keys, so the good send's inputs are refused as
// another wallet's.
TEST(ApprovedPsbtSigning, PassphraseSelectsAnotherWallet) {
    ApprovedSend send = make_approved_send();
    send.passphrase = "TREZOR";
    const auto result = send.sign();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().to_string(), "invalid bitcoin PSBT: input is from another wallet");
}

// validate_and_sign_psbt takes the network as text, along with already-parsed outputs, change and
// fee, and runs checks of its own. The good send signs through it, "testnet" is an unknown network
// name here, and a missing witness UTXO gets its own message.
TEST(ValidateAndSignPsbt, RefusesWhatTheApprovalCheckWouldHaveCaught) {
    ApprovedSend send = make_approved_send();
    OsRandom random;
    // collect_approved_outputs and parse_approved_change are dereferenced unchecked because the
    // good approval parses.
    const auto pairs = *collect_approved_outputs(send.approval.outputs);
    const auto change = *parse_approved_change(*send.approval.change);
    const auto fee = send.approval.miner_fee_sats;

    const auto good = validate_and_sign_psbt(send.phrase, "", "signet", send.psbt_base64(), pairs,
                                             change, fee, random);
    ASSERT_TRUE(good) << good.error().to_string();
    expect_correctly_signed(send, *good);

    const auto testnet = validate_and_sign_psbt(send.phrase, "", "testnet", send.psbt_base64(),
                                                pairs, change, fee, random);
    EXPECT_EQ(testnet.error().to_string(), "invalid bitcoin PSBT: unknown bitcoin network");

    send.psbt.inputs[1].has_witness_utxo = false;
    const auto no_utxo = validate_and_sign_psbt(send.phrase, "", "signet", send.psbt_base64(),
                                                pairs, change, fee, random);
    EXPECT_EQ(no_utxo.error().to_string(),
              "invalid bitcoin PSBT: every input needs a witness UTXO");
}

TEST(ValidateAndSignPsbt, RefusesAnOutpointSpentTwice) {
    // The second parsing refuses it too: its input total would count the
    // outpoint's amount twice, so the fee check alone would not notice.
    ApprovedSend send = make_approved_send();
    // Input 1 now spends input 0's exact outpoint.
    spend_from_txid_of(send, 1, 0, send.psbt.inputs[0].vout);
    OsRandom random;
    const auto result = validate_and_sign_psbt(send.phrase, "", "signet", send.psbt_base64(),
                                               *collect_approved_outputs(send.approval.outputs),
                                               *parse_approved_change(*send.approval.change),
                                               send.approval.miner_fee_sats, random);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().to_string(), "invalid bitcoin PSBT: malformed PSBT");
}

}  // namespace
}  // namespace ombrevale::bitcoin
