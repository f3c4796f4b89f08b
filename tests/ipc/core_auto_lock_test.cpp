// Auto-lock choices through the shared core: timed choices set directly,
// "never" only through a policy signed with the development key A for the
// core's one-use nonce, the password proof the service asks for first, and
// the fallback of a stored "never" on the next unlock.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include "ipc/bound_session.h"
#include "ipc/core_auto_lock.h"
#include "ipc/core_session.h"
#include "ipc/core_state.h"
#include "primitives/crypto/ed25519.h"
#include "primitives/encoding/base64.h"
#include "primitives/encoding/hex.h"

namespace ombrevale {
namespace {

using std::chrono::hours;
using std::chrono::seconds;
using test::password;

// Turns a proof answer into a comparable string: "signature" on success, otherwise the refusal's
// code. The assertions compare these codes and print them when they fail.
std::string code_of(const Expected<std::string, ProofRefusal>& answer) {
    return answer ? "signature" : std::string(auto_lock_refusal_code(answer.error()));
}

class AutoLockFlow : public test::BoundSession {
  protected:
    // The defaults make a policy that passes: "never", the core's current nonce, issued now, a
    // 30000 ms lifetime, the bound server wallet and the session's device key. Each case overrides
    // one field by designated initializer.
    struct PolicyTerms {
        std::string policy = "never";
        std::optional<std::string> nonce = std::nullopt;  // default: the core's
        std::int64_t issued_offset_ms = 0;
        std::int64_t lifetime_ms = 30000;
        std::string wallet = std::string(test::kServerWalletId);
        std::optional<std::string> device = std::nullopt;  // default: the session's
    };

    // The policy JSON is built by hand. issuedAt is the core's wall clock plus the offset, and
    // expiresAt is issuedAt plus the lifetime; an offset of -30000 with the default lifetime gives
    // expiresAt equal to now.
    Result<void> apply(SecurityCore& core, const PolicyTerms& terms) {
        const std::int64_t issued = now_ms() + terms.issued_offset_ms;
        const std::string json =
            "{\"domain\":\"OMBREVALE-AUTO-LOCK-POLICY-v1\",\"nonce\":\"" +
            terms.nonce.value_or(core.auto_lock_sync_nonce.value_or("")) + "\",\"walletId\":\"" +
            terms.wallet + "\",\"devicePublicKey\":\"" + terms.device.value_or(device_key()) +
            "\",\"policy\":\"" + terms.policy + "\",\"issuedAt\":" + std::to_string(issued) +
            ",\"expiresAt\":" + std::to_string(issued + terms.lifetime_ms) + "}";
        // The payload and the key-A signature cover the same JSON text.
        return apply_signed_auto_lock_policy(core, test::DevServerA::payload(json),
                                             server_.sign(json));
    }
    Result<void> apply(SecurityCore& core) { return apply(core, PolicyTerms{}); }

    // A tag line, then JSON naming the server wallet and the device key, expiring 60000 ms from
    // the core's now.
    std::string proof_text(std::optional<std::string> device = std::nullopt) {
        return "OMBREVALE-AUTO-LOCK-PROOF-v1\n{\"walletId\":\"" +
               std::string(test::kServerWalletId) + "\",\"devicePublicKey\":\"" +
               device.value_or(device_key()) +
               "\",\"expiresAt\":" + std::to_string(now_ms() + 60000) + "}";
    }

