// The send chain through the security core: the capability, the check of
// the wallet service's token that spends it, and the signing operations
// that need both, over a vault holding the wallet of the phrase
// "abandon ... about" (sealed once per program).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <string>

#include "bitcoin/intent_text.h"
#include "bitcoin/psbt_signer.h"
#include "bitcoin/public_account.h"
#include "ipc/core_send.h"
#include "ipc/core_session.h"
#include "ipc/core_state.h"
#include "ipc/send_challenge.h"
#include "platform/random.h"
#include "primitives/crypto/ed25519.h"
#include "primitives/crypto/hash.h"
#include "primitives/encoding/base64.h"
#include "primitives/encoding/hex.h"
#include "server_auth/send_authorization.h"
#include "server_auth/send_binding.h"
#include "support/approved_send.h"
#include "support/core_harness.h"
#include "support/dev_keys.h"
#include "support/fake_provider.h"
#include "support/send_token.h"
#include "support/temp_dir.h"
#include "vault/vault_store.h"
#include "wallet/wallet_keys.h"

namespace ombrevale {
namespace {

using server_auth::SendAuthorizationToken;
using std::chrono::milliseconds;
using std::chrono::seconds;
using test::CoreHarness;
using Stage = SendFailureStage;

// The bound server wallet id that tokens, bindings and approvals name. Its second character is a
// lower-case 'f', so the "walletId in another case" row makes a case-only change by writing 'F'
// there.
const std::string kServerId = "0f3c9a2e-1111-2222-3333-444455556666";
// The approved sends' wall clock (testing::kSendNowSeconds) in milliseconds.
constexpr std::int64_t kNowMs = 1'800'000'000'000;
// Most refusals share this text, so the tests tell the cause apart by send_failure_stage rather
// than by the error string.
constexpr std::string_view kInvalid = "invalid signing request";
// A capability of the right shape: 44 characters of padded Base64.
constexpr std::string_view kCapability = "Y2FwYWJpbGl0eS1mb3ItdGVzdHMtMDEyMzQ1Njc4OTA=";

// The abandon wallet sealed once into a template vault file.
struct AbandonVault {
    // Lives in a folder that is itself a function-local static, so the file outlasts every test
    // that copies it.
    std::filesystem::path file;
    // The vault's own wallet id, which unlock() makes the active wallet and arrange_capability()
    // stores in the pending challenge.
    std::string wallet_id;
    // The derived wallet is kept so unlock() can clone it into a core without re-deriving keys or
    // opening the vault.
    std::optional<UnlockedWallet> wallet;

    // The lambda runs once, on the first call, because it initialises a function-local static.
    // Later calls return the same sealed vault. Any failure to create the store, derive the wallet
    // or add it aborts the program, since no test in the file could run without it.
    static const AbandonVault& get() {
        static const AbandonVault sealed = [] {
            static test::TempDir folder;
            AbandonVault v;
            v.file = folder / "ombrevale-vault.json";
            auto store = VaultStore::create(v.file, std::make_shared<test::FakeProvider>());
            OsRandom random;
            auto wallet = derive_wallet(testing::kAbandonPhrase, "", random);
            if (!store || !wallet) std::abort();
            // The flag is set before add_wallet so the sealed record carries it.
            wallet->info.backup_verified = true;
            if (!store->add_wallet(*wallet, test::kVaultPassword)) std::abort();
            v.wallet_id = wallet->info.wallet_id;
            v.wallet.emplace(std::move(*wallet));
            return v;
        }();
        return sealed;
    }
};

// Gives an empty string on success and the error's text on failure. EXPECT_EQ against "" therefore
// asserts success, and a row's empty error means the call must pass.
std::string result_text(const Result<void>& result) {
    return result ? std::string() : result.error().to_string();
}
template <class T>
std::string result_text(const Result<T>& result) {
    // The same as the void overload, for results that carry a value. The value itself is ignored.
    return result ? std::string() : result.error().to_string();
}

// A core over a copy of the abandon vault, the wall clock at kNowMs.
class SendBench {
  public:
    // The harness starts with an empty vault, which is then overwritten with a copy of the
    // template. Each bench gets its own file, so nothing a test does reaches the template. The
    // wall clock is pinned so token issue and expiry times are measured from kNowMs.
    SendBench() : h_(CoreHarness::Vault::Empty) {
        std::filesystem::copy_file(AbandonVault::get().file, h_.vault_path(),
                                   std::filesystem::copy_options::overwrite_existing);
        h_.clock().set_wall_unix_ms(kNowMs);
    }

    // The state a successful unlock of the abandon wallet and a bind leave,
    // without paying for Argon2id.
    void unlock(SecurityCore& core) {
        // The wallet is cloned, so each core owns its keys and clearing them in one test leaves
        // the template intact.
        const AbandonVault& vault = AbandonVault::get();
        core.unlocked_wallet.emplace(vault.wallet->clone());
        core.active_wallet_id = vault.wallet_id;
        // Binds the core to kServerId directly. Tests that need the real bind_server_wallet path
        // reset this first.
        core.bound_server_wallet_id = kServerId;
        ActivityState& activity = core.activity;
        activity.state = LockState::Unlocked;
        activity.idle_lock_pending = false;
        // The idle timer starts here. The "idle limit reached" row advances 900 s from this
        // instant.
        activity.last_activity = h_.clock().monotonic_now();
    }

    // What authorize_send leaves for `binding`, with a known nonce.
    void arrange_capability(SecurityCore& core, std::string_view binding) {
        // Uses the fixed nonce kCapability instead of a random one so attempts can present it. The
        // challenge expires 120 s after now on the monotonic clock. The rows "capability 119.999 s
        // old" (passes) and "capability 120 s old" (refused) sit on either side of that limit.
        core.pending_send_challenge.emplace(PendingSendChallenge{
            SecureString(kCapability), server_auth::binding_hash(binding).value(),
            AbandonVault::get().wallet_id, h_.clock().monotonic_now() + seconds(120)});
    }

