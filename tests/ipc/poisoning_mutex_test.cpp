#include "ipc/poisoning_mutex.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

namespace ombrevale {
namespace {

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

}  // namespace
}  // namespace ombrevale
