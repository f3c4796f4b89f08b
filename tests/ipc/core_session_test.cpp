// Wallet sessions over a real vault file sealed once per program: unlock,
// switch, list, describe, remove, bind and the password re-check.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <fstream>
#include <string>

#include "ipc/core_session.h"
#include "ipc/core_state.h"
#include "platform/random.h"
#include "primitives/crypto/ed25519.h"
#include "primitives/encoding/base64.h"
#include "primitives/encoding/hex.h"
#include "server_auth/display_name_store.h"
#include "server_auth/profile_name.h"
#include "support/core_harness.h"
#include "support/dev_keys.h"

namespace ombrevale {
namespace {

using std::chrono::seconds;
using test::CoreHarness;
using test::password;

// Server identifier used by arrange_flows and the bind tests. It has 36 characters, the length
// bind_server_wallet accepts; 35 and 37 are refused further down.
const std::string kServerId = "123e4567-e89b-12d3-a456-426614174000";

// Sets every pending flow and session field on the core, so each test can check which fields an
// operation clears and which it keeps. Each flow carries a clone of the harness's verified wallet,
// so the harness's own wallet stays in place.
void arrange_flows(CoreHarness& h, SecurityCore& core) {
    // Deadlines sit an hour past the fake clock's current time, so no flow expires on its own
    // during a test. Any flow that disappears was cleared by the operation under test.
    const MonotonicInstant far = h.clock().monotonic_now() + std::chrono::hours(1);
    const auto& wallet = *h.wallets().verified_wallet;
    core.pending_creation.emplace(
        PendingCreation{wallet.clone(), SecureString("pw"), {1, 2, 3}, far});
    core.pending_restore.emplace(
        PendingRestore{"a", "b", wallet.clone(), SecureString("pw"), far, 1});
    core.pending_send_challenge.emplace(PendingSendChallenge{SecureString("c"), "h", "w", far});
    core.auto_lock_sync_nonce = "nonce";
    core.pending_profile_name.emplace(PendingProfileName{"p", "n", far});
    core.bound_server_wallet_id = kServerId;
}

// Starts locked, with a security hold and one counted failure, and checks that a correct unlock
// resets all of that.
TEST(CoreSession, UnlockOpensTheWalletAndStartsAFreshSession) {
    CoreHarness h;
    auto core = h.lock();
    const auto& w = h.wallets();
    arrange_flows(h, *core);
    security_event_lock(*core);  // unlocking also leaves a hold
    // Flows are set again after the security lock, so the unlock below meets every one of them
    // set, whatever the lock itself cleared.
    arrange_flows(h, *core);
    register_password_failure(*core);
    // One failure starts a back-off that one second lifts (see the removal test), so two seconds
    // leave the unlock free to run.
    h.clock().advance(seconds(2));
    const std::uint64_t generation = core->generation;

    // The unlock succeeds despite the earlier hold and failure. It resets the failure count,
    // stamps last_activity with the advanced clock and raises generation by exactly one.
    const auto info = unlock_wallet(*core, w.full_verified_id, password());
    ASSERT_TRUE(info) << info.error().to_string();
    EXPECT_EQ(*info, w.verified_wallet->info);
    EXPECT_EQ(core->activity.state, LockState::Unlocked);
    EXPECT_EQ(core->active_wallet_id, w.full_verified_id);
    EXPECT_EQ(core->unlocked_wallet->info, w.verified_wallet->info);
    EXPECT_EQ(core->activity.auto_lock, AutoLockPolicy::Minutes30);  // as stored
    EXPECT_EQ(core->activity.failed_password_count, 0);
    EXPECT_EQ(core->activity.last_activity, h.clock().monotonic_now());
    EXPECT_EQ(core->generation, generation + 1);
    EXPECT_FALSE(core->bound_server_wallet_id.has_value());
    EXPECT_FALSE(core->pending_creation.has_value());
    EXPECT_FALSE(core->pending_profile_name.has_value());
    EXPECT_FALSE(core->pending_send_challenge.has_value());
    EXPECT_FALSE(core->auto_lock_sync_nonce.has_value());
    EXPECT_TRUE(core->pending_restore.has_value());  // unlock leaves a restore
}

// The second full wallet has "never" stored as its auto-lock policy, and the session must take it
// as fifteen minutes.
TEST(CoreSession, UnlockReplacesAnUnlockedWalletAndLoadsAStoredNeverAsFifteenMinutes) {
    CoreHarness h;
    auto core = h.lock();
    const auto& w = h.wallets();
    h.arrange_unlocked(*core);
    // A policy unlike both stored ones shows that the new wallet's stored policy replaces the
    // session's, rather than being carried over.
    core->activity.auto_lock = AutoLockPolicy::Hour1;
    const auto info = unlock_wallet(*core, w.full_unverified_id, password());
    ASSERT_TRUE(info) << info.error().to_string();
    EXPECT_EQ(core->unlocked_wallet->info.wallet_id, w.full_unverified_id);
    EXPECT_EQ(core->active_wallet_id, w.full_unverified_id);
    EXPECT_EQ(core->activity.auto_lock, AutoLockPolicy::Minutes15);
}

TEST(CoreSession, UnlockFailuresPassTheVaultErrorAndCountOnlyAWrongPassword) {
    CoreHarness h;
    const auto& w = h.wallets();
    // An upper-cased copy of a valid id passes the shape check but is not found. A 31-character
    // prefix fails as invalid, while 32 zeros reach the lookup.
    std::string upper = w.full_verified_id;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    struct Case {
        std::string id;
        std::string password;
        ErrorKind error;
        int counted;
    } cases[] = {
        {w.full_verified_id.substr(0, 31), std::string(test::kVaultPassword),
         ErrorKind::InvalidWalletId, 0},
        {upper, std::string(test::kVaultPassword), ErrorKind::WalletNotFound, 0},
        {std::string(32, '0'), std::string(test::kVaultPassword), ErrorKind::WalletNotFound, 0},
        {w.watch_only_id, std::string(test::kVaultPassword), ErrorKind::WatchOnlyNotAllowed, 0},
        {w.full_verified_id, "not the password", ErrorKind::VaultAuthenticationFailed, 1},
    };
    // Each case takes its own lock and starts from fresh flows, so one case's outcome cannot leak
    // into the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        auto core = h.lock();
        arrange_flows(h, *core);
        // Fresh activity clears any count or back-off left by an earlier case, so the
        // wrong-password case counts exactly one.
        core->activity = ActivityState::initial(h.clock().monotonic_now());
        const std::uint64_t generation = core->generation;
        const auto result = unlock_wallet(*core, c.id, password(c.password));
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().kind(), c.error);
        EXPECT_EQ(core->activity.failed_password_count, c.counted);
        EXPECT_EQ(core->activity.state, LockState::Locked);
        // A failed unlock never raises generation, whichever error it returns.
        EXPECT_EQ(core->generation, generation);
        // Only the pending creation is dropped, whatever the outcome.
        EXPECT_FALSE(core->pending_creation.has_value());
        EXPECT_TRUE(core->pending_restore.has_value());
        EXPECT_TRUE(core->pending_profile_name.has_value());
        EXPECT_EQ(core->bound_server_wallet_id, kServerId);
    }
}

