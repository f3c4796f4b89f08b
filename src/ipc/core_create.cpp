// Wallet creation: a generated wallet waits in memory until the user has
// typed back three of its recovery words; only then is it sealed into the
// vault and unlocked. The same confirmation later marks an unlocked
// wallet's backup as verified.
#include <algorithm>
#include <utility>

#include "ipc/recovery_words.h"
#include "ipc/security_core.h"
#include "primitives/encoding/utf8.h"
#include "vault/vault_key.h"

namespace ombrevale {

namespace {

bool password_long_enough(std::string_view password) {
    const auto characters = encoding::utf8_scalar_count(password);
    return characters && *characters >= kMinimumPasswordCharacters;
}

// True when each typed word equals the phrase's word at its 1-based
// position; a position outside the phrase never matches.
bool words_match(std::string_view phrase, std::span<const std::uint64_t> indices,
                 std::span<const SecureString> typed) {
    return recovery_words_match(recovery_words(phrase), indices, typed);
}

bool pairwise_distinct(std::span<const std::uint64_t> indices) {
    for (std::size_t i = 0; i < indices.size(); ++i)
        for (std::size_t j = i + 1; j < indices.size(); ++j)
            if (indices[i] == indices[j]) return false;
    return true;
}

}  // namespace

Result<CreatedWallet> SecurityCore::create_wallet(SecureString password, std::string wallet_name) {
    pending_creation_.reset();
    if (lockout_active()) return unexpected(SecurityError(ErrorKind::SecurityHoldActive));
    if (!password_long_enough(password.view()))
        return unexpected(SecurityError(ErrorKind::PasswordTooShort));
    if (encoding::utf8_trim(wallet_name).empty())
        return unexpected(SecurityError(ErrorKind::InvalidSigningRequest));

    lock_wallet();
    active_wallet_id_.reset();
    advance_generation();
    bound_server_wallet_id_.reset();

    OV_TRY(UnlockedWallet wallet, generate_wallet(*services_.random));
    OV_TRY_VOID(wallet.info.set_wallet_name(std::move(wallet_name)));

    CreatedWallet created;
    created.wallet = wallet.public_info();
    for (std::string_view word : recovery_words(wallet.keys.mnemonic()))
        created.recovery_words.emplace_back(word);
    created.verification_indices =
        choose_verification_positions(*services_.random, created.recovery_words.size());

    pending_creation_.emplace(PendingCreation{std::move(wallet), std::move(password),
                                              created.verification_indices,
                                              now() + kPendingCreationLifetime});
    return created;
}

Result<PublicWalletInfo> SecurityCore::verify_recovery_words(std::string_view wallet_id,
                                                             std::span<const std::uint64_t> indices,
                                                             std::vector<SecureString> words) {
    if (pending_creation_) return confirm_pending_creation(wallet_id, indices, words);
    return confirm_unlocked_backup(wallet_id, indices, words);
}

Result<PublicWalletInfo> SecurityCore::confirm_pending_creation(
    std::string_view wallet_id, std::span<const std::uint64_t> indices,
    std::span<const SecureString> words) {
    if (lockout_active()) {
        pending_creation_.reset();
        return unexpected(SecurityError(ErrorKind::SecurityHoldActive));
    }
    if (now() >= pending_creation_->expires_at) {
        pending_creation_.reset();
        return unexpected(SecurityError(ErrorKind::InvalidRecoveryPhrase));
    }
    PendingCreation& pending = *pending_creation_;
    // The caller must send back the positions it was given, in their order.
    const bool same_request = wallet_id == pending.wallet.info.wallet_id &&
                              std::ranges::equal(indices, pending.verification_indices) &&
                              words.size() == kConfirmedWordCount;
    if (!same_request || !words_match(pending.wallet.keys.mnemonic(), indices, words))
        return unexpected(SecurityError(ErrorKind::InvalidRecoveryPhrase));

    pending.wallet.info.backup_verified = true;
    auto stored = vault_.add_wallet(pending.wallet, pending.password.view());
    if (!stored) {
        // The creation stays pending exactly as it was, for another attempt.
        pending.wallet.info.backup_verified = false;
        return unexpected(std::move(stored).error());
    }
    PendingCreation confirmed = std::move(*pending_creation_);
    pending_creation_.reset();
    const std::string confirmed_id = confirmed.wallet.info.wallet_id;
    return open_session(confirmed_id, std::move(confirmed.wallet));
}

Result<PublicWalletInfo> SecurityCore::confirm_unlocked_backup(
    std::string_view wallet_id, std::span<const std::uint64_t> indices,
    std::span<const SecureString> words) {
    if (!unlocked_wallet_) return unexpected(SecurityError(ErrorKind::WalletLocked));
    if (!active_wallet_id_ || wallet_id != *active_wallet_id_ ||
        indices.size() != kConfirmedWordCount || words.size() != kConfirmedWordCount) {
        pending_send_challenge_.reset();
        auto_lock_sync_nonce_.reset();
        return unexpected(SecurityError(ErrorKind::InvalidSigningRequest));
    }
    if (!pairwise_distinct(indices) ||
        !words_match(unlocked_wallet_->keys.mnemonic(), indices, words))
        return unexpected(SecurityError(ErrorKind::InvalidRecoveryPhrase));

    // Memory follows the vault: the flag is set in the held wallet only once
    // the stored description carries it.
    PublicWalletInfo verified = unlocked_wallet_->public_info();
    verified.backup_verified = true;
    OV_TRY_VOID(vault_.update_public_info(verified));
    unlocked_wallet_->info.backup_verified = true;
    return verified;
}

void SecurityCore::cancel_wallet_creation(std::string_view wallet_id) {
    if (pending_creation_ && pending_creation_->wallet.info.wallet_id == wallet_id)
        pending_creation_.reset();
}

}  // namespace ombrevale
