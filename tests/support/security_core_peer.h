// Test access to the security core's private state and internal steps, so a
// test can arrange a state (a pending flow, an unlocked wallet, a bound
// server wallet) and check every field an operation must or must not touch.
// Only tests include this.
#pragma once

#include <optional>
#include <string>

#include "ipc/security_core.h"

namespace ombrevale::test {

// Exposes SecurityCore's private fields and internal steps to tests through static members. Each
// field accessor returns a reference into the given core (the vault read-only), so a test writes
// state such as a pending flow or an unlocked wallet directly, then reads every field back after
// an operation. The references are valid only while that core lives. The step wrappers call the
// core's own members with the given arguments and return their results unchanged. This lets a test
// run guard, lockout, expiry, auto-lock, password and send-authorisation checks in isolation.
class SecurityCorePeer {
  public:
    static ActivityState& activity(SecurityCore& core) { return core.activity_; }
    static std::uint64_t& generation(SecurityCore& core) { return core.generation_; }
    static std::uint8_t& send_failure_stage(SecurityCore& core) { return core.send_failure_stage_; }
    static std::optional<PendingCreation>& pending_creation(SecurityCore& core) {
        return core.pending_creation_;
    }
    static std::optional<UnlockedWallet>& unlocked_wallet(SecurityCore& core) {
        return core.unlocked_wallet_;
    }
    static std::optional<std::string>& active_wallet_id(SecurityCore& core) {
        return core.active_wallet_id_;
    }
    static std::optional<std::string>& bound_server_wallet_id(SecurityCore& core) {
        return core.bound_server_wallet_id_;
    }
    static std::optional<PendingSendChallenge>& pending_send_challenge(SecurityCore& core) {
        return core.pending_send_challenge_;
    }
    static std::optional<std::string>& auto_lock_sync_nonce(SecurityCore& core) {
        return core.auto_lock_sync_nonce_;
    }
    static std::optional<PendingProfileName>& pending_profile_name(SecurityCore& core) {
        return core.pending_profile_name_;
    }
    static std::optional<PendingRestore>& pending_restore(SecurityCore& core) {
        return core.pending_restore_;
    }
    static const VaultStore& vault(SecurityCore& core) { return core.vault_; }

    // Internal steps.
    static Result<void> guard(SecurityCore& core) { return core.guard(); }
    static bool lockout_active(SecurityCore& core) { return core.lockout_active(); }
    static void register_password_failure(SecurityCore& core) { core.register_password_failure(); }
    static void expire_pending(SecurityCore& core) { core.expire_pending(); }
    static void apply_auto_lock(SecurityCore& core, AutoLockPolicy policy) {
        core.apply_auto_lock(policy);
    }
    static void load_wallet_auto_lock(SecurityCore& core, std::string_view wallet_id) {
        core.load_wallet_auto_lock(wallet_id);
    }
    static Result<UnlockedWallet> verify_active_password(SecurityCore& core,
                                                         SecureString password) {
        return core.verify_active_password(std::move(password));
    }
    static Result<std::int64_t> unix_now_ms(SecurityCore& core) { return core.unix_now_ms(); }
    static Result<void> verify_send_authorization(SecurityCore& core, std::string_view capability,
                                                  std::string_view binding,
                                                  std::string_view authorization,
                                                  std::string_view expected_kind) {
        return core.verify_send_authorization(capability, binding, authorization, expected_kind);
    }
    static SecureBytes random_32_bytes(SecurityCore& core) { return core.random_32_bytes(); }
};

}  // namespace ombrevale::test