// The vault file is overwritten with text that is not JSON before any lock is taken.
TEST(CoreSession, UnlockPassesABrokenVaultsErrorUnchanged) {
    CoreHarness h;
    { std::ofstream(h.vault_path(), std::ios::trunc) << "{not json"; }
    auto core = h.lock();
    const auto result = unlock_wallet(*core, h.wallets().full_verified_id, password());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind(), ErrorKind::SerializationError);
    // A vault that cannot be read is not a password failure, so nothing is counted.
    EXPECT_EQ(core->activity.failed_password_count, 0);
}

// Switching from an unlocked session with every flow set, then checking that the switch locks and
// clears them.
TEST(CoreSession, SwitchLocksAndMakesTheChosenWalletActive) {
    CoreHarness h;
    auto core = h.lock();
    const auto& w = h.wallets();
    h.arrange_unlocked(*core);
    arrange_flows(h, *core);
    // The clock moves 30 seconds first, so the last_activity check shows the switch restamps it to
    // the current time.
    h.clock().advance(seconds(30));
    const std::uint64_t generation = core->generation;

    ASSERT_TRUE(switch_wallet(*core, w.full_unverified_id));
    EXPECT_EQ(core->activity.state, LockState::Locked);
    EXPECT_EQ(core->active_wallet_id, w.full_unverified_id);
    EXPECT_EQ(core->activity.auto_lock, AutoLockPolicy::Minutes15);  // stored "never"
    EXPECT_EQ(core->activity.last_activity, h.clock().monotonic_now());
    // A switch raises generation by two, against one for an unlock.
    EXPECT_EQ(core->generation, generation + 2);
    EXPECT_FALSE(core->unlocked_wallet.has_value());
    EXPECT_FALSE(core->bound_server_wallet_id.has_value());
    EXPECT_FALSE(core->pending_creation.has_value());
    EXPECT_FALSE(core->pending_restore.has_value());
}

