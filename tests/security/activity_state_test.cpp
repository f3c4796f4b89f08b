/*
 * Exercises the session lock state machine. An ActivityState starts Locked under the default
 * 15-minute policy. The free functions check_session, record_heartbeat, apply_auto_lock and
 * register_password_failure move it between Locked, Unlocked and SecurityHold, each against a
 * monotonic instant the caller passes in. Idle time is counted in whole seconds from
 * last_activity, and an idle expiry sets idle_lock_pending as it switches to Locked. Password
 * failures push lockout_until forward by a squared, capped backoff. Tests reach Unlocked by
 * overwriting fields of the initial state.
 */
#include "security/activity_state.h"

#include <gtest/gtest.h>

#include <chrono>

namespace ombrevale {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

// A fixed origin for all instants in this file; tests add or subtract offsets from it, one of them
// 30 s before it.
const MonotonicInstant kStart = MonotonicInstant(std::chrono::hours(5));

// Overwrites only state and policy, so last_activity and lockout_until stay at kStart and the idle
// count starts there.
ActivityState unlocked(AutoLockPolicy policy) {
    ActivityState activity = ActivityState::initial(kStart);
    activity.state = LockState::Unlocked;
    activity.auto_lock = policy;
    return activity;
}

TEST(ActivityState, InitialStateIsLockedWithFifteenMinutesAndNoBackoff) {
    const ActivityState activity = ActivityState::initial(kStart);
    EXPECT_EQ(activity.state, LockState::Locked);
    EXPECT_EQ(activity.auto_lock, AutoLockPolicy::Minutes15);
    EXPECT_EQ(activity.last_activity, kStart);
    EXPECT_EQ(activity.lockout_until, kStart);
    EXPECT_FALSE(activity.idle_lock_pending);
    EXPECT_EQ(activity.failed_password_count, 0);
    // No failures and lockout_until equal to now means no lockout, since the lockout ends exactly
    // at lockout_until.
    EXPECT_FALSE(lockout_active(activity, kStart));
}

TEST(ActivityState, LockStateTexts) {
    EXPECT_EQ(lock_state_text(LockState::Locked), "LOCKED");
    EXPECT_EQ(lock_state_text(LockState::Unlocked), "UNLOCKED");
    EXPECT_EQ(lock_state_text(LockState::SecurityHold), "SECURITY_HOLD");
}

TEST(ActivityState, IdleTimeCountsWholeSecondsAndNeverRunsBackwards) {
    // 899999 ms truncates to 899 s rather than rounding to 900, and an end before the start clamps
    // to zero instead of going negative.
    EXPECT_EQ(whole_seconds_between(kStart, kStart + milliseconds(899999)), seconds(899));
    EXPECT_EQ(whole_seconds_between(kStart, kStart + seconds(900)), seconds(900));
    EXPECT_EQ(whole_seconds_between(kStart, kStart - seconds(30)), seconds(0));
}

TEST(ActivityState, GuardPassesBelowEachLimitAndMarksTheExpiryAtIt) {
    struct Case {
        AutoLockPolicy policy;
        std::int64_t limit_seconds;
    } cases[] = {{AutoLockPolicy::Minutes15, 900},
                 {AutoLockPolicy::Minutes30, 1800},
                 {AutoLockPolicy::Hour1, 3600}};
    for (const Case& c : cases) {
        ActivityState activity = unlocked(c.policy);
        // 899.999 s is 899 whole seconds: still inside the limit.
        EXPECT_TRUE(check_session(activity, kStart + seconds(c.limit_seconds) - milliseconds(1)));
        EXPECT_EQ(activity.state, LockState::Unlocked);
        EXPECT_EQ(activity.last_activity, kStart);  // the guard is not activity

        // At exactly the limit, the guard locks the state itself and sets idle_lock_pending. The
        // flag stays false when the state was already Locked, as the next test but one checks.
        const auto refused = check_session(activity, kStart + seconds(c.limit_seconds));
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().kind(), ErrorKind::WalletLocked);
        EXPECT_EQ(activity.state, LockState::Locked);
        EXPECT_TRUE(activity.idle_lock_pending);
    }
}

TEST(ActivityState, GuardWithNeverAlwaysPasses) {
    ActivityState activity = unlocked(AutoLockPolicy::Never);
    // Never has no idle limit, so even 400 days of idleness pass the guard.
    EXPECT_TRUE(check_session(activity, kStart + std::chrono::hours(24 * 400)));
    EXPECT_EQ(activity.state, LockState::Unlocked);
}

TEST(ActivityState, GuardRefusesLockedAndHoldWithTheirErrors) {
    ActivityState activity = ActivityState::initial(kStart);
    // Refusals of Locked and SecurityHold change nothing; only an idle expiry sets the pending
    // flag.
    EXPECT_EQ(check_session(activity, kStart).error().kind(), ErrorKind::WalletLocked);
    activity.state = LockState::SecurityHold;
    EXPECT_EQ(check_session(activity, kStart).error().kind(), ErrorKind::SecurityHoldActive);
    EXPECT_EQ(check_session(activity, kStart).error().to_string(), "security hold is active");
    EXPECT_FALSE(activity.idle_lock_pending);
}

