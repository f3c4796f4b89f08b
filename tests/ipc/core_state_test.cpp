// The core's state and lock policy: status, lock and hold, the idle limit
// through guard, heartbeat and tick, the back-off, pending-flow expiry and
// the loading of a stored auto-lock choice. Time moves on a fake clock.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "ipc/core_session.h"
#include "ipc/core_state.h"
#include "support/core_harness.h"

namespace ombrevale {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using test::CoreHarness;

// Fills every pending flow and the session fields the drops concern, each
// with a deadline far in the future.
void arrange_everything_pending(CoreHarness& h, SecurityCore& core) {
    // Starts from an unlocked session, so the lock and hold checks have a wallet, an active id and
    // a last_activity to compare against. The 24-hour deadlines keep expire_pending from dropping
    // any flow during a test.
    h.arrange_unlocked(core);
    const MonotonicInstant far = h.clock().monotonic_now() + std::chrono::hours(24);
    const auto& sealed = h.wallets();
    core.pending_creation.emplace(
        PendingCreation{sealed.verified_wallet->clone(), SecureString("pw"), {3, 9, 17}, far});
    core.pending_restore.emplace(PendingRestore{std::string(64, 'a'), std::string(64, 'b'),
                                                sealed.verified_wallet->clone(), SecureString("pw"),
                                                far, 1});
    core.pending_send_challenge.emplace(
        PendingSendChallenge{SecureString("nonce"), std::string(64, 'c'), "id", far});
    core.auto_lock_sync_nonce = std::string(64, 'd');
    core.pending_profile_name.emplace(
        PendingProfileName{std::string(64, 'e'), std::string(64, 'f'), far});
    // Set only so the lock test can show that lock and hold leave the server binding and the send
    // failure stage untouched.
    core.bound_server_wallet_id = std::string(36, '-');
    core.send_failure_stage = SendFailureStage::CapabilityInvalid;
}

// On this fresh core the status call itself moves the generation from 0 to 1. The expected JSON
// fixes the member order and shows 15 minutes (900 s) as the default policy.
TEST(CoreState, FreshCoreReportsLockedWithFifteenMinutesAndAdvancesTheGeneration) {
    CoreHarness h(CoreHarness::Vault::Empty);
    auto core = h.lock();
    EXPECT_EQ(core->generation, 0u);
    const SecurityStatus status = security_status(*core);
    EXPECT_EQ(core->generation, 1u);
    EXPECT_EQ(security_status_json(status), R"({"state":"LOCKED","native_boundary":true,)"
                                            R"("vault_protection":"Argon2id + AES-256-GCM",)"
                                            R"("os_secure_storage":"FAKE_PROTECTION_IMPLEMENTED",)"
                                            R"("auto_lock_seconds":900,"auto_lock_policy":"15m"})");
    EXPECT_EQ(core->send_failure_stage, SendFailureStage::None);
    EXPECT_FALSE(core->active_wallet_id.has_value());
}

// Checks each policy's seconds and label as substrings, so other members need not match: Never
// gives 0 and "never", Minutes30 gives 1800 and "30m", Hour1 gives 3600 and "1h".
TEST(CoreState, StatusWritesEachPolicyWithItsSeconds) {
    const std::pair<AutoLockPolicy, std::string> cases[] = {
        {AutoLockPolicy::Never, R"("auto_lock_seconds":0,"auto_lock_policy":"never")"},
        {AutoLockPolicy::Minutes30, R"("auto_lock_seconds":1800,"auto_lock_policy":"30m")"},
        {AutoLockPolicy::Hour1, R"("auto_lock_seconds":3600,"auto_lock_policy":"1h")"}};
    for (const auto& [policy, members] : cases) {
        const std::string json =
            security_status_json(SecurityStatus::of(LockState::Unlocked, policy, "L"));
        EXPECT_NE(json.find(R"({"state":"UNLOCKED",)"), std::string::npos) << json;
        EXPECT_NE(json.find(members), std::string::npos) << json;
    }
}

// The limit includes 900 s itself: at 899.999 s guard passes, and one millisecond later it refuses
// and sets Locked. The next idle_tick drops the wallet and returns true, and later ticks return
// false, so each idle lock is reported once.
TEST(CoreState, IdleLimitLocksAtNineHundredSecondsAndTheNextTickReportsItOnce) {
    CoreHarness h;
    auto core = h.lock();
    h.arrange_unlocked(*core);

    h.clock().advance(seconds(899) + milliseconds(999));
    EXPECT_TRUE(guard(*core));
    h.clock().advance(milliseconds(1));
    const auto refused = guard(*core);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().to_string(), "wallet is locked");
    EXPECT_EQ(core->activity.state, LockState::Locked);
    // Marked only: the wallet stays until the next tick.
    EXPECT_TRUE(core->unlocked_wallet.has_value());