// Selecting the wallet that is already active still locks it. The policy stays the thirty minutes
// stored for that wallet.
TEST(CoreSession, SwitchToTheActiveWalletStillLocks) {
    CoreHarness h;
    auto core = h.lock();
    h.arrange_unlocked(*core);
    ASSERT_TRUE(switch_wallet(*core, h.wallets().full_verified_id));
    EXPECT_EQ(core->activity.state, LockState::Locked);
    EXPECT_EQ(core->activity.auto_lock, AutoLockPolicy::Minutes30);
}

// A well-shaped id that is not in the vault. The refusal leaves the lock state, active wallet,
// binding and generation untouched.
TEST(CoreSession, SwitchToAnUnknownWalletChangesNothing) {
    CoreHarness h;
    auto core = h.lock();
    h.arrange_unlocked(*core);
    core->bound_server_wallet_id = kServerId;
    const auto result = switch_wallet(*core, std::string(32, 'a'));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().to_string(), "wallet not found");
    EXPECT_EQ(core->activity.state, LockState::Unlocked);
    EXPECT_EQ(core->active_wallet_id, h.wallets().full_verified_id);
    EXPECT_EQ(core->bound_server_wallet_id, kServerId);
    EXPECT_EQ(core->generation, 0u);
}

// Stores `name` as the wallet's granted display name, signed with the
// development server key A that the test build pins.
void store_display_name(const CoreHarness& h, const PublicWalletInfo& wallet,
                        std::string_view name) {
    // The same 64-character salt goes into the name commitment and into the store, so the
    // commitment can be checked against the name later.
    const std::string salt(64, 'a');
    // The grant names the wallet's device public key and the commitment to `name`. Changing either
    // makes the stored label fail its check.
    const std::string grant =
        R"({"domain":"OMBREVALE-PROFILE-NAME-GRANT-v1","walletId":"srv","devicePublicKey":")" +
        wallet.device_public_key + R"(","proofHash":")" + std::string(64, 'c') +
        R"(","nameCommitment":")" + *server_auth::name_commitment(name, salt) +
        R"(","issuedAt":1000,"expiresAt":16000,"factor":"none","mfaRequired":false})";
    // The key pair is rebuilt from the pinned development seed, so its public key matches the one
    // a default core checks labels against.
    const auto server_a =
        crypto::Ed25519KeyPair::from_seed(*encoding::hex_decode(testing::kDevServerSeedAHex));
    // A byte view over the grant text. The same bytes are signed and base64-encoded, so the
    // signature covers exactly what is stored.
    const std::span<const std::uint8_t> grant_bytes(
        reinterpret_cast<const std::uint8_t*>(grant.data()), grant.size());
    OsRandom random;
    // The label is written beside the vault through the harness's provider. A failed write stops
    // the calling test here.
    const server_auth::DisplayNameStore store(h.vault_path(), h.provider_ptr(), random);
    ASSERT_TRUE(store.write(wallet, server_a.public_key(), name, salt,
                            encoding::base64_encode(grant_bytes),
                            encoding::base64_encode(server_a.sign(grant_bytes))));
}

