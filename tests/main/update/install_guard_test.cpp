// UPDATE_INSTALL_IN_PROGRESS: one installation at a time, released on every
// way out.
#include "main/update/install_guard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <optional>
#include <thread>
#include <vector>

namespace ombrevale::shell::update {
namespace {

TEST(UpdateInstallGuard, LetsOneInstallationInUntilItsGuardIsReleased) {
    UpdateInstallFlag flag;
    EXPECT_FALSE(flag.in_progress());
    {
        auto first = flag.try_begin();
        ASSERT_TRUE(first);
        EXPECT_TRUE(flag.in_progress());
        // The second is refused and leaves the flag to the first.
        EXPECT_FALSE(flag.try_begin());
        EXPECT_TRUE(flag.in_progress());
    }
    EXPECT_FALSE(flag.in_progress());
    auto again = flag.try_begin();
    ASSERT_TRUE(again);
    again->release();
    EXPECT_FALSE(flag.in_progress());
    again->release();  // once only: a later installation's flag stays set
    auto third = flag.try_begin();
    ASSERT_TRUE(third);
    again.reset();
    EXPECT_TRUE(flag.in_progress());
}

TEST(UpdateInstallGuard, IsReleasedWhenTheTaskHoldingItIsDropped) {
    UpdateInstallFlag flag;
    {
        auto guard = flag.try_begin();
        ASSERT_TRUE(guard);
        // A task that was never run, holding the guard, as a runtime drops it.
        std::optional task([held = std::move(*guard)] { (void)held; });
        guard.reset();  // the moved-from guard clears nothing
        EXPECT_TRUE(flag.in_progress());
        task.reset();
        EXPECT_FALSE(flag.in_progress());
    }
    {
        auto guard = flag.try_begin();
        ASSERT_TRUE(guard);
        // Handed on (to a task): the new holder keeps the flag set.
        UpdateInstallGuard moved = std::move(*guard);
        guard.reset();
        EXPECT_TRUE(flag.in_progress());
    }
    EXPECT_FALSE(flag.in_progress());
}

TEST(UpdateInstallGuard, LetsExactlyOneOfManySimultaneousInstallationsIn) {
    UpdateInstallFlag flag;
    constexpr int kThreads = 8;
    std::latch start(kThreads), done(kThreads);
    std::atomic<int> winners{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&] {
            start.arrive_and_wait();
            auto guard = flag.try_begin();
            if (guard) ++winners;
            // Hold it until everyone has tried.
            done.arrive_and_wait();
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(winners.load(), 1);
    EXPECT_FALSE(flag.in_progress());
}

}  // namespace
}  // namespace ombrevale::shell::update
