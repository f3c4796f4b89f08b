// The profile-name exchange end to end through the shared core: the wallet
// service's challenge and grant signed with the development key A, the
// device-key proof, the generation snapshot, the back-off and the stored name.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "ipc/bound_session.h"
#include "ipc/core_profile.h"
#include "ipc/core_session.h"
#include "ipc/core_state.h"
#include "primitives/crypto/ed25519.h"
#include "primitives/crypto/hash.h"
#include "primitives/encoding/base64.h"
#include "primitives/encoding/hex.h"
#include "server_auth/profile_name.h"

namespace ombrevale {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using test::password;

constexpr std::string_view kName = "Ada Lovelace";
const std::string kSalt = std::string(32, 'a') + std::string(32, '7');

// Unwraps with value(), so it suits only a name and salt that name_commitment accepts; every
// caller here passes a valid name with kSalt.
std::string commitment_of(std::string_view name, std::string_view salt = kSalt) {
    return server_auth::name_commitment(name, salt).value();
}

// Maps success to the word "proof", so one EXPECT_EQ can compare a success and each refusal code.
std::string code_of(const Expected<ProfileNameProof, ProofRefusal>& answer) {
    return answer ? "proof" : std::string(profile_refusal_code(answer.error()));
}

class ProfileNameFlow : public test::BoundSession {
  protected:
    // The defaults describe a proof the core accepts: 60 s of life, the bound server wallet, this
    // wallet's device key and the commitment of kName. Each test overrides only the field it
    // probes.
    struct ProofTerms {
        std::int64_t expires_in_ms = 60000;
        std::string wallet = std::string(test::kServerWalletId);
        std::optional<std::string> device = std::nullopt;  // default: the wallet's
        std::string commitment = commitment_of(kName);
    };

    // The domain line, a newline, then JSON with a fixed key order and no spaces. This exact text
    // is what the service signs, so every byte counts. expiresAt is wall-clock milliseconds now
    // plus the offset.
    std::string proof_text(const ProofTerms& terms) {
        return "OMBREVALE-PROFILE-NAME-PROOF-v1\n{\"walletId\":\"" + terms.wallet +
               "\",\"devicePublicKey\":\"" + terms.device.value_or(device_key()) +
               "\",\"nameCommitment\":\"" + terms.commitment +
               "\",\"expiresAt\":" + std::to_string(now_ms() + terms.expires_in_ms) + "}";
    }
    std::string proof_text() { return proof_text(ProofTerms{}); }

    // Signs the text with the service key and passes the core's current generation, so the
    // snapshot check always passes here. The stale-snapshot test calls prove_profile_name directly
    // instead.
    Expected<ProfileNameProof, ProofRefusal> prove(SecurityCore& core, std::string_view text,
                                                   std::string_view pw = test::kVaultPassword,
                                                   std::string_view name = kName,
                                                   std::string_view salt = kSalt) {
        return prove_profile_name(core, core.generation, text, server_.sign(text), name, salt,
                                  password(pw));
    }

    // proof_hash has no default and must match the pending request. mfa is written into the JSON
    // as a bare literal, so it must be "true" or "false".
    struct GrantTerms {
        std::string proof_hash;
        std::string commitment = commitment_of(kName);
        std::int64_t issued_offset_ms = 0;
        std::string wallet = std::string(test::kServerWalletId);
        std::optional<std::string> device = std::nullopt;
        std::string factor = "none";
        std::string mfa = "false";
    };

    // The grant's payload and the service's signature over it.
    std::pair<std::string, std::string> grant(const GrantTerms& terms) {
        // expiresAt is always issuedAt plus 15000. An offset of -15000 therefore gives a grant
        // that expires exactly now, which GrantChecks expects to be refused.
        const std::int64_t issued = now_ms() + terms.issued_offset_ms;
        const std::string json =
            "{\"domain\":\"OMBREVALE-PROFILE-NAME-GRANT-v1\",\"walletId\":\"" + terms.wallet +
            "\",\"devicePublicKey\":\"" + terms.device.value_or(device_key()) +
            "\",\"proofHash\":\"" + terms.proof_hash + "\",\"nameCommitment\":\"" +
            terms.commitment + "\",\"issuedAt\":" + std::to_string(issued) +
            ",\"expiresAt\":" + std::to_string(issued + 15000) + ",\"factor\":\"" + terms.factor +
            "\",\"mfaRequired\":" + terms.mfa + "}";
        // The signature covers the raw JSON. The payload is the form DevServerA::payload produces
        // from that same JSON.
        return {test::DevServerA::payload(json), server_.sign(json)};
    }

