// Wallet sessions: unlock, switch, list, describe, remove and bind the
// active wallet, and the password re-check other operations demand.
#include <algorithm>

#include "ipc/security_core.h"
#include "primitives/encoding/utf8.h"
#include "server_auth/display_name_store.h"
#include "wallet/wallet_identifier.h"

namespace ombrevale {

Result<PublicWalletInfo> SecurityCore::unlock_wallet(std::string_view wallet_id,
                                                     SecureString password) {
    pending_creation_.reset();
    if (lockout_active()) return unexpected(SecurityError(ErrorKind::SecurityHoldActive));
    auto opened = vault_.unlock_wallet(wallet_id, password.view());
    if (!opened) {
        if (opened.error().kind() == ErrorKind::VaultAuthenticationFailed)
            register_password_failure();
        return unexpected(std::move(opened).error());
    }
    return open_session(wallet_id, std::move(opened).value());
}

Result<void> SecurityCore::switch_wallet(std::string_view wallet_id) {
    OV_TRY(const auto wallets, vault_.list_wallets());
    const bool stored = std::ranges::any_of(
        wallets, [&](const PublicWalletInfo& info) { return info.wallet_id == wallet_id; });
    if (!stored) return unexpected(SecurityError(ErrorKind::WalletNotFound));
    lock_wallet();
    active_wallet_id_ = std::string(wallet_id);
    load_wallet_auto_lock(wallet_id);
    advance_generation();
    bound_server_wallet_id_.reset();
    return {};
}

Result<std::vector<PublicWalletInfo>> SecurityCore::list_local_wallets() {
    OV_TRY(auto wallets, vault_.list_wallets());
    const auto key_a = decode_server_key(services_.server_keys.key_a_hex);
    if (!key_a) return wallets;
    const server_auth::DisplayNameStore names(vault_, *services_.random);
    for (PublicWalletInfo& info : wallets) {
        auto name = names.read(info, *key_a);
        if (name && name->has_value()) info.wallet_name = std::move(**name);
    }
    return wallets;
}

Result<PublicWalletInfo> SecurityCore::get_public_wallet_info() {
    if (unlocked_wallet_) return unlocked_wallet_->public_info();
    if (!active_wallet_id_) return unexpected(SecurityError(ErrorKind::WalletLocked));
    OV_TRY(auto wallets, vault_.list_wallets());
    const auto found = std::ranges::find_if(wallets, [&](const PublicWalletInfo& info) {
        return info.wallet_id == *active_wallet_id_;
    });
    if (found == wallets.end() || found->wallet_kind != WalletKind::WatchOnly)
        return unexpected(SecurityError(ErrorKind::WalletLocked));
    return std::move(*found);
}

Result<void> SecurityCore::remove_local_wallet(std::string_view wallet_id, SecureString password) {
    if (lockout_active()) return unexpected(SecurityError(ErrorKind::SecurityHoldActive));
    auto removed = vault_.remove_wallet(wallet_id, password.view());
    if (!removed) {
        if (removed.error().kind() == ErrorKind::VaultAuthenticationFailed)
            register_password_failure();
        return removed;
    }
    if (active_wallet_id_ != wallet_id) return {};
    advance_generation();
    unlocked_wallet_.reset();
    active_wallet_id_.reset();
    advance_generation();
    bound_server_wallet_id_.reset();
    activity_.idle_lock_pending = false;
    activity_.state = LockState::Locked;
    return {};
}

Result<void> SecurityCore::bind_server_wallet(std::string_view local_wallet_id,
                                              std::string_view server_wallet_id) {
    OV_TRY_VOID(guard());
    if (active_wallet_id_ == local_wallet_id && is_server_wallet_id(server_wallet_id)) {
        if (unlocked_wallet_ && !unlocked_wallet_->info.capabilities.can_bind_server)
            return unexpected(SecurityError(ErrorKind::WatchOnlyNotAllowed));
        advance_generation();
        bound_server_wallet_id_ = std::string(server_wallet_id);
        return {};
    }
    pending_send_challenge_.reset();
    auto_lock_sync_nonce_.reset();
    return unexpected(SecurityError(ErrorKind::InvalidSigningRequest));
}

Result<UnlockedWallet> SecurityCore::verify_active_password(SecureString password) {
    if (lockout_active()) return unexpected(SecurityError(ErrorKind::SecurityHoldActive));
    OV_TRY_VOID(guard());
    if (encoding::utf8_trim(password.view()).empty())
        return unexpected(SecurityError(ErrorKind::VaultAuthenticationFailed));
    if (!active_wallet_id_) return unexpected(SecurityError(ErrorKind::WalletLocked));
    auto opened = vault_.unlock_wallet(*active_wallet_id_, password.view());
    if (!opened && opened.error().kind() == ErrorKind::VaultAuthenticationFailed)
        register_password_failure();
    return opened;
}

}  // namespace ombrevale
