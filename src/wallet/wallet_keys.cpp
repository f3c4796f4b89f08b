/*
 * Derives a wallet from a BIP39 recovery phrase and signs with its keys. derive_wallet parses the
 * phrase and computes the BIP39 seed with the passphrase. From that seed it draws the identity and
 * transaction Ed25519 seeds by HMAC-SHA512 with a per-purpose label, and it adds a device key from
 * fresh random bytes. It then builds the public description with a Bitcoin test-network account
 * key and a Bech32m private address of the identity key. WalletKeys owns the phrase, passphrase
 * and key pairs, wipes its texts when destroyed and is duplicated through clone(). The device key
 * signs arbitrary messages, and the identity key signs recovery-enrolment texts.
 */
#include "wallet/wallet_keys.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "primitives/bitcoin/bech32.h"
#include "primitives/bitcoin/bip32.h"
#include "primitives/bitcoin/secp256k1_context.h"
#include "primitives/bytes.h"
#include "primitives/crypto/hash.h"
#include "primitives/encoding/base64.h"
#include "wallet/wallet_identifier.h"

namespace ombrevale {
namespace {

constexpr std::size_t kEntropySize = 32;  // 24 words
// Only the first 20 of SHA-256's 32 bytes enter the address: 160 bits, exactly 32 groups of five
// bits.
constexpr std::size_t kAddressHashSize = 20;
// Pushed ahead of the groups as a single five-bit value, so the address data has 33 values.
constexpr std::uint8_t kAddressVersion = 1;

SecurityError crypto_failure() {
    return SecurityError(ErrorKind::CryptoFailure);
}
// BIP39 allows 15 and 21 words too; wallets are made only of these sizes.
bool accepted_word_count(std::size_t count) {
    return count == 12 || count == 18 || count == 24;
}

// An Ed25519 signature is 64 bytes, so the text is 88 Base64 characters.
std::string signature_text(const crypto::Ed25519KeyPair& key,
                           std::span<const std::uint8_t> message) {
    const auto signature = key.sign(message);
    return encoding::base64_encode(signature);
}

// Bytes are tested unsigned, so only 0x00-0x1F count: tab, line feed and carriage return are
// caught, while DEL and the bytes of multi-byte UTF-8 characters pass.
bool has_c0_control(std::string_view text) {
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

// Non-empty and free of C0 controls, so each value stays on its own line of
// the enrolment text.
bool is_single_line_value(std::string_view text) {
    return !text.empty() && !has_c0_control(text);
}

// The extended public key text of m/84'/1'/0' of the seed, test-network kind.
Result<std::string> bitcoin_test_account(std::span<const std::uint8_t> seed, RandomSource& random) {
    const btc::Secp256k1Context ctx(random);
    // Every failure below, path parsing included, becomes CryptoFailure, so the caller does not
    // learn which step failed.
    const auto path = btc::parse_derivation_path(kBitcoinTestAccountPath);
    if (!path) return unexpected(crypto_failure());
    const auto master = btc::ExtendedPrivateKey::from_seed(ctx, seed, btc::KeyKind::Test);
    if (!master) return unexpected(crypto_failure());
    const auto account = master->derive_path(ctx, *path);
    if (!account) return unexpected(crypto_failure());
    // neuter keeps only the public half, so the text carries the account's public key and chain
    // code, never a private key.
    return btc::encode_extended_public_key(account->neuter(ctx));
}

// The keys of a parsed phrase and its seed, with a device key from fresh
// random bytes, which are wiped as soon as the key is built.
WalletKeys derive_keys(const btc::Mnemonic& mnemonic, std::string_view bip39_passphrase,
                       std::span<const std::uint8_t> seed, RandomSource& random) {
    // The device key does not come from the phrase: deriving the same phrase twice gives the same
    // identifier, identity key and transaction key, but a different device key.
    SecureBytes device_seed(crypto::kEd25519SeedSize);
    random.fill(device_seed);
    return WalletKeys::from_seeds(mnemonic_text(mnemonic), SecureString(bip39_passphrase),
                                  native_key_seed(seed, kIdentityKeyPurpose),
                                  native_key_seed(seed, kTransactionKeyPurpose), device_seed);
}

// Every member except the watch-only ones is set, and those stay absent. The identifier hashes the
// identity public key, so it follows from the phrase and passphrase alone.
PublicWalletInfo full_wallet_info(const WalletKeys& keys, std::string bitcoin_test_account,
                                  std::string ombrevale_address) {
    PublicWalletInfo info;
    info.wallet_id = sha256_hex_of_32_bytes(keys.identity_key().public_key());
    info.wallet_name = default_wallet_name();
    info.wallet_identity_public_key = encoding::base64_encode(keys.identity_key().public_key());
    info.transaction_public_key = encoding::base64_encode(keys.transaction_key().public_key());
    info.device_public_key = encoding::base64_encode(keys.device_public_key());
    info.ombrevale_address = std::move(ombrevale_address);
    info.bitcoin_test_account = std::move(bitcoin_test_account);
    info.protocol_version = 1;
    info.crypto_suite = std::string(kFullWalletSuite);
    info.backup_verified = false;
    info.wallet_kind = WalletKind::Full;
    info.capabilities = WalletCapabilities::all();
    return info;
}

}  // namespace

WalletKeys::WalletKeys(SecureString mnemonic, SecureString bip39_passphrase,
                       crypto::Ed25519KeyPair identity_key, crypto::Ed25519KeyPair transaction_key,
                       crypto::Ed25519KeyPair device_key)
    : mnemonic_(std::move(mnemonic)),
      bip39_passphrase_(std::move(bip39_passphrase)),
      identity_key_(std::move(identity_key)),
      transaction_key_(std::move(transaction_key)),
      device_key_(std::move(device_key)) {}

WalletKeys WalletKeys::from_seeds(SecureString mnemonic, SecureString bip39_passphrase,
                                  std::span<const std::uint8_t> identity_seed,
                                  std::span<const std::uint8_t> transaction_seed,
                                  std::span<const std::uint8_t> device_seed) {
    return WalletKeys(std::move(mnemonic), std::move(bip39_passphrase),
                      crypto::Ed25519KeyPair::from_seed(identity_seed),
                      crypto::Ed25519KeyPair::from_seed(transaction_seed),
                      crypto::Ed25519KeyPair::from_seed(device_seed));
}

WalletKeys::~WalletKeys() {
    wipe_texts();
}

// Each text gets a fresh buffer built from its view, and the migration flag and BIP39 seed are
// copied too, so the copy stays intact after the original wipes its texts.
WalletKeys WalletKeys::clone() const {
    WalletKeys copy(SecureString(mnemonic_.view()), SecureString(bip39_passphrase_.view()),
                    identity_key_, transaction_key_, device_key_);
    copy.passphrase_migration_required_ = passphrase_migration_required_;
    copy.bip39_seed_ = bip39_seed_;
    return copy;
}

void WalletKeys::wipe_texts() {
    // Assigning an empty text releases the old buffer, which the wiping
    // allocator overwrites over its whole capacity.
    secure_wipe(mnemonic_.data(), mnemonic_.size());
    mnemonic_ = SecureString();
    secure_wipe(bip39_passphrase_.data(), bip39_passphrase_.size());
    bip39_passphrase_ = SecureString();
    bip39_seed_ = SecureBytes();
}

std::string WalletKeys::sign_with_device_key(std::span<const std::uint8_t> message) const {
    return signature_text(device_key_, message);
}

std::string WalletKeys::sign_with_device_key(std::string_view message) const {
    return sign_with_device_key(bytes_of(message));
}

Result<std::string> WalletKeys::sign_recovery_enrollment(std::string_view wallet_id,
                                                         std::string_view device_public_key,
                                                         std::string_view nonce,
                                                         std::string_view expires_at) const {
    // This requires the service's identifier shape of 36 characters, so a vault identifier of 32
    // hex digits is refused here.
    if (!is_server_wallet_id(wallet_id)) return unexpected(invalid_signing_request());
    // Each value must be non-empty and free of control bytes, so none can add or split lines, and
    // the signed text always has exactly five lines.
    if (!is_single_line_value(device_public_key) || !is_single_line_value(nonce) ||
        !is_single_line_value(expires_at))
        return unexpected(invalid_signing_request());
    std::string text;
    text.reserve(kRecoveryEnrollmentTag.size() + wallet_id.size() + device_public_key.size() +
                 nonce.size() + expires_at.size() + 4);
    for (const std::string_view line :
         {kRecoveryEnrollmentTag, wallet_id, device_public_key, nonce, expires_at}) {
        // A line feed goes between lines and none after the last, giving the four separators
        // counted in the reservation.
        if (!text.empty()) text += '\n';
        text += line;
    }
    return signature_text(identity_key_, bytes_of(text));
}

// HMAC-SHA512 over the BIP39 seed and the label (prefix followed by purpose), cut to the Ed25519
// seed size. Distinct purposes give unrelated identity and transaction seeds from one BIP39 seed.
SecureBytes native_key_seed(std::span<const std::uint8_t> bip39_seed, std::string_view purpose) {
    SecureString label;
    label.reserve(kNativeKeySeedPrefix.size() + purpose.size());
    label.append(kNativeKeySeedPrefix);
    label.append(purpose);
    SecureBytes mac = crypto::hmac_sha512(bip39_seed, label.bytes());
    mac.resize(crypto::kEd25519SeedSize);  // shrinking keeps the allocation, wiped on release
    return mac;
}

Result<std::string> encode_private_address(const crypto::Ed25519PublicKey& identity_public_key) {
    const auto digest = crypto::sha256(std::span<const std::uint8_t>(identity_public_key));
    // Padding is on, but 160 bits divide evenly into five-bit groups, so no padding group is
    // added.
    const auto groups = btc::convert_bits(
        std::span<const std::uint8_t>(digest).first(kAddressHashSize), 8, 5, true);
    if (!groups) return unexpected(crypto_failure());
    std::vector<std::uint8_t> values;
    values.reserve(1 + groups->size());
    values.push_back(kAddressVersion);
    values.insert(values.end(), groups->begin(), groups->end());
    // Our own prefix, so BIP173's 90-character limit does not apply.
    auto address = btc::bech32_encode(btc::Bech32Encoding::Bech32m, kPrivateAddressPrefix, values,
                                      std::numeric_limits<std::size_t>::max());
    if (!address) return unexpected(crypto_failure());
    return std::move(*address);
}

SecureString mnemonic_text(const btc::Mnemonic& mnemonic) {
    return mnemonic.text();
}

// 32 bytes of entropy become a 24-word phrase, which then goes through derive_wallet with an empty
// passphrase, so a generated wallet is derived exactly as it would be when restored from its
// words.
Result<UnlockedWallet> generate_wallet(RandomSource& random) {
    SecureBytes entropy(kEntropySize);
    random.fill(entropy);
    const auto mnemonic = btc::mnemonic_from_entropy(entropy);
    if (!mnemonic) return unexpected(crypto_failure());
    const SecureString phrase = mnemonic_text(*mnemonic);
    return derive_wallet(phrase.view(), "", random);
}

Result<UnlockedWallet> derive_wallet(std::string_view phrase, std::string_view bip39_passphrase,
                                     RandomSource& random) {
    // parse_mnemonic splits at runs of Unicode white space and matches words
    // exactly, so a phrase typed with tabs or line breaks parses as its
    // single-spaced form and no normalisation reaches the words.
    const auto mnemonic = btc::parse_mnemonic(phrase);
    // A phrase that does not parse and one of 15 or 21 words both end as InvalidRecoveryPhrase.
    if (!mnemonic || !accepted_word_count(mnemonic->word_count()))
        return unexpected(SecurityError(ErrorKind::InvalidRecoveryPhrase));
    const auto seed = btc::bip39_seed(*mnemonic, bip39_passphrase);
    if (!seed) return unexpected(crypto_failure());

    // The keys are built before the account and the address. If either of those fails, the keys
    // are destroyed on return and their texts wiped.
    WalletKeys keys = derive_keys(*mnemonic, bip39_passphrase, *seed, random);
    OV_TRY(std::string account, bitcoin_test_account(*seed, random));
    OV_TRY(std::string address, encode_private_address(keys.identity_key().public_key()));
    PublicWalletInfo info = full_wallet_info(keys, std::move(account), std::move(address));
    return UnlockedWallet{std::move(info), std::move(keys)};
}

}  // namespace ombrevale
