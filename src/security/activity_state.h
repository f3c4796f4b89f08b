// The security core's lock state and timing: whether a wallet is unlocked,
// when the user was last active, the auto-lock choice in force and the
// password back-off. Small pure functions of the state and a monotonic
// "now", so the core's operations share one rule for each and tests set the
// time without sleeping.
//
// Every instant here is monotonic: a wall clock stepped backwards can never
// end an idle limit or a back-off early.
#pragma once

#include <chrono>
#include <cstdint>
#include <string_view>

#include "security/auto_lock_policy.h"
#include "security/security_error.h"

namespace ombrevale {

using MonotonicInstant = std::chrono::steady_clock::time_point;

// The core's three lock states, in this order (positions 0 to 2).
enum class LockState : std::uint8_t { Locked = 0, Unlocked = 1, SecurityHold = 2 };

// "LOCKED", "UNLOCKED" or "SECURITY_HOLD".
std::string_view lock_state_text(LockState state);

// Back-off cap: the wait grows with the square of the failure count up to
// this count, so the longest wait is 100 seconds.
inline constexpr std::uint8_t kBackoffCountCap = 10;

struct ActivityState {
    // The last moment that counted as activity.
    MonotonicInstant last_activity;
    // Password attempts are refused while now is before this.
    MonotonicInstant lockout_until;
    // An idle expiry was found (by the guard, the heartbeat, the status, a
    // policy change or a tick) and the next idle tick must report it.
    bool idle_lock_pending = false;
    LockState state = LockState::Locked;
    // The choice in force for the active wallet.
    AutoLockPolicy auto_lock = kDefaultAutoLockPolicy;
    // Consecutive wrong passwords, saturating at 255.
    std::uint8_t failed_password_count = 0;

    // The state of a core built at `now`: locked, "15m", no back-off in
    // force (lockout_until = last_activity = now).
    static ActivityState initial(MonotonicInstant now);
};

// Whole seconds from `since` to `now`, rounded down; zero when now is not
// after since.
std::chrono::seconds whole_seconds_between(MonotonicInstant since, MonotonicInstant now);

// True when the policy in force has an idle limit and the whole seconds
// since last_activity have reached it. Looks at nothing else (not the state).
[[nodiscard]] bool idle_limit_reached(const ActivityState& activity, MonotonicInstant now);

// The lockout test: true while now is before lockout_until.
[[nodiscard]] bool lockout_active(const ActivityState& activity, MonotonicInstant now);

// The wait after `failed_count` consecutive wrong passwords:
// min(failed_count, 10)² seconds (0 for none).
std::chrono::seconds password_backoff(std::uint8_t failed_count);

// Counts one more wrong password (255 stays 255) and sets lockout_until to
// now plus the back-off of the new count.
void register_password_failure(ActivityState& activity, MonotonicInstant now);

// When the state is Unlocked and the idle limit has been reached: sets
// Locked and idle_lock_pending together and returns true. Otherwise changes
// nothing and returns false. Nothing is dropped here; the core's next tick,
// status or lock drops the unlocked wallet.
bool mark_idle_expiry(ActivityState& activity, MonotonicInstant now);

// The session guard: fails with SecurityHoldActive (13) in SecurityHold and
// WalletLocked (0) in Locked; in Unlocked passes while the policy has no
// limit or the idle time is below it, and otherwise marks the idle expiry
// (mark_idle_expiry) and fails with WalletLocked (0). Never refreshes
// last_activity.
Result<void> check_session(ActivityState& activity, MonotonicInstant now);

// Puts `policy` into force: first, when Unlocked and the old policy's limit
// has been reached, marks the idle expiry; then sets auto_lock := policy and
// last_activity := now.
void apply_auto_lock(ActivityState& activity, AutoLockPolicy policy, MonotonicInstant now);

// The web interface reports user activity: outside Unlocked nothing happens;
// with "never" last_activity := now; otherwise an expired limit marks the
// idle expiry (last_activity untouched) and a live one sets
// last_activity := now.
void record_heartbeat(ActivityState& activity, MonotonicInstant now);

}  // namespace ombrevale