    // Public so the row loops, which build a fresh SendBench per row, can reach the clock and core
    // through it.
    CoreHarness h_;
};

// Joins gtest's Test with SendBench so TEST_F bodies call h_, unlock and arrange_capability
// directly.
class SendCore : public ::testing::Test, public SendBench {};

// ---------------------------------------------------------------------------
// The capability

TEST_F(SendCore, AuthorizeSendHandsOutOneCapabilityPerPasswordProof) {
    // No unlock yet: the core starts from the empty-harness state over the copied vault.
    auto core = h_.lock();
    unlock(*core);
    // authorize_send accepts this binding, which has no expiresAt, so expiry is not checked when a
    // capability is issued.
    const std::string binding = R"({"kind":"private","amountSats":"5"})";

    // A blank binding is refused before the password is looked at.
    EXPECT_EQ(result_text(authorize_send(*core, " \u3000\n", test::password("wrong"))), kInvalid);
    // The count stays at 0 even though the password was wrong. This shows the blank binding (ASCII
    // space, the ideographic space U+3000 and a newline) is refused first.
    EXPECT_EQ(core->activity.failed_password_count, 0);

    const auto first = authorize_send(*core, binding, test::password());
    ASSERT_TRUE(first) << first.error().to_string();
    // 32 random bytes take ceil(32 / 3) = 11 Base64 groups of 4 characters, which gives 44
    // characters with padding.
    EXPECT_EQ(first->size(), 44u);
    EXPECT_EQ(encoding::base64_decode(first->view())->size(), 32u);
    const auto& challenge = core->pending_send_challenge;
    ASSERT_TRUE(challenge);
    // The returned capability is the very nonce the core keeps, not something derived from it.
    EXPECT_EQ(challenge->nonce.view(), first->view());
    EXPECT_EQ(challenge->binding_hash, server_auth::binding_hash(binding).value());
    EXPECT_EQ(challenge->wallet_id, AbandonVault::get().wallet_id);
    // The expiry is 120 s from the moment of issue, on the harness's monotonic clock.
    EXPECT_EQ(challenge->expires_at, h_.clock().monotonic_now() + seconds(120));

    // Not JSON: refused after the password check; the capability stays.
    EXPECT_EQ(result_text(authorize_send(*core, "abc", test::password())), kInvalid);
    // A refusal after the password check leaves the earlier capability untouched rather than
    // clearing it.
    EXPECT_EQ(core->pending_send_challenge->nonce.view(), first->view());

    // A wrong password counts and leaves the capability as it was.
    EXPECT_EQ(result_text(authorize_send(*core, binding, test::password("wrong"))),
              "vault authentication failed");
    // A wrong password raises the failure count by exactly one.
    EXPECT_EQ(core->activity.failed_password_count, 1);
    EXPECT_EQ(core->pending_send_challenge->nonce.view(), first->view());

    // A locked core answers the guard's error.
    lock_wallet(*core);
    h_.clock().advance(seconds(2));  // past the back-off
    EXPECT_EQ(result_text(authorize_send(*core, binding, test::password())), "wallet is locked");
}

// All four inputs must agree exactly. The nonce is compared byte for byte, the binding hash
// case-sensitively, the wallet must be present and equal in case, and the time must lie strictly
// before expires_at.
TEST(ChallengeMatches, NeedsNonceBindingWalletAndTime) {
    const MonotonicInstant now{std::chrono::hours(5)};
    const PendingSendChallenge challenge{SecureString(kCapability), "hash", "wallet",
                                         now + seconds(120)};
    const std::optional<std::string> wallet = "wallet";
    // Exactly at issue time: a match.
    EXPECT_TRUE(challenge_matches(challenge, kCapability, "hash", wallet, now));
    EXPECT_TRUE(challenge_matches(challenge, kCapability, "hash", wallet,
                                  now + seconds(120) - std::chrono::nanoseconds(1)));
    // At expires_at itself the challenge is dead. One nanosecond earlier, as checked just above,
    // it still matches.
    EXPECT_FALSE(challenge_matches(challenge, kCapability, "hash", wallet, now + seconds(120)));
    // A trailing blank, a dropped first character and an empty nonce are each refused, so the
    // nonce is never trimmed or prefix-matched.
    EXPECT_FALSE(challenge_matches(challenge, std::string(kCapability) + " ", "hash", wallet, now));
    EXPECT_FALSE(challenge_matches(challenge, kCapability.substr(1), "hash", wallet, now));
    EXPECT_FALSE(challenge_matches(challenge, "", "hash", wallet, now));
    // The hash comparison does not ignore case.
    EXPECT_FALSE(challenge_matches(challenge, kCapability, "HASH", wallet, now));
    // With no active wallet there is nothing to match, even though the challenge names one.
    EXPECT_FALSE(challenge_matches(challenge, kCapability, "hash", std::nullopt, now));
    EXPECT_FALSE(challenge_matches(challenge, kCapability, "hash", std::string("Wallet"), now));
}

// ---------------------------------------------------------------------------
// The token: one table of mutations of a good verification

// One verification as a row builds it. The token is re-signed after the
// row's edits unless `keep_signature`; `text` then replaces the token text
// when set.
struct Attempt {
    // The binding text whose hash the token and the capability must carry.
    std::string binding;
    // Built by the loop, then edited by the row before signing.
    SendAuthorizationToken token;
    // When set, the loop does not re-sign, so a row can leave an empty, altered or foreign
    // signature in place.
    bool keep_signature = false;
    // Applied to the JSON after signing. This lets a row change the wire text without touching the
    // signed fields.
    std::function<std::string(std::string)> json_edit;  // on the token's JSON
    // When set, this overrides the encoded token text entirely. It is used for malformed
    // encodings.
    std::optional<std::string> text;
    // Defaults to the nonce arrange_capability stores, so an unedited attempt presents a valid
    // capability.
    std::string capability = std::string(kCapability);
    // The kind the caller expects, passed to verify_send_authorization. The token's own kind is a
    // separate field.
    std::string expected_kind = "noncustodial";
};

// The binding expires 900 s after now, 300 s after the token.
std::string good_binding() {
    // kNowMs / 1000 = 1'800'000'000, so expiresAt is 1'800'000'900 s. The token expires at kNowMs
    // + 600'000 ms, which is 1'800'000'600 s.
    return R"({"kind":"noncustodial","walletId":")" + kServerId + R"(","expiresAt":)" +
           std::to_string(kNowMs / 1000 + 900) + "}";
}

// Replaces only the first occurrence. It aborts when the text is absent, so a row whose edit
// misses cannot silently test the unedited input.
std::string replace_once(std::string text, std::string_view from, std::string_view to) {
    const auto at = text.find(from);
    if (at == std::string::npos) std::abort();
    return text.replace(at, from.size(), to);
}

// Builds a well-formed Ed25519 signature with the development seed A over the token's signed text.
// The row using it expects SignatureInvalid, so the core does not accept this key for tokens.
std::string signed_by_key_a(SendAuthorizationToken token) {
    const auto seed = encoding::hex_decode(testing::kDevServerSeedAHex);
    const auto pair = crypto::Ed25519KeyPair::from_seed(*seed);
    const std::string text = server_auth::send_authorization_signed_text(token);
    // The signature bytes are Base64-encoded in the same form the token's signature field carries.
    return encoding::base64_encode(
        pair.sign(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())));
}

// Another binding, which the token and the capability then name.
void rebind(Attempt& a, SecurityCore& core, std::string binding) {
    // The binding, the token's hash and the pending capability's hash change together, so only the
    // binding's content differs from the good case.
    a.binding = std::move(binding);
    a.token.binding_hash = server_auth::binding_hash(a.binding).value();
    // Assumes a pending challenge exists. The loop arranges one before any row edits.
    core.pending_send_challenge->binding_hash = a.token.binding_hash;
}

struct TokenRow {
    // Shown by SCOPED_TRACE, so a failing expectation names its row.
    const char* what;
    // Edits the attempt, and the core or clock before the call.
    std::function<void(Attempt&, SecurityCore&, CoreHarness&)> edit;
    // Compared with result_text, so "" demands success.
    std::string_view error;  // empty: the verification passes
    // The stage verify_send_authorization must record on the core.
    SendFailureStage stage;
    // Whether pending_send_challenge still holds a value after the call.
    bool capability_survives;
};

TEST_F(SendCore, TokenMutations) {
    using A = Attempt;
    using C = SecurityCore;
    using H = CoreHarness;
    // The expected error when the binding carries no usable expiry.
    const std::string binding_expiry_invalid =
        "invalid bitcoin PSBT: authorization binding expiry is invalid";
    // The expected error when the binding runs out before the token does.
    const std::string binding_before_token =
        "invalid bitcoin PSBT: authorization binding expires before its token";
    // Each row changes one thing about a passing verification. Refusals before the capability step
    // leave the capability in place (true). Guard refusals, capability refusals and successes all
    // end without it.
    const TokenRow rows[] = {
        {"the good token", [](A&, C&, H&) {}, "", Stage::None, false},
        {"the array form",
         [](A& a, C&, H&) { a.text = testing::token_text(testing::token_json_array(a.token)); }, "",
         Stage::None, false},
        {"an unknown member is ignored",
         [](A& a, C&, H&) {
             // Inserts "x":[{}] as the first member by swapping the opening brace for a longer
             // prefix.
             a.json_edit = [](std::string j) { return "{\"x\":[{}]," + j.substr(1); };
         },
         "", Stage::None, false},
        // The guard refuses and purges.
        {"wallet locked", [](A&, C& c, H&) { lock_wallet(c); }, "wallet is locked",
         Stage::WalletLocked, false},
        {"security hold", [](A&, C& c, H&) { security_event_lock(c); }, "security hold is active",
         Stage::WalletLocked, false},
        {"idle limit reached", [](A&, C&, H& h) { h.clock().advance(seconds(900)); },
         "wallet is locked", Stage::WalletLocked, false},
        // The texts.
        {"authorization blank", [](A& a, C&, H&) { a.text = " \t"; }, kInvalid,
         Stage::TokenUnusable, true},
        {"authorization Unicode blank", [](A& a, C&, H&) { a.text = "\u3000"; }, kInvalid,
         Stage::TokenUnusable, true},
        {"binding blank", [](A& a, C&, H&) { a.binding = "\n "; }, kInvalid,
         Stage::ApprovalMismatch, true},
        {"binding not JSON", [](A& a, C&, H&) { a.binding = "abc"; },
         "invalid bitcoin PSBT: authorization binding hash failed: invalid signing request",
         Stage::ApprovalMismatch, true},
        {"token text with padding",
         [](A& a, C&, H&) { a.text = testing::token_text(a.token) + "="; }, kInvalid,
         Stage::TokenUnusable, true},
        {"token text in the standard alphabet",
         [](A& a, C&, H&) {
             // "?" and ">" put "_" and "-" into the URL-safe text.
             std::string text = testing::token_text("{\"p\":\"?\?\?>>>\"," +
                                                    testing::token_json(a.token).substr(1));
             for (char& ch : text) ch = ch == '-' ? '+' : ch == '_' ? '/' : ch;
             a.text = text;
         },
         kInvalid, Stage::TokenUnusable, true},
        {"token text with whitespace",
         [](A& a, C&, H&) { a.text = testing::token_text(a.token) + "\n"; }, kInvalid,
         Stage::TokenUnusable, true},
        {"token not JSON", [](A& a, C&, H&) { a.text = testing::token_text("{"); }, kInvalid,
         Stage::TokenUnusable, true},
        {"token of eight values",
         [](A& a, C&, H&) {
             // The array form lists the token's values in order. Cutting at the last comma and
             // closing the bracket removes the final value, leaving eight.
             const std::string array = testing::token_json_array(a.token);
             // The shortened array is encoded as a token text like any other, so only the missing
             // value is at fault.
             a.text = testing::token_text(array.substr(0, array.rfind(',')) + "]");
         },
         kInvalid, Stage::TokenUnusable, true},
        {"issuedAtUnixMs as a string",
         [](A& a, C&, H&) {
             // The issue time is captured by value, because json_edit runs after the row's lambda
             // has returned.
             const std::string issued = std::to_string(a.token.issued_at_unix_ms);
             a.json_edit = [issued](std::string j) {
                 // Quotes the number in place. The surrounding ':' and ',' anchor the replacement
                 // to the member value.
                 return replace_once(j, ":" + issued + ",", ":\"" + issued + "\",");
             };
         },
         kInvalid, Stage::TokenUnusable, true},
        {"issuedAtUnixMs as 1.0",
         [](A& a, C&, H&) {
             const std::string issued = std::to_string(a.token.issued_at_unix_ms);
             a.json_edit = [issued](std::string j) {
                 // Appends ".0", giving the same value written as a non-integer number. The row
                 // expects that to be refused.
                 return replace_once(j, ":" + issued + ",", ":" + issued + ".0,");
             };
         },
         kInvalid, Stage::TokenUnusable, true},
        {"a member given twice",
         [](A& a, C&, H&) {
             // Prepends a second "kind" member ahead of the real one, so the key appears twice.
             a.json_edit = [](std::string j) {
                 return "{\"kind\":\"noncustodial\"," + j.substr(1);
             };
         },
         kInvalid, Stage::TokenUnusable, true},
        {"deviceId blank", [](A& a, C&, H&) { a.token.device_id = "\u00a0 "; }, kInvalid,
         Stage::TokenUnusable, true},
        // Binding hash and signature.
        {"bindingHash in upper case",
         [](A& a, C&, H&) {
             // The hex digest in upper case describes the same bytes, yet it is refused at the
             // binding-hash stage.
             for (char& ch : a.token.binding_hash) ch = static_cast<char>(std::toupper(ch));
         },
         kInvalid, Stage::BindingHashMismatch, true},
        {"bindingHash of another binding",
         [](A& a, C&, H&) { a.token.binding_hash = server_auth::binding_hash("{}").value(); },
         kInvalid, Stage::BindingHashMismatch, true},
        {"signature empty",
         [](A& a, C&, H&) {
             // Without keep_signature the loop would sign again and put a signature back.
             a.keep_signature = true;
             // An empty signature is reported at the binding-hash stage, not at the signature
             // stage.
             a.token.signature.clear();
         },
         kInvalid, Stage::BindingHashMismatch, true},
        {"signature in the URL-safe alphabet",
         [](A& a, C&, H&) {
             a.keep_signature = true;
             testing::sign_token(a.token);
             // Sets the first character to a URL-safe '-', or to '_' when it already was '-', so
             // the text surely contains an alphabet character the check refuses.
             a.token.signature[0] = a.token.signature[0] == '-' ? '_' : '-';
         },
         kInvalid, Stage::SignatureInvalid, true},
        {"signature of 63 bytes",
         [](A& a, C&, H&) {
             a.keep_signature = true;
             testing::sign_token(a.token);
             // An Ed25519 signature decodes to 64 bytes. Dropping one and re-encoding gives valid
             // Base64 of 63 bytes.
             auto bytes = encoding::base64_decode(a.token.signature).value();
             bytes.pop_back();
             a.token.signature = encoding::base64_encode(bytes);
         },
         kInvalid, Stage::SignatureInvalid, true},
        {"a member changed after signing",
         [](A& a, C&, H&) {
             a.keep_signature = true;
             testing::sign_token(a.token);
             // Flips a signed field after signing, so the signature no longer covers the token's
             // values.
             a.token.requires_totp = !a.token.requires_totp;
         },
         kInvalid, Stage::SignatureInvalid, true},
        {"signed with server key A",
         [](A& a, C&, H&) {
             a.keep_signature = true;
             // A valid signature, made with a different key.
             a.token.signature = signed_by_key_a(a.token);
         },
         kInvalid, Stage::SignatureInvalid, true},
        {"binding without expiry",
         [](A& a, C& c, H&) { rebind(a, c, R"({"kind":"noncustodial"})"); }, binding_expiry_invalid,
         Stage::ApprovalMismatch, true},
        // Wallet, identifier, kind.
        {"walletId in another case", [](A& a, C&, H&) { a.token.wallet_id[1] = 'F'; }, kInvalid,
         Stage::WalletMismatch, true},
        {"no bound wallet and walletId empty",
         [](A& a, C& c, H&) {
             // No bound wallet together with an empty token walletId passes. The core accepts a
             // token that names no wallet when none is bound.
             c.bound_server_wallet_id.reset();
             a.token.wallet_id.clear();
         },
         "", Stage::None, false},
        {"no bound wallet", [](A&, C& c, H&) { c.bound_server_wallet_id.reset(); }, kInvalid,
         Stage::WalletMismatch, true},
        {"authorizationId empty", [](A& a, C&, H&) { a.token.authorization_id.clear(); }, kInvalid,
         Stage::TokenUnusable, true},
        {"another kind", [](A& a, C&, H&) { a.expected_kind = "balance_route"; }, kInvalid,
         Stage::KindMismatch, true},
        {"kind in another case", [](A& a, C&, H&) { a.token.kind = "Noncustodial"; }, kInvalid,
         Stage::KindMismatch, true},
        // Time, on the fake wall clock.
        {"lifetime 599999 ms", [](A& a, C&, H&) { a.token.expires_at_unix_ms -= 1; }, kInvalid,
         Stage::Expired, true},
        {"lifetime 600001 ms", [](A& a, C&, H&) { a.token.expires_at_unix_ms += 1; }, kInvalid,
         Stage::Expired, true},
        {"issued 2000 ms ahead", [](A&, C&, H& h) { h.clock().set_wall_unix_ms(kNowMs - 2000); },
         "", Stage::None, false},
        {"issued 2001 ms ahead", [](A&, C&, H& h) { h.clock().set_wall_unix_ms(kNowMs - 2001); },
         kInvalid, Stage::Expired, true},
        {"now one ms before expiry",
         [](A&, C&, H& h) { h.clock().set_wall_unix_ms(kNowMs + 599999); }, "", Stage::None, false},
        {"now at expiry", [](A&, C&, H& h) { h.clock().set_wall_unix_ms(kNowMs + 600000); },
         kInvalid, Stage::Expired, true},
        {"issued at 0",
         [](A& a, C&, H& h) {
             // The lifetime is exactly 600'000 ms and now lies one millisecond into it, yet the
             // row is refused, so an issue time of 0 does not pass.
             a.token.issued_at_unix_ms = 0;
             a.token.expires_at_unix_ms = 600000;
             h.clock().set_wall_unix_ms(1);
         },
         kInvalid, Stage::Expired, true},
        {"wall clock before 1970", [](A&, C&, H& h) { h.clock().set_wall_unix_ms(-1); }, kInvalid,
         Stage::Expired, true},
        // The token expires at 2027-01-15T08:10:00Z.
        {"binding expiring with the token",
         [](A& a, C& c, H&) { rebind(a, c, R"({"kind":"noncustodial","expiresAt":1800000600})"); },
         "", Stage::None, false},
        {"binding expiring 1 ms before the token",
         [](A& a, C& c, H&) {
             // The ISO-text form of expiresAt is also read, to the millisecond. One millisecond
             // short of the token's expiry is refused.
             rebind(a, c, R"({"kind":"noncustodial","expiresAt":"2027-01-15T08:09:59.999Z"})");
         },
         binding_before_token, Stage::ApprovalMismatch, true},
        // The capability, spent by every attempt that gets this far.
        {"no capability issued", [](A&, C& c, H&) { c.pending_send_challenge.reset(); }, kInvalid,
         Stage::CapabilityInvalid, false},
        {"capability differs", [](A& a, C&, H&) { a.capability.back() = 'A'; }, kInvalid,
         Stage::CapabilityInvalid, false},
        {"capability with a blank", [](A& a, C&, H&) { a.capability += " "; }, kInvalid,
         Stage::CapabilityInvalid, false},
        {"capability for another binding",
         [](A&, C& c,
            H&) { c.pending_send_challenge->binding_hash = server_auth::binding_hash("{}").value(); },
         kInvalid, Stage::CapabilityInvalid, false},
        {"capability of another wallet",
         [](A&, C& c, H&) { c.active_wallet_id = "00112233445566778899aabbccddeeff"; }, kInvalid,
         Stage::CapabilityInvalid, false},
        {"capability 119.999 s old", [](A&, C&, H& h) { h.clock().advance(milliseconds(119999)); },
         "", Stage::None, false},
        {"capability 120 s old", [](A&, C&, H& h) { h.clock().advance(seconds(120)); }, kInvalid,
         Stage::CapabilityInvalid, false},
    };

    // Each row gets a freshly copied vault and core, so one row's purge, lock or clock change
    // cannot leak into the next.
    for (const TokenRow& row : rows) {
        SCOPED_TRACE(row.what);
        SendBench bench;  // a new core per row
        CoreHarness& h = bench.h_;
        auto core = h.lock();
        bench.unlock(*core);
        Attempt attempt;
        attempt.binding = good_binding();
        bench.arrange_capability(*core, attempt.binding);
        // Issued at kNowMs, and by the lifetime rows it expires 600'000 ms later. The row may
        // still edit it before signing.
        attempt.token = testing::make_token(
            kServerId, "noncustodial", server_auth::binding_hash(attempt.binding).value(), kNowMs);
        // A sync nonce is planted so the loop can see which outcomes clear it.
        core->auto_lock_sync_nonce = "sync";
        // The generation before the call. Only guard refusals must advance it.
        const std::uint64_t generation = core->generation;

        // The order matters: the row edits first, then the token is signed over its edited fields.
        // JSON edits and text overrides come after that, so they never get signed.
        row.edit(attempt, *core, h);
        if (!attempt.keep_signature) testing::sign_token(attempt.token);
        std::string json = testing::token_json(attempt.token);
        if (attempt.json_edit) json = attempt.json_edit(json);
        // value_or evaluates the encoding eagerly, but the override wins when present.
        const std::string text = attempt.text.value_or(testing::token_text(json));

        const auto result = verify_send_authorization(*core, attempt.capability, attempt.binding,
                                                      text, attempt.expected_kind);
        EXPECT_EQ(result_text(result), row.error);
        EXPECT_EQ(core->send_failure_stage, row.stage);
        EXPECT_EQ(core->pending_send_challenge.has_value(), row.capability_survives);
        // The sync nonce goes with the capability once the token holds; a
        // guard refusal purges it too and advances the generation.
        const bool reached_capability = row.error.empty() || row.stage == Stage::CapabilityInvalid;
        const bool guard_refused = row.stage == Stage::WalletLocked;
        EXPECT_EQ(core->auto_lock_sync_nonce.has_value(), !(reached_capability || guard_refused));
        if (guard_refused) {
            // A guard refusal drops the unlocked wallet, beyond the capability and the sync nonce.
            EXPECT_FALSE(core->unlocked_wallet.has_value());
            EXPECT_GT(core->generation, generation);
        } else {
            // Every other outcome, success included, leaves the generation unchanged.
            EXPECT_EQ(core->generation, generation);
        }
    }
}

// A capability is spent by a verification that reaches it, and a kind mismatch is refused before
// that point.
TEST_F(SendCore, ACapabilityWorksOnce) {
    auto core = h_.lock();
    unlock(*core);
    const std::string binding = good_binding();
    arrange_capability(*core, binding);
    const auto token = testing::make_token(kServerId, "noncustodial",
                                           server_auth::binding_hash(binding).value(), kNowMs);
    const std::string text = testing::token_text(token);

    // A wrong kind leaves it in place for the corrected request.
    EXPECT_EQ(
        result_text(verify_send_authorization(*core, kCapability, binding, text, "balance_route")),
        kInvalid);
    // KindMismatch comes before the capability step, so the retry with the right kind still finds
    // the capability.
    EXPECT_EQ(core->send_failure_stage, Stage::KindMismatch);
    EXPECT_EQ(
        result_text(verify_send_authorization(*core, kCapability, binding, text, "noncustodial")),
        "");
    // A success records Stage::None, replacing the earlier KindMismatch.
    EXPECT_EQ(core->send_failure_stage, Stage::None);
    // The same capability again: spent.
    EXPECT_EQ(
        result_text(verify_send_authorization(*core, kCapability, binding, text, "noncustodial")),
        kInvalid);
    // The identical request now fails, because success removed the pending challenge.
    EXPECT_EQ(core->send_failure_stage, Stage::CapabilityInvalid);

    // Spent also when the last step refused it.
    arrange_capability(*core, binding);
    EXPECT_EQ(result_text(verify_send_authorization(*core, "other", binding, text, "noncustodial")),
              kInvalid);
    // The right nonce comes too late, since the failed attempt already removed the challenge.
    EXPECT_EQ(
        result_text(verify_send_authorization(*core, kCapability, binding, text, "noncustodial")),
        kInvalid);
    EXPECT_EQ(core->send_failure_stage, Stage::CapabilityInvalid);
}

// Each authorize_send replaces the pending challenge, so only the newest nonce can ever match.
TEST_F(SendCore, ANewAuthorisationRetiresThePreviousCapability) {
    auto core = h_.lock();
    unlock(*core);
    const std::string binding = good_binding();
    const auto first = authorize_send(*core, binding, test::password());
    ASSERT_TRUE(first) << first.error().to_string();
    const auto second = authorize_send(*core, binding, test::password());
    ASSERT_TRUE(second) << second.error().to_string();
    // Two issues give different random nonces. Otherwise the test below could not tell them apart.
    ASSERT_NE(first->view(), second->view());
    const std::string text = testing::token_text(testing::make_token(
        kServerId, "noncustodial", server_auth::binding_hash(binding).value(), kNowMs));

    // The first capability no longer matches the stored one, and presenting it spends the second.
    EXPECT_EQ(
        result_text(verify_send_authorization(*core, first->view(), binding, text, "noncustodial")),
        kInvalid);
    EXPECT_EQ(core->send_failure_stage, Stage::CapabilityInvalid);
    EXPECT_EQ(result_text(
                  verify_send_authorization(*core, second->view(), binding, text, "noncustodial")),
              kInvalid);  // taken out by the failed attempt
}

// ---------------------------------------------------------------------------
// The approved Bitcoin send

// An approved send of the abandon wallet for the bound server wallet, with
// the binding that describes it.
struct ApprovedRequest {
    // A ready-made approved send of the abandon wallet. Its fields drive everything rebuild()
    // derives.
    testing::ApprovedSend send = testing::make_approved_send();
    // The noncustodial binding that describes the send.
    std::string binding;
    // The signed approval envelope over the payload's JSON.
    bitcoin::ApprovalEnvelope envelope;
    // The PSBT in Base64 text.
    std::string psbt;
    // A token issued at kNowMs for the binding.
    SendAuthorizationToken token;
    // Defaults to the nonce arrange_capability stores.
    std::string capability = std::string(kCapability);