TEST(CoreSession, ListGivesTheStoredOrderWithReadableDisplayNames) {
    CoreHarness h;
    const auto& w = h.wallets();
    // The lock is a temporary released at the end of this statement. This first listing supplies
    // the stored infos that labels are written for.
    auto stored = list_local_wallets(*h.lock());
    ASSERT_TRUE(stored) << stored.error().to_string();
    ASSERT_EQ(stored->size(), 3u);
    store_display_name(h, (*stored)[0], "Alice");
    store_display_name(h, (*stored)[1], "Bob");
    // The second wallet's label is damaged: its read fails and is ignored.
    const auto context = server_auth::label_context((*stored)[1]);
    const auto paths = server_auth::DisplayNameStore::path(h.vault_path(), *context);
    std::ofstream(paths->label, std::ios::trunc) << "{}";

    auto core = h.lock();
    const auto list = list_local_wallets(*core);
    ASSERT_TRUE(list) << list.error().to_string();
    ASSERT_EQ(list->size(), 3u);
    EXPECT_EQ((*list)[0].wallet_id, w.full_verified_id);
    EXPECT_EQ((*list)[0].wallet_name, "Alice");
    EXPECT_EQ((*list)[1].wallet_id, w.full_unverified_id);
    EXPECT_EQ((*list)[1].wallet_name, default_wallet_name());
    EXPECT_EQ((*list)[2].wallet_id, w.watch_only_id);  // no label context at all
    // The watch-only wallet has no label context, so its stored name is shown as is.
    EXPECT_EQ((*list)[2].wallet_name, "Watched");
    // Listing reads only: generation stays zero and the core stays locked.
    EXPECT_EQ(core->generation, 0u);
    EXPECT_EQ(core->activity.state, LockState::Locked);
}

TEST(CoreSession, ListWithoutAUsableServerKeyShowsStoredNames) {
    CoreHarness h;
    const auto first = list_local_wallets(*h.lock());
    ASSERT_TRUE(first);
    store_display_name(h, (*first)[0], "Alice");
    // A second core over the same vault, with its own fake clock and random source but altered
    // server keys.
    auto store = VaultStore::create(h.vault_path(), h.provider_ptr());
    ASSERT_TRUE(store);
    ServerKeys keys = ServerKeys::built_in();
    keys.key_a_hex.pop_back();  // 63 digits: not a key
    SharedCore shared(std::move(*store), CoreServices{std::make_shared<test::FakeClock>(),
                                                      std::make_shared<OsRandom>(), keys});
    const auto list = list_local_wallets(**shared.lock());
    ASSERT_TRUE(list);
    // Without a parsable key A, the label signed with A is not shown. The first wallet keeps the
    // name it has without a label.
    EXPECT_EQ((*list)[0].wallet_name, default_wallet_name());
}

TEST(CoreSession, ListOfAMissingVaultIsEmptyAndOfABrokenOneAnError) {
    // The empty-vault harness has no vault file yet.
    CoreHarness h(CoreHarness::Vault::Empty);
    auto core = h.lock();
    const auto empty = list_local_wallets(*core);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
    { std::ofstream(h.vault_path()) << "[]"; }
    // "[]" parses as JSON but not as a vault, so the listing fails instead of reading as empty.
    EXPECT_EQ(list_local_wallets(*core).error().kind(), ErrorKind::SerializationError);
}

TEST(CoreSession, PublicInfoOfTheUnlockedOrTheLockedWatchOnlyWallet) {
    CoreHarness h;
    auto core = h.lock();
    const auto& w = h.wallets();
    // A fresh core is locked with a full wallet active, so nothing can be described.
    EXPECT_EQ(get_public_wallet_info(*core).error().to_string(), "wallet is locked");

    h.arrange_unlocked(*core);
    const auto unlocked = get_public_wallet_info(*core);
    ASSERT_TRUE(unlocked);
    EXPECT_EQ(*unlocked, w.verified_wallet->info);
    // The guard is not run: an idle expiry does not hide the description.
    h.clock().advance(seconds(5000));
    EXPECT_TRUE(get_public_wallet_info(*core));

    lock_wallet(*core);  // full wallet active, nothing unlocked
    EXPECT_EQ(get_public_wallet_info(*core).error().kind(), ErrorKind::WalletLocked);

    // The switch locks, yet a watch-only wallet is described from its stored public record without
    // any unlock.
    ASSERT_TRUE(switch_wallet(*core, w.watch_only_id));
    const auto watched = get_public_wallet_info(*core);
    ASSERT_TRUE(watched);
    EXPECT_EQ(watched->wallet_id, w.watch_only_id);
    EXPECT_EQ(watched->wallet_kind, WalletKind::WatchOnly);
}