    EXPECT_TRUE(idle_tick(*core));
    EXPECT_FALSE(core->unlocked_wallet.has_value());
    EXPECT_FALSE(idle_tick(*core));
}

// Idleness is measured on the monotonic clock only. Setting the wall clock to Unix 0 leaves the
// session unlocked, while 900 s of monotonic time lets idle_tick lock and drop the wallet with no
// guard call before it.
TEST(CoreState, TickFindsAnExpiryByItselfAndAWallClockStepChangesNothing) {
    CoreHarness h;
    auto core = h.lock();
    h.arrange_unlocked(*core);
    h.clock().set_wall_unix_ms(0);  // the user sets the wall clock back
    EXPECT_FALSE(idle_tick(*core));
    EXPECT_EQ(core->activity.state, LockState::Unlocked);
    h.clock().advance(seconds(900));
    EXPECT_TRUE(idle_tick(*core));
    EXPECT_EQ(core->activity.state, LockState::Locked);
    EXPECT_FALSE(core->unlocked_wallet.has_value());
}

// With Never, 30 days of idleness still passes guard, the heartbeat moves last_activity to now,
// and idle_tick has nothing to report.
TEST(CoreState, NeverPolicyKeepsTheSessionOpenAndTheHeartbeatRefreshing) {
    CoreHarness h;
    auto core = h.lock();
    h.arrange_unlocked(*core);
    core->activity.auto_lock = AutoLockPolicy::Never;
    h.clock().advance(std::chrono::hours(24 * 30));
    EXPECT_TRUE(guard(*core));
    activity_heartbeat(*core);
    EXPECT_EQ(core->activity.last_activity, h.clock().monotonic_now());
    EXPECT_FALSE(idle_tick(*core));
    EXPECT_EQ(security_status(*core).state, LockState::Unlocked);
}

// The heartbeat at 600 s restarts the idle count, so at 1200 s only 600 s have passed and guard
// succeeds. At 1500 s the idle time reaches 900 s, so the heartbeat locks instead of refreshing:
// it sets idle_lock_pending, keeps last_activity at 600 s, and leaves the report to the next tick.
TEST(CoreState, HeartbeatRefreshesWithinTheLimitAndLocksPastIt) {
    CoreHarness h;
    auto core = h.lock();
    h.arrange_unlocked(*core);
    h.clock().advance(seconds(600));
    activity_heartbeat(*core);
    h.clock().advance(seconds(600));  // 1200 s since unlock, 600 since the heartbeat
    EXPECT_TRUE(guard(*core));

    h.clock().advance(seconds(300));
    const MonotonicInstant before = core->activity.last_activity;
    activity_heartbeat(*core);
    EXPECT_EQ(core->activity.state, LockState::Locked);
    EXPECT_TRUE(core->activity.idle_lock_pending);
    EXPECT_EQ(core->activity.last_activity, before);
    EXPECT_TRUE(idle_tick(*core));
}

// The heartbeat refreshes only an unlocked session; in Locked and in SecurityHold it leaves
// last_activity where it was.
TEST(CoreState, HeartbeatOutsideUnlockedDoesNothing) {
    CoreHarness h;
    auto core = h.lock();
    const MonotonicInstant start = core->activity.last_activity;
    h.clock().advance(seconds(10));
    activity_heartbeat(*core);
    EXPECT_EQ(core->activity.last_activity, start);
    security_event_lock(*core);
    activity_heartbeat(*core);
    EXPECT_EQ(core->activity.last_activity, start);
    EXPECT_EQ(core->activity.state, LockState::SecurityHold);
}

// Past the limit, security_status itself applies the idle lock. At 900 s it reports Locked, raises
// the generation to 1, sets idle_lock_pending, and drops the wallet, profile name, send challenge
// and sync nonce. Inside the limit (899 s) it changes nothing, not even the generation.
TEST(CoreState, StatusInsideTheLimitKeepsTheSessionAndPastItPurgesIt) {
    CoreHarness h;
    auto core = h.lock();
    arrange_everything_pending(h, *core);
    h.clock().advance(seconds(899));
    EXPECT_EQ(security_status(*core).state, LockState::Unlocked);
    EXPECT_EQ(core->generation, 0u);
    EXPECT_TRUE(core->unlocked_wallet.has_value());
    EXPECT_TRUE(core->pending_profile_name.has_value());

    h.clock().advance(seconds(1));
    EXPECT_EQ(security_status(*core).state, LockState::Locked);
    EXPECT_EQ(core->generation, 1u);
    EXPECT_TRUE(core->activity.idle_lock_pending);
    EXPECT_FALSE(core->unlocked_wallet.has_value());
    EXPECT_FALSE(core->pending_profile_name.has_value());
    EXPECT_FALSE(core->pending_send_challenge.has_value());
    EXPECT_FALSE(core->auto_lock_sync_nonce.has_value());
    // The status clean-up leaves the creation and restore in place.
    EXPECT_TRUE(core->pending_creation.has_value());
    EXPECT_TRUE(core->pending_restore.has_value());
    EXPECT_TRUE(idle_tick(*core));  // the watcher still reports the idle lock
}

