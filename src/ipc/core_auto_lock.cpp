// Changing the auto-lock choice: the user's timed choices directly, and any
// choice, "never" included, only inside a policy the wallet service signed
// for this session's one-use nonce; plus the password proof the service asks
// for before it vouches for "never".
#include "ipc/core_auto_lock.h"

#include "ipc/core_state.h"
#include "primitives/encoding/hex.h"
#include "server_auth/auto_lock_statements.h"

namespace ombrevale {

Result<void> set_auto_lock_policy(SecurityCore& core, AutoLockPolicy policy) {
    OV_TRY_VOID(guard(core));
    // "never" comes only from a signed policy.
    if (policy == AutoLockPolicy::Never) return unexpected(invalid_signing_request());
    // Every request past the "never" refusal drops the sync nonce, even one equal to the choice in
    // force. apply_signed_auto_lock_policy then refuses until begin_auto_lock_policy_sync hands
    // out a new one.
    core.auto_lock_sync_nonce.reset();
    // This is checked before the active wallet, so repeating the choice in force succeeds even
    // when no wallet is active.
    if (policy == core.activity.auto_lock) return {};
    if (!core.active_wallet_id) return unexpected(SecurityError(ErrorKind::WalletNotFound));
    // The choice is stored before it is applied. When the vault refuses, the function returns here
    // and the choice in force is unchanged.
    OV_TRY_VOID(core.vault.set_auto_lock(*core.active_wallet_id, policy));
    apply_auto_lock(core, policy);
    return {};
}

Result<std::string> begin_auto_lock_policy_sync(SecurityCore& core) {
    OV_TRY_VOID(guard(core));
    if (!core.bound_server_wallet_id || !core.unlocked_wallet) {
        return unexpected(SecurityError(ErrorKind::WalletLocked));
    }
    // The nonce is 32 fresh random bytes as 64 lowercase hex digits. It replaces any earlier one,
    // so only the latest nonce can match a signed policy.
    core.auto_lock_sync_nonce = encoding::hex_lower(random_32_bytes(core));
    return *core.auto_lock_sync_nonce;
}

Result<std::string> sign_auto_lock_proof(SecurityCore& core, std::string_view proof,
                                         SecureString password) {
    const auto now_ms = unix_now_ms(core);
    if (!now_ms) return unexpected(invalid_signing_request());
    // The proof and the clock are checked before the password, so a stale or malformed proof is
    // refused without any password attempt being made.
    OV_TRY(const server_auth::AutoLockProofTerms terms,
           server_auth::read_auto_lock_proof(proof, *now_ms, core.bound_server_wallet_id));
    OV_TRY(const UnlockedWallet reopened, verify_active_password(core, std::move(password)));
    OV_TRY_VOID(guard(core));
    // The capability and the device key are taken from the wallet re-opened with the password, not
    // from the held session.
    if (!reopened.info.capabilities.can_authenticate ||
        terms.device_public_key != reopened.info.device_public_key) {
        return unexpected(invalid_signing_request());
    }
    return reopened.keys.sign_with_device_key(proof);
}

Expected<std::string, ProofRefusal> prove_auto_lock_never(SecurityCore& core,
                                                          std::string_view proof,
                                                          SecureString password) {
    auto signature = sign_auto_lock_proof(core, proof, std::move(password));
    if (!signature) return unexpected(proof_refusal(signature.error()));
    return std::move(*signature);
}

Result<void> apply_signed_auto_lock_policy(SecurityCore& core, std::string_view payload,
                                           std::string_view signature) {
    OV_TRY_VOID(guard(core));
    if (!core.auto_lock_sync_nonce) return unexpected(invalid_signing_request());
    // A key A that does not decode is passed on as an empty key, which leaves the verdict to
    // verify_auto_lock_policy_statement.
    const auto key_a = decode_server_key(core.services.server_keys.key_a_hex);
    const std::span<const std::uint8_t> key =
        key_a ? std::span<const std::uint8_t>(*key_a) : std::span<const std::uint8_t>();
    OV_TRY(const server_auth::AutoLockPolicyStatement statement,
           server_auth::verify_auto_lock_policy_statement(payload, signature, key));
    OV_TRY(const std::int64_t now_ms, unix_now_ms(core));
    // A session is required here because its device key is one of the values the statement is
    // checked against.
    if (!core.unlocked_wallet) return unexpected(SecurityError(ErrorKind::WalletLocked));
    OV_TRY(const AutoLockPolicy policy,
           server_auth::check_auto_lock_policy_statement(
               statement, {*core.auto_lock_sync_nonce, core.bound_server_wallet_id,
                           core.unlocked_wallet->info.device_public_key, now_ms}));
    if (!core.active_wallet_id) return unexpected(SecurityError(ErrorKind::WalletLocked));
    OV_TRY_VOID(guard(core));
    // Consumed only once every check has passed, so a corrected policy may
    // still use it after a refusal.
    core.auto_lock_sync_nonce.reset();
    // The nonce is already gone at this point, so an equal choice, a stored one and a vault error
    // all leave it consumed.
    if (policy == core.activity.auto_lock) return {};
    OV_TRY_VOID(core.vault.set_auto_lock(*core.active_wallet_id, policy));
    apply_auto_lock(core, policy);
    return {};
}

}  // namespace ombrevale
