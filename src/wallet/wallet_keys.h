// A full wallet's secrets and how they come from a BIP39 recovery phrase: the
// identity, transaction and device Ed25519 keys, the wallet identifier, the
// private "umbra" address and the public BIP84 test account, plus the two
// signatures made directly with the wallet's own keys.
//
// Nothing here keeps state between calls. Every secret lives in wiping
// memory; dropping a WalletKeys wipes its texts (and the BIP39 seed a caller
// asked it to keep) first, then its keys.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "primitives/bitcoin/bip39.h"
#include "primitives/crypto/ed25519.h"
#include "primitives/random.h"
#include "primitives/secure_memory.h"
#include "security/security_error.h"
#include "wallet/public_wallet_info.h"

namespace ombrevale {

// Fixed texts of full wallets.
inline constexpr std::string_view kNativeKeySeedPrefix = "Ombrevale/native/v1/";
inline constexpr std::string_view kIdentityKeyPurpose = "wallet-identity";
inline constexpr std::string_view kTransactionKeyPurpose = "transaction-signing";
inline constexpr std::string_view kBitcoinTestAccountPath = "m/84'/1'/0'";
inline constexpr std::string_view kFullWalletSuite = "OMBREVALE-CLASSICAL-v1";
inline constexpr std::string_view kRecoveryEnrollmentTag = "OMBREVALE-RECOVERY-DEVICE-ENROLL-v1";
inline constexpr std::string_view kPrivateAddressPrefix = "umbra";

// The secret half of a full wallet. Movable, never implicitly copied: a second
// independent copy is made with clone(). A moved-from WalletKeys may only be
// dropped or assigned to.
class WalletKeys {
  public:
    // Keys rebuilt from their three 32-byte seeds (as the vault stores them),
    // with the phrase and passphrase moved in unchanged and the migration flag
    // false. Each seed must be exactly 32 bytes; another size aborts (the
    // vault decodes and checks sizes before it calls this).
    static WalletKeys from_seeds(SecureString mnemonic, SecureString bip39_passphrase,
                                 std::span<const std::uint8_t> identity_seed,
                                 std::span<const std::uint8_t> transaction_seed,
                                 std::span<const std::uint8_t> device_seed);

    WalletKeys(WalletKeys&&) noexcept = default;
    WalletKeys& operator=(WalletKeys&&) noexcept = default;
    WalletKeys(const WalletKeys&) = delete;
    WalletKeys& operator=(const WalletKeys&) = delete;
    // Wipes the texts (wipe_texts), then releases the keys, wiping them.
    ~WalletKeys();

    // A deep, independent copy of every secret and the flag.
    WalletKeys clone() const;

    // The recovery phrase: English BIP39 words separated by single spaces.
    std::string_view mnemonic() const { return mnemonic_.view(); }
    // The BIP39 passphrase exactly as the user gave it; empty for none.
    std::string_view bip39_passphrase() const { return bip39_passphrase_.view(); }
    // Signs recovery-device enrolments and restore requests; its public key
    // defines the wallet identifier and the private address.
    const crypto::Ed25519KeyPair& identity_key() const { return identity_key_; }
    // Signs transaction and withdrawal intents.
    const crypto::Ed25519KeyPair& transaction_key() const { return transaction_key_; }
    // Drawn at random when the wallet is derived on this computer.
    const crypto::Ed25519KeyPair& device_key() const { return device_key_; }
    // The 32-byte seeds the vault seals.
    std::span<const std::uint8_t> identity_seed() const { return identity_key_.seed(); }
    std::span<const std::uint8_t> transaction_seed() const { return transaction_key_.seed(); }
    std::span<const std::uint8_t> device_seed() const { return device_key_.seed(); }
    const crypto::Ed25519PublicKey& device_public_key() const { return device_key_.public_key(); }

    // True for a wallet stored without its BIP39 passphrase whose keys do not
    // match the empty passphrase; set only by the vault when it opens one.
    bool passphrase_migration_required() const { return passphrase_migration_required_; }
    void set_passphrase_migration_required(bool required) {
        passphrase_migration_required_ = required;
    }

    // The 64-byte BIP39 seed of the phrase and passphrase once a caller has
    // derived it and handed it here to keep (remember_seed); empty before.
    // Kept so that signing while the wallet stays unlocked runs the seed
    // function once, not on every call. Lives in wiping memory and goes
    // with the keys (and with wipe_texts).
    std::span<const std::uint8_t> remembered_seed() const { return bip39_seed_; }
    // Keeps `seed`, which must be the BIP39 seed of this phrase and
    // passphrase; a seed kept before is wiped.
    void remember_seed(SecureBytes seed) { bip39_seed_ = std::move(seed); }