    // Points the approval and the send at kServerId, so the binding and the token agree with the
    // core's bound wallet.
    ApprovedRequest() {
        send.approval.wallet_id = kServerId;
        send.bound_wallet_id = kServerId;
        rebuild();
    }
    // Rebuilds the binding, envelope, PSBT text and token from `send`.
    void rebuild() {
        // The binding, envelope, PSBT and token are all derived from the same final payload. Any
        // edit to send must be followed by rebuild() or they fall out of step. Rows that edit only
        // the binding skip it on purpose to create a mismatch.
        const bitcoin::ApprovalPayload payload = send.final_approval();
        // The binding expires at kNowMs / 1000 + 900 s, 300 s after the token's 600 s lifetime.
        binding = testing::noncustodial_binding(payload, kNowMs / 1000 + 900);
        envelope = testing::sign_payload(testing::payload_json(payload));
        psbt = send.psbt_base64();
        // The token hashes the binding text exactly as built here. A later edit to the binding
        // breaks that hash unless the token is rebuilt.
        token = testing::make_token(kServerId, "noncustodial",
                                    server_auth::binding_hash(binding).value(), kNowMs);
    }
};

TEST_F(SendCore, ApprovedSendFromAuthorisationToSignedPsbt) {
    auto core = h_.lock();
    unlock(*core);
    // The direct bind that unlock() sets is undone so the test goes through bind_server_wallet.
    core->bound_server_wallet_id.reset();
    ASSERT_TRUE(bind_server_wallet(*core, AbandonVault::get().wallet_id, kServerId));
    ApprovedRequest request;
    // A real capability from the password, not one arranged by the bench.
    const auto capability = authorize_send(*core, request.binding, test::password());
    ASSERT_TRUE(capability) << capability.error().to_string();

    const auto signed_psbt =
        sign_authorized_approved_bitcoin(*core, request.envelope, request.psbt, request.binding,
                                         capability->view(), testing::token_text(request.token));
    ASSERT_TRUE(signed_psbt) << signed_psbt.error().to_string();
    // RFC 6979 signatures: the same PSBT as the signer gives on its own.
    EXPECT_EQ(*signed_psbt, request.send.sign().value());
    // take_send_failure_stage reads the stage, and the stage rows show it also resets it to None.
    EXPECT_EQ(take_send_failure_stage(*core), Stage::None);
    // A successful signing spends the capability.
    EXPECT_FALSE(core->pending_send_challenge.has_value());
}

TEST_F(SendCore, TheFirstSigningKeepsTheSeedUntilTheWalletIsLocked) {
    auto core = h_.lock();
    unlock(*core);
    core->bound_server_wallet_id.reset();
    ASSERT_TRUE(bind_server_wallet(*core, AbandonVault::get().wallet_id, kServerId));
    // The seed is not remembered before the first signing.
    EXPECT_TRUE(core->unlocked_wallet->keys.remembered_seed().empty());
    const WalletKeys& keys = core->unlocked_wallet->keys;
    // The expected seed is derived independently from the mnemonic and passphrase, so the kept
    // seed can be compared with it.
    const auto expected = bitcoin::derive_bip39_seed(keys.mnemonic(), keys.bip39_passphrase());
    ASSERT_TRUE(expected);

    // Two rounds: the first leaves the seed behind, and the second signs with it unchanged and
    // still gets the same PSBT.
    for (int round = 0; round < 2; ++round) {
        ApprovedRequest request;
        const auto capability = authorize_send(*core, request.binding, test::password());
        ASSERT_TRUE(capability) << capability.error().to_string();
        const auto signed_psbt = sign_authorized_approved_bitcoin(
            *core, request.envelope, request.psbt, request.binding, capability->view(),
            testing::token_text(request.token));
        ASSERT_TRUE(signed_psbt) << signed_psbt.error().to_string();
        EXPECT_EQ(*signed_psbt, request.send.sign().value()) << "round " << round;
        // The kept seed is read after each signing and must equal the independently derived one.
        const auto kept = core->unlocked_wallet->keys.remembered_seed();
        EXPECT_TRUE(std::ranges::equal(kept, *expected)) << "round " << round;
    }
    // A copy of the keys carries the seed; wiping the texts drops it.
    WalletKeys copy = core->unlocked_wallet->keys.clone();
    // 64 bytes: the size of a BIP39 seed.
    EXPECT_EQ(copy.remembered_seed().size(), 64u);
    copy.wipe_texts();
    EXPECT_TRUE(copy.remembered_seed().empty());

    lock_wallet(*core);
    // Locking drops the whole unlocked wallet, so the remembered seed goes with it.
    EXPECT_FALSE(core->unlocked_wallet.has_value());
}

// The same shape as TokenRow, for the approved-send chain. There is no clock argument, since no
// row moves time.
struct ApprovedRow {
    const char* what;
    std::function<void(ApprovedRequest&, SecurityCore&)> edit;
    std::string_view error;
    SendFailureStage stage;
    bool capability_survives;
};

TEST_F(SendCore, ApprovedSendStages) {
    using R = ApprovedRequest;
    using C = SecurityCore;
    const std::string mismatch =
        "invalid bitcoin PSBT: approved transaction does not match the authorized send binding";
    const ApprovedRow rows[] = {
        {"a good send", [](R&, C&) {}, "", Stage::None, false},
        {"a wallet flagged for passphrase migration",
         [](R&, C& c) { c.unlocked_wallet->keys.set_passphrase_migration_required(true); }, "",
         Stage::None, false},
        // Before the authorisation: nothing is spent.
        {"binding not JSON", [](R& r, C&) { r.binding = "abc"; }, kInvalid, Stage::ApprovalMismatch,
         true},
        {"binding an array", [](R& r, C&) { r.binding = "[" + r.binding + "]"; }, kInvalid,
         Stage::ApprovalMismatch, true},
        {"binding without kind", [](R& r, C&) { r.binding = R"({"walletId":"x"})"; }, kInvalid,
         Stage::ApprovalMismatch, true},
        {"payload not base64", [](R& r, C&) { r.envelope.payload_base64 += "="; }, kInvalid,
         Stage::ApprovalMismatch, true},
        {"only a service fee output",
         [](R& r, C&) {
             // Removing the first output, the recipient, leaves only the service fee output.
             // rebuild() keeps everything else consistent.
             r.send.approval.outputs.erase(r.send.approval.outputs.begin());
             r.rebuild();
         },
         kInvalid, Stage::ApprovalMismatch, true},
        {"kind pooled",
         [](R& r, C&) { r.binding = replace_once(r.binding, "\"noncustodial\"", "\"pooled\""); },
         mismatch, Stage::PsbtValidationFailed, true},
        {"amount one satoshi more",
         [](R& r, C&) {
             // Raises the binding's amount by one satoshi. The quoted form matches how the binding
             // spells amountSats.
             const std::string amount = std::to_string(r.send.approval.outputs[0].amount_sats);
             r.binding = replace_once(
                 r.binding, "\"amountSats\":\"" + amount + "\"",
                 "\"amountSats\":\"" + std::to_string(r.send.approval.outputs[0].amount_sats + 1) +
                     "\"");
         },
         mismatch, Stage::PsbtValidationFailed, true},
        // The authorisation records its own stage.
        {"token of another kind",
         [](R& r, C&) {
             // Re-signed so the kind is the only fault the token carries.
             r.token.kind = "balance_route";
             testing::sign_token(r.token);
         },
         kInvalid, Stage::KindMismatch, true},
        {"capability already used", [](R&, C& c) { c.pending_send_challenge.reset(); }, kInvalid,
         Stage::CapabilityInvalid, false},
        {"wallet locked", [](R&, C& c) { lock_wallet(c); }, "wallet is locked", Stage::WalletLocked,
         false},
        // After it: the capability is spent.
        {"a wallet that may not sign",
         [](R&, C& c) { c.unlocked_wallet->info.capabilities.can_sign = false; },
         "watch-only wallets cannot perform this operation", Stage::WatchOnly, false},
        {"no bound server wallet",
         [](R& r, C& c) {
             c.bound_server_wallet_id.reset();
             r.token.wallet_id.clear();
             testing::sign_token(r.token);
         },
         kInvalid, Stage::ApprovalMismatch, false},
        {"approval signed over other bytes",
         [](R& r, C&) {
             // A valid signature over "{}", not over this payload.
             r.envelope.signature_base64 = testing::sign_payload("{}").signature_base64;
         },
         "invalid bitcoin PSBT: approval signature is invalid", Stage::PsbtValidationFailed, false},
        {"miner fee one satoshi more",
         [](R& r, C&) {
             // Everything is rebuilt, so approval, binding and token agree, yet the PSBT is
             // rebuilt from the same send and its fee differs from the approval's.
             r.send.approval.miner_fee_sats += 1;
             r.rebuild();
         },
         "invalid bitcoin PSBT: fee or output mismatch", Stage::PsbtValidationFailed, false},
    };

    for (const ApprovedRow& row : rows) {
        SCOPED_TRACE(row.what);
        // A fresh bench per row, as in TokenMutations.
        SendBench bench;
        auto core = bench.h_.lock();
        bench.unlock(*core);
        ApprovedRequest request;
        bench.arrange_capability(*core, request.binding);
        row.edit(request, *core);
        // The capability names the binding as the row left it.
        auto& challenge = core->pending_send_challenge;
        // Re-points the challenge at the binding as edited, so a row fails for its own reason
        // rather than at the capability. This is skipped when the binding cannot be hashed or the
        // row removed the challenge.
        if (const auto hash = server_auth::binding_hash(request.binding); challenge && hash) {
            challenge->binding_hash = *hash;
        }
        const auto result = sign_authorized_approved_bitcoin(*core, request.envelope, request.psbt,
                                                             request.binding, request.capability,
                                                             testing::token_text(request.token));
        EXPECT_EQ(result_text(result), row.error);
        EXPECT_EQ(core->pending_send_challenge.has_value(), row.capability_survives);
        // Reading the stage through take_send_failure_stage must also reset it, which the next
        // line checks.
        EXPECT_EQ(take_send_failure_stage(*core), row.stage);
        EXPECT_EQ(core->send_failure_stage, Stage::None);
    }
}

// ---------------------------------------------------------------------------
// Authorised intent signing

btc::TransactionIntent transaction_intent() {
    // A fixed private-transfer intent from kServerId. private_binding and the signature check both
    // derive their text from these fields.
    btc::TransactionIntent intent;
    intent.protocol_version = 1;
    intent.network = "ombrevale-test";
    intent.sender_wallet_id = kServerId;
    intent.recipient = "umbra1precipient";
    intent.amount_sats = "1000";
    intent.fee_bps = 250;
    intent.service_fee_sats = "25";
    intent.fee_rate_gbp_minor_per_btc = "5000000";
    intent.tier_id = "standard";
    intent.completion_delay_seconds = 3600;
    intent.timing_text = "within an hour";
    intent.internal_fee_enabled = true;
    intent.fee_policy_version = "4";
    intent.payment_intent_id = "pi-77";
    intent.nonce = "nonce-1";
    intent.issued_at = "2027-01-15T08:00:00Z";
    intent.expires_at = "2027-01-15T08:10:00Z";
    return intent;
}

// The binding carries the intent's digest alongside its fields. totalDebitSats "1025" is
// amountSats 1000 plus serviceFeeSats 25, with networkFeeSats 0.
std::string private_binding(const btc::TransactionIntent& i, std::string_view kind = "private") {
    // The digest is computed over the canonical intent text, so any change to the intent alters
    // intentDigest.
    const std::string digest = btc::intent_digest(btc::transaction_intent_text(i).value());
    // Wraps a value in quotes. The values here contain no quote or backslash to escape.
    const auto q = [](std::string_view t) { return "\"" + std::string(t) + "\""; };
    return "{\"kind\":" + q(kind) + ",\"walletId\":" + q(i.sender_wallet_id) +
           ",\"network\":" + q(i.network) + ",\"recipient\":" + q(i.recipient) +
           ",\"amountSats\":" + q(i.amount_sats) + ",\"feeBps\":" + std::to_string(i.fee_bps) +
           ",\"serviceFeeSats\":" + q(i.service_fee_sats) +
           ",\"networkFeeSats\":\"0\",\"totalDebitSats\":\"1025\",\"tierId\":" + q(i.tier_id) +
           ",\"completionDelaySeconds\":" + std::to_string(i.completion_delay_seconds) +
           ",\"timingText\":" + q(i.timing_text) + ",\"internalFeeEnabled\":true" +
           ",\"policyVersion\":" + q(i.fee_policy_version) +
           ",\"paymentIntentId\":" + q(i.payment_intent_id) + ",\"nonce\":" + q(i.nonce) +
           ",\"issuedAt\":" + q(i.issued_at) + ",\"intentDigest\":" + q(digest) +
           ",\"expiresAt\":" + std::to_string(kNowMs / 1000 + 900) + "}";
}

// A fixed withdrawal intent from kServerId for the pooled route.
btc::BitcoinWithdrawalIntent withdrawal_intent() {
    btc::BitcoinWithdrawalIntent intent;
    intent.protocol_version = 1;
    intent.network = "ombrevale-signet";
    intent.sender_wallet_id = kServerId;
    intent.recipient = "tb1qw508d6qejxtdg4y5r3zarvary0c5xw7kxpjzsx";
    intent.amount_sats = "250000";
    intent.fee_bps = 100;
    intent.payment_intent_id = "pi-9";
    intent.nonce = "n-9";
    intent.issued_at = "2027-01-15T08:00:00Z";
    intent.expires_at = "2027-01-15T08:10:00Z";
    intent.quote_id = "q-1";
    intent.tier_id = "standard";
    intent.policy_version = "2";
    intent.service_fee_sats = "2500";
    intent.network_fee_sats = "300";
    intent.service_fee_cap_gbp_minor = "500";
    intent.fee_rate_gbp_minor_per_btc = "5000000";
    return intent;
}

// A pooled binding carrying the withdrawal intent's digest and an expiry of kNowMs / 1000 + 900 s.
std::string pooled_binding(const btc::BitcoinWithdrawalIntent& i) {
    const std::string digest = btc::intent_digest(btc::withdrawal_intent_text(i).value());
    return R"({"kind":"pooled","walletId":")" + i.sender_wallet_id + R"(","recipient":")" +
           i.recipient + R"(","amountSats":")" + i.amount_sats + R"(","intentDigest":")" + digest +
           R"(","expiresAt":)" + std::to_string(kNowMs / 1000 + 900) + "}";
}

