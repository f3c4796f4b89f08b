// The wallet's BIP84 keys as approved sends and the public account use them:
// the network word, the master key rebuilt from the recovery phrase, the
// owned-path rule and the address network rule.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "primitives/bitcoin/address.h"
#include "primitives/bitcoin/bip32.h"
#include "primitives/bitcoin/network.h"
#include "primitives/bitcoin/secp256k1_context.h"
#include "primitives/secure_memory.h"
#include "security/security_error.h"

namespace ombrevale::bitcoin {

// "mainnet", "signet" or "regtest" exactly (case-sensitive, no trimming);
// anything else, "testnet" included, fails with SecurityError 20 and the
// detail "unknown bitcoin network".
Result<btc::Network> parse_bitcoin_network(std::string_view word);

// The BIP44 coin type of the network's paths: 0 on mainnet, 1 otherwise.
std::uint32_t bip84_coin_type(btc::Network network);

// The 64-byte BIP39 seed of the recovery phrase and BIP39 passphrase. The
// phrase is normalised to NFKD and parsed as an English BIP39 phrase; the
// seed uses the NFKD passphrase. The normalised text and the parsed phrase
// are wiped on every path. Errors: a phrase that does not parse,
// SecurityError 20 "invalid recovery phrase"; no seed, SecurityError 19.
Result<SecureBytes> derive_bip39_seed(std::string_view recovery_phrase,
                                      std::string_view passphrase);

// The BIP32 master key of the network's kind (main on mainnet, test
// otherwise) from a 64-byte BIP39 seed. No master key: SecurityError 19.
Result<btc::ExtendedPrivateKey> master_key_from_seed(std::span<const std::uint8_t> bip39_seed,
                                                     btc::Network network,
                                                     const btc::Secp256k1Context& ctx);

// derive_bip39_seed, then master_key_from_seed; the seed is wiped on every
// path. Errors of both.
Result<btc::ExtendedPrivateKey> derive_master_key(std::string_view recovery_phrase,
                                                  std::string_view passphrase, btc::Network network,
                                                  const btc::Secp256k1Context& ctx);

// Where a signing call takes the wallet's BIP39 seed from. Asked at most
// once per call, and only once the checks before the keys have passed, so a
// refused request never pays for the seed.
class Bip39SeedSource {
  public:
    virtual ~Bip39SeedSource() = default;
    // The 64-byte seed, valid while the source lives; errors as
    // derive_bip39_seed.
    virtual Result<std::span<const std::uint8_t>> bip39_seed() = 0;
};

// The seed of a phrase and passphrase, derived when first asked and wiped
// with the source. Refers to both texts, which must outlive it.
class PhraseSeed final : public Bip39SeedSource {
  public:
    PhraseSeed(std::string_view recovery_phrase, std::string_view passphrase)
        : phrase_(recovery_phrase), passphrase_(passphrase) {}
    Result<std::span<const std::uint8_t>> bip39_seed() override;

  private:
    std::string_view phrase_;
    std::string_view passphrase_;
    SecureBytes seed_;
};

// True for m/84'/c'/0'/b/i with c the network's coin type, b 0 or 1 and i any
// unhardened index; nothing else is a key of the wallet.
[[nodiscard]] bool is_owned_bip84_path(std::span<const std::uint32_t> path, btc::Network network);

// A derived wallet key; the private key is wiped when this is released.
struct OwnedKey {
    btc::CompressedPublicKey public_key;
    btc::ExtendedPrivateKey private_key;
};

// The wallet's first BIP84 account of one network, m/84'/c'/0', held as its
// receive (0) and change (1) branch keys so that each owned key below costs
// one child step instead of five from the master. Derived once per call; the
// private keys are wiped when this is released. Refers to the caller's
// context, which must outlive it.
class Bip84Account {
  public:
    // Derives both branches below `master`. A node that BIP32 declares
    // invalid is not an error here: every key asked for below it fails as its
    // derivation from the master would.
    Bip84Account(const btc::Secp256k1Context& ctx, const btc::ExtendedPrivateKey& master,
                 btc::Network network);

    const btc::Secp256k1Context& context() const { return ctx_; }
    btc::Network network() const { return network_; }
    // The key of branch 0 or 1; nullopt when its derivation was invalid.
    const std::optional<btc::ExtendedPrivateKey>& branch(std::uint32_t index) const {
        return branches_.at(index);
    }

  private:
    const btc::Secp256k1Context& ctx_;
    btc::Network network_;
    std::array<std::optional<btc::ExtendedPrivateKey>, 2> branches_;
};

// The key at `path` below the master key of `account`, the same key as a
// derivation along the whole path from the master. Errors (SecurityError
// 20): a path that is_owned_bip84_path refuses for the account's network,
// "input is not an owned BIP84 key"; a derivation that BIP32 declares
// invalid, "input derivation is invalid".
Result<OwnedKey> derive_owned_bip84_key(const Bip84Account& account,
                                        std::span<const std::uint32_t> path);

// The standard network rule: a segwit address whose human-readable part is
// the network's (bc, tb, bcrt; a testnet address passes on signet); a base58
// address of the main kind on mainnet and of the test kind otherwise.
[[nodiscard]] bool address_matches_network(const btc::Address& address, btc::Network network);

}  // namespace ombrevale::bitcoin