    // Overwrites the phrase and the passphrase with zeros, first the bytes in
    // use, then the whole reserved capacity, and releases both buffers; they
    // read as empty afterwards. Drops the remembered seed too. The first
    // step of dropping.
    void wipe_texts();

    // The device key's Ed25519 signature over exactly `message`, as padded
    // standard Base64 (88 characters). Cannot fail. Callers build the signed
    // texts (challenges, proofs, authorisations).
    std::string sign_with_device_key(std::span<const std::uint8_t> message) const;
    std::string sign_with_device_key(std::string_view message) const;

    // The identity key's signature over the enrolment text: the five lines
    // "OMBREVALE-RECOVERY-DEVICE-ENROLL-v1", wallet_id, device_public_key,
    // nonce and expires_at joined by single line feeds, without a final one;
    // as padded standard Base64 (88 characters).
    // Refuses with InvalidSigningRequest (9) when wallet_id is not exactly 36
    // bytes of ASCII hexadecimal digits (either case) and hyphens in any
    // positions; when device_public_key, nonce or expires_at is empty; or when
    // any of those three holds a C0 control character (U+0000-U+001F, CR and
    // LF included), which would let the lines of one enrolment text be read
    // as another's. The three are otherwise taken as they are.
    Result<std::string> sign_recovery_enrollment(std::string_view wallet_id,
                                                 std::string_view device_public_key,
                                                 std::string_view nonce,
                                                 std::string_view expires_at) const;

  private:
    WalletKeys(SecureString mnemonic, SecureString bip39_passphrase,
               crypto::Ed25519KeyPair identity_key, crypto::Ed25519KeyPair transaction_key,
               crypto::Ed25519KeyPair device_key);

    SecureString mnemonic_;
    SecureString bip39_passphrase_;
    SecureBytes bip39_seed_;
    crypto::Ed25519KeyPair identity_key_;
    crypto::Ed25519KeyPair transaction_key_;
    crypto::Ed25519KeyPair device_key_;
    bool passphrase_migration_required_ = false;
};

// A full wallet in memory: its public description and its secrets. Whoever
// holds one owns it; it moves, and clone() makes a second independent copy.
struct UnlockedWallet {
    PublicWalletInfo info;
    WalletKeys keys;

    // A deep copy of the description.
    PublicWalletInfo public_info() const { return info; }
    // A deep, independent copy of description and secrets.
    UnlockedWallet clone() const { return UnlockedWallet{info, keys.clone()}; }
};

// A new wallet: 32 bytes of entropy from `random` become a 24-word phrase,
// which derive_wallet turns into the wallet with an empty passphrase. Errors:
// CryptoFailure (19) when no phrase can be built from the entropy; otherwise
// those of derive_wallet.
Result<UnlockedWallet> generate_wallet(RandomSource& random);

// The wallet of a recovery phrase and BIP39 passphrase, named "Ombrevale
// Wallet", words not yet confirmed, all capabilities, and a fresh device key
// drawn from `random` (so two derivations differ only in the device key).
// The phrase's words are the pieces between runs of Unicode white space; they
// must be 12, 18 or 24 words of the English list, exactly and in lower case,
// with a valid checksum (15 and 21 words are refused): else
// InvalidRecoveryPhrase (4). The seed uses NFKD of the passphrase; the keys
// keep the passphrase exactly as given and the phrase single-spaced.
// CryptoFailure (19) when the BIP32 account or the private address cannot be
// made, or when the passphrase is no text NFKD accepts (ill-formed UTF-8 or
// over 1 MiB).
Result<UnlockedWallet> derive_wallet(std::string_view phrase, std::string_view bip39_passphrase,
                                     RandomSource& random);

// The first 32 bytes of HMAC-SHA512 keyed with the 64-byte BIP39 seed over
// "Ombrevale/native/v1/" followed by `purpose`: the seed of an Ed25519 key.
SecureBytes native_key_seed(std::span<const std::uint8_t> bip39_seed, std::string_view purpose);

// The private address of an identity public key: bech32m with the prefix
// "umbra" over the value 1 and the first 20 bytes of SHA-256 of the key in
// 5-bit groups; 45 lower-case characters beginning "umbra1p". CryptoFailure
// (19) if the encoder refuses.
Result<std::string> encode_private_address(const crypto::Ed25519PublicKey& identity_public_key);

// A parsed phrase's words joined by single spaces.
SecureString mnemonic_text(const btc::Mnemonic& mnemonic);

}  // namespace ombrevale