bool verifies(const crypto::Ed25519PublicKey& key, std::string_view message,
              std::string_view signature) {
    // A signature that is not Base64 simply fails to verify.
    const auto bytes = encoding::base64_decode(signature);
    // Strict Ed25519 verification over the exact message bytes.
    return bytes &&
           crypto::ed25519_verify_strict(
               key,
               std::span(reinterpret_cast<const std::uint8_t*>(message.data()), message.size()),
               *bytes);
}

// A token signed for the given binding and kind, issued at kNowMs. The wallet defaults to the
// bound server wallet.
std::string token_for(std::string_view binding, std::string_view kind,
                      std::string_view wallet = kServerId) {
    return testing::token_text(
        testing::make_token(wallet, kind, server_auth::binding_hash(binding).value(), kNowMs));
}

TEST_F(SendCore, SignsAPrivateTransferBoundAndAuthorised) {
    auto core = h_.lock();
    unlock(*core);
    const btc::TransactionIntent intent = transaction_intent();
    const std::string binding = private_binding(intent);
    arrange_capability(*core, binding);

    // A binding of another kind is refused before the capability is spent,
    // and the stage of the last send stays.
    core->send_failure_stage = Stage::Expired;
    const std::string pooled = private_binding(intent, "pooled");
    EXPECT_EQ(result_text(sign_authorized_transaction(*core, intent, pooled, kCapability,
                                                      token_for(pooled, "pooled"))),
              kInvalid);
    // The pooled binding is refused before the capability step, which leaves the capability in
    // place.
    EXPECT_TRUE(core->pending_send_challenge.has_value());
    EXPECT_EQ(core->send_failure_stage, Stage::Expired);

    const auto signature = sign_authorized_transaction(*core, intent, binding, kCapability,
                                                       token_for(binding, "private"));
    ASSERT_TRUE(signature) << signature.error().to_string();
    // The signature is over the canonical intent text, made by the wallet's transaction key.
    EXPECT_TRUE(verifies(AbandonVault::get().wallet->keys.transaction_key().public_key(),
                         btc::transaction_intent_text(intent).value(), *signature));
    // A successful signing spends the capability.
    EXPECT_FALSE(core->pending_send_challenge.has_value());
}