    // What the vault keeps for the wallet, which can differ from the choice in force: the
    // arrangement starts with 30 minutes stored and 15 in force.
    AutoLockPolicy stored(SecurityCore& core) {
        return core.vault.auto_lock_for(wallet_id()).value();
    }
    AutoLockPolicy in_force(SecurityCore& core) { return core.activity.auto_lock; }
};

TEST_F(AutoLockFlow, TimedChoicesAreSetDirectlyNeverIsRefused) {
    auto core = h_.lock();
    ASSERT_EQ(stored(*core), AutoLockPolicy::Minutes30);
    ASSERT_EQ(in_force(*core), AutoLockPolicy::Minutes15);

    const std::string nonce = begin_auto_lock_policy_sync(*core).value();
    // "never" cannot be set directly; the refusal leaves both the nonce and the choice in force as
    // they were.
    EXPECT_EQ(set_auto_lock_policy(*core, AutoLockPolicy::Never).error().kind(),
              ErrorKind::InvalidSigningRequest);
    EXPECT_EQ(core->auto_lock_sync_nonce, nonce) << "a refused never keeps the nonce";
    EXPECT_EQ(in_force(*core), AutoLockPolicy::Minutes15);

    // The choice in force: nothing stored, no activity, the nonce dropped.
    h_.clock().advance(seconds(10));
    // Taken after the clock moved 10 s, so that a reset of the activity time would show as a
    // change.
    const MonotonicInstant last_activity = core->activity.last_activity;
    // Choosing the value already in force stores nothing and resets no activity, yet still drops
    // the nonce.
    ASSERT_TRUE(set_auto_lock_policy(*core, AutoLockPolicy::Minutes15));
    EXPECT_EQ(stored(*core), AutoLockPolicy::Minutes30);
    EXPECT_EQ(core->activity.last_activity, last_activity);
    EXPECT_FALSE(core->auto_lock_sync_nonce);

    ASSERT_TRUE(set_auto_lock_policy(*core, AutoLockPolicy::Hour1));
    EXPECT_EQ(stored(*core), AutoLockPolicy::Hour1);
    // Hour1 is reported as 60 × 60 = 3600 seconds, and choosing it resets the last activity to the
    // monotonic now.
    EXPECT_EQ(security_status(*core).auto_lock_seconds, 3600u);
    EXPECT_EQ(core->activity.last_activity, h_.clock().monotonic_now());

    // The active wallet is cleared first to get WalletNotFound; only after the lock does the same
    // call give WalletLocked.
    core->active_wallet_id.reset();
    EXPECT_EQ(set_auto_lock_policy(*core, AutoLockPolicy::Minutes30).error().kind(),
              ErrorKind::WalletNotFound);
    lock_wallet(*core);
    EXPECT_EQ(set_auto_lock_policy(*core, AutoLockPolicy::Minutes30).error().kind(),
              ErrorKind::WalletLocked);
}

// The nonce's life: set by a sync start, consumed only by a policy that
// passes every check, dropped by a timed choice and by a lock.
TEST_F(AutoLockFlow, SyncNonceIsOneUse) {
    auto core = h_.lock();
    // A well-formed 64-character nonce is still refused when no sync was started.
    EXPECT_EQ(apply(*core, {.nonce = std::string(64, 'a')}).error().kind(),
              ErrorKind::InvalidSigningRequest)
        << "no sync started";

    const std::string first = begin_auto_lock_policy_sync(*core).value();
    EXPECT_TRUE(encoding::is_lower_hex(first, 64));
    const std::string second = begin_auto_lock_policy_sync(*core).value();
    EXPECT_NE(first, second);
    // Starting a second sync replaces the first nonce, so the first no longer matches.
    EXPECT_EQ(apply(*core, {.nonce = first}).error().kind(), ErrorKind::InvalidSigningRequest)
        << "the first nonce was replaced";
    // The policy text must match exactly: "NEVER" and "2h" are refused even with the current
    // nonce.
    EXPECT_EQ(apply(*core, {.policy = "NEVER"}).error().kind(), ErrorKind::InvalidSigningRequest);
    EXPECT_EQ(apply(*core, {.policy = "2h"}).error().kind(), ErrorKind::InvalidSigningRequest);
    EXPECT_EQ(core->auto_lock_sync_nonce, second) << "refusals keep the nonce";

    ASSERT_TRUE(apply(*core, {.policy = "1h", .nonce = second}));
    EXPECT_FALSE(core->auto_lock_sync_nonce);
    EXPECT_EQ(in_force(*core), AutoLockPolicy::Hour1);
    EXPECT_EQ(apply(*core, {.nonce = second}).error().kind(), ErrorKind::InvalidSigningRequest)
        << "a replay finds no nonce";

    // A policy equal to the choice in force consumes the nonce and nothing else.
    begin_auto_lock_policy_sync(*core).value();
    // Although the clock moves 3 s, applying the "1h" already in force consumes the nonce and
    // leaves the activity time alone.
    const MonotonicInstant last_activity = core->activity.last_activity;
    h_.clock().advance(seconds(3));
    ASSERT_TRUE(apply(*core, {.policy = "1h"}));
    EXPECT_FALSE(core->auto_lock_sync_nonce);
    EXPECT_EQ(core->activity.last_activity, last_activity);

    begin_auto_lock_policy_sync(*core).value();
    ASSERT_TRUE(set_auto_lock_policy(*core, AutoLockPolicy::Hour1));
    EXPECT_FALSE(core->auto_lock_sync_nonce) << "dropped by a timed choice";

    begin_auto_lock_policy_sync(*core).value();
    lock_wallet(*core);
    EXPECT_FALSE(core->auto_lock_sync_nonce) << "dropped by a lock";
}

TEST_F(AutoLockFlow, PolicyMustMatchTheSessionAndBeFresh) {
    // Issue time may be at most 2000 ms ahead: 2000 passes and 2001 fails. A policy that expires
    // exactly now fails, and a lifetime of 29999 or 30001 ms fails, so only 30000 is accepted.
    const struct {
        PolicyTerms terms;
        bool valid;
        const char* why;
    } cases[] = {
        {{.issued_offset_ms = 2000}, true, "issued 2000 ms ahead"},
        {{.issued_offset_ms = 2001}, false, "issued 2001 ms ahead"},
        {{.issued_offset_ms = -30000}, false, "expires now"},
        {{.lifetime_ms = 29999}, false, "lifetime 29999"},
        {{.lifetime_ms = 30001}, false, "lifetime 30001"},
        {{.wallet = "1f8fad5b-d9cb-469f-a165-70867728950e"}, false, "another server wallet"},
        {{.device = "another device key"}, false, "another device key"},
    };
    auto core = h_.lock();
    for (const auto& c : cases) {
        begin_auto_lock_policy_sync(*core).value();
        // Each case starts a new sync and resets the choice in force, so the accepted first case
        // does not carry over into the next.
        core->activity.auto_lock = AutoLockPolicy::Minutes15;
        const auto applied = apply(*core, c.terms);
        EXPECT_EQ(applied.has_value(), c.valid) << c.why;
        if (!applied) {
            EXPECT_EQ(applied.error().kind(), ErrorKind::InvalidSigningRequest) << c.why;
            EXPECT_EQ(in_force(*core), AutoLockPolicy::Minutes15) << c.why;
            EXPECT_TRUE(core->auto_lock_sync_nonce) << c.why;
        }
    }

    begin_auto_lock_policy_sync(*core).value();
    const std::string json = "{\"policy\":\"never\"}";
    // The payload is passed in place of a signature, so no valid signature comes with it.
    EXPECT_EQ(apply_signed_auto_lock_policy(*core, test::DevServerA::payload(json),
                                            test::DevServerA::payload(json))
                  .error()
                  .kind(),
              ErrorKind::InvalidSigningRequest)
        << "no signature";

    // Without a bound server wallet, a sync cannot start.
    core->bound_server_wallet_id.reset();
    EXPECT_EQ(begin_auto_lock_policy_sync(*core).error().kind(), ErrorKind::WalletLocked);
    // After a security lock, both starting a sync and applying a policy report the hold.
    security_event_lock(*core);
    EXPECT_EQ(begin_auto_lock_policy_sync(*core).error().kind(), ErrorKind::SecurityHoldActive);
    EXPECT_EQ(apply(*core).error().kind(), ErrorKind::SecurityHoldActive);
}

TEST_F(AutoLockFlow, AStoreFailureStillConsumesTheNonce) {
    auto core = h_.lock();
    begin_auto_lock_policy_sync(*core).value();
    // Removing the vault file makes storing fail after the nonce is taken: the nonce is gone, and
    // the choice in force is unchanged.
    std::filesystem::remove(h_.vault_path());
    EXPECT_EQ(apply(*core).error().kind(), ErrorKind::WalletNotFound);
    EXPECT_FALSE(core->auto_lock_sync_nonce);
    EXPECT_EQ(in_force(*core), AutoLockPolicy::Minutes15);
}

// A signed "never" is the only road to "never", and it lasts only until the
// wallet is next opened.
TEST_F(AutoLockFlow, SignedNeverHoldsUntilTheNextUnlock) {
    auto core = h_.lock();
    begin_auto_lock_policy_sync(*core).value();
    ASSERT_TRUE(apply(*core));
    EXPECT_EQ(stored(*core), AutoLockPolicy::Never);
    const SecurityStatus status = security_status(*core);
    EXPECT_EQ(status.auto_lock_policy, AutoLockPolicy::Never);
    EXPECT_EQ(status.auto_lock_seconds, 0u);

    // Five idle hours under "never" do not lock.
    h_.clock().advance(hours(5));
    EXPECT_FALSE(idle_tick(*core));
    EXPECT_EQ(security_status(*core).state, LockState::Unlocked);

    lock_wallet(*core);
    ASSERT_TRUE(unlock_wallet(*core, wallet_id(), password()));
    // After the next unlock the choice in force falls back to 15 minutes, while the vault still
    // holds "never".
    EXPECT_EQ(security_status(*core).auto_lock_policy, AutoLockPolicy::Minutes15);
    EXPECT_EQ(stored(*core), AutoLockPolicy::Never) << "the vault keeps what was signed";
}

TEST_F(AutoLockFlow, PasswordProofForNever) {
    auto core = h_.lock();
    const std::string text = proof_text();
    const auto signature = prove_auto_lock_never(*core, text, password());
    ASSERT_TRUE(signature) << code_of(signature);
    // The signature is base64 over the proof text, made with the session's device key and checked
    // by strict Ed25519 verification.
    EXPECT_TRUE(crypto::ed25519_verify_strict(wallet().keys.device_public_key(),
                                              test::text_bytes(text),
                                              *encoding::base64_decode(*signature)));
    // Proving asks for no sync and leaves no nonce.
    EXPECT_FALSE(core->auto_lock_sync_nonce);

    // The tail runs from the newline on, so that it can follow a different tag line.
    const std::string tail = text.substr(text.find('\n'));
    const struct {
        std::string proof;
        const char* why;
    } rejected[] = {
        {text + std::string(2049 - text.size(), ' '), "2049 bytes"},
        {"OMBREVALE-PROFILE-NAME-PROOF-v1" + tail, "profile-name tag line"},
        {proof_text("another device key"), "another device key"},
    };
    for (const auto& c : rejected) {
        EXPECT_EQ(code_of(prove_auto_lock_never(*core, c.proof, password())),
                  "AUTO_LOCK_NATIVE_VERIFICATION_FAILED")
            << c.why;
    }

    // One wrong password counts one failure. The next attempt, with the right password, meets a
    // security hold, and the count stays at 1.
    EXPECT_EQ(code_of(prove_auto_lock_never(*core, text, password("not the password"))),
              "AUTO_LOCK_PASSWORD_INCORRECT");
    EXPECT_EQ(core->activity.failed_password_count, 1);
    EXPECT_EQ(code_of(prove_auto_lock_never(*core, text, password())), "AUTO_LOCK_SECURITY_HOLD");
    EXPECT_EQ(core->activity.failed_password_count, 1);

    // A second later, after a security lock, the hold still answers. Once the wallet is locked,
    // the answer becomes a verification failure.
    h_.clock().advance(seconds(1));
    security_event_lock(*core);
    EXPECT_EQ(code_of(prove_auto_lock_never(*core, text, password())), "AUTO_LOCK_SECURITY_HOLD");
    lock_wallet(*core);
    EXPECT_EQ(code_of(prove_auto_lock_never(*core, text, password())),
              "AUTO_LOCK_NATIVE_VERIFICATION_FAILED");
}

}  // namespace
}  // namespace ombrevale
