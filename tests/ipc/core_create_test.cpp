// Wallet creation and recovery-word confirmation, pending and later.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "ipc/core_create.h"
#include "ipc/core_session.h"
#include "ipc/core_state.h"
#include "ipc/recovery_words.h"
#include "support/core_harness.h"

namespace ombrevale {
namespace {

using std::chrono::seconds;
using test::CoreHarness;
using test::password;

// Set as the bound server wallet id, so the tests can see creation and confirmation clear the
// binding.
const std::string kServerId = "123e4567-e89b-12d3-a456-426614174000";

// Words as a user might type them, unrelated to any phrase; used where the content must not
// matter.
std::vector<SecureString> typed(std::initializer_list<std::string_view> words) {
    std::vector<SecureString> out;
    for (std::string_view word : words) out.emplace_back(word);
    return out;
}

// The words at the given 1-based positions of the phrase, as typed.
std::vector<SecureString> words_at(std::string_view phrase,
                                   std::span<const std::uint64_t> positions) {
    // p - 1 turns the 1-based positions into indices. at() throws std::out_of_range for position 0
    // or a position past the phrase, so the cases with bad positions use typed() instead.
    const auto words = recovery_words(phrase);
    std::vector<SecureString> out;
    for (std::uint64_t p : positions) out.emplace_back(words.at(p - 1));
    return out;
}

std::string_view pending_phrase(SecurityCore& core) {
    // Requires a pending creation; the tests call it only after create_wallet has succeeded.
    return core.pending_creation->wallet.keys.mnemonic();
}

std::size_t stored_count(SecurityCore& core) {
    // value() throws if listing the vault fails, so a count is returned only from a readable
    // vault.
    return core.vault.list_wallets().value().size();
}

// ----- create_wallet ---------------------------------------------------------

TEST(CoreCreate, KeepsTheNewWalletPendingAndLocksTheCore) {
    CoreHarness h;
    auto core = h.lock();
    h.arrange_unlocked(*core);
    // A binding is set before creation so the test can check that creating a wallet clears it.
    core->bound_server_wallet_id = kServerId;
    const std::uint64_t generation = core->generation;
    const std::size_t stored = stored_count(*core);

    // Leading blanks and the trailing " \n" are trimmed, so the stored name is "Savings".
    const auto created = create_wallet(*core, password(), "  Savings \n");
    ASSERT_TRUE(created) << created.error().to_string();
    EXPECT_EQ(created->wallet.wallet_name, "Savings");
    EXPECT_FALSE(created->wallet.backup_verified);
    EXPECT_EQ(created->wallet.wallet_kind, WalletKind::Full);

    const auto& pending = core->pending_creation;
    ASSERT_TRUE(pending.has_value());
    EXPECT_EQ(pending->wallet.info, created->wallet);
    EXPECT_EQ(pending->password.view(), test::kVaultPassword);
    EXPECT_EQ(pending->verification_indices, created->verification_indices);
    // The pending creation expires 900 seconds after it was made; the confirmation tests probe the
    // edges at 899 and 900 seconds.
    EXPECT_EQ(pending->expires_at, h.clock().monotonic_now() + seconds(900));
    const auto words = recovery_words(pending->wallet.keys.mnemonic());
    ASSERT_EQ(created->recovery_words.size(), 24u);
    for (std::size_t i = 0; i < words.size(); ++i)
        EXPECT_EQ(created->recovery_words[i].view(), words[i]);

    // Creating a wallet locks the core, dropping the held wallet, the active id and the server
    // binding. The new wallet is only held as pending.
    EXPECT_EQ(core->activity.state, LockState::Locked);
    EXPECT_FALSE(core->unlocked_wallet.has_value());
    EXPECT_FALSE(core->active_wallet_id.has_value());
    EXPECT_FALSE(core->bound_server_wallet_id.has_value());
    EXPECT_EQ(core->generation, generation + 2);
    EXPECT_EQ(stored_count(*core), stored);  // nothing written yet
}

TEST(CoreCreate, ChoosesThreeDistinctAscendingPositionsAndEveryPositionOverManyCreations) {
    // An empty vault is enough here, and each new creation replaces the previous pending one, so
    // 150 creations need no cleanup.
    CoreHarness h(CoreHarness::Vault::Empty);
    auto core = h.lock();
    std::set<std::uint64_t> seen;
    for (int i = 0; i < 150; ++i) {
        const auto created = create_wallet(*core, password(), "W");
        ASSERT_TRUE(created);
        const auto& p = created->verification_indices;
        // Together, 1 ≤ p[0] < p[1] < p[2] ≤ 24 proves three distinct positions within the 24
        // words, in ascending order.
        ASSERT_GE(p[0], 1u);
        ASSERT_LT(p[0], p[1]);
        ASSERT_LT(p[1], p[2]);
        ASSERT_LE(p[2], 24u);
        seen.insert(p.begin(), p.end());
    }
    // Each creation misses a given position with probability 7/8, so all 150
    // miss one of the 24 with probability below 1e-7.
    EXPECT_EQ(seen.size(), 24u);
}

TEST(CoreCreate, RefusesBeforeLockingOrAfterAsTheCheckRequires) {
    struct Case {
        const char* what;
        std::string password;
        std::string name;
        bool back_off;
        ErrorKind error;
        bool locks;
    };
    // Built from code points so the byte counts are known: é is two bytes in UTF-8 and U+1F600 is
    // four. Eleven four-byte characters are 44 bytes, yet still too short, so the length is
    // counted in characters.
    const std::string e_acute = "\u00e9";
    std::string twelve_e, eleven_four_byte, long_name;
    for (int i = 0; i < 12; ++i) twelve_e += e_acute;
    for (int i = 0; i < 11; ++i) eleven_four_byte += "\U0001F600";
    for (int i = 0; i < 65; ++i) long_name += e_acute;
    // The three refusals before the lock leave the core unlocked. The over-long name is refused
    // only after the core has locked, which is why its case uses a valid twelve-character
    // password.
    const std::vector<Case> cases = {
        {"back-off", std::string(test::kVaultPassword), "W", true, ErrorKind::SecurityHoldActive,
         false},
        {"11 four-byte characters", eleven_four_byte, "W", false, ErrorKind::PasswordTooShort,
         false},
        {"not UTF-8", std::string(12, '\xff'), "W", false, ErrorKind::PasswordTooShort, false},
        {"blank name", std::string(test::kVaultPassword), " \u3000\t", false,
         ErrorKind::InvalidSigningRequest, false},
        {"name of 65 characters", twelve_e, long_name, false, ErrorKind::InvalidSigningRequest,
         true},
    };
    for (const Case& c : cases) {
        CoreHarness h;
        auto core = h.lock();
        h.arrange_unlocked(*core);
        // Leaves a pending creation and a locked core; re-arranging unlocks again. The refused
        // creation below must drop that pending creation whichever check refuses it.
        ASSERT_TRUE(create_wallet(*core, password(), "first"));  // a creation to drop
        h.arrange_unlocked(*core);
        if (c.back_off) register_password_failure(*core);

        const auto created = create_wallet(*core, SecureString(c.password), c.name);
        ASSERT_FALSE(created) << c.what;
        EXPECT_EQ(created.error().kind(), c.error) << c.what;
        EXPECT_FALSE(core->pending_creation.has_value()) << c.what;
        EXPECT_EQ(core->activity.state, c.locks ? LockState::Locked : LockState::Unlocked)
            << c.what;
        EXPECT_EQ(core->active_wallet_id.has_value(), !c.locks) << c.what;
    }
}

// Twelve two-byte characters are 24 bytes and are accepted, while eleven four-byte characters (44
// bytes) are refused above, so the minimum is twelve characters.
TEST(CoreCreate, TakesTwelveCharactersOfTwoBytes) {
    CoreHarness h(CoreHarness::Vault::Empty);
    auto core = h.lock();
    std::string twelve_e;
    for (int i = 0; i < 12; ++i) twelve_e += "\u00e9";
    EXPECT_TRUE(create_wallet(*core, SecureString(twelve_e), "W"));
}

// ----- confirming a pending creation ------------------------------------------

TEST(CoreCreateConfirm, KeepsThePendingCreationThroughWrongAttemptsThenStoresAndUnlocks) {
    CoreHarness h;
    auto core = h.lock();
    const auto created = create_wallet(*core, password(), "Savings");
    ASSERT_TRUE(created);
    const std::string id = created->wallet.wallet_id;
    const auto positions = created->verification_indices;
    const std::string phrase(pending_phrase(*core));
    const auto right = [&] { return words_at(phrase, positions); };

    // Positions must come in the order they were issued for a pending creation: the same three
    // words in reversed order are refused.
    const std::array<std::uint64_t, 3> reversed = {positions[2], positions[1], positions[0]};
    auto capitals = right();
    std::string upper(capitals[1].view());
    // Shifts each letter of one word to upper case, so a word differing only in case is shown to
    // be refused.
    std::ranges::transform(upper, upper.begin(), [](char c) { return char(c - 'a' + 'A'); });
    capitals[1] = SecureString(upper);
    auto two_words = right();
    two_words.pop_back();
    // Three correct positions plus a fourth, 1, checks that an extra position is refused even when
    // the first three match.
    const std::array<std::uint64_t, 4> four_positions = {positions[0], positions[1], positions[2],
                                                         1};
    struct Attempt {
        const char* what;
        std::string id;
        std::vector<std::uint64_t> indices;
        std::vector<SecureString> words;
    };
    std::vector<Attempt> wrong;
    wrong.push_back({"positions in another order",
                     id,
                     {reversed.begin(), reversed.end()},
                     words_at(phrase, reversed)});
    wrong.push_back(
        {"a word in capitals", id, {positions.begin(), positions.end()}, std::move(capitals)});
    wrong.push_back({"two words", id, {positions.begin(), positions.end()}, std::move(two_words)});
    wrong.push_back(
        {"four positions", id, {four_positions.begin(), four_positions.end()}, right()});
    wrong.push_back({"another wallet",
                     h.wallets().full_verified_id,
                     {positions.begin(), positions.end()},
                     right()});
    // A wrong attempt must keep the pending creation, so the user can try again until the
    // deadline.
    for (Attempt& a : wrong) {
        const auto result = verify_recovery_words(*core, a.id, a.indices, std::move(a.words));
        ASSERT_FALSE(result) << a.what;
        EXPECT_EQ(result.error().to_string(), "invalid recovery phrase") << a.what;
        EXPECT_TRUE(core->pending_creation.has_value()) << a.what;
    }

    // Blanks around a word and a trailing line feed still match.
    auto words = right();
    // Two leading blanks and a trailing line feed around the first word are trimmed before the
    // comparison.
    words[0] = SecureString("  " + std::string(words[0].view()) + "\n");
    register_password_failure(*core);
    // One failure is counted but its lockout has already ended, so no back-off applies; a
    // successful confirmation resets the count to zero.
    core->activity.lockout_until = h.clock().monotonic_now();  // failures counted, no wait
    // Set to Hour1 so the test can see confirmation put the policy back to Minutes15.
    core->activity.auto_lock = AutoLockPolicy::Hour1;
    core->bound_server_wallet_id = kServerId;
    const std::uint64_t generation = core->generation;
    // 899 seconds after creation, one second before the 900-second deadline, the pending creation
    // is still valid.
    h.clock().advance(seconds(899));

    const auto info = verify_recovery_words(*core, id, positions, std::move(words));
    ASSERT_TRUE(info) << info.error().to_string();
    EXPECT_TRUE(info->backup_verified);
    EXPECT_EQ(info->wallet_id, id);
    EXPECT_FALSE(core->pending_creation.has_value());
    EXPECT_EQ(core->activity.state, LockState::Unlocked);
    EXPECT_EQ(core->active_wallet_id, id);
    EXPECT_EQ(core->unlocked_wallet->info, *info);
    EXPECT_EQ(core->activity.failed_password_count, 0);
    EXPECT_EQ(core->activity.auto_lock, AutoLockPolicy::Minutes15);
    EXPECT_EQ(core->activity.last_activity, h.clock().monotonic_now());
    EXPECT_FALSE(core->bound_server_wallet_id.has_value());
    // Storing and unlocking raise the generation by exactly one, and the new wallet is the last
    // entry in the vault's list.
    EXPECT_EQ(core->generation, generation + 1);
    const auto stored = core->vault.list_wallets().value();
    ASSERT_FALSE(stored.empty());
    EXPECT_EQ(stored.back(), *info);
}

TEST(CoreCreateConfirm, DropsThePendingCreationDuringTheBackOffAndAfterTheDeadline) {
    // Both ways of losing a pending creation are tried. A counted password failure gives a
    // security hold, and the failure count stays at 1. Exactly 900 seconds after creation, the
    // words are refused as an invalid phrase, so the deadline itself is already expired.
    for (const bool back_off : {true, false}) {
        CoreHarness h(CoreHarness::Vault::Empty);
        auto core = h.lock();
        const auto created = create_wallet(*core, password(), "W");
        ASSERT_TRUE(created);
        if (back_off)
            register_password_failure(*core);
        else
            h.clock().advance(seconds(900));
        const auto result =
            verify_recovery_words(*core, created->wallet.wallet_id, created->verification_indices,
                                  words_at(pending_phrase(*core), created->verification_indices));
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().kind(),
                  back_off ? ErrorKind::SecurityHoldActive : ErrorKind::InvalidRecoveryPhrase);
        EXPECT_FALSE(core->pending_creation.has_value());
        EXPECT_EQ(stored_count(*core), 0u);
        EXPECT_EQ(core->activity.failed_password_count, back_off ? 1 : 0);
    }
}

TEST(CoreCreateConfirm, KeepsThePendingCreationUnchangedWhenTheVaultRefuses) {
    CoreHarness h(CoreHarness::Vault::Empty);
    auto core = h.lock();
    const auto created = create_wallet(*core, password(), "W");
    ASSERT_TRUE(created);
    // The provider refuses its next protect call, so storing the confirmed wallet fails. The
    // pending creation must then be kept unchanged and still unverified, ready for another
    // attempt, with the core still locked and nothing stored.
    h.provider().fail_next_protect(ProtectionError::Unavailable);
    const auto result =
        verify_recovery_words(*core, created->wallet.wallet_id, created->verification_indices,
                              words_at(pending_phrase(*core), created->verification_indices));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind(), ErrorKind::OsProtectionUnavailable);
    ASSERT_TRUE(core->pending_creation.has_value());
    EXPECT_FALSE(core->pending_creation->wallet.info.backup_verified);
    EXPECT_EQ(core->activity.state, LockState::Locked);
    EXPECT_EQ(stored_count(*core), 0u);
}

