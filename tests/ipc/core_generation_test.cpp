// Every place the generation grows, and the operations that must leave it
// alone, in one table. A two-step operation relies on this list: any change
// between its steps shows as a different generation.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "ipc/core_create.h"
#include "ipc/core_exports.h"
#include "ipc/core_profile.h"
#include "ipc/core_restore.h"
#include "ipc/core_send.h"
#include "ipc/core_session.h"
#include "ipc/core_state.h"
#include "ipc/recovery_words.h"
#include "server_auth/send_authorization.h"
#include "server_auth/send_binding.h"
#include "support/core_harness.h"
#include "support/restore_grants.h"

namespace ombrevale {
namespace {

using std::chrono::seconds;
using test::CoreHarness;
using test::password;

const std::string kServerId = "123e4567-e89b-12d3-a456-426614174000";
// A phrase none of the harness's sealed wallets uses.
constexpr std::string_view kRestorePhrase =
    "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon "
    "about";
// An address the harness's vault does not watch yet.
constexpr std::string_view kSignetAddress =
    "tb1qrp33g0q5c5txsp9arysrx4k6zdkfs4nce4xj0gdcccefvpysxf3q0sl5k7";
// A balance-route binding for the bound server wallet, expiring in 2030,
// so a signing request passes its own checks and reaches the send check.
const std::string kBinding =
    R"({"kind":"balance_route","walletId":")" + kServerId + R"(","expiresAt":1893456000})";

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
    core.pending_profile_name.emplace(
        PendingProfileName{"p", "n", h.clock().monotonic_now() + seconds(1)});
    h.clock().advance(seconds(1));
}
void hold(CoreHarness&, SecurityCore& core) {
    security_event_lock(core);
}
void creation_pending(CoreHarness&, SecurityCore& core) {
    ASSERT_TRUE(create_wallet(core, password(), "New"));
}
void restore_prepared(CoreHarness&, SecurityCore& core) {
    ASSERT_TRUE(prepare_wallet_restore(core, SecureString(kRestorePhrase), SecureString(""),
                                       password(), "Restored"));
}
void profile_pending(CoreHarness& h, SecurityCore& core) {
    core.pending_profile_name.emplace(
        PendingProfileName{"p", "n", h.clock().monotonic_now() + seconds(10)});
}
// Unlocked, bound, and holding a capability for kBinding.
void send_capability(CoreHarness& h, SecurityCore& core) {
    h.arrange_unlocked(core);
    core.bound_server_wallet_id = kServerId;
    core.pending_send_challenge.emplace(PendingSendChallenge{
        SecureString("capability"), server_auth::binding_hash(kBinding).value(),
        h.wallets().full_verified_id, h.clock().monotonic_now() + seconds(120)});
}
// The capability still held, but the idle limit reached: the guard locks.
void send_capability_idle(CoreHarness& h, SecurityCore& core) {
    send_capability(h, core);
    h.clock().advance(seconds(900));
}
// Locked with the bound server wallet kept, as lock_wallet leaves it.
void send_locked(CoreHarness& h, SecurityCore& core) {
    send_capability(h, core);
    lock_wallet(core);
}

// The three words the pending creation asks for, or one of them wrong.
void confirm_creation(SecurityCore& core, bool right) {
    const PendingCreation& pending = *core.pending_creation;
    const std::string id = pending.wallet.info.wallet_id;
    const auto indices = pending.verification_indices;
    const auto phrase = recovery_words(pending.wallet.keys.mnemonic());
    std::vector<SecureString> words;
    for (std::uint64_t p : indices) words.emplace_back(phrase.at(p - 1));
    if (!right) words[1] = SecureString("zoo?");
    ASSERT_EQ(bool(verify_recovery_words(core, id, indices, std::move(words))), right);
}

// Commits the pending restore under a valid grant for its request.
void commit_granted_restore(SecurityCore& core) {
    const PendingRestore& pending = *core.pending_restore;
    const std::string attempt_id = pending.attempt_id;
    test::GrantTerms terms;
    terms.request_hash = pending.request_hash;
    terms.issued = unix_now_ms(core).value() - 100;
    terms.expires = terms.issued + 30000;
    const auto grant = test::sign_restore_grant(test::restore_grant_json(terms));
    const auto info =
        commit_wallet_restore(core, attempt_id, grant.payload_base64, grant.signature_base64);
    ASSERT_TRUE(info) << info.error().to_string();
}

// A signing request that reaches the send check with a token that never
// holds; the check must stop at `stage`.
std::function<void(CoreHarness&, SecurityCore&)> send_check_stops_at(SendFailureStage stage) {
    return [stage](CoreHarness&, SecurityCore& core) {
        ASSERT_FALSE(
            sign_authorized_canonical_authorization(core, "{}", kBinding, "capability", "token"));
        EXPECT_EQ(core.send_failure_stage, stage);
    };
}

TEST(CoreGeneration, EveryChangeTheCoreMakesAdvancesItAsListed) {
    const Row rows[] = {
        // Lock, hold and the status clean-up.
        {"lock_wallet (unlocked)", unlocked, [](auto&, auto& c) { lock_wallet(c); }, 1},
        {"lock_wallet (already locked)", nothing, [](auto&, auto& c) { lock_wallet(c); }, 1},
        {"security_event_lock", unlocked, [](auto&, auto& c) { security_event_lock(c); }, 1},
        {"status (locked)", nothing, [](auto&, auto& c) { security_status(c); }, 1},
        {"status (hold)", hold, [](auto&, auto& c) { security_status(c); }, 1},
        {"status (unlocked, in time)", unlocked, [](auto&, auto& c) { security_status(c); }, 0},
        {"status (unlocked, idle expired)", unlocked_idle,
         [](auto&, auto& c) { security_status(c); }, 1},
        // Expiry of the pending profile name.
        {"status (locked) with the profile name expiring", profile_expiring,
         [](auto&, auto& c) { security_status(c); }, 2},
        {"idle tick with the profile name expiring", profile_expiring,
         [](auto&, auto& c) { idle_tick(c); }, 1},
        // Idle lock and its neighbours.
        {"idle tick (nothing to do)", unlocked, [](auto&, auto& c) { idle_tick(c); }, 0},
        {"idle tick that locks", unlocked_idle, [](auto&, auto& c) { idle_tick(c); }, 1},
        {"heartbeat", unlocked, [](auto&, auto& c) { activity_heartbeat(c); }, 0},
        {"heartbeat past the limit", unlocked_idle, [](auto&, auto& c) { activity_heartbeat(c); },
         0},
        {"guard", unlocked, [](auto&, auto& c) { (void)guard(c); }, 0},
        // Sessions.
        {"unlock_wallet", nothing,
         [](CoreHarness& h, SecurityCore& c) {
             ASSERT_TRUE(unlock_wallet(c, h.wallets().full_verified_id, password()));
         },
         1},
        {"unlock_wallet, wrong password", nothing,
         [](CoreHarness& h, SecurityCore& c) {
             ASSERT_FALSE(unlock_wallet(c, h.wallets().full_verified_id, password("wrong!")));
         },
         0},
        {"switch_wallet", unlocked,
         [](CoreHarness& h, SecurityCore& c) {
             ASSERT_TRUE(switch_wallet(c, h.wallets().watch_only_id));
         },
         2},
        {"switch_wallet, unknown wallet", unlocked,
         [](auto&, SecurityCore& c) { ASSERT_FALSE(switch_wallet(c, std::string(32, 'c'))); }, 0},
        {"bind_server_wallet", unlocked,
         [](CoreHarness& h, SecurityCore& c) {
             ASSERT_TRUE(bind_server_wallet(c, h.wallets().full_verified_id, kServerId));
         },
         1},
        {"bind_server_wallet, refused", unlocked,
         [](CoreHarness& h, SecurityCore& c) {
             ASSERT_FALSE(bind_server_wallet(c, h.wallets().full_verified_id, "short"));
         },
         0},
        {"remove_local_wallet, the active one", unlocked,
         [](CoreHarness& h, SecurityCore& c) {
             ASSERT_TRUE(remove_local_wallet(c, h.wallets().full_verified_id, password()));
         },
         2},
        {"remove_local_wallet, another one", unlocked,
         [](CoreHarness& h, SecurityCore& c) {
             ASSERT_TRUE(remove_local_wallet(c, h.wallets().watch_only_id, password()));
         },
         0},
        {"list_local_wallets", unlocked,
         [](auto&, SecurityCore& c) { ASSERT_TRUE(list_local_wallets(c)); }, 0},
        {"get_public_wallet_info", unlocked,
         [](auto&, SecurityCore& c) { ASSERT_TRUE(get_public_wallet_info(c)); }, 0},
        {"verify_active_password", unlocked,
         [](auto&, SecurityCore& c) { ASSERT_TRUE(verify_active_password(c, password())); }, 0},
        // Creation: its lock, once more after it, and the confirmation.
        {"create_wallet", unlocked,
         [](auto&, SecurityCore& c) { ASSERT_TRUE(create_wallet(c, password(), "New")); }, 2},
        {"create_wallet, password too short", unlocked,
         [](auto&, SecurityCore& c) { ASSERT_FALSE(create_wallet(c, password("short"), "New")); },
         0},
        {"verify_recovery_words confirming the creation", creation_pending,
         [](auto&, SecurityCore& c) { confirm_creation(c, true); }, 1},
        {"verify_recovery_words, a wrong word", creation_pending,
         [](auto&, SecurityCore& c) { confirm_creation(c, false); }, 0},
        // Restore and watch-only import.
        {"commit_wallet_restore", restore_prepared,
         [](auto&, SecurityCore& c) { commit_granted_restore(c); }, 1},
        {"import_watch_only_wallet", unlocked,
         [](auto&, SecurityCore& c) {
             ASSERT_TRUE(import_watch_only_wallet(c, kSignetAddress, "address", "signet", "Cold"));
         },
         2},
        // The profile name's cancel, with and without a request to drop.
        {"cancel_profile_name (pending)", profile_pending,
         [](auto&, SecurityCore& c) { cancel_profile_name(c); }, 1},
        {"cancel_profile_name (none pending)", nothing,
         [](auto&, SecurityCore& c) { cancel_profile_name(c); }, 1},
        // The send check: its guard's refusal purges; a later refusal does not.
        {"send check, guard finds the idle limit", send_capability_idle,
         send_check_stops_at(SendFailureStage::WalletLocked), 1},
        {"send check, guard finds the core locked", send_locked,
         send_check_stops_at(SendFailureStage::WalletLocked), 1},
        {"send check, token refused after the guard", send_capability,
         send_check_stops_at(SendFailureStage::TokenUnusable), 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CoreHarness h;
        auto core = h.lock();
        row.arrange(h, *core);
        const std::uint64_t before = core->generation;
        row.act(h, *core);
        EXPECT_EQ(core->generation - before, row.growth);
    }
}

}  // namespace
}  // namespace ombrevale
