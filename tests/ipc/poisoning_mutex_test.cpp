/*
 * Exercises PoisoningMutex<T>, whose lock() and try_lock() return an optional guard that is
 * dereferenced twice to reach the value. An exception thrown while a guard is held marks the mutex
 * poisoned. From then on, every later lock() and try_lock() returns an empty optional, and
 * is_poisoned() reports true.
 */
#include "ipc/poisoning_mutex.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

namespace ombrevale {
namespace {

// Four threads each add 10000 through their own guard, so the final 40000 holds only if no
// increment is lost, meaning no two guards ever overlap.
TEST(PoisoningMutex, GuardGivesExclusiveAccess) {
    PoisoningMutex<int> counter(0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) ++**counter.lock();
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(**counter.lock(), 40000);
}

// The throw happens with the guard alive, so unwinding destroys it while it holds the lock;
// poisoning then persists across both later lock() calls.
TEST(PoisoningMutex, HolderThatThrowsPoisonsForGood) {
    PoisoningMutex<int> value(1);
    EXPECT_THROW(
        {
            auto guard = value.lock();
            ASSERT_TRUE(guard.has_value());
            **guard = 2;
            throw std::runtime_error("holder failed");
        },
        std::runtime_error);
    EXPECT_TRUE(value.is_poisoned());
    EXPECT_FALSE(value.lock().has_value());
    EXPECT_FALSE(value.lock().has_value());
}

// Only a holder's own exception poisons: here the guard is taken and released inside a destructor
// while an unrelated exception is already unwinding, and the mutex stays healthy.
TEST(PoisoningMutex, GuardTakenDuringUnwindingDoesNotPoison) {
    PoisoningMutex<int> value(1);
    struct TakesLockInDestructor {
        PoisoningMutex<int>& mutex;
        ~TakesLockInDestructor() { (void)mutex.lock(); }
    };
    try {
        TakesLockInDestructor taker{value};
        throw std::runtime_error("unrelated");
    } catch (const std::runtime_error&) {
    }
    EXPECT_FALSE(value.is_poisoned());
}

// try_lock() never waits: it returns empty while another guard holds the mutex, even from another
// thread, and once poisoning has happened.
TEST(PoisoningMutex, TryLockTakesOnlyAFreeHealthyLock) {
    PoisoningMutex<int> value(1);
    {
        auto held = value.try_lock();
        ASSERT_TRUE(held.has_value());
        // Held by this guard: a second try is refused at once, on any thread.
        bool other_thread_got_it = true;
        std::thread([&] { other_thread_got_it = value.try_lock().has_value(); }).join();
        EXPECT_FALSE(other_thread_got_it);
    }
    EXPECT_TRUE(value.try_lock().has_value());
    EXPECT_THROW(
        {
            auto guard = value.try_lock();
            ASSERT_TRUE(guard.has_value());
            throw std::runtime_error("holder failed");
        },
        std::runtime_error);
    EXPECT_TRUE(value.is_poisoned());
    EXPECT_FALSE(value.try_lock().has_value());
}

}  // namespace
}  // namespace ombrevale
