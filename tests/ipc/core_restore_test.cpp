// Wallet restore under a grant signed with server key B.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "ipc/core_restore.h"
#include "ipc/core_session.h"
#include "ipc/core_state.h"
#include "primitives/crypto/ed25519.h"
#include "primitives/crypto/hash.h"
#include "primitives/encoding/base64.h"
#include "primitives/encoding/hex.h"
#include "primitives/json/json.h"
#include "support/core_harness.h"
#include "support/restore_grants.h"

namespace ombrevale {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using test::CoreHarness;
using test::GrantTerms;
using test::password;

// A phrase that none of the harness's sealed wallets uses.
constexpr std::string_view kPhrase =
    "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon "
    "about";

Result<RestorePreparation> prepare(SecurityCore& core, std::string_view phrase = kPhrase,
                                   std::string name = "Restored") {
    // An empty passphrase and the harness's vault password; the wallet name defaults to
    // "Restored".
    return prepare_wallet_restore(core, SecureString(phrase), SecureString(""), password(),
                                  std::move(name));
}

// A grant for the prepared request, valid at the wall time now_ms and
// expiring no later than the request.
GrantTerms grant_for(const RestorePreparation& prepared, std::int64_t now_ms) {
    GrantTerms terms;
    // The grant refers to the request by lowercase hex SHA-256 of the full request text.
    terms.request_hash = encoding::hex_lower(crypto::sha256(prepared.request));
    // Issued 100 ms in the past, which stays within the tolerance for issue times.
    terms.issued = now_ms - 100;
    // Capped at the request's expiry. Example: prepared at T (expiry T+300000) and committed 299 s
    // later at T+299000, the result is min(T+329000, T+300000) = T+300000.
    terms.expires = std::min(now_ms + 30000, prepared.expires_at_unix_ms);
    return terms;
}

Result<PublicWalletInfo> commit(SecurityCore& core, const RestorePreparation& prepared,
                                const GrantTerms& terms) {
    // Signed with sign_restore_grant's default key. The core receives the Base64 payload and the
    // signature.
    const auto grant = test::sign_restore_grant(test::restore_grant_json(terms));
    return commit_wallet_restore(core, prepared.attempt_id, grant.payload_base64,
                                 grant.signature_base64);
}

TEST(CoreRestore, PreparesASignedRequestAndKeepsTheWalletPending) {
    CoreHarness h;
    auto core = h.lock();
    // Read before preparing, since the request expires exactly 300000 ms after this wall time.
    const std::int64_t now_ms = unix_now_ms(*core).value();
    // Tabs, a double space and a newline between the words still yield kPhrase, as the mnemonic
    // check below shows.
    const auto prepared = prepare(*core,
                                  "abandon\tabandon abandon  abandon abandon abandon\n"
                                  "abandon abandon abandon abandon abandon about");
    ASSERT_TRUE(prepared) << prepared.error().to_string();

    EXPECT_TRUE(encoding::is_lower_hex(prepared->attempt_id, 64));
    EXPECT_EQ(prepared->expires_at_unix_ms, now_ms + 300000);
    const std::string_view tag = "OMBREVALE-WALLET-RESTORE-REQUEST-v1\n";
    ASSERT_TRUE(prepared->request.starts_with(tag));
    // The request is compact JSON with no trailing newline. It ends with the expiry, so the signed
    // bytes are fixed.
    EXPECT_EQ(prepared->request.find(' '), std::string::npos);
    EXPECT_FALSE(prepared->request.ends_with("\n"));
    EXPECT_TRUE(prepared->request.ends_with("," + std::to_string(now_ms + 300000) + "]"));

    const auto& pending = core->pending_restore;
    ASSERT_TRUE(pending.has_value());
    const PublicWalletInfo& info = pending->wallet.info;
    EXPECT_EQ(info.wallet_name, "Restored");
    EXPECT_TRUE(info.backup_verified);
    EXPECT_EQ(pending->wallet.keys.mnemonic(), kPhrase);
    EXPECT_EQ(pending->attempt_id, prepared->attempt_id);
    EXPECT_EQ(pending->request_hash, encoding::hex_lower(crypto::sha256(prepared->request)));
    EXPECT_EQ(pending->password.view(), test::kVaultPassword);
    // The monotonic deadline runs parallel to the wall-clock expiry, 300 s in both.
    EXPECT_EQ(pending->expires_at, h.clock().monotonic_now() + seconds(300));
    EXPECT_EQ(pending->expires_at_unix_ms, now_ms + 300000);

    // The array names the wallet's keys and address; the proof verifies with
    // the identity key it names, over the whole request text.
    const auto array = json::parse(std::string_view(prepared->request).substr(tag.size()));
    ASSERT_TRUE(array);
    const auto& e = array->elements();
    ASSERT_EQ(e.size(), 6u);
    EXPECT_EQ(e[0].as_string(), prepared->attempt_id);
    EXPECT_EQ(e[1].as_string(), info.wallet_identity_public_key);
    EXPECT_EQ(e[2].as_string(), info.transaction_public_key);
    EXPECT_EQ(e[3].as_string(), info.device_public_key);
    EXPECT_EQ(e[4].as_string(), info.ombrevale_address);
    EXPECT_EQ(e[5].number_token(), std::to_string(now_ms + 300000));
    const auto identity = encoding::base64_decode(info.wallet_identity_public_key);
    const auto proof = encoding::base64_decode(prepared->proof);
    ASSERT_TRUE(identity && proof);
    // 88 Base64 characters encode the 64 bytes of an Ed25519 signature.
    EXPECT_EQ(prepared->proof.size(), 88u);
    EXPECT_TRUE(crypto::ed25519_verify_strict(*identity, bytes_of(prepared->request), *proof));

    EXPECT_EQ(restore_preparation_json(*prepared),
              "{\"attemptId\":\"" + prepared->attempt_id +
                  "\",\"request\":" + json::to_json(json::Value::string(prepared->request)) +
                  ",\"proof\":\"" + prepared->proof +
                  "\",\"expiresAtUnixMs\":" + std::to_string(prepared->expires_at_unix_ms) + "}");
}

TEST(CoreRestore, CommitsUnderAValidGrantAndUnlocksTheRestoredWallet) {
    CoreHarness h;
    auto core = h.lock();
    // Unlocked, bound to a server wallet and carrying three failures, so the test can show that
    // the commit resets each of these.
    h.arrange_unlocked(*core);
    core->bound_server_wallet_id = "123e4567-e89b-12d3-a456-426614174000";
    core->activity.failed_password_count = 3;
    const auto prepared = prepare(*core);
    ASSERT_TRUE(prepared);
    const std::uint64_t generation = core->generation;
    // One second before the 300 s local deadline, so the commit is still allowed.
    h.clock().advance(seconds(299));

    const auto info = commit(*core, *prepared, grant_for(*prepared, unix_now_ms(*core).value()));
    ASSERT_TRUE(info) << info.error().to_string();
    EXPECT_TRUE(info->backup_verified);
    EXPECT_EQ(info->wallet_name, "Restored");
    EXPECT_FALSE(core->pending_restore.has_value());
    EXPECT_EQ(core->activity.state, LockState::Unlocked);
    EXPECT_EQ(core->active_wallet_id, info->wallet_id);
    EXPECT_EQ(core->unlocked_wallet->info, *info);
    EXPECT_EQ(core->unlocked_wallet->keys.mnemonic(), kPhrase);
    EXPECT_EQ(core->activity.failed_password_count, 0);
    EXPECT_EQ(core->activity.auto_lock, AutoLockPolicy::Minutes15);
    EXPECT_FALSE(core->bound_server_wallet_id.has_value());
    // A successful commit advances the generation by one.
    EXPECT_EQ(core->generation, generation + 1);
    EXPECT_EQ(core->vault.list_wallets().value().back(), *info);
}

TEST(CoreRestore, AWrongAttemptLeavesThePendingRestoreAndABadGrantConsumesIt) {
    // An empty vault, so the final check can show that nothing was stored.
    CoreHarness h(CoreHarness::Vault::Empty);
    auto core = h.lock();
    const auto prepared = prepare(*core);
    ASSERT_TRUE(prepared);
    const GrantTerms terms = grant_for(*prepared, unix_now_ms(*core).value());
    const auto good = test::sign_restore_grant(test::restore_grant_json(terms));

    std::string other_attempt = prepared->attempt_id;
    // Changes only the first character to get a different attempt id of the same shape.
    other_attempt[0] = other_attempt[0] == '0' ? '1' : '0';
    auto result =
        commit_wallet_restore(*core, other_attempt, good.payload_base64, good.signature_base64);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().to_string(), "invalid signing request");
    // A wrong attempt id is refused without consuming the pending restore.
    ASSERT_TRUE(core->pending_restore.has_value());

