/*
 * Builds, apart from the library's PSBT code, the bytes of a version 0 PSBT, its BIP143 digests,
 * previous transactions and a signed approval envelope, all of which tests hand to
 * sign_approved_psbt. make_approved_send fills a PsbtModel and an ApprovalPayload side by side, so
 * the approval's txids, scripts, paths and amounts match the PSBT; tests then edit either one.
 * ApprovedSend::sign first renders the model, or psbt_text, to Base64. Unless hash_psbt is false
 * it hashes those bytes into psbtSha256, serialises the payload to JSON, signs it with development
 * key C and calls the library at the fixed time now.
 */
#include "support/approved_send.h"

#include <cstdlib>

#include "bitcoin/psbt_signer.h"
#include "platform/random.h"
#include "primitives/bitcoin/address.h"
#include "primitives/bitcoin/bip39.h"
#include "primitives/bitcoin/hashes.h"
#include "primitives/bitcoin/secp256k1_context.h"
#include "primitives/crypto/ed25519.h"
#include "primitives/crypto/hash.h"
#include "primitives/encoding/base64.h"
#include "primitives/encoding/hex.h"
#include "primitives/json/writer.h"
#include "support/dev_keys.h"

namespace ombrevale::testing {

namespace {

using Digest = std::array<std::uint8_t, 32>;

// Little-endian, as Bitcoin serialises fixed-width integers: 0x01020304 is written 04 03 02 01.
void put_u32(Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void put_u64(Bytes& out, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
// Bitcoin's CompactSize: values below 0xfd take one byte, values up to 0xffff take a 0xfd marker
// and two little-endian bytes, and larger values take 0xfe and four bytes; 300 is written fd 2c
// 01.
void put_compact(Bytes& out, std::uint64_t n) {
    if (n < 0xfd) {
        out.push_back(static_cast<std::uint8_t>(n));
    } else if (n <= 0xffff) {
        out.push_back(0xfd);
        out.push_back(static_cast<std::uint8_t>(n));
        out.push_back(static_cast<std::uint8_t>(n >> 8));
    } else {
        out.push_back(0xfe);
        put_u32(out, static_cast<std::uint32_t>(n));
    }
}
void put_bytes(Bytes& out, std::span<const std::uint8_t> bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}
// Length-prefixed bytes, the form used for scripts and for every PSBT key and value.
void put_sized(Bytes& out, std::span<const std::uint8_t> bytes) {
    put_compact(out, bytes.size());
    put_bytes(out, bytes);
}
// A PSBT map entry is the sized key followed by the sized value.
void put_entry(Bytes& out, std::span<const std::uint8_t> key, std::span<const std::uint8_t> value) {
    put_sized(out, key);
    put_sized(out, value);
}

// Double SHA-256, used here for txids and for the BIP143 intermediate hashes.
Digest double_sha(std::span<const std::uint8_t> data) {
    const auto once = crypto::sha256(data);
    return crypto::sha256(once);
}

// The key is the type byte followed by the public key. The value is the 4-byte fingerprint, then
// each path step as a little-endian u32, so a five-step path gives a 24-byte value.
void put_origin(Bytes& map, std::uint8_t type, const KeyOrigin& origin) {
    Bytes key{type};
    put_bytes(key, origin.public_key);
    Bytes value(origin.fingerprint.begin(), origin.fingerprint.end());
    for (const std::uint32_t step : origin.path) put_u32(value, step);
    put_entry(map, key, value);
}

// Entries are written in vector order with no sorting or duplicate check, so tests can place
// unknown or repeated keys exactly where they want.
void put_extra(Bytes& map, const std::vector<MapEntry>& extra) {
    for (const auto& [key, value] : extra) put_entry(map, key, value);
}

// The abandon wallet's master key, derived once per process.
const btc::ExtendedPrivateKey& abandon_master(const btc::Secp256k1Context& ctx) {
    // The lambda runs on the first call only, with that call's context. Its optional results are
    // dereferenced unchecked, so the fixed phrase must parse and derive.
    static const btc::ExtendedPrivateKey master = [&] {
        const auto mnemonic = btc::parse_mnemonic(kAbandonPhrase);
        const auto seed = btc::bip39_seed(*mnemonic, "");
        return *btc::ExtendedPrivateKey::from_seed(ctx, *seed, btc::KeyKind::Main);
    }();
    return master;
}

// Txids are shown with the hash bytes reversed, so the approval's hex reads the internal array
// backwards.
std::string display_txid(const std::array<std::uint8_t, 32>& internal) {
    Bytes reversed(internal.rbegin(), internal.rend());
    return encoding::hex_lower(reversed);
}

}  // namespace

WalletKey wallet_key(btc::Network network, std::uint32_t branch, std::uint32_t index) {
    OsRandom random;
    const btc::Secp256k1Context ctx(random);
    // BIP84 coin type: 0 on mainnet, 1 on every other network.
    const std::uint32_t coin = network == btc::Network::Mainnet ? 0 : 1;
    WalletKey key;
    key.path = {84 | btc::kHardened, coin | btc::kHardened, btc::kHardened, branch, index};
    const auto derived = abandon_master(ctx).derive_path(ctx, key.path);
    // A failed derivation aborts the test program instead of returning a half-filled key.
    if (!derived) std::abort();
    key.public_key = derived->public_key(ctx);
    key.secret_key = secure_bytes(derived->secret_key());
    // The P2WPKH script and the address both commit to HASH160 of the compressed public key.
    const auto hash = btc::hash160(key.public_key);
    key.script = btc::p2wpkh_script(hash);
    key.address = btc::address_text(btc::p2wpkh_address(network, hash));
    return key;
}

std::pair<std::string, Bytes> external_p2wpkh(btc::Network network, std::uint8_t tag) {
    // The 20-byte hash is the tag repeated (0xa1 gives twenty 0xa1 bytes), so no derived key
    // matches it and different tags give different outputs.
    btc::KeyHash hash{};
    hash.fill(tag);
    const btc::Address address = btc::p2wpkh_address(network, hash);
    return {btc::address_text(address), btc::address_script(address)};
}

std::pair<std::string, Bytes> external_p2sh(btc::Network network, std::uint8_t tag) {
    btc::KeyHash hash{};
    hash.fill(tag);
    // Uses the same tag scheme as external_p2wpkh, but as a base58 P2SH script hash.
    const btc::Address address = btc::base58_address(network, btc::AddressType::P2sh, hash);
    return {btc::address_text(address), btc::address_script(address)};
}

KeyOrigin origin_of(const WalletKey& key) {
    return KeyOrigin{Bytes(key.public_key.begin(), key.public_key.end()), kAbandonFingerprint,
                     key.path};
}

// Inputs carry an empty scriptSig (length 0) and there is no witness marker, which is the form
// BIP174 requires for the global unsigned transaction.
Bytes PsbtModel::unsigned_tx() const {
    Bytes tx;
    put_u32(tx, version);
    put_compact(tx, inputs.size());
    for (const InputModel& in : inputs) {
        put_bytes(tx, in.prev_txid);
        put_u32(tx, in.vout);
        put_compact(tx, 0);
        put_u32(tx, in.sequence);
    }
    put_compact(tx, outputs.size());
    for (const OutputModel& out : outputs) {
        put_u64(tx, out.amount);
        put_sized(tx, out.script);
    }
    put_u32(tx, lock_time);
    return tx;
}

Bytes PsbtModel::serialize() const {
    Bytes psbt = {'p', 's', 'b', 't', 0xff};
    // Global map: the unsigned transaction under key 0x00, then the extra global entries, then the
    // 0x00 byte that ends the map.
    put_entry(psbt, Bytes{0x00}, unsigned_tx());
    put_extra(psbt, global_extra);
    psbt.push_back(0x00);
    // One map per input, in input order: the optional full previous transaction (0x00), the
    // witness UTXO (0x01) as amount plus sized script, the BIP32 derivations (0x06), the extras,
    // then the separator.
    for (const InputModel& in : inputs) {
        if (in.non_witness_utxo) put_entry(psbt, Bytes{0x00}, *in.non_witness_utxo);
        if (in.has_witness_utxo) {
            Bytes utxo;
            put_u64(utxo, in.amount);
            put_sized(utxo, in.script);
            put_entry(psbt, Bytes{0x01}, utxo);
        }
        for (const KeyOrigin& origin : in.origins) put_origin(psbt, 0x06, origin);
        put_extra(psbt, in.extra);
        psbt.push_back(0x00);
    }
    // One map per output: derivations under 0x02, extras, then the separator. An output with
    // neither still writes its empty map, a lone 0x00.
    for (const OutputModel& out : outputs) {
        for (const KeyOrigin& origin : out.origins) put_origin(psbt, 0x02, origin);
        put_extra(psbt, out.extra);
        psbt.push_back(0x00);
    }
    return psbt;
}

std::array<std::uint8_t, 32> PsbtModel::p2wpkh_sighash(std::size_t index) const {
    // hashPrevouts, hashSequence and hashOutputs cover every input and output, so editing any of
    // them changes the digest of every input.
    Bytes prevouts, sequences, outs;
    for (const InputModel& in : inputs) {
        put_bytes(prevouts, in.prev_txid);
        put_u32(prevouts, in.vout);
        put_u32(sequences, in.sequence);
    }
    for (const OutputModel& out : outputs) {
        put_u64(outs, out.amount);
        put_sized(outs, out.script);
    }
    // at() throws for an index past the inputs. The check below aborts unless the spent script is
    // 0x00 0x14 followed by a 20-byte hash.
    const InputModel& in = inputs.at(index);
    if (in.script.size() != 22 || in.script[0] != 0x00 || in.script[1] != 0x14) std::abort();
    Bytes preimage;
    put_u32(preimage, version);
    put_bytes(preimage, double_sha(prevouts));
    put_bytes(preimage, double_sha(sequences));
    put_bytes(preimage, in.prev_txid);
    put_u32(preimage, in.vout);
    // scriptCode of P2WPKH: OP_DUP OP_HASH160 <20> OP_EQUALVERIFY OP_CHECKSIG.
    const Bytes script_code_prefix = {0x19, 0x76, 0xa9, 0x14};
    put_bytes(preimage, script_code_prefix);
    // The 20-byte key hash that follows the two-byte witness program prefix.
    put_bytes(preimage, std::span(in.script).subspan(2));
    preimage.push_back(0x88);
    preimage.push_back(0xac);
    // BIP143 commits to the spent amount, so a PSBT whose witness UTXO amount differs from the
    // model's gives a different digest.
    put_u64(preimage, in.amount);
    put_u32(preimage, in.sequence);
    put_bytes(preimage, double_sha(outs));
    put_u32(preimage, lock_time);
    put_u32(preimage, 1);  // SIGHASH_ALL
    return double_sha(preimage);
}

Bytes previous_transaction(std::uint32_t vout, std::uint64_t amount, const Bytes& script) {
    Bytes tx;
    // Spends a fixed outpoint (32 bytes of 0x5a, output 3). For vout 2 it writes filler outputs of
    // 1000 and 1001 sats with a one-byte script, then (amount, script) as output 2.
    put_u32(tx, 2);
    put_compact(tx, 1);
    Bytes funding(32, 0x5a);
    put_bytes(tx, funding);
    put_u32(tx, 3);
    put_compact(tx, 0);
    put_u32(tx, 0xffffffff);
    put_compact(tx, vout + 1);
    for (std::uint32_t k = 0; k < vout; ++k) {
        put_u64(tx, 1000 + k);
        put_sized(tx, Bytes{0x51});
    }
    put_u64(tx, amount);
    put_sized(tx, script);
    put_u32(tx, 0);
    return tx;
}

// This is a valid txid only because the transaction has no witness: double SHA-256 of the legacy
// bytes, in internal order.
std::array<std::uint8_t, 32> txid_of(const Bytes& legacy_tx) {
    return double_sha(legacy_tx);
}

// Key order and spelling are fixed here, and the signature covers these exact bytes, so any change
// to the writer changes the envelope.
std::string payload_json(const bitcoin::ApprovalPayload& p) {
    std::string out;
    json::Writer w(out);
    w.begin_object();
    w.key("approvalVersion").integer(p.approval_version);
    w.key("approvalId").string(p.approval_id);
    w.key("walletId").string(p.wallet_id);
    w.key("network").string(p.network);
    w.key("expiresAt").integer(p.expires_at);
    w.key("psbtSha256").string(p.psbt_sha256);
    w.key("inputs").begin_array();
    for (const auto& in : p.inputs) {
        w.begin_object();
        w.key("txid").string(in.txid);
        w.key("vout").integer(in.vout);
        w.key("amountSats").integer(in.amount_sats);
        w.key("scriptPubkey").string(in.script_pubkey);
        w.key("path").string(in.path);
        w.end_object();
    }
    w.end_array();
    w.key("outputs").begin_array();
    for (const auto& out : p.outputs) {
        w.begin_object();
        w.key("role").string(out.role);
        w.key("address").string(out.address);
        w.key("amountSats").integer(out.amount_sats);
        w.end_object();
    }
    w.end_array();
    w.key("change");
    if (p.change) {
        w.begin_object();
        w.key("address").string(p.change->address);
        w.key("amountSats").integer(p.change->amount_sats);
        w.key("path").string(p.change->path);
        w.key("scriptPubkey").string(p.change->script_pubkey);
        w.end_object();
    } else {
        w.null();
    }
    w.key("minerFeeSats").integer(p.miner_fee_sats);
    w.key("policyVersion").integer(p.policy_version);
    w.key("maximum").integer(p.maximum);
    w.key("nonce").string(p.nonce);
    w.end_object();
    return out;
}

// The envelope holds the payload and the Ed25519 signature over its raw bytes, both in Base64. The
// key pair is rebuilt from the seed on each call.
bitcoin::ApprovalEnvelope sign_payload(std::string_view payload_text) {
    const auto seed = encoding::hex_decode(kDevServerSeedCHex);
    const auto pair = crypto::Ed25519KeyPair::from_seed(*seed);
    const auto bytes =
        std::span(reinterpret_cast<const std::uint8_t*>(payload_text.data()), payload_text.size());
    return bitcoin::ApprovalEnvelope{encoding::base64_encode(bytes),
                                     encoding::base64_encode(pair.sign(bytes))};
}

// The public key that sign() passes as the pinned approval key, so envelopes from sign_payload
// verify.
std::string dev_approval_key_hex() {
    const auto seed = encoding::hex_decode(kDevServerSeedCHex);
    return encoding::hex_lower(crypto::Ed25519KeyPair::from_seed(*seed).public_key());
}

std::string ApprovedSend::psbt_base64() const {
    // psbt_text replaces the model entirely, so tests can send text the model cannot produce.
    if (psbt_text) return *psbt_text;
    return encoding::base64_encode(psbt.serialize());
}

bitcoin::ApprovalPayload ApprovedSend::final_approval() const {
    bitcoin::ApprovalPayload payload = approval;
    if (hash_psbt) {
        // When the text is not valid Base64 the digest is taken over empty bytes, so a malformed
        // psbt_text still gets a well-formed psbtSha256.
        const auto bytes = encoding::base64_decode(psbt_base64());
        payload.psbt_sha256 = encoding::hex_lower(crypto::sha256(bytes ? *bytes : Bytes{}));
    }
    return payload;
}

bitcoin::ApprovalEnvelope ApprovedSend::envelope() const {
    // The signed JSON comes from final_approval, so the signed psbtSha256 matches the PSBT sent
    // unless hash_psbt is false.
    return sign_payload(payload_json(final_approval()));
}

Result<std::string> ApprovedSend::sign() const {
    OsRandom random;
    // The library sees a fixed wall time, now, so checks against expires_at give the same result
    // on every run.
    const FixedClock clock(now);
    return bitcoin::sign_approved_psbt(phrase, passphrase, envelope(), psbt_base64(),
                                       bound_wallet_id, dev_approval_key_hex(), clock, random);
}

void ApprovedSend::attach_previous_transaction(std::size_t i) {
    InputModel& in = psbt.inputs.at(i);
    // Builds the transaction from the input's current vout, amount and script, so later edits to
    // those leave it stale until this is called again.
    in.non_witness_utxo = previous_transaction(in.vout, in.amount, in.script);
    in.prev_txid = txid_of(*in.non_witness_utxo);
    // Keeps the approval's txid equal to the PSBT's new outpoint, reversed for display.
    approval.inputs.at(i).txid = display_txid(in.prev_txid);
}

ApprovedSend make_approved_send(btc::Network network, std::size_t input_count) {
    ApprovedSend send;
    send.network = network;
    // Any network other than mainnet and regtest is named "signet".
    const char* word = network == btc::Network::Mainnet   ? "mainnet"
                       : network == btc::Network::Regtest ? "regtest"
                                                          : "signet";
    bitcoin::ApprovalPayload& a = send.approval;
    a.approval_version = 1;
    a.approval_id = "appr-0192";
    a.wallet_id = std::string(kBoundWalletId);
    a.network = word;
    a.expires_at = kSendNowSeconds + kApprovalLifetimeSeconds;
    a.policy_version = 3;
    a.nonce = "n-7d1c";

    // One unknown global entry. Each input and the change output below also get one, so every map
    // level carries a key the model gives no meaning.
    send.psbt.global_extra.push_back({Bytes{0xfc, 0x03, 'o', 'v', 'x', 0x01}, Bytes{0xde, 0xad}});
    std::uint64_t input_total = 0;
    for (std::size_t i = 0; i < input_count; ++i) {
        const auto index = static_cast<std::uint32_t>(i);
        // Keys alternate branches by parity: input 0 at 0/0, input 1 at 1/1, input 2 at 0/2.
        const WalletKey key = wallet_key(network, index % 2, index);
        InputModel in;
        for (std::size_t b = 0; b < in.prev_txid.size(); ++b) {
            // Each input gets a distinct txid: input 0 has bytes 0x10, 0x11, and so on, while
            // input 1 starts at 0x17. Values past 0xff wrap in the cast.
            in.prev_txid[b] = static_cast<std::uint8_t>(0x10 + 7 * i + b);
        }
        // vout cycles through 0, 1, 2, so for three or more inputs attach_previous_transaction
        // writes filler outputs.
        in.vout = index % 3;
        in.amount = 100000 + 1000 * i;
        in.script = key.script;
        in.origins.push_back(origin_of(key));
        in.extra.push_back({Bytes{0x1f, 0x01}, Bytes{0x42}});
        input_total += in.amount;
        // Each approval input mirrors the model: display-order txid, lowercase hex script and the
        // path as text.
        a.inputs.push_back({display_txid(in.prev_txid), in.vout, in.amount,
                            encoding::hex_lower(in.script), btc::format_derivation_path(key.path)});
        send.psbt.inputs.push_back(std::move(in));
    }

    const auto [recipient_address, recipient_script] = external_p2wpkh(network, 0xa1);
    const auto [fee_address, fee_script] = external_p2sh(network, 0xb2);
    const WalletKey change = wallet_key(network, 1, 0);
    const std::uint64_t fee = 2000;
    const std::uint64_t service_fee = 1500;
    // With two inputs: 100000 + 101000 = 201000, and taking away 3500 leaves 197500. The recipient
    // gets 98750 and change gets 98750; an odd remainder goes to change.
    const std::uint64_t recipient = (input_total - fee - service_fee) / 2;
    const std::uint64_t change_amount = input_total - fee - service_fee - recipient;

    // PSBT output order is recipient, change, service fee. The approval lists recipient and
    // service fee as outputs and gives the change separately.
    send.psbt.outputs.push_back({recipient, recipient_script, {}, {}});
    send.psbt.outputs.push_back({change_amount, change.script, {origin_of(change)}, {}});
    send.psbt.outputs.back().extra.push_back({Bytes{0x1e}, Bytes{0x01, 0x02}});
    send.psbt.outputs.push_back({service_fee, fee_script, {}, {}});

    a.outputs.push_back({"recipient", recipient_address, recipient});
    a.outputs.push_back({"service_fee", fee_address, service_fee});
    a.change = bitcoin::ApprovalChange{change.address, change_amount,
                                       btc::format_derivation_path(change.path),
                                       encoding::hex_lower(change.script)};
    a.miner_fee_sats = fee;
    // The maximum is the recipient plus the service fee, 100250 in the two-input example; the
    // miner fee and change are left out.
    a.maximum = recipient + service_fee;
    return send;
}

}  // namespace ombrevale::testing
