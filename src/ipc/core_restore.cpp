// Wallet restore: a wallet derived from its recovery phrase waits in memory
// until the wallet service grants the restore, with a statement signed by
// server key B over the hash of the request the wallet's identity key
// signed. Nothing reaches the vault before the grant holds.
#include "ipc/core_restore.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "ipc/core_state.h"
#include "primitives/bytes.h"
#include "primitives/encoding/base64.h"
#include "primitives/encoding/hex.h"
#include "server_auth/restore_grant.h"

namespace ombrevale {

namespace {

SecurityError refused() {
    return SecurityError(ErrorKind::InvalidSigningRequest);
}

}  // namespace

Result<RestorePreparation> prepare_wallet_restore(SecurityCore& core, SecureString mnemonic,
                                                  SecureString passphrase, SecureString password,
                                                  std::string wallet_name) {
    // Both pending operations are dropped before the back-off check, so even a refused call leaves
    // no earlier creation or restore behind.
    core.pending_creation.reset();
    core.pending_restore.reset();
    if (lockout_active(core)) return unexpected(SecurityError(ErrorKind::SecurityHoldActive));

    OV_TRY(UnlockedWallet wallet,
           derive_wallet(mnemonic.view(), passphrase.view(), *core.services.random));
    OV_TRY_VOID(wallet.info.set_wallet_name(std::move(wallet_name)));
    OV_TRY(const auto stored, core.vault.list_wallets());
    // A wallet already in the vault is refused by identifier before any request is signed or held.
    const bool already_stored = std::ranges::any_of(stored, [&](const PublicWalletInfo& info) {
        return info.wallet_id == wallet.info.wallet_id;
    });
    if (already_stored) return unexpected(SecurityError(ErrorKind::WalletAlreadyStored));
    // The phrase itself proves the backup exists.
    wallet.info.backup_verified = true;

    const SecureBytes attempt_bytes = random_32_bytes(core);
    OV_TRY(const std::int64_t now_ms, unix_now_ms(core));
    // This keeps now_ms plus the request lifetime inside int64_t; without it the expiry sent to
    // the service could wrap to a negative value.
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
    // The identity key signs the exact bytes of the request text. The service can check the
    // signature against the identity key that the request itself names.
    preparation.proof =
        encoding::base64_encode(wallet.keys.identity_key().sign(bytes_of(preparation.request)));

    // Two expiries are kept. The monotonic deadline is checked locally at commit, and the
    // wall-clock expiry in milliseconds is passed to check_restore_grant. The wallet and password
    // wait here until commit.
    core.pending_restore.emplace(PendingRestore{
        preparation.attempt_id, server_auth::restore_request_hash(preparation.request),
        std::move(wallet), std::move(password), now(core) + kPendingRestoreLifetime,
        preparation.expires_at_unix_ms});
    return preparation;
}

Result<PublicWalletInfo> commit_wallet_restore(SecurityCore& core, std::string_view attempt_id,
                                               std::string_view payload_base64,
                                               std::string_view signature_base64) {
    core.pending_creation.reset();
    // Server key B and the attempt identifier are checked before the attempt is taken, so a bad
    // key or a wrong identifier leaves the pending restore intact.
    const auto key_b = decode_server_key(core.services.server_keys.key_b_hex);
    if (!key_b) return unexpected(refused());
    if (!core.pending_restore || core.pending_restore->attempt_id != attempt_id)
        return unexpected(refused());

    // From here on every refusal consumes the attempt: the user prepares
    // again, so no grant can be tried twice against the same request.
    PendingRestore pending = std::move(*core.pending_restore);
    core.pending_restore.reset();

    if (lockout_active(core) || now(core) >= pending.expires_at) return unexpected(refused());
    OV_TRY(const server_auth::RestoreGrant grant,
           server_auth::open_restore_grant(payload_base64, signature_base64, *key_b));
    OV_TRY(const std::int64_t now_ms, unix_now_ms(core));
    OV_TRY_VOID(server_auth::check_restore_grant(grant, pending.request_hash,
                                                 pending.expires_at_unix_ms, now_ms));

    // The password kept since prepare seals the wallet. If the vault refuses, the attempt is
    // already consumed and nothing was stored.
    OV_TRY_VOID(core.vault.add_wallet(pending.wallet, pending.password.view()));
    // The identifier is copied first, so it stays valid whatever open_session does with the moved
    // wallet.
    const std::string restored_id = pending.wallet.info.wallet_id;
    return open_session(core, restored_id, std::move(pending.wallet));
}

// Only a matching identifier, compared byte for byte, drops the attempt; any other identifier
// changes nothing.
void cancel_wallet_restore(SecurityCore& core, std::string_view attempt_id) {
    if (core.pending_restore && core.pending_restore->attempt_id == attempt_id)
        core.pending_restore.reset();
}

}  // namespace ombrevale