TEST_F(SendCore, IntentSigningChecksTheWalletAfterSpendingTheCapability) {
    auto core = h_.lock();
    unlock(*core);
    const btc::BitcoinWithdrawalIntent intent = withdrawal_intent();
    const std::string binding = pooled_binding(intent);
    const std::string token = token_for(binding, "pooled");

    arrange_capability(*core, binding);
    // With withdrawals disabled, the call passes the authorisation and then fails, so the
    // capability is already spent.
    core->unlocked_wallet->info.capabilities.can_withdraw = false;
    EXPECT_EQ(
        result_text(sign_authorized_bitcoin_withdrawal(*core, intent, binding, kCapability, token)),
        kInvalid);
    EXPECT_FALSE(core->pending_send_challenge.has_value());
    // Without a fresh capability the same request now fails at the capability step.
    EXPECT_EQ(
        result_text(sign_authorized_bitcoin_withdrawal(*core, intent, binding, kCapability, token)),
        kInvalid);
    EXPECT_EQ(core->send_failure_stage, Stage::CapabilityInvalid);

    // Sender, binding and token agree, but the bound wallet is another.
    core->unlocked_wallet->info.capabilities.can_withdraw = true;
    arrange_capability(*core, binding);
    // Sender, binding and token still name kServerId, but the core is bound to another id.
    core->bound_server_wallet_id = "ffffffff-1111-2222-3333-444455556666";
    EXPECT_EQ(
        result_text(sign_authorized_bitcoin_withdrawal(*core, intent, binding, kCapability, token)),
        kInvalid);
    // Recorded as WalletMismatch, since the bound id no longer equals the token's walletId.
    EXPECT_EQ(core->send_failure_stage, Stage::WalletMismatch);

    core->bound_server_wallet_id = kServerId;
    const auto signature =
        sign_authorized_bitcoin_withdrawal(*core, intent, binding, kCapability, token);
    ASSERT_TRUE(signature) << signature.error().to_string();
    // Signed with the transaction key over the canonical withdrawal text.
    EXPECT_TRUE(verifies(AbandonVault::get().wallet->keys.transaction_key().public_key(),
                         btc::withdrawal_intent_text(intent).value(), *signature));
}