// Runs the same checks through lock_wallet and security_event_lock. Both drop the wallet, every
// pending flow and the sync nonce, and clear idle_lock_pending. Both keep the active and bound
// ids, the policy, the back-off count and deadline, last_activity and the send failure stage.
TEST(CoreState, LockAndHoldDropEveryFlowAndKeepIdentifiersPolicyAndBackoff) {
    for (const bool hold : {false, true}) {
        SCOPED_TRACE(hold ? "security_event_lock" : "lock_wallet");
        CoreHarness h;
        auto core = h.lock();
        arrange_everything_pending(h, *core);
        core->activity.auto_lock = AutoLockPolicy::Hour1;
        core->activity.idle_lock_pending = true;
        // One failure sets a count and a lockout deadline, so the checks below can show that
        // locking leaves the back-off alone.
        register_password_failure(*core);
        const ActivityState before = core->activity;

        hold ? security_event_lock(*core) : lock_wallet(*core);

        EXPECT_EQ(core->activity.state, hold ? LockState::SecurityHold : LockState::Locked);
        EXPECT_FALSE(core->pending_creation.has_value());
        EXPECT_FALSE(core->pending_restore.has_value());
        EXPECT_FALSE(core->pending_profile_name.has_value());
        EXPECT_FALSE(core->unlocked_wallet.has_value());
        EXPECT_FALSE(core->pending_send_challenge.has_value());
        EXPECT_FALSE(core->auto_lock_sync_nonce.has_value());
        EXPECT_FALSE(core->activity.idle_lock_pending);

        EXPECT_EQ(core->active_wallet_id, h.wallets().full_verified_id);
        EXPECT_EQ(core->bound_server_wallet_id, std::string(36, '-'));
        EXPECT_EQ(core->activity.auto_lock, AutoLockPolicy::Hour1);
        EXPECT_EQ(core->activity.lockout_until, before.lockout_until);
        EXPECT_EQ(core->activity.failed_password_count, 1);
        EXPECT_EQ(core->activity.last_activity, before.last_activity);
        EXPECT_EQ(core->send_failure_stage, SendFailureStage::CapabilityInvalid);
    }
}

// A hold is reported by status and refused by guard with "security hold is active", and binding a
// server wallet fails with SecurityHoldActive. A later plain lock_wallet replaces the hold with
// Locked.
TEST(CoreState, HoldIsReportedAndRefusesGuardedOperations) {
    CoreHarness h;
    auto core = h.lock();
    h.arrange_unlocked(*core);
    security_event_lock(*core);
    EXPECT_EQ(security_status(*core).state, LockState::SecurityHold);
    EXPECT_EQ(guard(*core).error().to_string(), "security hold is active");
    const auto bind = bind_server_wallet(*core, h.wallets().full_verified_id, std::string(36, 'a'));
    EXPECT_EQ(bind.error().kind(), ErrorKind::SecurityHoldActive);
    // A plain lock leaves the hold.
    lock_wallet(*core);
    EXPECT_EQ(security_status(*core).state, LockState::Locked);
}

// After an explicit lock, idle_tick reports nothing but still expires flows. A restore due at 300
// s survives at 0 s and is gone at exactly 300 s, and neither the generation nor the state
// changes.
TEST(CoreState, TickAfterALockReportsNothingAndOnlyExpiresFlows) {
    CoreHarness h;
    auto core = h.lock();
    h.arrange_unlocked(*core);
    lock_wallet(*core);
    const std::uint64_t generation = core->generation;
    const MonotonicInstant deadline = h.clock().monotonic_now() + seconds(300);
    core->pending_restore.emplace(PendingRestore{"a", "b", h.wallets().verified_wallet->clone(),
                                                 SecureString("pw"), deadline, 1});
    EXPECT_FALSE(idle_tick(*core));
    EXPECT_TRUE(core->pending_restore.has_value());
    h.clock().advance(seconds(300));
    EXPECT_FALSE(idle_tick(*core));
    EXPECT_FALSE(core->pending_restore.has_value());
    EXPECT_EQ(core->generation, generation);
    EXPECT_EQ(core->activity.state, LockState::Locked);
}