TEST(CoreCreateConfirm, CancelDropsOnlyTheNamedCreation) {
    CoreHarness h(CoreHarness::Vault::Empty);
    auto core = h.lock();
    const auto created = create_wallet(*core, password(), "W");
    ASSERT_TRUE(created);
    // Cancelling with another wallet's id, or with an upper-case form of the right id, leaves the
    // creation pending; ids are compared exactly.
    cancel_wallet_creation(*core, h.wallets().full_verified_id);
    EXPECT_TRUE(core->pending_creation.has_value());
    std::string upper_id = created->wallet.wallet_id;
    std::ranges::transform(upper_id, upper_id.begin(),
                           [](char c) { return char(std::toupper(c)); });
    // Skipped when the id has no letters to change case, since the upper-case form would then
    // equal the real id.
    if (upper_id != created->wallet.wallet_id) {
        cancel_wallet_creation(*core, upper_id);
        EXPECT_TRUE(core->pending_creation.has_value());
    }
    cancel_wallet_creation(*core, created->wallet.wallet_id);
    EXPECT_FALSE(core->pending_creation.has_value());
}

// ----- confirming an unlocked wallet's words later -----------------------------

// The unlocked wallet's words at `positions`.
std::vector<SecureString> unlocked_words(SecurityCore& core,
                                         std::span<const std::uint64_t> positions) {
    // Requires an unlocked wallet; it reads the phrase of the wallet the core holds.
    return words_at(core.unlocked_wallet->keys.mnemonic(), positions);
}

