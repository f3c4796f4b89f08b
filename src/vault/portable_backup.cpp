// VaultStore::export_portable_backup: one full wallet, public half and
// secrets, sealed under a password alone so that it opens on any machine.
#include <array>

#include "primitives/bytes.h"
#include "primitives/crypto/aes_gcm.h"
#include "primitives/encoding/base64.h"
#include "vault/vault_key.h"
#include "vault/vault_sealing.h"
#include "vault/vault_store.h"

namespace ombrevale {
namespace {

// Serves both as the GCM associated data and as the crypto_suite member; unlike a vault entry, no
// wallet identifier is bound in.
constexpr std::string_view kPortableBackupSuite = "OMBREVALE-PORTABLE-BACKUP-v1";
constexpr std::uint8_t kPortableBackupVersion = 1;

// {"public":<description>,"private":<payload>}, in wiping storage.
SecureString backup_plaintext(const UnlockedWallet& wallet) {
    SecureString plaintext;
    // The public description comes first and the private payload second, both written straight
    // into wiping storage.
    const PrivatePayload payload = private_payload_of(wallet);
    json::Writer writer(plaintext);
    writer.begin_object();
    writer.key("public");
    write_public_wallet_info(writer, wallet.info);
    writer.key("private");
    write_private_payload(writer, payload);
    writer.end_object();
    return plaintext;
}

}  // namespace

Result<std::string> VaultStore::export_portable_backup(const UnlockedWallet& wallet,
                                                       std::string_view password) const {
    // Only full wallets whose backup has been verified may be exported; any other wallet gets
    // InvalidSigningRequest and nothing is derived.
    if (wallet.info.wallet_kind != WalletKind::Full || !wallet.info.backup_verified) {
        return unexpected(SecurityError(ErrorKind::InvalidSigningRequest));
    }
    const SecureString plaintext = backup_plaintext(wallet);
    std::array<std::uint8_t, kVaultSaltSize> salt{};
    std::array<std::uint8_t, crypto::kGcmNonceSize> nonce{};
    random_->fill(salt);
    random_->fill(nonce);
    // The key depends on the password and a fresh salt only; no protection provider takes part.
    OV_TRY(const SecureBytes key, derive_vault_key(password, salt));
    const auto ciphertext =
        crypto::aes256_gcm_seal(key, nonce, plaintext.bytes(), bytes_of(kPortableBackupSuite));
    if (!ciphertext) return unexpected(SecurityError(ErrorKind::CryptoFailure));

    std::string text;
    json::Writer writer(text);
    writer.begin_object();
    writer.key("version").integer(kPortableBackupVersion);
    writer.key("crypto_suite").string(kPortableBackupSuite);
    writer.key("kdf");
    // The derivation parameters are stored beside the salt so that a reader can rebuild the same
    // key.
    write_kdf_metadata(writer, kdf_metadata());
    writer.key("salt").string(encoding::base64_encode(salt));
    writer.key("nonce").string(encoding::base64_encode(nonce));
    writer.key("ciphertext").string(encoding::base64_encode(*ciphertext));
    writer.end_object();
    return text;
}

}  // namespace ombrevale