    Result<std::string> apply(SecurityCore& core, const GrantTerms& terms,
                              std::string_view name = kName) {
        const auto [payload, signature] = grant(terms);
        // The salt is always kSalt; only the name varies, so a test can apply a name other than
        // the granted one.
        return apply_profile_name(core, name, kSalt, payload, signature);
    }

    // A pending request as a successful proof leaves it, without Argon2id.
    void arrange_pending(SecurityCore& core, std::string proof_hash,
                         milliseconds life = milliseconds(60000)) {
        // The commitment is always kName's. A grant with another commitment therefore mismatches,
        // and the monotonic deadline is now plus life.
        core.pending_profile_name = PendingProfileName{std::move(proof_hash), commitment_of(kName),
                                                       h_.clock().monotonic_now() + life};
    }
};

TEST_F(ProfileNameFlow, ProofGrantAndStoredName) {
    auto core = h_.lock();
    // Before any name is applied, the display name falls back to the wallet's stored name.
    EXPECT_EQ(profile_display_name(*core).value(), wallet().info.wallet_name);
    // Kept to show that the proof and the apply step leave the generation unchanged; only cancel
    // advances it here.
    const std::uint64_t generation = core->generation;
    // The longest expiry a proof may carry.
    const std::string text = proof_text(ProofTerms{.expires_in_ms = 125000});

    const auto proof = prove(*core, text);
    ASSERT_TRUE(proof) << code_of(proof);
    // The nonce is 64 lowercase hex characters. It joins the text after a newline, and the device
    // key signs the joined string.
    EXPECT_TRUE(encoding::is_lower_hex(proof->nativeNonce, 64));
    const std::string signed_text = text + "\n" + proof->nativeNonce;
    EXPECT_TRUE(crypto::ed25519_verify_strict(wallet().keys.device_public_key(),
                                              test::text_bytes(signed_text),
                                              *encoding::base64_decode(proof->signature)));
    // The grant must carry exactly this value: lowercase hex SHA-256 over the text, a newline and
    // the nonce.
    const std::string proof_hash = encoding::hex_lower(crypto::sha256(signed_text));
    const auto& pending = core->pending_profile_name;
    ASSERT_TRUE(pending);
    EXPECT_EQ(pending->proof_hash, proof_hash);
    EXPECT_EQ(pending->name_commitment, commitment_of(kName));
    // The monotonic deadline mirrors the proof's wall-clock expiry, 125000 ms in both.
    EXPECT_EQ(pending->expires_at, h_.clock().monotonic_now() + milliseconds(125000));

    // Kept to show that applying a name does not count as user activity.
    const MonotonicInstant last_activity = core->activity.last_activity;
    // The grant is built after the clock moves, so its issuedAt is current. The pending request
    // still has 120 s left.
    h_.clock().advance(seconds(5));
    const auto applied = apply(*core, {.proof_hash = proof_hash});
    ASSERT_TRUE(applied) << applied.error().to_string();
    EXPECT_EQ(*applied, kName);
    EXPECT_FALSE(core->pending_profile_name);
    EXPECT_EQ(core->generation, generation);
    EXPECT_EQ(core->activity.last_activity, last_activity);
    EXPECT_EQ(profile_display_name(*core).value(), kName);
    // The new name also reaches the wallet list, not just the display name.
    EXPECT_EQ(list_local_wallets(*core).value().front().wallet_name, kName);
}

// The caller reads the generation, releases the lock and proves later: any
// change in between refuses the proof and leaves the state as it is,
// without checking the password.
TEST_F(ProfileNameFlow, StaleGenerationSnapshotIsRejected) {
    auto core = h_.lock();
    // The snapshot a caller would hold from before the reload.
    const std::uint64_t before_reload = core->generation;
    cancel_profile_name(*core);  // the page was reloaded
    EXPECT_EQ(core->generation, before_reload + 1);
    const std::string text = proof_text();
    // Set up so the test can check that a stale refusal leaves an existing request untouched.
    arrange_pending(*core, std::string(64, 'b'));

    // Passes the snapshot one generation behind together with a wrong password. If the password
    // had been tried, failed_password_count would read 1.
    const auto stale = prove_profile_name(*core, before_reload, text, server_.sign(text), kName,
                                          kSalt, password("wrong password"));
    EXPECT_EQ(code_of(stale), "PROFILE_AUTHORIZATION_REJECTED");
    ASSERT_TRUE(core->pending_profile_name) << "the pending request stays";
    EXPECT_EQ(core->pending_profile_name->proof_hash, std::string(64, 'b'));
    EXPECT_EQ(core->activity.failed_password_count, 0) << "the password was not tried";

    // Locking and unlocking between the snapshot and the proof also make the snapshot stale, even
    // with the right password.
    const std::uint64_t before_lock = core->generation;
    lock_wallet(*core);
    h_.arrange_unlocked(*core);
    EXPECT_EQ(code_of(prove_profile_name(*core, before_lock, text, server_.sign(text), kName, kSalt,
                                         password())),
              "PROFILE_AUTHORIZATION_REJECTED");
}

TEST_F(ProfileNameFlow, WrongPasswordThenHold) {
    auto core = h_.lock();
    const std::string text = proof_text();
    // A wrong password is counted once and leaves no pending request.
    EXPECT_EQ(code_of(prove(*core, text, "not the password")), "PROFILE_PASSWORD_INCORRECT");
    EXPECT_EQ(core->activity.failed_password_count, 1);
    EXPECT_FALSE(core->pending_profile_name);

    // One second of back-off: the right password is refused, not counted.
    EXPECT_EQ(code_of(prove(*core, text)), "PROFILE_SECURITY_HOLD");
    EXPECT_EQ(core->activity.failed_password_count, 1);
    // The hold also blocks apply, with SecurityHoldActive. Unlike the other apply failures, it
    // keeps the request.
    arrange_pending(*core, std::string(64, 'b'));
    const auto during = apply(*core, {.proof_hash = std::string(64, 'b')});
    EXPECT_EQ(during.error().kind(), ErrorKind::SecurityHoldActive);
    EXPECT_TRUE(core->pending_profile_name) << "a refused apply leaves the request";

    // The one-second back-off has ended. The same text is still within its 60 s expiry, so the
    // right password now succeeds.
    h_.clock().advance(seconds(1));
    EXPECT_EQ(code_of(prove(*core, text)), "proof");
}

// Refusals before the password check: nothing is tried, no request is left.
TEST_F(ProfileNameFlow, ChallengeRefusals) {
    const std::string good = proof_text();
    // A key pair from the key B seed; a text signed with it instead of the service key must be
    // refused.
    const auto key_b = test::dev_key_pair(testing::kDevServerSeedBHex);
    std::string upper_wallet(test::kServerWalletId);
    // The bound wallet id in capitals; the refusal below shows the id comparison is
    // case-sensitive.
    for (char& c : upper_wallet) c = static_cast<char>(std::toupper(c));
    // A missing signature means the case is signed with the service key. Each case changes one
    // thing against the good text. The limits probed are 2048 bytes of text and 125000 ms of
    // expiry; an expiry of exactly now is also refused.
    const struct {
        std::string text;
        std::optional<std::string> signature;
        std::string name;
        std::string salt;
        const char* why;
    } cases[] = {
        {good, encoding::base64_encode(key_b.sign(test::text_bytes(good))), std::string(kName),
         kSalt, "signed by key B"},
        {good + std::string(2049 - good.size(), ' '), std::nullopt, std::string(kName), kSalt,
         "2049 bytes"},
        {good, std::nullopt, " Ada", kSalt, "name breaks the rules"},
        {good, std::nullopt, "Ada-Lovelace", kSalt, "name with a hyphen"},
        {good, std::nullopt, std::string(kName), std::string(32, 'A') + std::string(32, '7'),
         "salt in capitals"},
        {good, std::nullopt, "Ada", kSalt, "commitment of another name"},
        {proof_text({.expires_in_ms = 0}), std::nullopt, std::string(kName), kSalt, "expires now"},
        {proof_text({.expires_in_ms = 125001}), std::nullopt, std::string(kName), kSalt,
         "expires 125001 ms ahead"},
        {proof_text({.wallet = upper_wallet}), std::nullopt, std::string(kName), kSalt,
         "server wallet in capitals"},
    };
    auto core = h_.lock();
    for (const auto& c : cases) {
        // A request is put in place before each case to show that every refusal here also clears
        // it.
        arrange_pending(*core, std::string(64, 'b'));
        const auto answer = prove_profile_name(*core, core->generation, c.text,
                                               c.signature.value_or(server_.sign(c.text)), c.name,
                                               c.salt, password());
        EXPECT_EQ(code_of(answer), "PROFILE_AUTHORIZATION_REJECTED") << c.why;
        EXPECT_FALSE(core->pending_profile_name) << c.why;
    }

    // With no bound server wallet the proof is refused, even though everything else holds.
    core->bound_server_wallet_id.reset();
    EXPECT_EQ(code_of(prove(*core, good)), "PROFILE_AUTHORIZATION_REJECTED") << "not bound";
    lock_wallet(*core);
    EXPECT_EQ(code_of(prove(*core, good)), "PROFILE_AUTHORIZATION_REJECTED") << "locked";
    // After a security lock the answer is the hold code, not the plain rejection a locked wallet
    // gives.
    security_event_lock(*core);
    EXPECT_EQ(code_of(prove(*core, good)), "PROFILE_SECURITY_HOLD") << "security hold";
}

TEST_F(ProfileNameFlow, ProofForAnotherDeviceKeyIsRejectedAfterThePassword) {
    auto core = h_.lock();
    // The text names a device key other than this wallet's; the proof is refused and no request is
    // left.
    EXPECT_EQ(code_of(prove(*core, proof_text({.device = "another device key"}))),
              "PROFILE_AUTHORIZATION_REJECTED");
    EXPECT_FALSE(core->pending_profile_name);
}

TEST_F(ProfileNameFlow, ALaterProofReplacesTheEarlierOne) {
    auto core = h_.lock();
    const std::string first_text = proof_text();
    const auto first = prove(*core, first_text);
    // The second proof replaces the pending request, so the first proof's hash no longer matches
    // anything.
    const auto second = prove(*core, proof_text({.expires_in_ms = 90000}));
    ASSERT_TRUE(first && second);
    // Rebuilt the same way as in the first test: SHA-256 over the text, a newline and the nonce.
    const std::string first_hash =
        encoding::hex_lower(crypto::sha256(first_text + "\n" + first->nativeNonce));
    EXPECT_EQ(apply(*core, {.proof_hash = first_hash}).error().kind(),
              ErrorKind::InvalidSigningRequest);
    // A grant that fails to match still consumes the pending request.
    EXPECT_FALSE(core->pending_profile_name) << "the failed grant consumed the second";
}

TEST_F(ProfileNameFlow, GrantChecks) {
    // Every case arranges a pending request with this hash. Only the "another proof hash" case
    // grants a different one.
    const std::string hash(64, 'b');
    const struct {
        GrantTerms terms;
        std::string name;
        std::optional<ErrorKind> error;
        const char* why;
    } cases[] = {
        {{.proof_hash = hash}, std::string(kName), std::nullopt, "matching grant"},
        {{.proof_hash = hash, .issued_offset_ms = 2000},
         std::string(kName),
         std::nullopt,
         "issued 2000 ms ahead"},
        {{.proof_hash = hash, .issued_offset_ms = 2001},
         std::string(kName),
         ErrorKind::InvalidSigningRequest,
         "issued 2001 ms ahead"},
        {{.proof_hash = hash, .issued_offset_ms = -15000},
         std::string(kName),
         ErrorKind::InvalidSigningRequest,
         "grant expired"},
        {{.proof_hash = std::string(64, 'c')},
         std::string(kName),
         ErrorKind::InvalidSigningRequest,
         "another proof hash"},
        {{.proof_hash = hash, .commitment = commitment_of("Ada")},
         "Ada",
         ErrorKind::InvalidSigningRequest,
         "another commitment than proven"},
        {{.proof_hash = hash}, "Ada", ErrorKind::InvalidSigningRequest, "name not the granted one"},
        {{.proof_hash = hash, .wallet = "1f8fad5b-d9cb-469f-a165-70867728950e"},
         std::string(kName),
         ErrorKind::InvalidSigningRequest,
         "another server wallet"},
        {{.proof_hash = hash, .device = "another device key"},
         std::string(kName),
         ErrorKind::InvalidSigningRequest,
         "another device key"},
        {{.proof_hash = hash, .factor = "totp", .mfa = "false"},
         std::string(kName),
         ErrorKind::InvalidSigningRequest,
         "factor without a second factor"},
        {{.proof_hash = hash, .factor = "totp", .mfa = "true"},
         std::string(kName),
         std::nullopt,
         "second factor"},
    };
    auto core = h_.lock();
    for (const auto& c : cases) {
        // Each case starts from a fresh pending request. The check after the call shows that
        // success and failure both consume it. Issue times up to 2000 ms ahead are tolerated and
        // 2001 ms is refused. The totp factor is accepted only with mfaRequired true.
        arrange_pending(*core, hash);
        const auto applied = apply(*core, c.terms, c.name);
        if (c.error) {
            ASSERT_FALSE(applied) << c.why;
            EXPECT_EQ(applied.error().kind(), *c.error) << c.why;
        } else {
            EXPECT_TRUE(applied) << c.why << ": " << applied.error().to_string();
        }
        EXPECT_FALSE(core->pending_profile_name) << c.why;
    }

    // With no pending request, even a matching grant is refused.
    EXPECT_EQ(apply(*core, {.proof_hash = hash}).error().kind(), ErrorKind::InvalidSigningRequest)
        << "no pending request";
    // The request's life is 3000 ms and the clock moves exactly 3000 ms. The request counts as
    // expired at its deadline, although the grant was issued just now.
    arrange_pending(*core, hash, milliseconds(3000));
    h_.clock().advance(milliseconds(3000));
    EXPECT_EQ(apply(*core, {.proof_hash = hash}).error().kind(), ErrorKind::InvalidSigningRequest)
        << "the proof expired although the grant is fresh";
    arrange_pending(*core, hash);
    // A locked wallet refuses apply with WalletLocked, before any grant check. The display name is
    // refused the same way.
    lock_wallet(*core);
    EXPECT_EQ(apply(*core, {.proof_hash = hash}).error().kind(), ErrorKind::WalletLocked);
    EXPECT_EQ(profile_display_name(*core).error().kind(), ErrorKind::WalletLocked);
}

TEST_F(ProfileNameFlow, CancelWorksInEveryStateAndAdvancesTheGeneration) {
    auto core = h_.lock();
    arrange_pending(*core, std::string(64, 'b'));
    security_event_lock(*core);
    // The request is set again after the security lock, so cancel has one to drop in that state.
    arrange_pending(*core, std::string(64, 'b'));
    const std::uint64_t generation = core->generation;
    cancel_profile_name(*core);
    EXPECT_EQ(core->generation, generation + 1);
    EXPECT_FALSE(core->pending_profile_name);
    // Cancel advances the generation even when there is nothing pending.
    cancel_profile_name(*core);
    EXPECT_EQ(core->generation, generation + 2);
}

}  // namespace
}  // namespace ombrevale