// Deadlines include their own instant: each flow is dropped once now equals its deadline, at 60 s
// for the profile name, 300 s for the restore and 900 s for the creation. The generation becomes 1
// at the 60 s step and stays 1 through the later drops.
TEST(CoreState, PendingFlowsExpireAtTheirDeadlinesExactly) {
    CoreHarness h;
    auto core = h.lock();
    const MonotonicInstant t0 = h.clock().monotonic_now();
    const auto& wallet = *h.wallets().verified_wallet;
    core->pending_creation.emplace(
        PendingCreation{wallet.clone(), SecureString("pw"), {1, 2, 3}, t0 + seconds(900)});
    core->pending_restore.emplace(
        PendingRestore{"a", "b", wallet.clone(), SecureString("pw"), t0 + seconds(300), 1});
    core->pending_profile_name.emplace(PendingProfileName{"p", "n", t0 + seconds(60)});
    core->pending_send_challenge.emplace(
        PendingSendChallenge{SecureString("c"), "h", "w", t0 + seconds(120)});

    struct Step {
        seconds at;
        bool profile, restore, creation;
        std::uint64_t generation;
    } steps[] = {
        {seconds(59), true, true, true, 0},    {seconds(60), false, true, true, 1},
        {seconds(299), false, true, true, 1},  {seconds(300), false, false, true, 1},
        {seconds(899), false, false, true, 1}, {seconds(900), false, false, false, 1},
    };
    for (const Step& step : steps) {
        // Advances by the difference to reach the absolute time t0 + at, because the steps share
        // one clock and build on each other.
        h.clock().advance(t0 + step.at - h.clock().monotonic_now());
        expire_pending(*core);
        SCOPED_TRACE(step.at.count());
        EXPECT_EQ(core->pending_profile_name.has_value(), step.profile);
        EXPECT_EQ(core->pending_restore.has_value(), step.restore);
        EXPECT_EQ(core->pending_creation.has_value(), step.creation);
        EXPECT_EQ(core->generation, step.generation);
    }
    // The send challenge's deadline is tested where it is used, not here.
    EXPECT_TRUE(core->pending_send_challenge.has_value());
}

// One wrong password sets the count to 1 and the lockout to now + 1 s. At 999 ms both a wrong and
// the right password are refused with SecurityHoldActive, and the vault is not opened. At 1 s the
// next wrong attempt counts as failure 2, with a 4 s lockout.
TEST(CoreState, BackoffRefusesUnlockWithoutCountingOrExtending) {
    CoreHarness h;
    auto core = h.lock();
    const auto& id = h.wallets().full_verified_id;
    ASSERT_EQ(unlock_wallet(*core, id, test::password("wrong password 1")).error().kind(),
              ErrorKind::VaultAuthenticationFailed);
    const ActivityState after_one = core->activity;
    EXPECT_EQ(after_one.failed_password_count, 1);
    EXPECT_EQ(after_one.lockout_until, h.clock().monotonic_now() + seconds(1));

    h.clock().advance(milliseconds(999));
    // unprotect_calls counts vault decryptions by the fake provider. An unchanged value after the
    // refused attempts shows that the back-off is checked before the vault is touched.
    const int unprotects = h.provider().unprotect_calls();
    for (const std::string_view attempt :
         {std::string_view("wrong password 2"), test::kVaultPassword}) {
        const auto refused = unlock_wallet(*core, id, test::password(attempt));
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().kind(), ErrorKind::SecurityHoldActive);
    }
    EXPECT_EQ(core->activity.failed_password_count, 1);
    EXPECT_EQ(core->activity.lockout_until, after_one.lockout_until);
    EXPECT_EQ(h.provider().unprotect_calls(), unprotects);  // the vault was not opened

    h.clock().advance(milliseconds(1));
    ASSERT_FALSE(unlock_wallet(*core, id, test::password("wrong password 3")));
    EXPECT_EQ(core->activity.failed_password_count, 2);
    EXPECT_EQ(core->activity.lockout_until, h.clock().monotonic_now() + seconds(4));
}

