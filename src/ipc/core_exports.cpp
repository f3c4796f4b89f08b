// The remaining operations on the unlocked wallet and its keys: the two
// exports, the passphrase migration, the watch-only import and the two
// signatures made with the wallet's own keys.
#include <array>
#include <utility>

#include "ipc/security_core.h"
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

}  // namespace

Result<void> SecurityCore::guard_with_backoff() {
    if (lockout_active()) return unexpected(SecurityError(ErrorKind::SecurityHoldActive));
    return guard();
}

Result<std::string> SecurityCore::export_portable_backup(SecureString backup_password) {
    OV_TRY_VOID(guard_with_backoff());
    if (!unlocked_wallet_) return unexpected(SecurityError(ErrorKind::WalletLocked));
    if (!active_wallet_id_ || *active_wallet_id_ != unlocked_wallet_->info.wallet_id)
        return unexpected(refused());
    return vault_.export_portable_backup(*unlocked_wallet_, backup_password.view());
}

Result<RecoveryPackageExport> SecurityCore::export_recovery_package(SecureString vault_password) {
    OV_TRY_VOID(guard_with_backoff());
    if (!unlocked_wallet_ || !active_wallet_id_)
        return unexpected(SecurityError(ErrorKind::WalletLocked));
    if (*active_wallet_id_ != unlocked_wallet_->info.wallet_id) return unexpected(refused());
    // The package hands the recovery phrase out, so the vault password is
    // asked again, and a wrong one counts like any other. The copy of the
    // wallet that the check opens is dropped (wiped) at once.
    OV_TRY_VOID(verify_active_password(std::move(vault_password)));

    RecoveryPackageExport exported;
    // The key opens the package: its text goes straight into wiping storage.
    exported.recovery_key = SecureString::take(encoding::base64_encode(random_32_bytes()));
    OV_TRY(exported.package,
           vault_.export_portable_backup(*unlocked_wallet_, exported.recovery_key.view()));
    return exported;
}

Result<PublicWalletInfo> SecurityCore::migrate_bip39_passphrase(SecureString passphrase,
                                                                SecureString password) {
    OV_TRY_VOID(guard_with_backoff());
    if (!active_wallet_id_) return unexpected(SecurityError(ErrorKind::WalletLocked));
    // The password is checked on its own first, so that a wrong one counts
    // as a failure while a passphrase that gives other keys (which the
    // migration also reports as an authentication failure) does not.
    OV_TRY_VOID(verify_active_password(SecureString(password.view())));
    OV_TRY(UnlockedWallet migrated,
           vault_.migrate_passphrase(*active_wallet_id_, password.view(), passphrase.view()));
    unlocked_wallet_.reset();  // wipe the previous wallet before taking the next
    unlocked_wallet_.emplace(std::move(migrated));
    activity_.last_activity = now();
    return unlocked_wallet_->public_info();
}

Result<PublicWalletInfo> SecurityCore::import_watch_only_wallet(std::string_view source,
                                                                std::string_view source_format,
                                                                std::string_view network,
                                                                std::string wallet_name) {
    pending_creation_.reset();
    OV_TRY(PublicWalletInfo info,
           build_watch_only_wallet(source, source_format, network, std::move(wallet_name),
                                   *services_.random));
    OV_TRY_VOID(vault_.add_watch_only_wallet(info));
    active_wallet_id_ = info.wallet_id;
    advance_generation();
    unlocked_wallet_.reset();
    advance_generation();
    bound_server_wallet_id_.reset();
    activity_.idle_lock_pending = false;
    activity_.state = LockState::Locked;
    return info;
}

Result<SignatureResult> SecurityCore::sign_auth_challenge(std::string_view challenge) {
    if (!may_be_login_challenge(challenge)) return unexpected(refused());
    OV_TRY_VOID(guard());
    if (challenge.empty() || challenge.size() > kMaxAuthChallengeBytes)
        return unexpected(refused());
    if (!unlocked_wallet_) return unexpected(SecurityError(ErrorKind::WalletLocked));
    if (!unlocked_wallet_->info.capabilities.can_authenticate)
        return unexpected(SecurityError(ErrorKind::WatchOnlyNotAllowed));
    return SignatureResult{unlocked_wallet_->keys.sign_with_device_key(challenge)};
}

Result<SignatureResult> SecurityCore::sign_recovery_device_enrollment(
    std::string_view wallet_id, std::string_view device_public_key, std::string_view nonce,
    std::string_view expires_at) {
    OV_TRY_VOID(guard());
    if (!unlocked_wallet_) return unexpected(SecurityError(ErrorKind::WalletLocked));
    if (!unlocked_wallet_->info.capabilities.can_sign)
        return unexpected(SecurityError(ErrorKind::WatchOnlyNotAllowed));
    if (device_public_key != unlocked_wallet_->info.device_public_key) return unexpected(refused());
    OV_TRY(std::string signature, unlocked_wallet_->keys.sign_recovery_enrollment(
                                      wallet_id, device_public_key, nonce, expires_at));
    return SignatureResult{std::move(signature)};
}

}  // namespace ombrevale