TEST_F(SendCore, SignsABalanceRoutePayloadAsReceived) {
    auto core = h_.lock();
    unlock(*core);
    // The device key signs the payload, and its hex form appears in the payload as
    // customerPublicKey.
    const auto& device = AbandonVault::get().wallet->keys.device_public_key();
    // The payload expires at kNowMs / 1000 + 600 s, before the binding's +900 s.
    const std::string expires = std::to_string(kNowMs / 1000 + 600);
    // The payload is a JSON text with hash fields of repeated characters and the customer key in
    // lower-case hex.
    const std::string payload =
        R"({"version":1,"kind":"customer","network":"signet","expiresAt":)" + expires +
        R"(,"psbtHash":")" + std::string(64, 'a') + R"(","outputsPolicyHash":")" +
        std::string(64, 'b') + R"(","changePolicyHash":")" + std::string(64, 'C') +
        R"(","operationId":"op-1","walletId":")" + kServerId +
        R"(","amountSats":"5000","maxFeeSats":300,"maxFeeRateSatVb":5,"customerPublicKey":")" +
        encoding::hex_lower(device) + "\"}";
    // The binding for the balance route, expiring at kNowMs / 1000 + 900 s.
    const std::string binding =
        R"({"kind":"balance_route","walletId":")" + kServerId +
        R"(","network":"signet","expiresAt":)" + std::to_string(kNowMs / 1000 + 900) +
        R"(,"routeDirection":"MIXED_TO_MAINNET","operationId":"op-1","amountSats":5000,"maxFeeSats":"300"})";
    const std::string token = token_for(binding, "balance_route");
    // Every call presents kCapability, so a call that spends it must be followed by
    // arrange_capability.
    const auto sign = [&](std::string_view text, std::string_view bind, std::string_view tok) {
        return sign_authorized_canonical_authorization(*core, text, bind, kCapability, tok);
    };

    // Refused before the capability is spent.
    arrange_capability(*core, binding);
    const std::string expired =
        replace_once(binding, std::to_string(kNowMs / 1000 + 900), std::to_string(kNowMs / 1000));
    const std::string other_wallet = replace_once(binding, kServerId, "x");
    // Five refusals that leave the capability: an empty payload, a payload of 16385 bytes, an
    // expired binding, a binding for another wallet, and a binding of another kind.
    for (const auto& [text, bind] : {std::pair<std::string, std::string>{"", binding},
                                     {payload + std::string(16385 - payload.size(), ' '), binding},
                                     {payload, expired},
                                     {payload, other_wallet},
                                     {payload, replace_once(binding, "balance_route", "pooled")}}) {
        EXPECT_EQ(result_text(sign(text, bind, token)), kInvalid);
        // Each refusal happens before the capability step, so the same capability serves the next
        // case.
        EXPECT_TRUE(core->pending_send_challenge.has_value());
    }

    // 16384 bytes are accepted; the bytes signed are the bytes received.
    const std::string padded = payload + std::string(16384 - payload.size(), ' ');
    const auto first = sign(padded, binding, token);
    ASSERT_TRUE(first) << first.error().to_string();
    // The signature is over the padded bytes exactly as passed, not a re-encoded form.
    EXPECT_TRUE(verifies(device, padded, *first));
    // The previous success spent the capability, so a new one is needed.
    arrange_capability(*core, binding);
    const auto second = sign(payload, binding, token);
    ASSERT_TRUE(second) << second.error().to_string();
    EXPECT_TRUE(verifies(device, payload, *second));
    // Different bytes give different signatures, so the trailing spaces were part of what was
    // signed.
    EXPECT_NE(*first, *second);

    // A payload that breaks the check fails after the capability was spent.
    arrange_capability(*core, binding);
    const std::string wrong_key =
        replace_once(payload, encoding::hex_lower(device), std::string(64, '0'));
    EXPECT_EQ(result_text(sign(wrong_key, binding, token)), kInvalid);
    // The payload check comes after the capability step, so the capability is gone.
    EXPECT_FALSE(core->pending_send_challenge.has_value());
}

