// Wallet creation: a generated wallet waits in memory until the user has
// typed back three of its recovery words; only then is it sealed into the
// vault and unlocked. The same confirmation later marks an unlocked
// wallet's backup as verified.
#include "ipc/core_create.h"

#include <algorithm>
#include <utility>

#include "ipc/core_session.h"
#include "ipc/core_state.h"
#include "ipc/recovery_words.h"
#include "primitives/encoding/utf8.h"
#include "vault/vault_key.h"

namespace ombrevale {

namespace {

// Counts Unicode scalar values, not bytes: "é" is two bytes but one character. When no count is
// given, the password counts as too short.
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

// Compares every pair of positions. For {3, 7, 3}, the pair i = 0, j = 2 matches and the answer is
// false.
bool pairwise_distinct(std::span<const std::uint64_t> indices) {
    for (std::size_t i = 0; i < indices.size(); ++i)
        for (std::size_t j = i + 1; j < indices.size(); ++j)
            if (indices[i] == indices[j]) return false;
    return true;
}

// The two modes of verify_recovery_words.
Result<PublicWalletInfo> confirm_pending_creation(SecurityCore& core, std::string_view wallet_id,
                                                  std::span<const std::uint64_t> indices,
                                                  std::span<const SecureString> words);
Result<PublicWalletInfo> confirm_unlocked_backup(SecurityCore& core, std::string_view wallet_id,
                                                 std::span<const std::uint64_t> indices,
                                                 std::span<const SecureString> words);

}  // namespace

Result<CreatedWallet> create_wallet(SecurityCore& core, SecureString password,
                                    std::string wallet_name) {
    // Any earlier pending creation is dropped first, even when this call is then refused.
    core.pending_creation.reset();
    // These checks come before the session is touched, so a refused request leaves the current
    // session as it was.
    if (lockout_active(core)) return unexpected(SecurityError(ErrorKind::SecurityHoldActive));
    if (!password_long_enough(password.view()))
        return unexpected(SecurityError(ErrorKind::PasswordTooShort));
    if (encoding::utf8_trim(wallet_name).empty())
        return unexpected(SecurityError(ErrorKind::InvalidSigningRequest));

    // Past the checks, the current session ends. An error from generation or naming below leaves
    // the core locked with no active or bound wallet.
    lock_wallet(core);
    core.active_wallet_id.reset();
    advance_generation(core);
    core.bound_server_wallet_id.reset();

    OV_TRY(UnlockedWallet wallet, generate_wallet(*core.services.random));
    OV_TRY_VOID(wallet.info.set_wallet_name(std::move(wallet_name)));

    CreatedWallet created;
    created.wallet = wallet.public_info();
    for (std::string_view word : recovery_words(wallet.keys.mnemonic()))
        created.recovery_words.emplace_back(word);
    // Positions are drawn over the phrase's length. They are kept in the pending creation and must
    // come back unchanged.
    created.verification_indices =
        choose_verification_positions(*core.services.random, created.recovery_words.size());

    // The password is held with the wallet until confirmation seals it. The creation lapses
    // kPendingCreationLifetime from now.
    core.pending_creation.emplace(PendingCreation{std::move(wallet), std::move(password),
                                                  created.verification_indices,
                                                  now(core) + kPendingCreationLifetime});
    return created;
}

Result<PublicWalletInfo> verify_recovery_words(SecurityCore& core, std::string_view wallet_id,
                                               std::span<const std::uint64_t> indices,
                                               std::vector<SecureString> words) {
    // The mode follows the pending creation alone, not wallet_id. While a creation is pending, an
    // unlocked wallet's backup cannot be confirmed.
    if (core.pending_creation) return confirm_pending_creation(core, wallet_id, indices, words);
    return confirm_unlocked_backup(core, wallet_id, indices, words);
}

namespace {

Result<PublicWalletInfo> confirm_pending_creation(SecurityCore& core, std::string_view wallet_id,
                                                  std::span<const std::uint64_t> indices,
                                                  std::span<const SecureString> words) {
    if (lockout_active(core)) {
        core.pending_creation.reset();
        return unexpected(SecurityError(ErrorKind::SecurityHoldActive));
    }
    // The >= test makes a request at exactly expires_at already too late, and a lapsed creation is
    // discarded.
    if (now(core) >= core.pending_creation->expires_at) {
        core.pending_creation.reset();
        return unexpected(SecurityError(ErrorKind::InvalidRecoveryPhrase));
    }
    PendingCreation& pending = *core.pending_creation;
    // The caller must send back the positions it was given, in their order.
    const bool same_request = wallet_id == pending.wallet.info.wallet_id &&
                              std::ranges::equal(indices, pending.verification_indices) &&
                              words.size() == kConfirmedWordCount;
    // A mismatch or a wrong word keeps the creation pending, so another attempt can follow until
    // it lapses. The indices need no distinctness check, since they must equal the ones handed
    // out.
    if (!same_request || !words_match(pending.wallet.keys.mnemonic(), indices, words))
        return unexpected(SecurityError(ErrorKind::InvalidRecoveryPhrase));

    // The flag is set before sealing so that the stored description already carries it.
    pending.wallet.info.backup_verified = true;
    auto stored = core.vault.add_wallet(pending.wallet, pending.password.view());
    if (!stored) {
        // The creation stays pending exactly as it was, for another attempt.
        pending.wallet.info.backup_verified = false;
        return unexpected(std::move(stored).error());
    }
    PendingCreation confirmed = std::move(*core.pending_creation);
    core.pending_creation.reset();
    // The id is copied first, because the wallet itself is moved into open_session in the same
    // call.
    const std::string confirmed_id = confirmed.wallet.info.wallet_id;
    return open_session(core, confirmed_id, std::move(confirmed.wallet));
}

Result<PublicWalletInfo> confirm_unlocked_backup(SecurityCore& core, std::string_view wallet_id,
                                                 std::span<const std::uint64_t> indices,
                                                 std::span<const SecureString> words) {
    // Without a session the answer is WalletLocked, before any argument is looked at.
    if (!core.unlocked_wallet) return unexpected(SecurityError(ErrorKind::WalletLocked));
    // A wrong wallet or a wrong count also drops the pending send challenge and the sync nonce.
    // Wrong words below do not.
    if (!core.active_wallet_id || wallet_id != *core.active_wallet_id ||
        indices.size() != kConfirmedWordCount || words.size() != kConfirmedWordCount) {
        core.pending_send_challenge.reset();
        core.auto_lock_sync_nonce.reset();
        return unexpected(SecurityError(ErrorKind::InvalidSigningRequest));
    }
    // Here the caller picks the positions, so they must differ. Without this check, {1, 1, 1} with
    // the first word typed three times would pass.
    if (!pairwise_distinct(indices) ||
        !words_match(core.unlocked_wallet->keys.mnemonic(), indices, words))
        return unexpected(SecurityError(ErrorKind::InvalidRecoveryPhrase));

    // Memory follows the vault: the flag is set in the held wallet only once
    // the stored description carries it.
    PublicWalletInfo verified = core.unlocked_wallet->public_info();
    verified.backup_verified = true;
    // A vault error returns here, with the held wallet's flag unchanged.
    OV_TRY_VOID(core.vault.update_public_info(verified));
    core.unlocked_wallet->info.backup_verified = true;
    return verified;
}

}  // namespace

void cancel_wallet_creation(SecurityCore& core, std::string_view wallet_id) {
    // Only a creation for this wallet id is cancelled. Any other id leaves it pending.
    if (core.pending_creation && core.pending_creation->wallet.info.wallet_id == wallet_id)
        core.pending_creation.reset();
}

}  // namespace ombrevale
