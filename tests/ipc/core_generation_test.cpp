// Every place the generation grows, and the operations that must leave it
// alone, in one table. A two-step operation relies on this list: any change
// between its steps shows as a different generation.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "ipc/security_core.h"
#include "support/core_harness.h"
#include "support/security_core_peer.h"

namespace ombrevale {
namespace {

using std::chrono::seconds;
using test::CoreHarness;
using test::password;
using Peer = test::SecurityCorePeer;

const std::string kServerId = "123e4567-e89b-12d3-a456-426614174000";

struct Row {
    const char* what;
    // Brings the core into the state the row starts from.
    std::function<void(CoreHarness&, SecurityCore&)> arrange;
    std::function<void(CoreHarness&, SecurityCore&)> act;
    std::uint64_t growth;
};

void nothing(CoreHarness&, SecurityCore&) {}
void unlocked(CoreHarness& h, SecurityCore& core) {
    h.arrange_unlocked(core);
}
void unlocked_idle(CoreHarness& h, SecurityCore& core) {
    h.arrange_unlocked(core);
    h.clock().advance(seconds(900));
}
void profile_expiring(CoreHarness& h, SecurityCore& core) {
    Peer::pending_profile_name(core).emplace(
        PendingProfileName{"p", "n", h.clock().monotonic_now() + seconds(1)});
    h.clock().advance(seconds(1));
}
void hold(CoreHarness&, SecurityCore& core) {
    core.security_event_lock();
}

TEST(CoreGeneration, EveryChangeTheCoreMakesAdvancesItAsListed) {
    const Row rows[] = {
        // Lock, hold and the status clean-up.
        {"lock_wallet (unlocked)", unlocked, [](auto&, auto& c) { c.lock_wallet(); }, 1},
        {"lock_wallet (already locked)", nothing, [](auto&, auto& c) { c.lock_wallet(); }, 1},
        {"security_event_lock", unlocked, [](auto&, auto& c) { c.security_event_lock(); }, 1},
        {"status (locked)", nothing, [](auto&, auto& c) { c.security_status(); }, 1},
        {"status (hold)", hold, [](auto&, auto& c) { c.security_status(); }, 1},
        {"status (unlocked, in time)", unlocked, [](auto&, auto& c) { c.security_status(); }, 0},
        {"status (unlocked, idle expired)", unlocked_idle,
         [](auto&, auto& c) { c.security_status(); }, 1},
        // Expiry of the pending profile name.
        {"status (locked) with the profile name expiring", profile_expiring,
         [](auto&, auto& c) { c.security_status(); }, 2},
        {"idle tick with the profile name expiring", profile_expiring,
         [](auto&, auto& c) { c.idle_tick(); }, 1},
        // Idle lock and its neighbours.
        {"idle tick (nothing to do)", unlocked, [](auto&, auto& c) { c.idle_tick(); }, 0},
        {"idle tick that locks", unlocked_idle, [](auto&, auto& c) { c.idle_tick(); }, 1},
        {"heartbeat", unlocked, [](auto&, auto& c) { c.activity_heartbeat(); }, 0},
        {"heartbeat past the limit", unlocked_idle, [](auto&, auto& c) { c.activity_heartbeat(); },
         0},
        {"guard", unlocked, [](auto&, auto& c) { (void)Peer::guard(c); }, 0},
        // Sessions.
        {"unlock_wallet", nothing,
         [](CoreHarness& h, SecurityCore& c) {
             ASSERT_TRUE(c.unlock_wallet(h.wallets().full_verified_id, password()));
         },
         1},
        {"unlock_wallet, wrong password", nothing,
         [](CoreHarness& h, SecurityCore& c) {
             ASSERT_FALSE(c.unlock_wallet(h.wallets().full_verified_id, password("wrong!")));
         },
         0},
        {"switch_wallet", unlocked,
         [](CoreHarness& h, SecurityCore& c) {
             ASSERT_TRUE(c.switch_wallet(h.wallets().watch_only_id));
         },
         2},
        {"switch_wallet, unknown wallet", unlocked,
         [](auto&, SecurityCore& c) { ASSERT_FALSE(c.switch_wallet(std::string(32, 'c'))); }, 0},
        {"bind_server_wallet", unlocked,
         [](CoreHarness& h, SecurityCore& c) {
             ASSERT_TRUE(c.bind_server_wallet(h.wallets().full_verified_id, kServerId));
         },
         1},
        {"bind_server_wallet, refused", unlocked,
         [](CoreHarness& h, SecurityCore& c) {
             ASSERT_FALSE(c.bind_server_wallet(h.wallets().full_verified_id, "short"));
         },
         0},
        {"remove_local_wallet, the active one", unlocked,
         [](CoreHarness& h, SecurityCore& c) {
             ASSERT_TRUE(c.remove_local_wallet(h.wallets().full_verified_id, password()));
         },
         2},
        {"remove_local_wallet, another one", unlocked,
         [](CoreHarness& h, SecurityCore& c) {
             ASSERT_TRUE(c.remove_local_wallet(h.wallets().watch_only_id, password()));
         },
         0},
        {"list_local_wallets", unlocked,
         [](auto&, SecurityCore& c) { ASSERT_TRUE(c.list_local_wallets()); }, 0},
        {"get_public_wallet_info", unlocked,
         [](auto&, SecurityCore& c) { ASSERT_TRUE(c.get_public_wallet_info()); }, 0},
        {"verify_active_password", unlocked,
         [](auto&, SecurityCore& c) { ASSERT_TRUE(Peer::verify_active_password(c, password())); },
         0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CoreHarness h;
        auto core = h.lock();
        row.arrange(h, *core);
        const std::uint64_t before = core->generation();
        row.act(h, *core);
        EXPECT_EQ(core->generation() - before, row.growth);
    }
}

}  // namespace
}  // namespace ombrevale
