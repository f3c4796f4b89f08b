// Changing the auto-lock choice: the user's timed choices directly, and any
// choice, "never" included, only inside a policy the wallet service signed
// for this session's one-use nonce; plus the password proof the service asks
// for before it vouches for "never".
#include "ipc/security_core.h"
#include "primitives/encoding/hex.h"
#include "server_auth/auto_lock_statements.h"

namespace ombrevale {

Result<void> SecurityCore::set_auto_lock_policy(AutoLockPolicy policy) {
    OV_TRY_VOID(guard());
    // "never" comes only from a signed policy.
    if (policy == AutoLockPolicy::Never) return unexpected(invalid_signing_request());
    auto_lock_sync_nonce_.reset();
    if (policy == activity_.auto_lock) return {};
    if (!active_wallet_id_) return unexpected(SecurityError(ErrorKind::WalletNotFound));
    OV_TRY_VOID(vault_.set_auto_lock(*active_wallet_id_, policy));
    apply_auto_lock(policy);
    return {};
}

Result<std::string> SecurityCore::begin_auto_lock_policy_sync() {
    OV_TRY_VOID(guard());
    if (!bound_server_wallet_id_ || !unlocked_wallet_) {
        return unexpected(SecurityError(ErrorKind::WalletLocked));
    }
    auto_lock_sync_nonce_ = encoding::hex_lower(random_32_bytes());
    return *auto_lock_sync_nonce_;
}

Result<std::string> SecurityCore::sign_auto_lock_proof(std::string_view proof,
                                                       SecureString password) {
    const auto now_ms = unix_now_ms();
    if (!now_ms) return unexpected(invalid_signing_request());
    OV_TRY(const server_auth::AutoLockProofTerms terms,
           server_auth::read_auto_lock_proof(proof, *now_ms, bound_server_wallet_id_));
    OV_TRY(const UnlockedWallet reopened, verify_active_password(std::move(password)));
    OV_TRY_VOID(guard());
    if (!reopened.info.capabilities.can_authenticate ||
        terms.device_public_key != reopened.info.device_public_key) {
        return unexpected(invalid_signing_request());
    }
    return reopened.keys.sign_with_device_key(proof);
}

Expected<std::string, ProofRefusal> SecurityCore::prove_auto_lock_never(std::string_view proof,
                                                                        SecureString password) {
    auto signature = sign_auto_lock_proof(proof, std::move(password));
    if (!signature) return unexpected(proof_refusal(signature.error()));
    return std::move(*signature);
}

Result<void> SecurityCore::apply_signed_auto_lock_policy(std::string_view payload,
                                                         std::string_view signature) {
    OV_TRY_VOID(guard());
    if (!auto_lock_sync_nonce_) return unexpected(invalid_signing_request());
    const auto key_a = decode_server_key(services_.server_keys.key_a_hex);
    const std::span<const std::uint8_t> key =
        key_a ? std::span<const std::uint8_t>(*key_a) : std::span<const std::uint8_t>();
    OV_TRY(const server_auth::AutoLockPolicyStatement statement,
           server_auth::verify_auto_lock_policy_statement(payload, signature, key));
    OV_TRY(const std::int64_t now_ms, unix_now_ms());
    if (!unlocked_wallet_) return unexpected(SecurityError(ErrorKind::WalletLocked));
    OV_TRY(const AutoLockPolicy policy,
           server_auth::check_auto_lock_policy_statement(
               statement, {*auto_lock_sync_nonce_, bound_server_wallet_id_,
                           unlocked_wallet_->info.device_public_key, now_ms}));
    if (!active_wallet_id_) return unexpected(SecurityError(ErrorKind::WalletLocked));
    OV_TRY_VOID(guard());
    // Consumed only once every check has passed, so a corrected policy may
    // still use it after a refusal.
    auto_lock_sync_nonce_.reset();
    if (policy == activity_.auto_lock) return {};
    OV_TRY_VOID(vault_.set_auto_lock(*active_wallet_id_, policy));
    apply_auto_lock(policy);
    return {};
}

}  // namespace ombrevale
