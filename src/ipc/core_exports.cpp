// The remaining operations on the unlocked wallet and its keys: the two
// exports, the passphrase migration, the watch-only import and the two
// signatures made with the wallet's own keys.
#include "ipc/core_exports.h"

#include <array>
#include <utility>

#include "ipc/core_state.h"
#include "primitives/encoding/base64.h"
#include "primitives/encoding/utf8.h"
#include "server_auth/auto_lock_statements.h"
#include "server_auth/profile_name_proof.h"
#include "wallet/watch_only.h"

namespace ombrevale {

namespace {

SecurityError refused() {
    return SecurityError(ErrorKind::InvalidSigningRequest);
}

// The first line of the texts the device key signs as proofs for the wallet
// service; a login challenge may not begin like one of them.
constexpr std::array<std::string_view, 2> kProofTagLines = {
    server_auth::kAutoLockProofTagLine,
    server_auth::kProfileNameProofTagLine,
};

// The device key also signs balance-route authorisations, which are JSON
// objects; login challenges of the wallet service never are. A lenient
// reader at the service may skip more than JSON's own white space before the
// brace, so every White_Space character and the byte-order mark is skipped.
bool looks_like_json_object(std::string_view text) {
    constexpr char32_t kByteOrderMark = 0xFEFF;
    while (const auto scalar = encoding::utf8_decode_next(text)) {
        if (!encoding::is_unicode_white_space(scalar->value) && scalar->value != kByteOrderMark)
            break;
        text.remove_prefix(scalar->length);
    }
    return text.starts_with('{');
}

bool may_be_login_challenge(std::string_view challenge) {
    for (std::string_view tag : kProofTagLines)
        if (challenge.starts_with(tag)) return false;
    return !looks_like_json_object(challenge);
}

// The entry check of operations on the unlocked wallet that the back-off
// also holds: SecurityHoldActive (13) while it is in force, then the guard.
Result<void> guard_with_backoff(SecurityCore& core) {
    if (lockout_active(core)) return unexpected(SecurityError(ErrorKind::SecurityHoldActive));
    return guard(core);
}

}  // namespace

Result<std::string> export_portable_backup(SecurityCore& core, SecureString backup_password,
                                           SecureString vault_password) {
    OV_TRY_VOID(guard_with_backoff(core));
    if (!core.unlocked_wallet) return unexpected(SecurityError(ErrorKind::WalletLocked));
    if (!core.active_wallet_id || *core.active_wallet_id != core.unlocked_wallet->info.wallet_id)
        return unexpected(refused());
    // Whoever sits at an unlocked session must not carry the keys away under
    // a password of their own: the vault password is asked again, and a
    // wrong one counts like any other. The copy the check opens is wiped.
    OV_TRY_VOID(verify_active_password(core, std::move(vault_password)));
    return core.vault.export_portable_backup(*core.unlocked_wallet, backup_password.view());
}

Result<RecoveryPackageExport> export_recovery_package(SecurityCore& core,
                                                      SecureString vault_password) {
    OV_TRY_VOID(guard_with_backoff(core));
    if (!core.unlocked_wallet || !core.active_wallet_id)
        return unexpected(SecurityError(ErrorKind::WalletLocked));
    if (*core.active_wallet_id != core.unlocked_wallet->info.wallet_id)
        return unexpected(refused());
    // The package hands the recovery phrase out, so the vault password is
    // asked again, and a wrong one counts like any other. The copy of the
    // wallet that the check opens is dropped (wiped) at once.
    OV_TRY_VOID(verify_active_password(core, std::move(vault_password)));

    RecoveryPackageExport exported;
    // The key opens the package: its text goes straight into wiping storage.
    exported.recovery_key = SecureString::take(encoding::base64_encode(random_32_bytes(core)));
    OV_TRY(exported.package,
           core.vault.export_portable_backup(*core.unlocked_wallet, exported.recovery_key.view()));
    return exported;
}

Result<PublicWalletInfo> migrate_bip39_passphrase(SecurityCore& core, SecureString passphrase,
                                                  SecureString password) {
    OV_TRY_VOID(guard_with_backoff(core));
    if (!core.active_wallet_id) return unexpected(SecurityError(ErrorKind::WalletLocked));
    // The password is checked on its own first, so that a wrong one counts
    // as a failure while a passphrase that gives other keys (which the
    // migration also reports as an authentication failure) does not.
    OV_TRY_VOID(verify_active_password(core, SecureString(password.view())));
    OV_TRY(
        UnlockedWallet migrated,
        core.vault.migrate_passphrase(*core.active_wallet_id, password.view(), passphrase.view()));
    core.unlocked_wallet.reset();  // wipe the previous wallet before taking the next
    core.unlocked_wallet.emplace(std::move(migrated));
    core.activity.last_activity = now(core);
    return core.unlocked_wallet->public_info();
}

Result<PublicWalletInfo> import_watch_only_wallet(SecurityCore& core, std::string_view source,
                                                  std::string_view source_format,
                                                  std::string_view network,
                                                  std::string wallet_name) {
    core.pending_creation.reset();
    OV_TRY(PublicWalletInfo info,
           build_watch_only_wallet(source, source_format, network, std::move(wallet_name),
                                   *core.services.random));
    OV_TRY_VOID(core.vault.add_watch_only_wallet(info));
    core.active_wallet_id = info.wallet_id;
    advance_generation(core);
    core.unlocked_wallet.reset();
    advance_generation(core);
    core.bound_server_wallet_id.reset();
    core.activity.idle_lock_pending = false;
    core.activity.state = LockState::Locked;
    return info;
}

Result<SignatureResult> sign_auth_challenge(SecurityCore& core, std::string_view challenge) {
    if (!may_be_login_challenge(challenge)) return unexpected(refused());
    OV_TRY_VOID(guard(core));
    if (challenge.empty() || challenge.size() > kMaxAuthChallengeBytes)
        return unexpected(refused());
    if (!core.unlocked_wallet) return unexpected(SecurityError(ErrorKind::WalletLocked));
    if (!core.unlocked_wallet->info.capabilities.can_authenticate)
        return unexpected(SecurityError(ErrorKind::WatchOnlyNotAllowed));
    return SignatureResult{core.unlocked_wallet->keys.sign_with_device_key(challenge)};
}

Result<SignatureResult> sign_recovery_device_enrollment(SecurityCore& core,
                                                        std::string_view wallet_id,
                                                        std::string_view device_public_key,
                                                        std::string_view nonce,
                                                        std::string_view expires_at) {
    OV_TRY_VOID(guard(core));
    if (!core.unlocked_wallet) return unexpected(SecurityError(ErrorKind::WalletLocked));
    if (!core.unlocked_wallet->info.capabilities.can_sign)
        return unexpected(SecurityError(ErrorKind::WatchOnlyNotAllowed));
    if (device_public_key != core.unlocked_wallet->info.device_public_key)
        return unexpected(refused());
    OV_TRY(std::string signature, core.unlocked_wallet->keys.sign_recovery_enrollment(
                                      wallet_id, device_public_key, nonce, expires_at));
    return SignatureResult{std::move(signature)};
}

}  // namespace ombrevale
