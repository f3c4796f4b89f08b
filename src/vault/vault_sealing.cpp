/*
 * Turns an unlocked wallet into a sealed vault entry. private_payload_of gathers the phrase, the
 * optional passphrase and the three seeds in Base64. seal_wallet_entry writes that payload as JSON
 * into wiping storage and hands the bytes to seal_entry_secret, keyed by the wallet's identifier.
 * It then moves the sealed parts into a new VaultEntry carrying the wallet's public description.
 */
#include "vault/vault_sealing.h"

#include "primitives/encoding/base64.h"
#include "vault/entry_cipher.h"

namespace ombrevale {
namespace {

SecureString seed_base64(std::span<const std::uint8_t> seed) {
    return SecureString::take(encoding::base64_encode(seed));
}

}  // namespace

PrivatePayload private_payload_of(const UnlockedWallet& wallet) {
    const WalletKeys& keys = wallet.keys;
    PrivatePayload payload;
    payload.mnemonic = SecureString(keys.mnemonic());
    // Leaving the passphrase out keeps a flagged wallet flagged after a reseal. Opening treats an
    // absent passphrase as the cue to test whether migration is needed.
    if (!keys.passphrase_migration_required()) {
        payload.bip39_passphrase = SecureString(keys.bip39_passphrase());
    }
    payload.wallet_identity_private_key = seed_base64(keys.identity_seed());
    payload.transaction_private_key = seed_base64(keys.transaction_seed());
    payload.device_private_key = seed_base64(keys.device_seed());
    return payload;
}

Result<VaultEntry> seal_wallet_entry(const UnlockedWallet& wallet, std::string_view password,
                                     const ProtectionProvider& provider, RandomSource& random) {
    SecureString plaintext;
    {
        const PrivatePayload payload = private_payload_of(wallet);
        json::Writer writer(plaintext);
        write_private_payload(writer, payload);
    }
    OV_TRY(SealedSecret sealed,
           seal_entry_secret(plaintext.bytes(), password, wallet.info.wallet_id, provider, random));
    VaultEntry entry;
    entry.wallet_id = wallet.info.wallet_id;
    entry.public_info = wallet.info;
    entry.salt = std::move(sealed.salt);
    entry.nonce = std::move(sealed.nonce);
    entry.ciphertext = std::move(sealed.ciphertext);
    entry.os_protected_key = std::move(sealed.os_protected_key);
    entry.protection_provider = std::move(sealed.protection_provider);
    return entry;
}

}  // namespace ombrevale