    const auto key_a =
        crypto::Ed25519KeyPair::from_seed(*encoding::hex_decode(testing::kDevServerSeedAHex));
    // The same terms signed with key A instead of B are refused, and this refusal consumes the
    // pending restore.
    const auto foreign = test::sign_restore_grant(test::restore_grant_json(terms), key_a);
    result = commit_wallet_restore(*core, prepared->attempt_id, foreign.payload_base64,
                                   foreign.signature_base64);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind(), ErrorKind::InvalidSigningRequest);
    EXPECT_FALSE(core->pending_restore.has_value());

    // The right grant now finds nothing to commit.
    result = commit_wallet_restore(*core, prepared->attempt_id, good.payload_base64,
                                   good.signature_base64);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind(), ErrorKind::InvalidSigningRequest);
    // Once consumed, even a valid grant stores nothing, and the core stays locked.
    EXPECT_TRUE(core->vault.list_wallets().value().empty());
    EXPECT_EQ(core->activity.state, LockState::Locked);
}

TEST(CoreRestore, RefusesAndConsumesOnEveryGrantRule) {
    struct Case {
        const char* what;
        void (*arrange)(CoreHarness&, SecurityCore&);
        void (*edit)(GrantTerms&, std::int64_t now_ms);
    };
    const auto none = [](CoreHarness&, SecurityCore&) {};
    const auto keep = [](GrantTerms&, std::int64_t) {};
    const std::vector<Case> cases = {
        {"back-off in force", [](CoreHarness&, SecurityCore& c) { register_password_failure(c); },
         keep},
        {"local deadline passed",
         [](CoreHarness& h, SecurityCore&) { h.clock().advance(seconds(300)); }, keep},
        {"totp without mfa", none, [](GrantTerms& t, std::int64_t) { t.mfa_required = false; }},
        {"none with mfa", none, [](GrantTerms& t, std::int64_t) { t.factor = "none"; }},
        {"lifetime 60001", none,
         [](GrantTerms& t, std::int64_t now) {
             // Issued now-1 and expiring now+60000 gives a life of 60001 ms, one over what is
             // accepted.
             t.issued = now - 1;
             t.expires = now + 60000;
         }},
        {"lifetime 0", none,
         [](GrantTerms& t, std::int64_t now) {
             t.issued = now + 1;
             t.expires = now + 1;
         }},
        {"issued 2001 ms ahead", none,
         [](GrantTerms& t, std::int64_t now) {
             // Issued 2001 ms ahead, one past the tolerance that grant_for's own terms respect.
             t.issued = now + 2001;
             t.expires = now + 3000;
         }},
        {"already expired", none, [](GrantTerms& t, std::int64_t now) { t.expires = now; }},
        {"another request", none,
         [](GrantTerms& t, std::int64_t) { t.request_hash = std::string(64, '0'); }},
        {"outlives the request",
         [](CoreHarness& h, SecurityCore&) { h.clock().advance(seconds(290)); },
         [](GrantTerms& t, std::int64_t now) {
             // After 290 s the request has 10000 ms left, so expiring at now+10001 outlives it by
             // 1 ms.
             t.issued = now;
             t.expires = now + 10001;
         }},
    };
    for (const Case& c : cases) {
        CoreHarness h(CoreHarness::Vault::Empty);
        auto core = h.lock();
        const auto prepared = prepare(*core);
        ASSERT_TRUE(prepared) << c.what;
        c.arrange(h, *core);
        const std::int64_t now_ms = unix_now_ms(*core).value();
        GrantTerms terms = grant_for(*prepared, now_ms);
        c.edit(terms, now_ms);
        const auto result = commit(*core, *prepared, terms);
        ASSERT_FALSE(result) << c.what;
        EXPECT_EQ(result.error().kind(), ErrorKind::InvalidSigningRequest) << c.what;
        EXPECT_FALSE(core->pending_restore.has_value()) << c.what;
        EXPECT_EQ(core->activity.failed_password_count,
                  std::string_view(c.what) == "back-off in force" ? 1 : 0)
            << c.what;
    }
}

