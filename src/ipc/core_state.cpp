// The core's state and lock policy: construction, lock, security hold,
// status, heartbeat, idle tick, and the internal steps every other
// operation shares.
#include "ipc/core_state.h"

#include <utility>

#include "ipc/core_session.h"
#include "ipc/shared_core.h"
#include "platform/random.h"

namespace ombrevale {

CoreServices CoreServices::system() {
    return CoreServices{std::make_shared<SystemClock>(), std::make_shared<OsRandom>(),
                        ServerKeys::built_in()};
}

SharedCore::SharedCore(VaultStore vault, CoreServices services)
    : core_(std::move(vault), std::move(services)) {}

// The member initialisers run in declaration order, so activity reads the clock from the
// `services` parameter before that parameter is moved into the services member.
SecurityCore::SecurityCore(VaultStore vault, CoreServices services)
    : vault(std::move(vault)),
      activity(ActivityState::initial(services.clock->monotonic_now())),
      services(std::move(services)) {}

// ----- Operations -----------------------------------------------------------

namespace {

// What both locks do: every pending flow and the unlocked wallet dropped,
// then the state they leave the core in.
void drop_everything_into(SecurityCore& core, LockState state) {
    // Both pending flows are dropped before the purge, so their wiping storage is released
    // together with the unlocked wallet, and the generation advances exactly once per lock.
    core.pending_creation.reset();
    core.pending_restore.reset();
    purge_unlocked_state(core);
    // Clearing the idle mark stops a later idle_tick from locking again.
    core.activity.idle_lock_pending = false;
    core.activity.state = state;
}

}  // namespace

void lock_wallet(SecurityCore& core) {
    drop_everything_into(core, LockState::Locked);
}

void security_event_lock(SecurityCore& core) {
    drop_everything_into(core, LockState::SecurityHold);
}

SecurityStatus security_status(SecurityCore& core) {
    // Expiry runs first, so an expired profile name advances the generation before the status is
    // read.
    expire_pending(core);
    // The && short-circuits, so mark_idle_expiry runs only while Unlocked. Any other state, or an
    // idle limit that has been reached, leads to the purge, and the purge advances the generation
    // on every status call made while Locked or held.
    const bool still_unlocked =
        core.activity.state == LockState::Unlocked && !mark_idle_expiry(core.activity, now(core));
    // Only the purge happens here; the state is not changed, and locking is left to idle_tick.
    if (!still_unlocked) purge_unlocked_state(core);
    return SecurityStatus::of(core.activity.state, core.activity.auto_lock,
                              core.vault.provider()->status_label());
}

void activity_heartbeat(SecurityCore& core) {
    record_heartbeat(core.activity, now(core));
}

bool idle_tick(SecurityCore& core) {
    expire_pending(core);
    mark_idle_expiry(core.activity, now(core));
    // std::exchange reads the idle mark and clears it in one step, so each mark causes at most one
    // lock_wallet.
    const bool idle_lock = std::exchange(core.activity.idle_lock_pending, false);
    if (idle_lock) lock_wallet(core);
    return idle_lock;
}

// ----- Internal steps -------------------------------------------------------

Result<void> guard(SecurityCore& core) {
    return check_session(core.activity, now(core));
}

void apply_auto_lock(SecurityCore& core, AutoLockPolicy policy) {
    ombrevale::apply_auto_lock(core.activity, policy, now(core));
}

void register_password_failure(SecurityCore& core) {
    ombrevale::register_password_failure(core.activity, now(core));
}

bool lockout_active(const SecurityCore& core) {
    return ombrevale::lockout_active(core.activity, now(core));
}

void expire_pending(SecurityCore& core) {
    const MonotonicInstant at = now(core);
    // Expiry of the profile name goes through advance_generation, which also resets it.
    if (core.pending_profile_name && at >= core.pending_profile_name->expires_at)
        advance_generation(core);
    if (core.pending_creation && at >= core.pending_creation->expires_at)
        core.pending_creation.reset();
    if (core.pending_restore && at >= core.pending_restore->expires_at)
        core.pending_restore.reset();
}

void load_wallet_auto_lock(SecurityCore& core, std::string_view wallet_id) {
    const auto stored = core.vault.auto_lock_for(wallet_id);
    // A missing choice and a stored Never both fall back to kDefaultAutoLockPolicy, so an open
    // session always has an idle limit.
    const bool usable = stored.has_value() && *stored != AutoLockPolicy::Never;
    apply_auto_lock(core, usable ? *stored : kDefaultAutoLockPolicy);
}

void advance_generation(SecurityCore& core) {
    ++core.generation;
    core.pending_profile_name.reset();
}

void purge_unlocked_state(SecurityCore& core) {
    advance_generation(core);
    core.unlocked_wallet.reset();
    core.pending_send_challenge.reset();
    core.auto_lock_sync_nonce.reset();
}

PublicWalletInfo open_session(SecurityCore& core, std::string_view wallet_id,
                              UnlockedWallet wallet) {
    // The description is taken before `wallet` is moved from.
    PublicWalletInfo info = wallet.public_info();
    core.unlocked_wallet.reset();  // wipe the previous wallet before taking the next
    core.unlocked_wallet.emplace(std::move(wallet));
    core.active_wallet_id = std::string(wallet_id);
    // apply_auto_lock may mark an idle lock under the previous policy. The reset of
    // idle_lock_pending below discards that mark, so a fresh session is not locked on the next
    // tick.
    load_wallet_auto_lock(core, wallet_id);
    advance_generation(core);
    core.bound_server_wallet_id.reset();
    core.pending_send_challenge.reset();
    core.auto_lock_sync_nonce.reset();
    core.activity.idle_lock_pending = false;
    core.activity.state = LockState::Unlocked;
    core.activity.failed_password_count = 0;
    core.activity.last_activity = now(core);
    return info;
}

Result<std::int64_t> unix_now_ms(const SecurityCore& core) {
    const auto ms = unix_ms_of(core.services.clock->wall_now());
    // A wall clock that unix_ms_of cannot express fails here, before any signing uses the time.
    if (!ms) return unexpected(SecurityError(ErrorKind::InvalidSigningRequest));
    return *ms;
}

SecureBytes random_32_bytes(SecurityCore& core) {
    SecureBytes bytes(32);
    core.services.random->fill(bytes);
    return bytes;
}

}  // namespace ombrevale