// The wait is the failure count squared in seconds, capped at 100: 1→1, 2→4, 3→9, 10→100, and 11
// would be 121 but is capped at 100. The clock never moves, so each deadline is measured from the
// same now.
TEST(CoreState, BackoffOfTheCoreFollowsTheSquaresToOneHundredSeconds) {
    CoreHarness h(CoreHarness::Vault::Empty);
    auto core = h.lock();
    const std::pair<int, int> expected[] = {{1, 1}, {2, 4}, {3, 9}, {10, 100}, {11, 100}};
    int failures = 0;
    for (const auto& [count, wait] : expected) {
        while (failures < count) {
            register_password_failure(*core);
            ++failures;
        }
        EXPECT_EQ(core->activity.lockout_until, h.clock().monotonic_now() + seconds(wait));
        EXPECT_TRUE(lockout_active(*core));
    }
    // After 300 failures the count saturates at 255, while the wait stays capped and ends after
    // 100 s.
    for (; failures < 300; ++failures) register_password_failure(*core);
    EXPECT_EQ(core->activity.failed_password_count, 255);
    h.clock().advance(seconds(100));
    EXPECT_FALSE(lockout_active(*core));
}

// A stored "30m" loads as Minutes30, while a stored "never" and a missing entry both load
// Minutes15. The clock moves 5 s per case to show that each load also resets last_activity to now.
TEST(CoreState, LoadingAStoredChoiceFallsBackToFifteenMinutes) {
    CoreHarness h;
    auto core = h.lock();
    const auto& w = h.wallets();
    const std::pair<std::string, AutoLockPolicy> cases[] = {
        {w.full_verified_id, AutoLockPolicy::Minutes30},    // stored "30m"
        {w.full_unverified_id, AutoLockPolicy::Minutes15},  // stored "never"
        {w.watch_only_id, AutoLockPolicy::Minutes15},       // nothing stored
    };
    for (const auto& [id, expected] : cases) {
        core->activity.auto_lock = AutoLockPolicy::Hour1;
        h.clock().advance(seconds(5));
        load_wallet_auto_lock(*core, id);
        EXPECT_EQ(core->activity.auto_lock, expected) << id;
        EXPECT_EQ(core->activity.last_activity, h.clock().monotonic_now());
    }
    // A vault that cannot be read loads "15m" as well.
    std::filesystem::remove(h.vault_path());
    std::filesystem::create_directory(h.vault_path());
    core->activity.auto_lock = AutoLockPolicy::Hour1;
    load_wallet_auto_lock(*core, w.full_verified_id);
    EXPECT_EQ(core->activity.auto_lock, AutoLockPolicy::Minutes15);
}

// At 900 s under the 15-minute policy, applying Hour1 still locks and leaves a tick to report. The
// old limit is checked before the new policy is stored.
TEST(CoreState, ApplyingAPolicyAfterTheOldLimitLocks) {
    CoreHarness h;
    auto core = h.lock();
    h.arrange_unlocked(*core);
    h.clock().advance(seconds(900));
    apply_auto_lock(*core, AutoLockPolicy::Hour1);
    EXPECT_EQ(core->activity.state, LockState::Locked);
    EXPECT_TRUE(idle_tick(*core));
    EXPECT_EQ(core->activity.auto_lock, AutoLockPolicy::Hour1);
}

// unix_ms_of drops sub-millisecond parts, so 1234999 µs gives 1234 ms. The epoch gives 0, and any
// instant before it gives an error. unix_now_ms reads the harness wall clock, and a negative wall
// time fails with InvalidSigningRequest.
TEST(CoreState, UnixMillisecondsFromTheWallClock) {
    using std::chrono::system_clock;
    EXPECT_EQ(*unix_ms_of(system_clock::time_point(std::chrono::microseconds(1234999))), 1234);
    EXPECT_EQ(*unix_ms_of(system_clock::time_point()), 0);
    const auto before_epoch = unix_ms_of(system_clock::time_point(milliseconds(-1)));
    EXPECT_FALSE(before_epoch);

    CoreHarness h(CoreHarness::Vault::Empty);
    auto core = h.lock();
    EXPECT_EQ(*unix_now_ms(*core), test::FakeClock::kDefaultWallUnixMs);
    h.clock().set_wall_unix_ms(-5);
    EXPECT_EQ(unix_now_ms(*core).error().kind(), ErrorKind::InvalidSigningRequest);
}

// Two consecutive draws of 32 bytes differ, which a fixed or reused buffer would not.
TEST(CoreState, RandomBytesAreThirtyTwoFreshBytes) {
    CoreHarness h(CoreHarness::Vault::Empty);
    auto core = h.lock();
    const SecureBytes a = random_32_bytes(*core);
    const SecureBytes b = random_32_bytes(*core);
    EXPECT_EQ(a.size(), 32u);
    EXPECT_NE(a, b);
}

}  // namespace
}  // namespace ombrevale
