// A core holding the sealed verified wallet unlocked, active and bound to a
// server wallet, with the development server key A pinned, for the tests of
// the operations that need a bound session (profile name, auto-lock policy,
// contact book).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "ipc/core_session.h"
#include "support/core_harness.h"
#include "support/dev_server_a.h"

namespace ombrevale::test {

inline constexpr std::string_view kServerWalletId = "0f8fad5b-d9cb-469f-a165-70867728950e";

class BoundSession : public ::testing::Test {
  protected:
    void SetUp() override {
        auto core = h_.lock();
        h_.arrange_unlocked(*core);
        ASSERT_TRUE(bind_server_wallet(*core, wallet_id(), kServerWalletId));
    }

    const UnlockedWallet& wallet() const { return *h_.wallets().verified_wallet; }
    const std::string& wallet_id() const { return wallet().info.wallet_id; }
    const std::string& device_key() const { return wallet().info.device_public_key; }
    // The wall clock now, as the core reads it.
    std::int64_t now_ms() { return unix_ms_of(h_.clock().wall_now()).value(); }

    CoreHarness h_;
    DevServerA server_;
};

}  // namespace ombrevale::test