TEST(CoreCreateLater, RecordsTheConfirmationInTheVaultThenInMemory) {
    CoreHarness h;
    auto core = h.lock();
    const auto& w = h.wallets();
    ASSERT_TRUE(unlock_wallet(*core, w.full_unverified_id, password()));
    const std::uint64_t generation = core->generation;
    // Later confirmation of a held wallet accepts the positions in any order, unlike a pending
    // creation, where the issued order is required.
    const std::array<std::uint64_t, 3> positions = {12, 1, 7};  // any order the caller likes
    const auto info = verify_recovery_words(*core, w.full_unverified_id, positions,
                                            unlocked_words(*core, positions));
    ASSERT_TRUE(info) << info.error().to_string();
    EXPECT_TRUE(info->backup_verified);
    EXPECT_TRUE(core->unlocked_wallet->info.backup_verified);
    // Confirming the held wallet's words changes neither the generation nor the lock state.
    EXPECT_EQ(core->generation, generation);
    EXPECT_EQ(core->activity.state, LockState::Unlocked);
    const auto stored = core->vault.list_wallets().value();
    const auto found = std::ranges::find_if(stored, [&](const PublicWalletInfo& info) {
        return info.wallet_id == w.full_unverified_id;
    });
    ASSERT_NE(found, stored.end());
    EXPECT_TRUE(found->backup_verified);
}

