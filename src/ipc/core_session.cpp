// Wallet sessions: unlock, switch, list, describe, remove and bind the
// active wallet, and the password re-check other operations demand.
#include "ipc/core_session.h"

#include <algorithm>

#include "contacts/contact_store.h"
#include "ipc/core_state.h"
#include "primitives/encoding/utf8.h"
#include "server_auth/display_name_store.h"
#include "wallet/wallet_identifier.h"

namespace ombrevale {

Result<PublicWalletInfo> unlock_wallet(SecurityCore& core, std::string_view wallet_id,
                                       SecureString password) {
    // The pending creation is dropped before the back-off check, so even a refused unlock discards
    // it.
    core.pending_creation.reset();
    if (lockout_active(core)) return unexpected(SecurityError(ErrorKind::SecurityHoldActive));
    auto opened = core.vault.unlock_wallet(wallet_id, password.view());
    if (!opened) {
        // Only a wrong password counts toward the back-off. Errors such as an unknown wallet
        // identifier return unchanged and uncounted.
        if (opened.error().kind() == ErrorKind::VaultAuthenticationFailed)
            register_password_failure(core);
        return unexpected(std::move(opened).error());
    }
    return open_session(core, wallet_id, std::move(opened).value());
}

Result<void> switch_wallet(SecurityCore& core, std::string_view wallet_id) {
    // The identifier is checked before lock_wallet, so an unknown wallet leaves the current
    // session untouched.
    OV_TRY(const auto wallets, core.vault.list_wallets());
    const bool stored = std::ranges::any_of(
        wallets, [&](const PublicWalletInfo& info) { return info.wallet_id == wallet_id; });
    if (!stored) return unexpected(SecurityError(ErrorKind::WalletNotFound));
    lock_wallet(core);
    core.active_wallet_id = std::string(wallet_id);
    load_wallet_auto_lock(core, wallet_id);
    // lock_wallet already advanced the generation once. This second advance follows the new active
    // identifier and its auto-lock choice.
    advance_generation(core);
    core.bound_server_wallet_id.reset();
    return {};
}

Result<std::vector<PublicWalletInfo>> list_local_wallets(SecurityCore& core) {
    OV_TRY(auto wallets, core.vault.list_wallets());
    const auto key_a = decode_server_key(core.services.server_keys.key_a_hex);
    // With no usable server key A, display names cannot be read and the stored names are returned
    // as they are.
    if (!key_a) return wallets;
    const server_auth::DisplayNameStore names(core.vault, *core.services.random);
    for (PublicWalletInfo& info : wallets) {
        auto name = names.read(info, *key_a);
        // An error and the absence of a name look the same here: either way the stored name stays.
        if (name && name->has_value()) info.wallet_name = std::move(**name);
    }
    return wallets;
}

Result<PublicWalletInfo> get_public_wallet_info(SecurityCore& core) {
    if (core.unlocked_wallet) return core.unlocked_wallet->public_info();
    if (!core.active_wallet_id) return unexpected(SecurityError(ErrorKind::WalletLocked));
    OV_TRY(auto wallets, core.vault.list_wallets());
    const auto found = std::ranges::find_if(wallets, [&](const PublicWalletInfo& info) {
        return info.wallet_id == *core.active_wallet_id;
    });
    // A full wallet that is not unlocked is reported as locked, the same as a missing one.
    if (found == wallets.end() || found->wallet_kind != WalletKind::WatchOnly)
        return unexpected(SecurityError(ErrorKind::WalletLocked));
    return std::move(*found);
}

Result<void> remove_local_wallet(SecurityCore& core, std::string_view wallet_id,
                                 SecureString password) {
    if (lockout_active(core)) return unexpected(SecurityError(ErrorKind::SecurityHoldActive));
    auto removed = core.vault.remove_wallet(wallet_id, password.view());
    if (!removed) {
        if (removed.error().kind() == ErrorKind::VaultAuthenticationFailed)
            register_password_failure(core);
        return unexpected(std::move(removed).error());
    }
    // An optional string compared with a string_view: false when no wallet is active, so removing
    // another wallet leaves the session as it is.
    if (core.active_wallet_id == wallet_id) {
        advance_generation(core);
        core.unlocked_wallet.reset();
        core.active_wallet_id.reset();
        advance_generation(core);
        core.bound_server_wallet_id.reset();
        core.activity.idle_lock_pending = false;
        core.activity.state = LockState::Locked;
    }
    // The contact books of a full wallet open only with its device key, which
    // has just left the vault (a restore draws a new one): they go with it.
    // The removal stands whatever happens to them; a failure is reported.
    if (*removed) {
        // A value inside the result marks a removed full wallet. A failure here returns after the
        // vault change and the session reset have already happened.
        auto books = contacts::remove_contact_books(core.vault, **removed);
        if (!books) return unexpected(SecurityError(std::move(books).error()));
    }
    return {};
}

Result<void> bind_server_wallet(SecurityCore& core, std::string_view local_wallet_id,
                                std::string_view server_wallet_id) {
    OV_TRY_VOID(guard(core));
    if (core.active_wallet_id == local_wallet_id && is_server_wallet_id(server_wallet_id)) {
        if (core.unlocked_wallet && !core.unlocked_wallet->info.capabilities.can_bind_server)
            return unexpected(SecurityError(ErrorKind::WatchOnlyNotAllowed));
        advance_generation(core);
        core.bound_server_wallet_id = std::string(server_wallet_id);
        return {};
    }
    // A rejected bind also discards the send capability and sync nonce, so no capability outlives
    // a failed bind.
    core.pending_send_challenge.reset();
    core.auto_lock_sync_nonce.reset();
    return unexpected(SecurityError(ErrorKind::InvalidSigningRequest));
}

Result<UnlockedWallet> verify_active_password(SecurityCore& core, SecureString password) {
    if (lockout_active(core)) return unexpected(SecurityError(ErrorKind::SecurityHoldActive));
    OV_TRY_VOID(guard(core));
    // A blank password is reported as an authentication failure but returns before
    // register_password_failure, so it is not counted.
    if (encoding::utf8_trim(password.view()).empty())
        return unexpected(SecurityError(ErrorKind::VaultAuthenticationFailed));
    if (!core.active_wallet_id) return unexpected(SecurityError(ErrorKind::WalletLocked));
    auto opened = core.vault.unlock_wallet(*core.active_wallet_id, password.view());
    if (!opened && opened.error().kind() == ErrorKind::VaultAuthenticationFailed)
        register_password_failure(core);
    // The opened wallet is returned to the caller. authorize_send uses only its success and
    // discards the copy.
    return opened;
}

}  // namespace ombrevale
