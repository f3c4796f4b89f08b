// The core behind its one lock: a holder that fails while holding it makes
// the core unavailable for good.
#include "ipc/shared_core.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "ipc/core_session.h"
#include "platform/random.h"
#include "support/fake_clock.h"
#include "support/fake_provider.h"
#include "support/temp_dir.h"

namespace ombrevale {
namespace {

// A clock that fails, as a broken platform call would, once armed.
class FailingClock final : public Clock {
  public:
    // Only monotonic_now fails when armed; wall time is always delegated to the inner fake clock.
    std::chrono::system_clock::time_point wall_now() const override { return inner_.wall_now(); }
    std::chrono::steady_clock::time_point monotonic_now() const override {
        if (armed_) throw std::runtime_error("clock failed");
        return inner_.monotonic_now();
    }
    // Public so a test can arm the clock after the core is built and disarm it to show that the
    // poisoning stays.
    bool armed_ = false;

  private:
    test::FakeClock inner_;
};

// Builds a SharedCore over a vault in a temporary directory, with the failing clock, a fake
// protection provider and real OS randomness. The constructor throws if the store cannot be
// created.
struct Fixture {
    test::TempDir dir;
    std::shared_ptr<FailingClock> clock = std::make_shared<FailingClock>();
    std::unique_ptr<SharedCore> shared;

    Fixture() {
        auto store = VaultStore::create(dir / "ombrevale-vault.json",
                                        std::make_shared<test::FakeProvider>());
        if (!store) throw std::runtime_error(store.error().to_string());
        shared = std::make_unique<SharedCore>(
            std::move(*store),
            CoreServices{clock, std::make_shared<OsRandom>(), ServerKeys::built_in()});
    }
};

// The first lock succeeds and shows a locked core. With the clock armed, idle_tick throws while
// the core is held, which poisons the SharedCore. Disarming the clock does not bring it back, and
// every later lock returns empty.
TEST(SharedCore, AnOperationThatFailsWhileHoldingTheLockPoisonsItForGood) {
    Fixture f;
    {
        auto core = f.shared->lock();
        ASSERT_TRUE(core);
        EXPECT_EQ(security_status(**core).state, LockState::Locked);
    }
    f.clock->armed_ = true;
    EXPECT_THROW(
        {
            auto core = f.shared->lock();
            ASSERT_TRUE(core);
            idle_tick(**core);
        },
        std::runtime_error);
    f.clock->armed_ = false;
    EXPECT_TRUE(f.shared->is_poisoned());
    EXPECT_FALSE(f.shared->lock().has_value());
    EXPECT_FALSE(f.shared->lock().has_value());
    EXPECT_EQ(kCoreUnavailableText, "security core unavailable");
}

// Four threads each call lock_wallet 250 times. Each call raises the generation by one, so a total
// of exactly 1000 shows that no update was lost.
TEST(SharedCore, CallersOnSeveralThreadsAreSerialised) {
    Fixture f;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 250; ++i) {
                auto core = f.shared->lock();
                ASSERT_TRUE(core);
                lock_wallet(**core);
            }
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ((*f.shared->lock())->generation, 1000u);
}

}  // namespace
}  // namespace ombrevale