// Removes the unlocked, active wallet with every flow set, then checks which session fields go and
// which stay.
TEST(CoreSession, RemovingTheActiveWalletLocksAndForgetsIt) {
    CoreHarness h;
    auto core = h.lock();
    const auto& w = h.wallets();
    h.arrange_unlocked(*core);
    arrange_flows(h, *core);
    const std::uint64_t generation = core->generation;

    ASSERT_TRUE(remove_local_wallet(*core, w.full_verified_id, password()));
    EXPECT_EQ(core->activity.state, LockState::Locked);
    // Like a switch, removing the active wallet raises generation by two.
    EXPECT_EQ(core->generation, generation + 2);
    EXPECT_FALSE(core->unlocked_wallet.has_value());
    EXPECT_FALSE(core->active_wallet_id.has_value());
    EXPECT_FALSE(core->bound_server_wallet_id.has_value());
    // The profile-name flow is cleared along with the binding. The four fields below survive the
    // removal.
    EXPECT_FALSE(core->pending_profile_name.has_value());
    // Left in place by a removal.
    EXPECT_TRUE(core->pending_creation.has_value());
    EXPECT_TRUE(core->pending_restore.has_value());
    EXPECT_TRUE(core->pending_send_challenge.has_value());
    EXPECT_TRUE(core->auto_lock_sync_nonce.has_value());

    const auto list = list_local_wallets(*core);
    ASSERT_TRUE(list);
    // The vault now lists only the other two wallets.
    EXPECT_EQ(list->size(), 2u);
}

TEST(CoreSession, RemovingAnotherWalletLeavesTheSessionOpen) {
    CoreHarness h;
    auto core = h.lock();
    h.arrange_unlocked(*core);
    // The password text is not the vault's, yet the watch-only removal succeeds.
    ASSERT_TRUE(remove_local_wallet(*core, h.wallets().watch_only_id, password("ignored")));
    EXPECT_EQ(core->activity.state, LockState::Unlocked);
    // Removing a wallet other than the active one keeps the session unlocked and leaves generation
    // at zero.
    EXPECT_EQ(core->generation, 0u);
    EXPECT_TRUE(core->unlocked_wallet.has_value());
}

// Removal is a password check like any other: throttled and counted.
TEST(CoreSession, RemovalCountsAWrongPasswordAndRespectsTheBackoff) {
    CoreHarness h;
    auto core = h.lock();
    const auto& w = h.wallets();
    // A single wrong password is enough to make lockout_active report a back-off.
    const auto wrong = remove_local_wallet(*core, w.full_verified_id, password("guess number one"));
    ASSERT_FALSE(wrong);
    EXPECT_EQ(wrong.error().kind(), ErrorKind::VaultAuthenticationFailed);
    EXPECT_EQ(core->activity.failed_password_count, 1);
    EXPECT_TRUE(lockout_active(*core));

    // During the back-off nothing is removed, not even a watch-only wallet
    // that needs no password, and nothing is counted.
    for (const std::string& id : {w.full_verified_id, w.watch_only_id}) {
        const auto refused = remove_local_wallet(*core, id, password());
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().kind(), ErrorKind::SecurityHoldActive);
    }
    EXPECT_EQ(core->activity.failed_password_count, 1);
    // All three wallets are still in the vault after the refused removals.
    EXPECT_EQ(list_local_wallets(*core)->size(), 3u);

    // One second lifts the back-off, and the correct password then removes the wallet.
    h.clock().advance(seconds(1));
    EXPECT_TRUE(remove_local_wallet(*core, w.full_verified_id, password()));
}