// ---------------------------------------------------------------------------
// The public Bitcoin account

TEST_F(SendCore, PublicBitcoinAccountOfTheUnlockedWallet) {
    // The core has not been unlocked, so the guard refuses.
    auto core = h_.lock();
    EXPECT_EQ(result_text(get_public_bitcoin_account(*core, "signet")), "wallet is locked");
    security_event_lock(*core);
    // Under a security hold the hold's error is reported, not the plain lock.
    EXPECT_EQ(result_text(get_public_bitcoin_account(*core, "signet")), "security hold is active");

    unlock(*core);
    // The clock moves 10 s, so a call that counted as activity would change last_activity.
    h_.clock().advance(seconds(10));
    const MonotonicInstant last_activity = core->activity.last_activity;
    OsRandom random;
    const auto account = get_public_bitcoin_account(*core, "signet");
    ASSERT_TRUE(account) << account.error().to_string();
    // The same account an independent export of the abandon phrase gives for signet.
    EXPECT_EQ(*account,
              bitcoin::export_public_bitcoin_account(testing::kAbandonPhrase, "", "signet", random)
                  .value());
    EXPECT_EQ(core->activity.last_activity, last_activity);  // not activity
    // Only the network name differs. testnet is refused while signet is accepted.
    EXPECT_EQ(result_text(get_public_bitcoin_account(*core, "testnet")),
              "invalid bitcoin PSBT: unknown bitcoin network");

    core->unlocked_wallet->keys.set_passphrase_migration_required(true);
    // The migration flag refuses this request, though the approved-send rows sign with the same
    // flag set.
    EXPECT_EQ(result_text(get_public_bitcoin_account(*core, "signet")),
              "this legacy wallet needs its BIP39 passphrase migrated before Bitcoin operations");
}

}  // namespace
}  // namespace ombrevale
