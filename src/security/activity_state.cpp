/*
 * Implements the lock-state rules as free functions over an ActivityState and a monotonic now that
 * the caller supplies; none of them reads a clock. Idle expiry always goes through
 * mark_idle_expiry. check_session, apply_auto_lock and record_heartbeat call it before they touch
 * last_activity or the policy, so all three judge expiry against the same state.
 */
#include "security/activity_state.h"

#include <algorithm>

namespace ombrevale {

std::string_view lock_state_text(LockState state) {
    switch (state) {
        case LockState::Locked:
            return "LOCKED";
        case LockState::Unlocked:
            return "UNLOCKED";
        case LockState::SecurityHold:
            return "SECURITY_HOLD";
    }
    // Reached only for a value outside the three enumerators, which then reads as locked.
    return "LOCKED";
}

ActivityState ActivityState::initial(MonotonicInstant now) {
    ActivityState activity;
    activity.last_activity = now;
    activity.lockout_until = now;
    return activity;
}

std::chrono::seconds whole_seconds_between(MonotonicInstant since, MonotonicInstant now) {
    if (now <= since) return std::chrono::seconds(0);
    // Example: 2.7 seconds apart gives 2 seconds.
    return std::chrono::floor<std::chrono::seconds>(now - since);
}

bool idle_limit_reached(const ActivityState& activity, MonotonicInstant now) {
    const auto limit = auto_lock_idle_limit(activity.auto_lock);
    // Example: under "15m", 899.9 seconds idle counts as 899, which is below 900, so false. At
    // 900.0 seconds the result is true.
    return limit.has_value() && whole_seconds_between(activity.last_activity, now) >= *limit;
}

bool lockout_active(const ActivityState& activity, MonotonicInstant now) {
    return now < activity.lockout_until;
}

std::chrono::seconds password_backoff(std::uint8_t failed_count) {
    const auto n = static_cast<std::int64_t>(std::min(failed_count, kBackoffCountCap));
    // Example: a count of 3 waits 9 s. A count of 200 is capped at 10 and waits 100 s.
    return std::chrono::seconds(n * n);
}

void register_password_failure(ActivityState& activity, MonotonicInstant now) {
    if (activity.failed_password_count < 255) ++activity.failed_password_count;
    // The back-off uses the count after the increment, so the first failure already waits 1 s.
    activity.lockout_until = now + password_backoff(activity.failed_password_count);
}

bool mark_idle_expiry(ActivityState& activity, MonotonicInstant now) {
    if (activity.state != LockState::Unlocked || !idle_limit_reached(activity, now)) return false;
    activity.state = LockState::Locked;
    activity.idle_lock_pending = true;
    return true;
}

Result<void> check_session(ActivityState& activity, MonotonicInstant now) {
    switch (activity.state) {
        case LockState::SecurityHold:
            return unexpected(SecurityError(ErrorKind::SecurityHoldActive));
        case LockState::Locked:
            return unexpected(SecurityError(ErrorKind::WalletLocked));
        case LockState::Unlocked:
            break;
    }
    if (mark_idle_expiry(activity, now)) return unexpected(SecurityError(ErrorKind::WalletLocked));
    return {};
}

void apply_auto_lock(ActivityState& activity, AutoLockPolicy policy, MonotonicInstant now) {
    // Expiry is judged under the old policy before last_activity is reset. Otherwise switching
    // policy would erase a limit that was already reached.
    mark_idle_expiry(activity, now);
    activity.auto_lock = policy;
    activity.last_activity = now;
}

void record_heartbeat(ActivityState& activity, MonotonicInstant now) {
    if (activity.state != LockState::Unlocked) return;
    // On expiry last_activity is left alone, so a late heartbeat does not restart the idle time.
    if (mark_idle_expiry(activity, now)) return;
    activity.last_activity = now;
}

}  // namespace ombrevale
