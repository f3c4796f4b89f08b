// The window-event hook, the page-load hook and the idle-lock watcher,
// driven through the headless application with the core on a fake clock.
#include "main/window_hooks.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ipc/core_session.h"
#include "main/shell_app.h"
#include "support/core_harness.h"

namespace ombrevale::shell {
namespace {

using std::chrono::seconds;
using test::ShellApp;
using webview::WindowEventKind;

// A started application whose core holds the sealed wallet unlocked under
// `policy`, its idle time starting now.
class UnlockedShell {
  public:
    // The start is checked by throwing, so no test runs on an unstarted shell. The policy is
    // applied before the wallet is arranged unlocked, so idle time counts from the clock's current
    // reading under that policy.
    explicit UnlockedShell(AutoLockPolicy policy = kDefaultAutoLockPolicy) {
        if (!shell.start()) throw std::runtime_error("set-up failed");
        auto core = shell.lock();
        apply_auto_lock(*core, policy);
        ombrevale::test::arrange_unlocked(*core);
    }

    // Each accessor calls shell.lock() again for a single read, so tests can call them between
    // hook calls.
    std::uint64_t generation() { return shell.lock()->generation; }
    LockState state() { return shell.lock()->activity.state; }
    bool holds_wallet() { return shell.lock()->unlocked_wallet.has_value(); }
    // Runs one idle-lock check through the app handle. The tests below expect true only when that
    // check locked the wallet and emitted.
    bool tick() { return idle_lock_tick(shell.handle()); }
    std::size_t emitted() { return shell.app().emitted().size(); }