TEST(CoreSession, RemovalPassesOtherVaultRefusalsUncounted) {
    CoreHarness h;
    auto core = h.lock();
    const auto& w = h.wallets();
    // Recovery words never confirmed: the vault refuses.
    EXPECT_EQ(remove_local_wallet(*core, w.full_unverified_id, password()).error().kind(),
              ErrorKind::InvalidSigningRequest);
    // A well-shaped id that is absent gives WalletNotFound.
    EXPECT_EQ(remove_local_wallet(*core, std::string(32, 'b'), password()).error().kind(),
              ErrorKind::WalletNotFound);
    // Neither refusal is a password failure, so nothing is counted and nothing is removed.
    EXPECT_EQ(core->activity.failed_password_count, 0);
    EXPECT_EQ(list_local_wallets(*core)->size(), 3u);
}

TEST(CoreSession, BindRecordsAServerIdentifierOfTheRightShape) {
    CoreHarness h;
    auto core = h.lock();
    const auto& w = h.wallets();
    h.arrange_unlocked(*core);
    // A pending profile-name flow that a successful bind must discard.
    core->pending_profile_name.emplace(
        PendingProfileName{"p", "n", h.clock().monotonic_now() + seconds(60)});
    // An identifier made only of dashes is accepted. Only its length and characters are checked,
    // not where the dashes fall.
    ASSERT_TRUE(bind_server_wallet(*core, w.full_verified_id, std::string(36, '-')));
    EXPECT_EQ(core->bound_server_wallet_id, std::string(36, '-'));
    // The unlocked arrangement leaves generation at zero, so a bind adds exactly one.
    EXPECT_EQ(core->generation, 1u);
    EXPECT_FALSE(core->pending_profile_name.has_value());
    // Binding again replaces the earlier identifier.
    ASSERT_TRUE(bind_server_wallet(*core, w.full_verified_id, kServerId));
    EXPECT_EQ(core->bound_server_wallet_id, kServerId);
}

TEST(CoreSession, BindRefusalsDiscardTheSendChallengeAndSyncNonce) {
    CoreHarness h;
    const auto& w = h.wallets();
    // Wrong lengths, a character outside the accepted set in the last place, and a local id that
    // is not the active wallet.
    const std::pair<std::string, std::string> refused[] = {
        {w.full_verified_id, std::string(35, '-')},
        {w.full_verified_id, std::string(37, '-')},
        {w.full_verified_id, "123e4567-e89b-12d3-a456-42661417400z"},
        {w.full_unverified_id, kServerId},  // not the active wallet, though unlocked
    };
    for (const auto& [local, server] : refused) {
        SCOPED_TRACE(local + " " + server);
        auto core = h.lock();
        h.arrange_unlocked(*core);
        arrange_flows(h, *core);
        // A preset binding, so the test can check that a refusal leaves it as it was.
        core->bound_server_wallet_id = "kept";
        const std::uint64_t generation = core->generation;
        const auto result = bind_server_wallet(*core, local, server);
        ASSERT_FALSE(result);
        // Every refusal reports the same error text, whatever the cause.
        EXPECT_EQ(result.error().to_string(), "invalid signing request");
        // Even a refused bind discards the send challenge and the sync nonce, while the binding
        // and generation stay unchanged.
        EXPECT_FALSE(core->pending_send_challenge.has_value());
        EXPECT_FALSE(core->auto_lock_sync_nonce.has_value());
        EXPECT_EQ(core->bound_server_wallet_id, "kept");
        EXPECT_EQ(core->generation, generation);
    }
}