TEST(CoreRestore, TakesAPayloadOf4096Base64CharactersAndRefusesOneOf4097) {
    for (const std::size_t size : {std::size_t{4096}, std::size_t{4097}}) {
        CoreHarness h(CoreHarness::Vault::Empty);
        auto core = h.lock();
        const auto prepared = prepare(*core);
        ASSERT_TRUE(prepared);
        // Blanks pad the JSON to 3072 bytes, 4096 Base64 characters; one
        // more character makes the text too long before it is decoded.
        std::string json =
            test::restore_grant_json(grant_for(*prepared, unix_now_ms(*core).value()));
        // Blanks pad the JSON to 3072 bytes, which encode to exactly 4096 Base64 characters (3072
        // / 3 * 4). The unpadded JSON must not exceed 3072 bytes.
        json.append(3072 - json.size(), ' ');
        auto grant = test::sign_restore_grant(json);
        ASSERT_EQ(grant.payload_base64.size(), 4096u);
        if (size == 4097) grant.payload_base64 += "=";
        const auto result = commit_wallet_restore(*core, prepared->attempt_id, grant.payload_base64,
                                                  grant.signature_base64);
        EXPECT_EQ(result.has_value(), size == 4096) << size;
    }
}

TEST(CoreRestore, PreparationRefusals) {
    CoreHarness h;
    auto core = h.lock();
    // The phrase of a wallet the vault already holds, to trigger the duplicate refusal.
    const std::string stored_phrase(h.wallets().verified_wallet->keys.mnemonic());
    struct Case {
        const char* what;
        std::string phrase;
        std::string name;
        bool back_off;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"already stored", stored_phrase, "W", false, "portable backup already exists locally"},
        {"not a phrase", "abandon abandon", "W", false, "invalid recovery phrase"},
        {"blank name", std::string(kPhrase), " \t", false, "invalid signing request"},
        {"back-off", std::string(kPhrase), "W", true, "security hold is active"},
    };
    for (const Case& c : cases) {
        // Each case first creates a pending restore, to show that a failed preparation drops it.
        ASSERT_TRUE(prepare(*core)) << c.what;  // a pending restore to drop
        if (c.back_off) register_password_failure(*core);
        const auto result = prepare(*core, c.phrase, c.name);
        ASSERT_FALSE(result) << c.what;
        EXPECT_EQ(result.error().to_string(), c.error) << c.what;
        EXPECT_FALSE(core->pending_restore.has_value()) << c.what;
        // Ends any back-off so the next case starts without a hold.
        core->activity.lockout_until = h.clock().monotonic_now();
    }
}

TEST(CoreRestore, ANewPreparationReplacesTheFormerAndCancelDropsOnlyItsOwn) {
    CoreHarness h(CoreHarness::Vault::Empty);
    auto core = h.lock();
    const auto first = prepare(*core);
    const auto second = prepare(*core);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->attempt_id, second->attempt_id);
    EXPECT_EQ(core->pending_restore->attempt_id, second->attempt_id);
    // Cancelling with the replaced attempt id does nothing; only the current id drops the pending
    // restore.
    cancel_wallet_restore(*core, first->attempt_id);
    EXPECT_TRUE(core->pending_restore.has_value());
    cancel_wallet_restore(*core, second->attempt_id);
    EXPECT_FALSE(core->pending_restore.has_value());

    ASSERT_TRUE(prepare(*core));
    // Locking the wallet also drops a pending restore.
    lock_wallet(*core);
    EXPECT_FALSE(core->pending_restore.has_value());
}

}  // namespace
}  // namespace ombrevale
