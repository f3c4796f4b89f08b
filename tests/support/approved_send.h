// Test double of the wallet service's side of an approved send: builds a
// PSBT over the wallet of the phrase "abandon ... about" (empty passphrase,
// master fingerprint 73c5da0a) byte by byte, the matching approval payload,
// and the envelope signed with the development seed of server key C.
//
// Tests start from make_approved_send(), mutate the PSBT model or the
// approval, and build. The PSBT writer and the BIP143 digest here are written
// independently of the library's PSBT and sighash code, so signatures can be
// checked against them. Needs only the library (the benchmarks use it too).
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bitcoin/approval.h"
#include "platform/clock.h"
#include "primitives/bitcoin/bip32.h"
#include "primitives/bitcoin/network.h"
#include "primitives/secure_memory.h"
#include "security/security_error.h"

namespace ombrevale::testing {

inline constexpr std::string_view kAbandonPhrase =
    "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon "
    "about";
inline constexpr std::array<std::uint8_t, 4> kAbandonFingerprint = {0x73, 0xc5, 0xda, 0x0a};
// The wall clock of every built send, and the approvals' default lifetime.
inline constexpr std::uint64_t kSendNowSeconds = 1'800'000'000;
inline constexpr std::uint64_t kApprovalLifetimeSeconds = 300;
inline constexpr std::string_view kBoundWalletId = "srv-wallet-5c1e";

using Bytes = std::vector<std::uint8_t>;

// A key of the abandon wallet at m/84'/c'/0'/branch/index.
struct WalletKey {
    btc::CompressedPublicKey public_key{};
    SecureBytes secret_key;
    btc::DerivationPath path;
    Bytes script;         // P2WPKH output script
    std::string address;  // P2WPKH address on the network
};
WalletKey wallet_key(btc::Network network, std::uint32_t branch, std::uint32_t index);

// A P2WPKH output of nobody in the wallet, told apart by `tag`.
std::pair<std::string, Bytes> external_p2wpkh(btc::Network network, std::uint8_t tag);
// A P2SH output (base58 address) of nobody in the wallet.
std::pair<std::string, Bytes> external_p2sh(btc::Network network, std::uint8_t tag);

// A BIP32 derivation entry as written into a PSBT map.
struct KeyOrigin {
    Bytes public_key;  // 33 bytes (or 65)
    std::array<std::uint8_t, 4> fingerprint = kAbandonFingerprint;
    btc::DerivationPath path;
};
KeyOrigin origin_of(const WalletKey& key);

using MapEntry = std::pair<Bytes, Bytes>;  // whole key (type byte first), value

struct InputModel {
    std::array<std::uint8_t, 32> prev_txid{};  // internal byte order
    std::uint32_t vout = 0;
    std::uint32_t sequence = 0xfffffffd;
    std::uint64_t amount = 0;
    Bytes script;  // of the spent output
    bool has_witness_utxo = true;
    std::optional<Bytes> non_witness_utxo;  // whole previous transaction
    std::vector<KeyOrigin> origins;
    std::vector<MapEntry> extra;  // written after the fields above
};

struct OutputModel {
    std::uint64_t amount = 0;
    Bytes script;
    std::vector<KeyOrigin> origins;
    std::vector<MapEntry> extra;
};

struct PsbtModel {
    std::uint32_t version = 2;
    std::vector<InputModel> inputs;
    std::vector<OutputModel> outputs;
    std::uint32_t lock_time = 0;
    std::vector<MapEntry> global_extra;

    // The legacy serialisation with empty scriptSigs.
    Bytes unsigned_tx() const;
    // BIP174 version 0 bytes, entries in model order.
    Bytes serialize() const;
    // The BIP143 SIGHASH_ALL digest of input `index` spending its P2WPKH
    // witness UTXO, computed from the model alone.
    std::array<std::uint8_t, 32> p2wpkh_sighash(std::size_t index) const;
};

// A legacy transaction whose output `vout` pays (amount, script), with
// filler outputs before it; and its txid in internal order.
Bytes previous_transaction(std::uint32_t vout, std::uint64_t amount, const Bytes& script);
std::array<std::uint8_t, 32> txid_of(const Bytes& legacy_tx);

// The payload JSON text in declaration order (`change` null when none).
std::string payload_json(const bitcoin::ApprovalPayload& payload);
// Signs exactly these bytes with the development key C.
bitcoin::ApprovalEnvelope sign_payload(std::string_view payload_text);
// 64 lowercase hex digits of the development key C's public half.
std::string dev_approval_key_hex();

struct FixedClock final : Clock {
    std::chrono::system_clock::time_point wall;
    explicit FixedClock(std::uint64_t unix_seconds)
        : wall(std::chrono::system_clock::time_point(std::chrono::seconds(unix_seconds))) {}
    std::chrono::system_clock::time_point wall_now() const override { return wall; }
    std::chrono::steady_clock::time_point monotonic_now() const override { return {}; }
};

struct ApprovedSend {
    btc::Network network = btc::Network::Signet;
    std::string phrase = std::string(kAbandonPhrase);
    std::string passphrase;
    PsbtModel psbt;
    bitcoin::ApprovalPayload approval;
    // When set, the PSBT text sent instead of the model's Base64.
    std::optional<std::string> psbt_text;
    // When false, `approval.psbt_sha256` is written as it stands; otherwise
    // it is the digest of the PSBT bytes.
    bool hash_psbt = true;
    std::uint64_t now = kSendNowSeconds;
    std::string bound_wallet_id = std::string(kBoundWalletId);

    std::string psbt_base64() const;
    // The approval as signed: psbtSha256 filled in unless hash_psbt is false.
    bitcoin::ApprovalPayload final_approval() const;
    bitcoin::ApprovalEnvelope envelope() const;
    // sign_approved_psbt of everything above.
    Result<std::string> sign() const;

    // Gives input `i` its previous transaction and moves its outpoint (in the
    // PSBT and in the approval) to that transaction.
    void attach_previous_transaction(std::size_t i);
};

// A send of `input_count` inputs (keys alternating 0/i and 1/i), paying a
// recipient, a service fee (to a P2SH address) and change at 1/0, with an
// unknown global, input and output field each, and `maximum` equal to the
// recipient plus the fee. Inputs of 100000 + 1000 i satoshis; fee 2000.
ApprovedSend make_approved_send(btc::Network network = btc::Network::Signet,
                                std::size_t input_count = 2);

}  // namespace ombrevale::testing