    ShellApp shell;
};

// Exactly one event may have been emitted: the security-change event whose JSON payload is the
// quoted string IDLE_LOCKED.
void expect_one_idle_locked_event(const webview::HeadlessApp& app) {
    const auto events = app.emitted();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "native-security-change");
    EXPECT_EQ(events[0].payload_json, "\"IDLE_LOCKED\"");
}

// ----- Window-event hook --------------------------------------------------------

TEST(WindowEventHook, CloseRequestAndDestructionEachLockTheWallet) {
    UnlockedShell s;
    // Generation is the counter each lock must move on; it is read before any hook runs.
    const auto before = s.generation();
    // A close request that something else then cancels still locks.
    s.shell.app().window_event(WindowEventKind::CloseRequested);
    EXPECT_EQ(s.state(), LockState::Locked);
    EXPECT_FALSE(s.holds_wallet());
    // The close request alone locks the wallet, drops it and moves generation on by exactly one.
    EXPECT_EQ(s.generation(), before + 1);

    // The wallet is unlocked again for the second half. Across this re-unlock and the close,
    // generation must rise by two more, from before + 1 to before + 3.
    ombrevale::test::arrange_unlocked(*s.shell.lock());
    s.shell.app().close_window();
    EXPECT_EQ(s.state(), LockState::Locked);
    EXPECT_FALSE(s.holds_wallet());
    EXPECT_EQ(s.generation(), before + 3);
    // None of these locks emits an event.
    EXPECT_EQ(s.emitted(), 0u);
}

TEST(WindowEventHook, TheEndOfThePagesWebProcessLocksTheWallet) {
    UnlockedShell s;
    const auto before = s.generation();
    s.shell.app().window_event(WindowEventKind::WebProcessTerminated);
    EXPECT_EQ(s.state(), LockState::Locked);
    EXPECT_FALSE(s.holds_wallet());
    EXPECT_EQ(s.generation(), before + 1);
    EXPECT_EQ(s.emitted(), 0u);  // the page that would hear it is gone
}

TEST(WindowEventHook, OtherWindowEventsLeaveTheCoreAlone) {
    UnlockedShell s;
    const auto before = s.generation();
    // Every listed kind must leave generation, lock state and wallet untouched. The kind is
    // streamed as an int so a failure names which one.
    for (WindowEventKind kind : {WindowEventKind::Resized, WindowEventKind::Moved,
                                 WindowEventKind::Focused, WindowEventKind::ScaleFactorChanged,
                                 WindowEventKind::DragDrop, WindowEventKind::ThemeChanged}) {
        s.shell.app().window_event(kind);
        EXPECT_EQ(s.generation(), before) << static_cast<int>(kind);
        EXPECT_EQ(s.state(), LockState::Unlocked) << static_cast<int>(kind);
        EXPECT_TRUE(s.holds_wallet()) << static_cast<int>(kind);
    }
}

// ----- Page-load hook ----------------------------------------------------------

TEST(PageLoadHook, EachNotificationCancelsTheProfileNameAndTheWalletStaysUnlocked) {
    UnlockedShell s;
    // The pending name expires 300 seconds ahead, so it is still live when the page loads. The two
    // 64-character strings are plain fillers.
    s.shell.lock()->pending_profile_name = PendingProfileName{
        std::string(64, 'a'), std::string(64, 'b'), s.shell.clock().monotonic_now() + seconds(300)};
    const auto before = s.generation();
    s.shell.app().load_page("app://localhost/settings");  // Started, then Finished
    // Each of the two load stages cancels and moves generation on once, hence + 2. Neither one
    // locks the wallet.
    EXPECT_EQ(s.generation(), before + 2);
    EXPECT_FALSE(s.shell.lock()->pending_profile_name.has_value());
    EXPECT_EQ(s.state(), LockState::Unlocked);
    EXPECT_TRUE(s.holds_wallet());
}

TEST(PageLoadHook, BeforeTheCoreIsRegisteredDoesNothing) {
    // The shell is not started, so no SharedCore state exists yet. Loading a page must not create
    // one, and the later start must find generation 0, so the load touched no core.
    ShellApp shell;
    shell.app().load_page("app://localhost/");
    EXPECT_EQ(shell.handle().state<SharedCore>(), nullptr);
    ASSERT_TRUE(shell.start());
    EXPECT_EQ(shell.lock()->generation, 0u);
}

// ----- Idle-lock watcher -----------------------------------------------------------

TEST(IdleLockTick, EmitsOnceWhenTheIdleLimitIsReachedAndNeverAgain) {
    struct Case {
        AutoLockPolicy policy;
        seconds limit;
    };
    // Each finite policy with its limit: 15, 30 and 60 minutes in seconds.
    for (const Case& c : {Case{AutoLockPolicy::Minutes15, seconds(900)},
                          Case{AutoLockPolicy::Minutes30, seconds(1800)},
                          Case{AutoLockPolicy::Hour1, seconds(3600)}}) {
        SCOPED_TRACE(std::string(auto_lock_policy_text(c.policy)));
        UnlockedShell s(c.policy);
        // One second short of the limit, the tick must not lock.
        s.shell.clock().advance(c.limit - seconds(1));
        EXPECT_FALSE(s.tick());
        EXPECT_EQ(s.emitted(), 0u);
        EXPECT_TRUE(s.holds_wallet());

        // The last second brings idle time exactly to the limit. The limit is inclusive, so this
        // tick locks and emits.
        s.shell.clock().advance(seconds(1));
        EXPECT_TRUE(s.tick());
        expect_one_idle_locked_event(s.shell.app());
        EXPECT_EQ(s.state(), LockState::Locked);
        EXPECT_FALSE(s.holds_wallet());

        // Twice the limit more passes, yet an already locked core ticks false and emits nothing
        // further.
        s.shell.clock().advance(c.limit * 2);
        EXPECT_FALSE(s.tick());
        EXPECT_FALSE(s.tick());
        EXPECT_EQ(s.emitted(), 1u);
    }
}

TEST(IdleLockTick, NeverEmitsUnderNever) {
    // A hundred hours is past every finite limit, so only the Never policy keeps the wallet
    // unlocked here.
    UnlockedShell s(AutoLockPolicy::Never);
    s.shell.clock().advance(std::chrono::hours(100));
    EXPECT_FALSE(s.tick());
    EXPECT_FALSE(s.tick());
    EXPECT_EQ(s.emitted(), 0u);
    EXPECT_EQ(s.state(), LockState::Unlocked);
}

// A command that finds the idle limit passed only marks the idle lock (and
// is refused); the next tick performs the full lock and reports it.
TEST(IdleLockTick, ReportsAnIdleLockThatACommandFound) {
    struct Case {
        const char* name;
        std::function<void(SecurityCore&)> command;
    };
    // Both commands run after 900 seconds idle under the default policy. That is past the limit,
    // as the Locked state after each command shows.
    const std::vector<Case> cases{
        {"heartbeat", [](SecurityCore& core) { activity_heartbeat(core); }},
        {"guarded operation",
         [](SecurityCore& core) {
             auto refused = guard(core);
             ASSERT_FALSE(refused);
             EXPECT_EQ(refused.error().to_string(), "wallet is locked");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UnlockedShell s;
        s.shell.clock().advance(seconds(900));
        c.command(*s.shell.lock());
        // The command only marked the state Locked; the wallet itself is still held.
        EXPECT_EQ(s.state(), LockState::Locked);
        EXPECT_TRUE(s.holds_wallet());  // dropped by the tick's full lock

        // The tick completes the lock, drops the wallet and reports the mark with one event.
        EXPECT_TRUE(s.tick());
        expect_one_idle_locked_event(s.shell.app());
        EXPECT_FALSE(s.holds_wallet());
        // A second tick finds nothing left to report.
        EXPECT_FALSE(s.tick());
        EXPECT_EQ(s.emitted(), 1u);
    }
}

TEST(IdleLockTick, AnExplicitLockBeforeTheTickClearsAMarkedIdleLock) {
    struct Case {
        const char* name;
        std::function<void(ShellApp&)> lock;
    };
    // Both the direct lock call and a window close must consume a marked idle lock.
    const std::vector<Case> cases{
        {"lock_wallet", [](ShellApp& shell) { lock_wallet(*shell.lock()); }},
        {"window close", [](ShellApp& shell) { shell.app().close_window(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UnlockedShell s;
        s.shell.clock().advance(seconds(900));
        activity_heartbeat(*s.shell.lock());  // marks the idle lock
        c.lock(s.shell);
        // The explicit lock already handled the mark, so the tick neither reports nor emits,
        // though the core had gone idle.
        EXPECT_FALSE(s.tick());
        EXPECT_EQ(s.emitted(), 0u);
        EXPECT_EQ(s.state(), LockState::Locked);
    }
}

TEST(IdleLockTick, EmitsOnTheTickingThreadWithTheLockReleased) {
    UnlockedShell s;
    s.shell.clock().advance(seconds(900));
    std::thread::id observer_thread;
    bool lock_was_free = false;
    // The observer runs during the emit. It records its thread and probes the core lock from a
    // fresh thread.
    s.shell.app().on_emit([&](const webview::HeadlessApp::Emitted&) {
        observer_thread = std::this_thread::get_id();
        // Tried from a third thread: a try by the holder itself is undefined.
        std::thread([&] { lock_was_free = s.shell.shared().try_lock().has_value(); }).join();
    });
    std::thread::id ticking_thread;
    bool ticked = false;
    // Ticking on a separate thread makes the thread-id checks meaningful: the emit must happen on
    // whichever thread ticks.
    std::thread([&] {
        ticking_thread = std::this_thread::get_id();
        ticked = s.tick();
    }).join();
    EXPECT_TRUE(ticked);
    expect_one_idle_locked_event(s.shell.app());
    EXPECT_EQ(s.shell.app().emitted()[0].thread, ticking_thread);
    EXPECT_EQ(observer_thread, ticking_thread);
    // The probe got the lock, so the tick had released the core before emitting and an observer
    // may lock it.
    EXPECT_TRUE(lock_was_free);
}

// Ends the watcher from its sleep once it has slept `sleeps` times,
// recording each interval and the events emitted before it.
struct ScriptedSleep {
    // Empty tag thrown from the sleep to end the watcher. run_idle_lock_watcher must catch it and
    // return normally.
    struct StopWatcher {};
    int sleeps;
    webview::HeadlessApp* app;
    std::vector<std::chrono::milliseconds> intervals;
    std::vector<std::size_t> emitted_before;

    // Each call records the interval and the events emitted so far, then throws on the sleeps-th
    // call. With sleeps = 3 the order is sleep, tick, sleep, tick, sleep-and-stop, so exactly two
    // ticks run.
    WatcherSleep as_sleep() {
        return [this](std::chrono::milliseconds interval) {
            intervals.push_back(interval);
            emitted_before.push_back(app->emitted().size());
            // The cast avoids comparing a signed count with an unsigned size.
            if (static_cast<int>(intervals.size()) == sleeps) throw StopWatcher{};
        };
    }
};

TEST(IdleLockWatcher, SleepsTheIntervalBeforeEveryTickAndEndsOnlyItself) {
    UnlockedShell s;
    s.shell.clock().advance(seconds(900));
    // The idle limit is already reached, so the first of the two ticks locks and emits.
    ScriptedSleep sleep{3, &s.shell.app(), {}, {}};
    std::thread::id watcher_thread;
    std::thread([&] {
        watcher_thread = std::this_thread::get_id();
        run_idle_lock_watcher(s.shell.handle(), sleep.as_sleep());  // returns, never throws
    }).join();
    const auto interval = std::chrono::milliseconds(500);
    // Every sleep asks for the same 500 ms interval.
    EXPECT_EQ(sleep.intervals, (std::vector{interval, interval, interval}));
    // Nothing before the first sleep; one event from the first tick only.
    EXPECT_EQ(sleep.emitted_before, (std::vector<std::size_t>{0, 1, 1}));
    expect_one_idle_locked_event(s.shell.app());
    EXPECT_EQ(s.shell.app().emitted()[0].thread, watcher_thread);
}

TEST(IdleLockWatcher, AFailureToEmitStopsNeitherTheTickNorTheWatcher) {
    UnlockedShell s;
    s.shell.clock().advance(seconds(900));
    // Every emit throws. The tick must still lock the wallet, and the watcher must keep going.
    s.shell.app().on_emit(
        [](const webview::HeadlessApp::Emitted&) { throw std::runtime_error("the page is gone"); });
    ScriptedSleep sleep{3, &s.shell.app(), {}, {}};
    run_idle_lock_watcher(s.shell.handle(), sleep.as_sleep());
    // The lock happened, the emit was tried once, and the watcher slept on.
    EXPECT_EQ(sleep.intervals.size(), 3u);
    // The attempted emit is still recorded once, even though the observer threw.
    EXPECT_EQ(s.emitted(), 1u);
    // The throw came after the core lock was released, so it did not poison the shared core.
    EXPECT_FALSE(s.shell.shared().is_poisoned());
}

TEST(PoisonedCore, NeitherHookNorWatcherActsAnyMore) {
    UnlockedShell s;
    s.shell.clock().advance(seconds(900));  // a healthy tick would emit now
    // Throwing while holding the shared core's guard poisons it, as the next line confirms.
    EXPECT_THROW(
        {
            auto core = s.shell.shared().lock();
            ASSERT_TRUE(core);
            throw std::runtime_error("operation failed while holding the lock");
        },
        std::runtime_error);
    ASSERT_TRUE(s.shell.shared().is_poisoned());

    // Once the core is poisoned, the tick reports false even though the idle limit is past.
    EXPECT_FALSE(s.tick());
    ScriptedSleep sleep{3, &s.shell.app(), {}, {}};
    // A poisoned core does not end the watcher early; it still sleeps all three times.
    run_idle_lock_watcher(s.shell.handle(), sleep.as_sleep());
    EXPECT_EQ(sleep.intervals.size(), 3u);
    // Called directly: the framework would swallow an exception.
    EXPECT_NO_THROW(cancel_profile_name_on_page_load(
        s.shell.handle(), {"main", webview::PageLoadStage::Started, "app://localhost/"}));
    EXPECT_NO_THROW(lock_on_window_close(s.shell.handle(), {"main", WindowEventKind::Destroyed}));
    // No hook and no tick emitted anything, and the core is still poisoned afterwards.
    EXPECT_EQ(s.emitted(), 0u);
    EXPECT_TRUE(s.shell.shared().is_poisoned());
}

}  // namespace
}  // namespace ombrevale::shell
