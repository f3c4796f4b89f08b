// The core's state and lock policy: construction, lock, security hold,
// status, heartbeat, idle tick, and the internal steps every other
// operation shares.
#include <utility>

#include "ipc/security_core.h"
#include "ipc/shared_core.h"
#include "platform/random.h"

namespace ombrevale {

CoreServices CoreServices::system() {
    return CoreServices{std::make_shared<SystemClock>(), std::make_shared<OsRandom>(),
                        ServerKeys::built_in()};
}

SharedCore::SharedCore(VaultStore vault, CoreServices services)
    : core_(std::move(vault), std::move(services)) {}

SecurityCore::SecurityCore(VaultStore vault, CoreServices services)
    : vault_(std::move(vault)),
      activity_(ActivityState::initial(services.clock->monotonic_now())),
      services_(std::move(services)) {}

// ----- Operations -----------------------------------------------------------

void SecurityCore::lock_wallet() {
    pending_creation_.reset();
    pending_restore_.reset();
    purge_unlocked_state();
    activity_.idle_lock_pending = false;
    activity_.state = LockState::Locked;
}

void SecurityCore::security_event_lock() {
    pending_creation_.reset();
    pending_restore_.reset();
    purge_unlocked_state();
    activity_.idle_lock_pending = false;
    activity_.state = LockState::SecurityHold;
}

SecurityStatus SecurityCore::security_status() {
    expire_pending();
    const bool still_unlocked =
        activity_.state == LockState::Unlocked && !mark_idle_expiry(activity_, now());
    if (!still_unlocked) purge_unlocked_state();
    return SecurityStatus::of(activity_.state, activity_.auto_lock,
                              vault_.provider()->status_label());
}

void SecurityCore::activity_heartbeat() {
    record_heartbeat(activity_, now());
}

bool SecurityCore::idle_tick() {
    expire_pending();
    mark_idle_expiry(activity_, now());
    const bool idle_lock = std::exchange(activity_.idle_lock_pending, false);
    if (idle_lock) lock_wallet();
    return idle_lock;
}

// ----- Internal steps -------------------------------------------------------

Result<void> SecurityCore::guard() {
    return check_session(activity_, now());
}

void SecurityCore::apply_auto_lock(AutoLockPolicy policy) {
    ombrevale::apply_auto_lock(activity_, policy, now());
}

void SecurityCore::register_password_failure() {
    ombrevale::register_password_failure(activity_, now());
}

bool SecurityCore::lockout_active() const {
    return ombrevale::lockout_active(activity_, now());
}

void SecurityCore::expire_pending() {
    const MonotonicInstant at = now();
    if (pending_profile_name_ && at >= pending_profile_name_->expires_at) advance_generation();
    if (pending_creation_ && at >= pending_creation_->expires_at) pending_creation_.reset();
    if (pending_restore_ && at >= pending_restore_->expires_at) pending_restore_.reset();
}

void SecurityCore::load_wallet_auto_lock(std::string_view wallet_id) {
    const auto stored = vault_.auto_lock_for(wallet_id);
    const bool usable = stored.has_value() && *stored != AutoLockPolicy::Never;
    apply_auto_lock(usable ? *stored : kDefaultAutoLockPolicy);
}

void SecurityCore::advance_generation() {
    ++generation_;
    pending_profile_name_.reset();
}

void SecurityCore::purge_unlocked_state() {
    advance_generation();
    unlocked_wallet_.reset();
    pending_send_challenge_.reset();
    auto_lock_sync_nonce_.reset();
}

PublicWalletInfo SecurityCore::open_session(std::string_view wallet_id, UnlockedWallet wallet) {
    PublicWalletInfo info = wallet.public_info();
    unlocked_wallet_.reset();  // wipe the previous wallet before taking the next
    unlocked_wallet_.emplace(std::move(wallet));
    active_wallet_id_ = std::string(wallet_id);
    load_wallet_auto_lock(wallet_id);
    advance_generation();
    bound_server_wallet_id_.reset();
    pending_send_challenge_.reset();
    auto_lock_sync_nonce_.reset();
    activity_.idle_lock_pending = false;
    activity_.state = LockState::Unlocked;
    activity_.failed_password_count = 0;
    activity_.last_activity = now();
    return info;
}

Result<std::int64_t> SecurityCore::unix_now_ms() const {
    const auto ms = unix_ms_of(services_.clock->wall_now());
    if (!ms) return unexpected(SecurityError(ErrorKind::InvalidSigningRequest));
    return *ms;
}

SecureBytes SecurityCore::random_32_bytes() {
    SecureBytes bytes(32);
    services_.random->fill(bytes);
    return bytes;
}

}  // namespace ombrevale