TEST(CoreSession, BindRunsTheGuardAndTheBindCapability) {
    CoreHarness h;
    auto core = h.lock();
    const auto& w = h.wallets();
    // On a locked core the guard refuses before the identifier is looked at.
    EXPECT_EQ(bind_server_wallet(*core, w.full_verified_id, kServerId).error().kind(),
              ErrorKind::WalletLocked);

    h.arrange_unlocked(*core);
    // 900 idle seconds are enough for the guard to refuse. It also sets idle_lock_pending rather
    // than leaving the session usable.
    h.clock().advance(seconds(900));
    EXPECT_EQ(bind_server_wallet(*core, w.full_verified_id, kServerId).error().kind(),
              ErrorKind::WalletLocked);
    EXPECT_TRUE(core->activity.idle_lock_pending);

    // Unlocking again clears the idle state, so only the capability decides the next call.
    h.arrange_unlocked(*core);
    // With the flag cleared on a full wallet, bind reports WatchOnlyNotAllowed. The capability
    // flag decides, not the wallet kind.
    core->unlocked_wallet->info.capabilities.can_bind_server = false;
    EXPECT_EQ(bind_server_wallet(*core, w.full_verified_id, kServerId).error().kind(),
              ErrorKind::WatchOnlyNotAllowed);
    EXPECT_FALSE(core->bound_server_wallet_id.has_value());
}

TEST(CoreSession, PasswordRecheckGivesAnIndependentCopyAndChangesNoState) {
    CoreHarness h;
    auto core = h.lock();
    h.arrange_unlocked(*core);
    // A counted failure and ten elapsed seconds give a state the recheck must leave alone. The ten
    // seconds also end the back-off.
    register_password_failure(*core);
    h.clock().advance(seconds(10));
    const ActivityState before = core->activity;

    auto copy = verify_active_password(*core, password());
    ASSERT_TRUE(copy) << copy.error().to_string();
    EXPECT_EQ(copy->info.wallet_id, h.wallets().full_verified_id);
    EXPECT_EQ(copy->keys.mnemonic(), core->unlocked_wallet->keys.mnemonic());
    // Equal words at a different address show the copy owns its own buffer, apart from the
    // session's wallet.
    EXPECT_NE(copy->keys.mnemonic().data(), core->unlocked_wallet->keys.mnemonic().data());
    EXPECT_EQ(core->activity.failed_password_count, before.failed_password_count);
    EXPECT_EQ(core->activity.last_activity, before.last_activity);
    // A successful recheck does not count as activity: last_activity and generation stay
    // unchanged.
    EXPECT_EQ(core->generation, 0u);
}

TEST(CoreSession, PasswordRecheckRefusals) {
    CoreHarness h;
    auto core = h.lock();
    // Locked: the guard refuses.
    EXPECT_EQ(verify_active_password(*core, password()).error().kind(), ErrorKind::WalletLocked);

    h.arrange_unlocked(*core);
    // Counting provider unprotect calls shows whether the vault was opened at all.
    const int unprotects = h.provider().unprotect_calls();
    // Blanks only (Unicode White_Space included): refused without the vault, not counted.
    const auto blank = verify_active_password(*core, password(" \t\xE3\x80\x80\n"));
    EXPECT_EQ(blank.error().to_string(), "vault authentication failed");
    EXPECT_EQ(core->activity.failed_password_count, 0);
    EXPECT_EQ(h.provider().unprotect_calls(), unprotects);

    // A wrong password counts and starts the back-off, which then refuses first.
    EXPECT_EQ(verify_active_password(*core, password("wrong but long")).error().kind(),
              ErrorKind::VaultAuthenticationFailed);
    EXPECT_EQ(core->activity.failed_password_count, 1);
    // During the back-off even the right password is refused before any check.
    EXPECT_EQ(verify_active_password(*core, password()).error().kind(),
              ErrorKind::SecurityHoldActive);
    // One second ends the back-off.
    h.clock().advance(seconds(1));

    // Unlocked without an active wallet (cannot arise through the operations).
    core->active_wallet_id.reset();
    EXPECT_EQ(verify_active_password(*core, password()).error().kind(), ErrorKind::WalletLocked);

    // After a security lock the hold is reported rather than the lock, so the hold check comes
    // first.
    security_event_lock(*core);
    EXPECT_EQ(verify_active_password(*core, password()).error().kind(),
              ErrorKind::SecurityHoldActive);
}

}  // namespace
}  // namespace ombrevale
