// Wallet restore: a wallet derived from its recovery phrase waits in memory
// until the wallet service grants the restore, with a statement signed by
// server key B over the hash of the request the wallet's identity key
// signed. Nothing reaches the vault before the grant holds.
#include <algorithm>
#include <limits>
#include <utility>

#include "ipc/security_core.h"
#include "primitives/encoding/base64.h"
#include "primitives/encoding/hex.h"
#include "server_auth/restore_grant.h"
#include "primitives/bytes.h"

namespace ombrevale {

namespace {

SecurityError refused() {
    return SecurityError(ErrorKind::InvalidSigningRequest);
}

}  // namespace

Result<RestorePreparation> SecurityCore::prepare_wallet_restore(SecureString mnemonic,
                                                                SecureString passphrase,
                                                                SecureString password,
                                                                std::string wallet_name) {
    pending_creation_.reset();
    pending_restore_.reset();
    if (lockout_active()) return unexpected(SecurityError(ErrorKind::SecurityHoldActive));

    OV_TRY(UnlockedWallet wallet,
           derive_wallet(mnemonic.view(), passphrase.view(), *services_.random));
    OV_TRY_VOID(wallet.info.set_wallet_name(std::move(wallet_name)));
    OV_TRY(const auto stored, vault_.list_wallets());
    const bool already_stored = std::ranges::any_of(stored, [&](const PublicWalletInfo& info) {
        return info.wallet_id == wallet.info.wallet_id;
    });
    if (already_stored) return unexpected(SecurityError(ErrorKind::WalletAlreadyStored));
    // The phrase itself proves the backup exists.
    wallet.info.backup_verified = true;

    const SecureBytes attempt_bytes = random_32_bytes();
    OV_TRY(const std::int64_t now_ms, unix_now_ms());
    if (now_ms > std::numeric_limits<std::int64_t>::max() - kRestoreRequestLifetimeMs)
        return unexpected(refused());

    RestorePreparation preparation;
    preparation.attempt_id = encoding::hex_lower(attempt_bytes);
    preparation.expires_at_unix_ms = now_ms + kRestoreRequestLifetimeMs;
    preparation.request = server_auth::restore_request_text({
        preparation.attempt_id,
        wallet.info.wallet_identity_public_key,
        wallet.info.transaction_public_key,
        wallet.info.device_public_key,
        wallet.info.ombrevale_address,
        preparation.expires_at_unix_ms,
    });
    preparation.proof =
        encoding::base64_encode(wallet.keys.identity_key().sign(bytes_of(preparation.request)));

    pending_restore_.emplace(PendingRestore{
        preparation.attempt_id, server_auth::restore_request_hash(preparation.request),
        std::move(wallet), std::move(password), now() + kPendingRestoreLifetime,
        preparation.expires_at_unix_ms});
    return preparation;
}

Result<PublicWalletInfo> SecurityCore::commit_wallet_restore(std::string_view attempt_id,
                                                             std::string_view payload_base64,
                                                             std::string_view signature_base64) {
    pending_creation_.reset();
    const auto key_b = decode_server_key(services_.server_keys.key_b_hex);
    if (!key_b) return unexpected(refused());
    if (!pending_restore_ || pending_restore_->attempt_id != attempt_id)
        return unexpected(refused());

    // From here on every refusal consumes the attempt: the user prepares
    // again, so no grant can be tried twice against the same request.
    PendingRestore pending = std::move(*pending_restore_);
    pending_restore_.reset();

    if (lockout_active() || now() >= pending.expires_at) return unexpected(refused());
    OV_TRY(const server_auth::RestoreGrant grant,
           server_auth::open_restore_grant(payload_base64, signature_base64, *key_b));
    OV_TRY(const std::int64_t now_ms, unix_now_ms());
    OV_TRY_VOID(server_auth::check_restore_grant(grant, pending.request_hash,
                                                 pending.expires_at_unix_ms, now_ms));

    OV_TRY_VOID(vault_.add_wallet(pending.wallet, pending.password.view()));
    const std::string restored_id = pending.wallet.info.wallet_id;
    return open_session(restored_id, std::move(pending.wallet));
}

void SecurityCore::cancel_wallet_restore(std::string_view attempt_id) {
    if (pending_restore_ && pending_restore_->attempt_id == attempt_id) pending_restore_.reset();
}

}  // namespace ombrevale
