/*
 * Turns a network word and a recovery phrase into the BIP84 keys a signing call needs.
 * derive_bip39_seed normalises and parses the phrase, master_key_from_seed builds the BIP32 root,
 * and derive_master_key chains the two. Bip84Account derives the receive and change branch keys
 * once, so derive_owned_bip84_key only checks the path and takes one child step. PhraseSeed defers
 * seed derivation until it is first asked for, then keeps the seed.
 */
#include "bitcoin/bip84_keys.h"

#include <optional>

#include "primitives/bitcoin/bip39.h"
#include "primitives/bitcoin/nfkd.h"
#include "primitives/secure_memory.h"

namespace ombrevale::bitcoin {

using btc::kHardened;

Result<btc::Network> parse_bitcoin_network(std::string_view word) {
    if (word == "mainnet") return btc::Network::Mainnet;
    if (word == "signet") return btc::Network::Signet;
    if (word == "regtest") return btc::Network::Regtest;
    return unexpected(SecurityError::invalid_bitcoin_psbt("unknown bitcoin network"));
}

std::uint32_t bip84_coin_type(btc::Network network) {
    return network == btc::Network::Mainnet ? 0 : 1;
}

Result<SecureBytes> derive_bip39_seed(std::string_view recovery_phrase,
                                      std::string_view passphrase) {
    // The normalised text and the parsed phrase wipe themselves when they go
    // out of scope, whichever way this returns.
    const std::optional<SecureString> normalised = btc::nfkd(recovery_phrase);
    if (!normalised)
        return unexpected(SecurityError::invalid_bitcoin_psbt("invalid recovery phrase"));
    const auto mnemonic = btc::parse_mnemonic(normalised->view());
    if (!mnemonic)
        return unexpected(SecurityError::invalid_bitcoin_psbt("invalid recovery phrase"));
    auto seed = btc::bip39_seed(*mnemonic, passphrase);
    // A phrase that parses but yields no seed is a crypto failure (19), unlike a bad phrase (20).
    if (!seed) return unexpected(SecurityError(ErrorKind::CryptoFailure));
    return std::move(*seed);
}

Result<btc::ExtendedPrivateKey> master_key_from_seed(std::span<const std::uint8_t> bip39_seed,
                                                     btc::Network network,
                                                     const btc::Secp256k1Context& ctx) {
    auto master = btc::ExtendedPrivateKey::from_seed(ctx, bip39_seed, btc::key_kind(network));
    if (!master) return unexpected(SecurityError(ErrorKind::CryptoFailure));
    return std::move(*master);
}

Result<btc::ExtendedPrivateKey> derive_master_key(std::string_view recovery_phrase,
                                                  std::string_view passphrase, btc::Network network,
                                                  const btc::Secp256k1Context& ctx) {
    // The seed is wiped when this scope ends, after the master key has been built from it.
    OV_TRY(const SecureBytes seed, derive_bip39_seed(recovery_phrase, passphrase));
    return master_key_from_seed(seed, network, ctx);
}

Result<std::span<const std::uint8_t>> PhraseSeed::bip39_seed() {
    // An empty seed_ means it has not been derived yet; a failed derivation leaves it empty, so
    // the next call tries again.
    if (seed_.empty()) {
        OV_TRY(seed_, derive_bip39_seed(phrase_, passphrase_));
    }
    return std::span<const std::uint8_t>(seed_);
}

bool is_owned_bip84_path(std::span<const std::uint32_t> path, btc::Network network) {
    // Example: m/84'/0'/0'/1/7 passes on mainnet; on signet the second element must be 1'; a
    // hardened last index (0x80000000 or above) is refused.
    return path.size() == 5 && path[0] == (84 | kHardened) &&
           path[1] == (bip84_coin_type(network) | kHardened) && path[2] == (0 | kHardened) &&
           (path[3] == 0 || path[3] == 1) && path[4] < kHardened;
}

Bip84Account::Bip84Account(const btc::Secp256k1Context& ctx, const btc::ExtendedPrivateKey& master,
                           btc::Network network)
    : ctx_(ctx), network_(network) {
    const std::uint32_t account_path[] = {84 | kHardened, bip84_coin_type(network) | kHardened,
                                          0 | kHardened};
    const auto account = master.derive_path(ctx, account_path);
    // When the account node is invalid, both branches stay nullopt, and every owned key below them
    // fails.
    if (!account) return;
    for (std::uint32_t index = 0; index < branches_.size(); ++index) {
        auto branch = account->derive_child(ctx, index);
        // A branch whose child derivation fails stays nullopt; the other branch is kept.
        if (branch) branches_[index] = std::move(*branch);
    }
}

Result<OwnedKey> derive_owned_bip84_key(const Bip84Account& account,
                                        std::span<const std::uint32_t> path) {
    if (!is_owned_bip84_path(path, account.network())) {
        return unexpected(SecurityError::invalid_bitcoin_psbt("input is not an owned BIP84 key"));
    }
    // One error value serves both derivation failures below.
    const auto invalid =
        unexpected(SecurityError::invalid_bitcoin_psbt("input derivation is invalid"));
    // After the path check, path[3] is 0 or 1, so the bounds-checked branch lookup cannot throw.
    const auto& branch = account.branch(path[3]);
    if (!branch) return invalid;
    auto key = branch->derive_child(account.context(), path[4]);
    if (!key) return invalid;
    const btc::CompressedPublicKey public_key = key->public_key(account.context());
    return OwnedKey{public_key, std::move(*key)};
}

bool address_matches_network(const btc::Address& address, btc::Network network) {
    return btc::address_belongs_to(address, network);
}

}  // namespace ombrevale::bitcoin