TEST(ActivityState, BackoffGrowsWithTheSquareUpToOneHundredSeconds) {
    ActivityState activity = ActivityState::initial(kStart);
    // Each pair is a failure count and its wait in seconds: count squared, capped at 100 from the
    // tenth failure on. For example, 3 failures wait 9 s and 11 wait min(121, 100) = 100 s.
    const std::pair<int, std::int64_t> expected[] = {{1, 1},    {2, 4},    {3, 9},
                                                     {10, 100}, {11, 100}, {255, 100}};
    int failures = 0;
    for (const auto& [count, wait] : expected) {
        // Failures accumulate across rows, so each row only adds enough to reach its count.
        while (failures < count) {
            register_password_failure(activity, kStart);
            ++failures;
        }
        EXPECT_EQ(activity.failed_password_count, count);
        EXPECT_EQ(activity.lockout_until, kStart + seconds(wait)) << "after " << count;
    }
    // The 256th failure leaves the counter at 255, its ceiling, instead of wrapping to zero.
    register_password_failure(activity, kStart);
    EXPECT_EQ(activity.failed_password_count, 255);  // saturates
    // With zero failures there is no wait.
    EXPECT_EQ(password_backoff(0), seconds(0));
}

TEST(ActivityState, LockoutHoldsUntilItsEndExactly) {
    ActivityState activity = ActivityState::initial(kStart);
    for (int i = 0; i < 10; ++i) register_password_failure(activity, kStart);
    // Ten failures lock out until kStart + 100 s. The interval is half-open: active one
    // millisecond before its end, inactive at the end instant.
    EXPECT_TRUE(lockout_active(activity, kStart + seconds(100) - milliseconds(1)));
    EXPECT_FALSE(lockout_active(activity, kStart + seconds(100)));
}

TEST(ActivityState, HeartbeatRefreshesInsideTheLimitAndLocksAfterIt) {
    ActivityState activity = unlocked(AutoLockPolicy::Minutes15);
    // 899 s is under the 900 s limit, so the heartbeat refreshes last_activity and restarts the
    // idle count.
    record_heartbeat(activity, kStart + seconds(899));
    EXPECT_EQ(activity.last_activity, kStart + seconds(899));
    EXPECT_EQ(activity.state, LockState::Unlocked);

    // 900 s after the refreshed instant reaches the limit, so this heartbeat locks instead of
    // refreshing.
    record_heartbeat(activity, kStart + seconds(899 + 900));
    EXPECT_EQ(activity.state, LockState::Locked);
    EXPECT_TRUE(activity.idle_lock_pending);
    EXPECT_EQ(activity.last_activity, kStart + seconds(899));  // not refreshed
}

TEST(ActivityState, HeartbeatWithNeverAlwaysRefreshes) {
    ActivityState activity = unlocked(AutoLockPolicy::Never);
    record_heartbeat(activity, kStart + std::chrono::hours(48));
    EXPECT_EQ(activity.last_activity, kStart + std::chrono::hours(48));
    EXPECT_EQ(activity.state, LockState::Unlocked);
}

TEST(ActivityState, HeartbeatOutsideUnlockedDoesNothing) {
    // Heartbeats act only in Unlocked; in the other two states they neither refresh the time nor
    // set the pending flag.
    for (LockState state : {LockState::Locked, LockState::SecurityHold}) {
        ActivityState activity = ActivityState::initial(kStart);
        activity.state = state;
        record_heartbeat(activity, kStart + seconds(5000));
        EXPECT_EQ(activity.last_activity, kStart);
        EXPECT_EQ(activity.state, state);
        EXPECT_FALSE(activity.idle_lock_pending);
    }
}

TEST(ActivityState, ApplyingAPolicyJudgesTheOldLimitThenRestartsTheIdleTime) {
    // The old "15m" has run out: the change locks even though "1h" would not.
    ActivityState expired = unlocked(AutoLockPolicy::Minutes15);
    apply_auto_lock(expired, AutoLockPolicy::Hour1, kStart + seconds(900));
    EXPECT_EQ(expired.state, LockState::Locked);
    EXPECT_TRUE(expired.idle_lock_pending);
    EXPECT_EQ(expired.auto_lock, AutoLockPolicy::Hour1);
    // last_activity moves to the change instant even though the change locked.
    EXPECT_EQ(expired.last_activity, kStart + seconds(900));

    ActivityState live = unlocked(AutoLockPolicy::Minutes15);
    // 899 s is under the old limit, so the session stays open and the idle count restarts at the
    // change.
    apply_auto_lock(live, AutoLockPolicy::Never, kStart + seconds(899));
    EXPECT_EQ(live.state, LockState::Unlocked);
    EXPECT_EQ(live.auto_lock, AutoLockPolicy::Never);
    EXPECT_EQ(live.last_activity, kStart + seconds(899));

    // In Locked the change only records the choice and the time.
    ActivityState locked = ActivityState::initial(kStart);
    apply_auto_lock(locked, AutoLockPolicy::Minutes30, kStart + seconds(5000));
    // No idle check runs outside Unlocked, so 5000 s of idleness sets no pending flag.
    EXPECT_FALSE(locked.idle_lock_pending);
    EXPECT_EQ(locked.auto_lock, AutoLockPolicy::Minutes30);
}

}  // namespace
}  // namespace ombrevale