TEST(CoreCreateLater, LeavesTheHeldWalletUnverifiedWhenTheVaultRefuses) {
    // The held wallet is not in this (empty) vault, so the update fails.
    CoreHarness h(CoreHarness::Vault::Empty);
    auto core = h.lock();
    h.arrange_unlocked(*core);
    // Marks the held wallet unverified in memory only. The vault update then fails with
    // WalletNotFound, and the in-memory flag must stay false because memory changes only after the
    // vault has recorded the confirmation.
    core->unlocked_wallet->info.backup_verified = false;
    const std::array<std::uint64_t, 3> positions = {1, 2, 3};
    const auto info = verify_recovery_words(*core, h.wallets().full_verified_id, positions,
                                            unlocked_words(*core, positions));
    ASSERT_FALSE(info);
    EXPECT_EQ(info.error().kind(), ErrorKind::WalletNotFound);
    EXPECT_FALSE(core->unlocked_wallet->info.backup_verified);
}

TEST(CoreCreateLater, RefusesWrongRequests) {
    CoreHarness h;
    auto core = h.lock();
    h.arrange_unlocked(*core);
    const std::string id = h.wallets().full_verified_id;
    // Valid positions for the held wallet; each wrong case changes one aspect of this request.
    const std::array<std::uint64_t, 3> ok = {3, 9, 12};
    struct Case {
        const char* what;
        std::string id;
        std::vector<std::uint64_t> indices;
        std::vector<SecureString> words;
        std::string error;
        bool drops_send_state;
    };
    auto wrong_word = unlocked_words(*core, ok);
    wrong_word[2] = SecureString("zoo");
    std::vector<Case> cases;
    // The first four cases are well-formed but wrong: they answer "invalid recovery phrase" and
    // keep the pending send challenge and the sync nonce. The last three have the wrong shape or
    // the wrong wallet: they answer "invalid signing request" and drop both.
    cases.push_back({"repeated position",
                     id,
                     {5, 5, 9},
                     unlocked_words(*core, std::array<std::uint64_t, 3>{5, 5, 9}),
                     "invalid recovery phrase",
                     false});
    cases.push_back(
        {"position 0", id, {0, 1, 2}, typed({"x", "y", "z"}), "invalid recovery phrase", false});
    cases.push_back({"position beyond the phrase",
                     id,
                     {1, 2, 13},
                     typed({"x", "y", "z"}),
                     "invalid recovery phrase",
                     false});
    cases.push_back({"wrong word",
                     id,
                     {ok.begin(), ok.end()},
                     std::move(wrong_word),
                     "invalid recovery phrase",
                     false});
    cases.push_back({"four words",
                     id,
                     {ok.begin(), ok.end()},
                     typed({"a", "b", "c", "d"}),
                     "invalid signing request",
                     true});
    cases.push_back(
        {"two positions", id, {3, 9}, unlocked_words(*core, ok), "invalid signing request", true});
    cases.push_back({"another wallet",
                     h.wallets().full_unverified_id,
                     {ok.begin(), ok.end()},
                     unlocked_words(*core, ok),
                     "invalid signing request",
                     true});
    for (Case& c : cases) {
        // Both are seeded again before every case, so keeping or dropping them is observed for
        // that case alone.
        core->pending_send_challenge.emplace(
            PendingSendChallenge{SecureString("c"), "h", id, h.clock().monotonic_now()});
        core->auto_lock_sync_nonce = "nonce";
        const auto result = verify_recovery_words(*core, c.id, c.indices, std::move(c.words));
        ASSERT_FALSE(result) << c.what;
        EXPECT_EQ(result.error().to_string(), c.error) << c.what;
        EXPECT_EQ(core->pending_send_challenge.has_value(), !c.drops_send_state) << c.what;
        EXPECT_EQ(core->auto_lock_sync_nonce.has_value(), !c.drops_send_state) << c.what;
    }

    // Once the core is locked, there is no held wallet whose words could be checked, so the call
    // is refused with WalletLocked whatever the words are.
    lock_wallet(*core);
    const auto locked = verify_recovery_words(*core, id, ok, typed({"a", "b", "c"}));
    ASSERT_FALSE(locked);
    EXPECT_EQ(locked.error().kind(), ErrorKind::WalletLocked);
}

// ----- the answer's JSON -----------------------------------------------------

TEST(CoreCreate, WritesTheCreatedWalletAnswer) {
    CreatedWallet created;
    created.wallet.wallet_id = "w";
    created.recovery_words = typed({"abandon", "zoo"});
    created.verification_indices = {1, 5, 24};
    const SecureString json = created_wallet_json(created);
    const std::string text(json.view());
    // 22 characters cover `{"wallet":{"wallet_id"`, so the wallet object comes first. It is
    // followed by the recovery words and then the verification indices, which close the object.
    EXPECT_EQ(text.substr(0, 22), "{\"wallet\":{\"wallet_id\"");
    EXPECT_NE(text.find("},\"recovery_words\":[\"abandon\",\"zoo\"],"
                        "\"verification_indices\":[1,5,24]}"),
              std::string::npos);
}

}  // namespace
}  // namespace ombrevale
