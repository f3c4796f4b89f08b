// The synchronous command bodies through the dispatcher with the real core:
// what each answers, the events and when they leave, the poisoned lock, the
// password policy's place in the frame and the approved send's codes.
#include "main/commands/sync_bodies.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "ipc/core_session.h"
#include "main/command_shell.h"
#include "platform/random.h"
#include "primitives/json/reader.h"
#include "primitives/json/writer.h"
#include "server_auth/send_binding.h"
#include "support/approved_send.h"
#include "support/core_harness.h"
#include "support/send_token.h"
#include "wallet/wallet_keys.h"

namespace ombrevale::shell {
namespace {

using test::args_for;
using test::CommandShell;
using test::kGoodPassword;

// Answers are "ok " or "error " followed by text; these constants are the exact answers of the
// commonest refusals.
const std::string kLocked = "error wallet is locked";
const std::string kInvalid = "error invalid signing request";
const std::string kUnavailable = "error security core unavailable";
// Events are compared as JSON text, so their names carry quotes.
const std::string kLockedEvent = "\"LOCKED\"";
const std::string kHoldEvent = "\"SECURITY_HOLD\"";
constexpr std::string_view kServerWalletId = "0f8fad5b-d9cb-469f-a165-70867728950e";
constexpr std::string_view kSignetAddress = "tb1qw508d6qejxtdg4y5r3zarvary0c5xw7kxpjzsx";

// Throws on a name that is not in the command table, so a mistyped case fails loudly instead of
// dereferencing null.
const CommandSpec& command(std::string_view name) {
    const CommandSpec* found = find_command(name);
    if (found == nullptr) throw std::logic_error("no command " + std::string(name));
    return *found;
}

using test::json_text;

// The given arguments, the others valid; the new passwords acceptable.
std::string args(std::string_view name, std::map<std::string, std::string> given = {}) {
    // try_emplace keeps any password the case gives and fills only the missing ones; given
    // {"password": short}, the confirmation stays the good password, so the answer shows which
    // check ran first.
    const std::string good = json_text(kGoodPassword);
    for (const char* key : {"password", "passwordConfirmation", "backupPassword", "vaultPassword"})
        given.try_emplace(key, good);
    // args_for fills the command's remaining arguments with valid values.
    return args_for(command(name), given);
}

json::Value parse(std::string_view answer, std::string_view prefix = "ok ") {
    // EXPECT rather than ASSERT, so a wrong prefix is reported and the rest is still parsed;
    // substr is safe when the answer is shorter than the prefix.
    EXPECT_EQ(answer.substr(0, prefix.size()), prefix) << answer;
    auto value = json::parse(answer.substr(prefix.size()));
    // Throwing ends the test at an answer that is not JSON, instead of reading an empty value.
    if (!value) throw std::runtime_error("not JSON: " + std::string(answer));
    return std::move(*value);
}

// Keeps the members in their order, so the tests below check the exact field order of each answer.
std::vector<std::string> member_names(const json::Value& object) {
    std::vector<std::string> names;
    for (const json::Member& member : object.members()) names.emplace_back(member.key.view());
    return names;
}

// The guard is destroyed while the exception unwinds, which poisons the lock; the exception is
// then swallowed, so only the poisoned state remains.
void poison(SharedCore& shared) {
    try {
        auto core = shared.lock();
        throw std::runtime_error("an operation failed while holding the lock");
    } catch (const std::runtime_error&) {
    }
    ASSERT_TRUE(shared.is_poisoned());
}

// Builds the exact status answer with its fields in fixed order; status("LOCKED", "15m", 900) ends
// in "auto_lock_seconds":900,"auto_lock_policy":"15m"}, where 900 is 15 minutes in seconds.
std::string status(std::string_view state, std::string_view policy, int seconds) {
    return R"(ok {"state":")" + std::string(state) +
           R"(","native_boundary":true,"vault_protection":"Argon2id + AES-256-GCM",)"
           R"("os_secure_storage":"LINUX_USER_KEYFILE_IMPLEMENTED","auto_lock_seconds":)" +
           std::to_string(seconds) + R"(,"auto_lock_policy":")" + std::string(policy) + "\"}";
}

// ----- Answers ------------------------------------------------------------------------

TEST(SyncBodies, ALockedCoreAnswersWhatEachOperationAnswers) {
    // The cases run in order against one shell, so each sees the state the earlier ones left; the
    // last status reads SECURITY_HOLD only because security_event_lock ran just before it.
    struct Case {
        std::string name;
        std::map<std::string, std::string> given;
        std::string answer;
        std::vector<std::string> events;
    };
    // Thirty-two hex characters get past the identifier check but name no wallet, while "nope"
    // fails the check itself.
    const std::string unknown_id = json_text("0123456789abcdef0123456789abcdef");
    const std::vector<Case> cases{
        {"security_status", {}, status("LOCKED", "15m", 900), {}},
        {"lock_wallet", {}, "ok null", {kLockedEvent}},
        {"unlock_wallet", {{"walletId", unknown_id}}, "error wallet not found", {}},
        {"unlock_wallet", {{"walletId", json_text("nope")}}, "error invalid wallet identifier", {}},
        {"switch_wallet", {{"walletId", unknown_id}}, "error wallet not found", {}},
        {"remove_local_wallet", {{"walletId", unknown_id}}, "error wallet not found", {}},
        {"list_local_wallets", {}, "ok []", {}},
        {"activity_heartbeat", {}, "ok null", {}},
        {"cancel_profile_name", {}, "ok null", {}},
        {"cancel_wallet_restore", {}, "ok null", {}},
        {"cancel_wallet_creation", {}, "ok null", {}},
        {"authorize_send", {}, kLocked, {}},
        {"apply_profile_name", {}, kLocked, {}},
        {"bind_server_wallet", {}, kLocked, {}},
        {"sign_auth_challenge", {}, kLocked, {}},
        {"profile_display_name", {}, kLocked, {}},
        {"set_auto_lock_policy", {}, kLocked, {}},
        {"verify_recovery_words", {}, kLocked, {}},
        {"export_portable_backup", {}, kLocked, {}},
        {"get_public_wallet_info", {}, kLocked, {}},
        {"export_recovery_package", {}, kLocked, {}},
        {"migrate_bip39_passphrase", {}, kLocked, {}},
        {"get_public_bitcoin_account", {}, kLocked, {}},
        {"begin_auto_lock_policy_sync", {}, kLocked, {}},
        {"apply_signed_auto_lock_policy", {}, kLocked, {}},
        {"sign_recovery_device_enrollment", {}, kLocked, {}},
        {"commit_wallet_restore", {}, kInvalid, {}},
        {"sign_authorized_transaction", {}, kInvalid, {}},
        {"sign_authorized_bitcoin_withdrawal", {}, kInvalid, {}},
        {"sign_authorized_canonical_authorization", {}, kInvalid, {}},
        {"sign_authorized_approved_bitcoin", {}, "error SEND_APPROVAL_MISMATCH", {}},
        {"import_watch_only_wallet",
         {{"network", json_text("mainnet")}},
         "error watch-only import is invalid: network must be regtest or signet",
         {}},
        {"security_event_lock", {}, "ok null", {kHoldEvent}},
        {"security_status", {}, status("SECURITY_HOLD", "15m", 900), {}},
    };
    CommandShell s;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the events emitted by this case are compared, counted from the log's size before it
        // ran.
        const auto before = s.events().size();
        EXPECT_EQ(s.answer(c.name, args(c.name, c.given)), c.answer);
        const auto events = s.events();
        EXPECT_EQ(std::vector<std::string>(events.begin() + before, events.end()), c.events);
    }
}

// The sealed verified wallet unlocked, active and bound, without Argon2id.
class UnlockedShell : public CommandShell {
  public:
    // The whole arrangement happens under one lock; a failed bind throws, so no test runs on a
    // half-arranged core.
    UnlockedShell() {
        auto core = shell.lock();
        ombrevale::test::arrange_unlocked(*core);
        if (!bind_server_wallet(*core, info().wallet_id, kServerWalletId))
            throw std::runtime_error("bind failed");
    }
    // The wallet record comes from the shared sealed wallets, so every test that uses this shell
    // sees the same identifiers and keys.
    static const PublicWalletInfo& info() {
        return ombrevale::test::SealedWallets::get().verified_wallet->info;
    }
};

TEST(SyncBodies, AnUnlockedSessionAnswersItsRecords) {
    UnlockedShell s;
    const PublicWalletInfo& info = UnlockedShell::info();
    EXPECT_EQ(s.answer("security_status"), status("UNLOCKED", "15m", 900));
    EXPECT_EQ(s.answer("get_public_wallet_info"), "ok " + public_wallet_info_json(info));
    EXPECT_EQ(s.answer("profile_display_name"), "ok " + json_text(info.wallet_name));

    // Both signing commands answer the same shape, so one loop checks both.
    for (const std::string& signed_answer :
         {s.answer("sign_auth_challenge", args("sign_auth_challenge", {{"challenge", "\"hi\""}})),
          s.answer("sign_recovery_device_enrollment",
                   args("sign_recovery_device_enrollment",
                        {{"walletId", json_text(kServerWalletId)},
                         {"devicePublicKey", json_text(info.device_public_key)}}))}) {
        SCOPED_TRACE(signed_answer);
        const json::Value record = parse(signed_answer);
        EXPECT_EQ(member_names(record), std::vector<std::string>{"signature"});
        // 64 bytes make 22 groups of four Base64 characters (64 / 3 rounded up), 88 characters
        // with padding.
        EXPECT_EQ(record.find("signature")->as_string().size(), 88u);  // Base64 of 64 bytes
    }

    const json::Value account =
        parse(s.answer("get_public_bitcoin_account",
                       args("get_public_bitcoin_account", {{"network", json_text("signet")}})));
    EXPECT_EQ(member_names(account),
              (std::vector<std::string>{"network", "account_xpub", "receive_descriptor",
                                        "change_descriptor", "first_receive_address",
                                        "first_change_address"}));
    EXPECT_EQ(account.find("network")->as_string(), "signet");

    const json::Value nonce = parse(s.answer("begin_auto_lock_policy_sync"));
    // Only the nonce's length is checked here.
    EXPECT_EQ(nonce.as_string().size(), 64u);
    // Decoded, then refused by the core: only a signed policy may say "never".
    EXPECT_EQ(s.answer("set_auto_lock_policy", R"({"policy":"never"})"), kInvalid);
    EXPECT_EQ(
        s.answer("bind_server_wallet",
                 args("bind_server_wallet", {{"localWalletId", json_text(info.wallet_id)},
                                             {"serverWalletId", json_text(kServerWalletId)}})),
        "ok null");
    EXPECT_EQ(s.answer("activity_heartbeat"), "ok null");
    // None of the commands above emits an event in an unlocked session.
    EXPECT_TRUE(s.events().empty());
}

// ----- Events ---------------------------------------------------------------------------

TEST(SyncBodies, EventsLeaveOnceTheLockIsFreeAndOnlyFromTheirCommands) {
    CommandShell s;
    std::vector<bool> lock_free_at_emit;
    // Each emit records whether the core's lock could be taken at that moment, which shows that
    // events leave only after the command has released the lock.
    s.shell.app().on_emit([&](const webview::HeadlessApp::Emitted&) {
        lock_free_at_emit.push_back(s.shell.shared().try_lock().has_value());
    });
    // Locking a locked core still tells the page, every time.
    EXPECT_EQ(s.answer("lock_wallet"), "ok null");
    EXPECT_EQ(s.answer("lock_wallet"), "ok null");
    // So does a hold, also when the core is already on hold.
    EXPECT_EQ(s.answer("security_event_lock"), "ok null");
    EXPECT_EQ(s.answer("security_event_lock"), "ok null");
    EXPECT_EQ(s.shell.lock()->activity.state, LockState::SecurityHold);
    // lock_wallet moves a held core back to Locked and still emits LOCKED.
    EXPECT_EQ(s.answer("lock_wallet"), "ok null");
    EXPECT_EQ(s.shell.lock()->activity.state, LockState::Locked);
    // A switch tells the page only when it happened.
    EXPECT_EQ(s.answer("switch_wallet", args("switch_wallet", {{"walletId", json_text("w")}})),
              "error wallet not found");
    // Imports a signet watch-only wallet so that a real switch target exists.
    const json::Value watched =
        parse(s.answer("import_watch_only_wallet",
                       args("import_watch_only_wallet", {{"source", json_text(kSignetAddress)},
                                                         {"sourceFormat", json_text("address")},
                                                         {"network", json_text("signet")},
                                                         {"walletName", json_text("Watched")}})));
    EXPECT_EQ(s.answer("switch_wallet",
                       args("switch_wallet",
                            {{"walletId", json_text(watched.find("wallet_id")->as_string())}})),
              "ok null");
    // Six events: one for each of the two locks and two holds, one for leaving the hold, and one
    // for the successful switch; the failed switch and the import add none.
    EXPECT_EQ(s.events(), (std::vector<std::string>{kLockedEvent, kLockedEvent, kHoldEvent,
                                                    kHoldEvent, kLockedEvent, kLockedEvent}));
    // Each of the six emits found the lock free.
    EXPECT_EQ(lock_free_at_emit, std::vector<bool>(6, true));
}

// ----- The poisoned lock -----------------------------------------------------------------

TEST(SyncBodies, APoisonedLockAnswersUnavailableAndSendsNothing) {
    CommandShell s;
    poison(s.shell.shared());
    // Every Sync-mode row is tried with otherwise valid arguments, and each stops at the poisoned
    // lock.
    for (const CommandSpec& row : command_table()) {
        if (row.mode != CommandMode::Sync) continue;
        SCOPED_TRACE(std::string(row.name));
        EXPECT_EQ(s.answer(row.name, args(row.name)), kUnavailable);
    }
    EXPECT_TRUE(s.events().empty());
    // The policy runs before the lock is taken: its codes still come first.
    const std::string short_password = json_text("Short-1A");
    // With the lock still poisoned these commands answer their policy codes, which shows that the
    // policy check runs before the lock is taken.
    EXPECT_EQ(s.answer("create_wallet", args("create_wallet", {{"password", short_password}})),
              "error PASSWORD_POLICY_INVALID");
    EXPECT_EQ(s.answer("export_portable_backup",
                       args("export_portable_backup", {{"passwordConfirmation", json_text("")}})),
              "error PASSWORD_CONFIRMATION_MISMATCH");
    EXPECT_EQ(s.answer("prepare_wallet_restore",
                       args("prepare_wallet_restore", {{"password", short_password}})),
              "error PASSWORD_POLICY_INVALID");
}

// ----- Password policy, creation and restore ------------------------------------------------

TEST(SyncBodies, ThePolicyRunsFirstAndARefusalLeavesThePendingCreation) {
    CommandShell s;
    const json::Value created = parse(s.answer("create_wallet", args("create_wallet")));
    EXPECT_EQ(member_names(created),
              (std::vector<std::string>{"wallet", "recovery_words", "verification_indices"}));
    // A new wallet comes with 24 recovery words and three positions to confirm.
    EXPECT_EQ(created.find("recovery_words")->elements().size(), 24u);
    std::vector<std::uint64_t> indices;
    for (const json::Value& index : created.find("verification_indices")->elements())
        indices.push_back(index.as_u64());
    ASSERT_EQ(indices.size(), 3u);
    // The positions are 1-based, strictly increasing and within the 24 words.
    EXPECT_TRUE(indices[0] >= 1 && indices[0] < indices[1] && indices[1] < indices[2] &&
                indices[2] <= 24);
    const std::string wallet_id(created.find("wallet")->find("wallet_id")->as_string());

    const std::string short_password = json_text("Short-1A");
    const std::string good = json_text(kGoodPassword);
    struct Case {
        std::string name;
        std::map<std::string, std::string> given;
        std::string code;
    };
    // Covers the order among the checks: a short password wins even over an empty confirmation,
    // and a confirmation that differs only by a trailing space still mismatches, so nothing is
    // trimmed.
    const std::vector<Case> cases{
        {"create_wallet", {{"password", short_password}}, "PASSWORD_POLICY_INVALID"},
        {"create_wallet",
         {{"password", short_password}, {"passwordConfirmation", json_text("")}},
         "PASSWORD_POLICY_INVALID"},
        {"create_wallet",
         {{"passwordConfirmation", json_text("")}},
         "PASSWORD_CONFIRMATION_MISMATCH"},
        {"create_wallet",
         {{"passwordConfirmation", json_text(std::string(kGoodPassword) + " ")}},
         "PASSWORD_CONFIRMATION_MISMATCH"},
        // Before the core, which would have said "wallet is locked".
        {"export_portable_backup", {{"backupPassword", short_password}}, "PASSWORD_POLICY_INVALID"},
        {"prepare_wallet_restore",
         {{"passwordConfirmation", json_text("correct-horse-7-battery")}},
         "PASSWORD_CONFIRMATION_MISMATCH"},
    };
    // Read before the refusals, so the end of the test can show that none of them changed the
    // generation.
    const auto generation = s.generation();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " " + c.code);
        // Each refusal answers only its code.
        EXPECT_EQ(s.answer(c.name, args(c.name, c.given)), "error " + c.code);
    }
    auto core = s.shell.lock();
    // The refused creations leave the pending creation from the first call in place.
    ASSERT_TRUE(core->pending_creation.has_value());
    EXPECT_EQ(core->pending_creation->wallet.info.wallet_id, wallet_id);
    EXPECT_EQ(core->generation, generation);
}

TEST(SyncBodies, ARestoreIsPreparedAndCancelledByItsAttempt) {
    CommandShell s;
    const std::int64_t now_ms = test::FakeClock::kDefaultWallUnixMs;
    const json::Value prepared = parse(
        s.answer("prepare_wallet_restore",
                 args("prepare_wallet_restore", {{"mnemonic", json_text(testing::kAbandonPhrase)},
                                                 {"passphrase", json_text("")},
                                                 {"walletName", json_text("Restored")}})));
    EXPECT_EQ(member_names(prepared),
              (std::vector<std::string>{"attemptId", "request", "proof", "expiresAtUnixMs"}));
    // The expiry is the fake clock's wall time plus 300000 ms, which is five minutes.
    EXPECT_EQ(prepared.find("expiresAtUnixMs")->as_u64(),
              static_cast<std::uint64_t>(now_ms + 300000));
    // Kept as JSON text so it can be passed straight back as an argument.
    const std::string attempt = json_text(prepared.find("attemptId")->as_string());
    EXPECT_TRUE(s.shell.lock()->pending_restore.has_value());
    EXPECT_EQ(
        s.answer("cancel_wallet_restore", args("cancel_wallet_restore", {{"attemptId", attempt}})),
        "ok null");
    EXPECT_FALSE(s.shell.lock()->pending_restore.has_value());
    // Once cancelled, the attempt id names nothing, so commit is refused as an invalid request.
    EXPECT_EQ(
        s.answer("commit_wallet_restore", args("commit_wallet_restore", {{"attemptId", attempt}})),
        kInvalid);
}

// The whole life of a wallet; each step that opens or seals the vault pays
// for Argon2id, so this is the one test that takes them.
TEST(SyncBodies, AWalletFromCreationToRemoval) {
    CommandShell s;
    const json::Value created = parse(s.answer("create_wallet", args("create_wallet")));
    const std::string wallet_id(created.find("wallet")->find("wallet_id")->as_string());
    // Builds the indices and words arguments from the creation answer.
    const auto [indices, words] = test::word_confirmation(created);
    const json::Value verified = parse(s.answer(
        "verify_recovery_words",
        args("verify_recovery_words",
             {{"walletId", json_text(wallet_id)}, {"indices", indices}, {"words", words}})));
    EXPECT_EQ(verified.find("wallet_id")->as_string(), wallet_id);
    EXPECT_TRUE(verified.find("backup_verified")->as_bool());
    // Verifying the words leaves the session unlocked.
    EXPECT_EQ(s.answer("security_status"), status("UNLOCKED", "15m", 900));

    // The backup is a text: the JSON string of the backup's own JSON.
    const json::Value backup =
        parse(s.answer("export_portable_backup", args("export_portable_backup")));
    ASSERT_TRUE(backup.is_string());
    // The inner text parses as JSON on its own.
    EXPECT_TRUE(json::parse(backup.as_string()).has_value());
    // The keys leave only with the vault password: a wrong one is answered
    // as an unlock answers it and starts the back-off, which then holds the
    // next export too.
    const std::string wrong_vault = json_text("Wrong-Horse-7-Battery");
    EXPECT_EQ(s.answer("export_portable_backup",
                       args("export_portable_backup", {{"vaultPassword", wrong_vault}})),
              "error vault authentication failed");
    // Even the good password is refused while the back-off lasts.
    EXPECT_EQ(s.answer("export_portable_backup", args("export_portable_backup")),
              "error security hold is active");
    // One second outlasts the first back-off, so the next export goes ahead.
    s.shell.clock().advance(std::chrono::seconds(1));

    const json::Value package = parse(
        s.answer("export_recovery_package",
                 args("export_recovery_package", {{"vaultPassword", json_text(kGoodPassword)}})));
    EXPECT_EQ(member_names(package), (std::vector<std::string>{"package", "recoveryKey"}));
    // 44 characters is the padded Base64 length of 32 bytes.
    EXPECT_EQ(package.find("recoveryKey")->as_string().size(), 44u);
    EXPECT_EQ(s.answer("export_recovery_package",
                       args("export_recovery_package", {{"vaultPassword", json_text("wrong")}})),
              "error vault authentication failed");
    // The second wrong password started a back-off of 4 s; the removal
    // waits it out.
    EXPECT_EQ(s.answer("remove_local_wallet",
                       args("remove_local_wallet", {{"walletId", json_text(wallet_id)}})),
              "error security hold is active");
    // Four seconds end the second back-off.
    s.shell.clock().advance(std::chrono::seconds(4));

    EXPECT_EQ(s.answer("remove_local_wallet",
                       args("remove_local_wallet", {{"walletId", json_text(wallet_id)}})),
              "ok null");
    // After the removal no wallet is listed and the core is locked again.
    EXPECT_EQ(s.answer("list_local_wallets"), "ok []");
    EXPECT_EQ(s.answer("security_status"), status("LOCKED", "15m", 900));
}

// ----- Sends ------------------------------------------------------------------------------

constexpr std::int64_t kSendNowMs = testing::kSendNowSeconds * 1000;
// Sent as the request's capability and stored by arrange_send in the pending challenge; the two
// must match for the send to pass.
constexpr std::string_view kCapability = "Y2FwYWJpbGl0eS1mb3ItdGVzdHMtMDEyMzQ1Njc4OTA=";
const std::string kBoundId = "0f3c9a2e-1111-2222-3333-444455556666";

// An approved send of the abandon wallet for the bound server wallet, as the
// page sends it.
struct ApprovedSendRequest {
    testing::ApprovedSend send = testing::make_approved_send();
    std::string binding;
    bitcoin::ApprovalEnvelope envelope;
    std::string authorization;

    // Points both the approval and the bound wallet at kBoundId, binds the final approval with an
    // expiry 900 s after kSendNowMs, signs the payload, and issues a noncustodial token over the
    // binding's hash. The envelope and the token are fixed here, so a binding edited afterwards no
    // longer matches them.
    ApprovedSendRequest() {
        send.approval.wallet_id = kBoundId;
        send.bound_wallet_id = kBoundId;
        const bitcoin::ApprovalPayload payload = send.final_approval();
        binding = testing::noncustodial_binding(payload, kSendNowMs / 1000 + 900);
        envelope = testing::sign_payload(testing::payload_json(payload));
        authorization = testing::token_text(testing::make_token(
            kBoundId, "noncustodial", server_auth::binding_hash(binding).value(), kSendNowMs));
    }

    // Writes the request with the page's key names; the binding and the authorization travel as
    // strings holding their own texts.
    std::string args() const {
        std::string out;
        json::Writer writer(out);
        writer.begin_object().key("envelope").begin_object();
        writer.key("payloadBase64").string(envelope.payload_base64);
        writer.key("signatureBase64").string(envelope.signature_base64).end_object();
        writer.key("psbt").string(send.psbt_base64());
        writer.key("binding").string(binding);
        writer.key("capability").string(kCapability);
        writer.key("authorization").string(authorization).end_object();
        return out;
    }
};

// The abandon wallet unlocked and bound, holding the capability for
// `binding`, without Argon2id.
void arrange_send(SecurityCore& core, std::string_view binding) {
    OsRandom random;
    // Derives the keys directly from the phrase, so no vault is opened and Argon2id is not paid.
    auto wallet = derive_wallet(testing::kAbandonPhrase, "", random);
    ASSERT_TRUE(wallet);
    const std::string wallet_id = wallet->info.wallet_id;
    core.unlocked_wallet.emplace(std::move(*wallet));
    core.active_wallet_id = wallet_id;
    core.bound_server_wallet_id = kBoundId;
    core.activity.state = LockState::Unlocked;
    core.activity.idle_lock_pending = false;
    // Fresh activity, so the idle lock does not fire before the signing.
    core.activity.last_activity = now(core);
    // The challenge holds the capability, the hash of exactly this binding, the wallet id and an
    // expiry 120 s from now; a request carrying another binding or capability fails the check.
    core.pending_send_challenge.emplace(
        PendingSendChallenge{SecureString(kCapability), server_auth::binding_hash(binding).value(),
                             wallet_id, now(core) + std::chrono::seconds(120)});
}

TEST(SyncBodies, TheApprovedSendAnswersTheCodeOfEachFailuresOwnStage) {
    CommandShell s;
    // Sets the wall clock to the send's time, so neither the binding nor the token has expired.
    s.shell.clock().set_wall_unix_ms(kSendNowMs);
    const std::string name = "sign_authorized_approved_bitcoin";
    // Reads the recorded failure stage after each answer.
    const auto stage = [&] { return s.shell.lock()->send_failure_stage; };

    ApprovedSendRequest not_json;
    not_json.binding = "abc";
    // A binding that is not JSON fails at the approval match, before any stage is recorded.
    EXPECT_EQ(s.answer(name, not_json.args()), "error SEND_APPROVAL_MISMATCH");
    EXPECT_EQ(stage(), SendFailureStage::None);

    ApprovedSendRequest pooled;
    // 14 is the length of "noncustodial" with its quotes, so only the quoted kind is replaced; if
    // that text were absent, find would return npos and replace would throw.
    pooled.binding.replace(pooled.binding.find("\"noncustodial\""), 14, "\"pooled\"");
    EXPECT_EQ(s.answer(name, pooled.args()), "error SEND_PSBT_VALIDATION_FAILED");
    EXPECT_EQ(stage(), SendFailureStage::None);

    const ApprovedSendRequest good;
    // The binding and PSBT checks pass, and the request then stops at the locked core.
    EXPECT_EQ(s.answer(name, good.args()), "error SEND_WALLET_LOCKED");  // the core is locked
    EXPECT_EQ(stage(), SendFailureStage::None);

    arrange_send(*s.shell.lock(), good.binding);
    // Success answers the JSON string of the same signed PSBT that the send helper produces.
    EXPECT_EQ(s.answer(name, good.args()), "ok " + json_text(good.send.sign().value()));
    // The capability is spent: the same request again fails at its check.
    EXPECT_EQ(s.answer(name, good.args()), "error SEND_AUTH_CAPABILITY_INVALID");
    EXPECT_EQ(stage(), SendFailureStage::None);
}

TEST(SyncBodies, TheOtherSigningCommandsAnswerMessagesNeverCodes) {
    CommandShell s;
    s.shell.clock().set_wall_unix_ms(kSendNowMs);
    const ApprovedSendRequest request;
    arrange_send(*s.shell.lock(), request.binding);
    // A balance_route binding for the bound wallet that expires 900 s after kSendNowMs.
    const std::string balance_route = R"({"kind":"balance_route","walletId":")" + kBoundId +
                                      R"(","expiresAt":)" +
                                      std::to_string(kSendNowMs / 1000 + 900) + "}";
    struct Case {
        std::string name;
        std::map<std::string, std::string> given;
        std::string answer;
    };
    const std::vector<Case> cases{
        {"sign_authorized_transaction", {}, kInvalid},
        {"sign_authorized_bitcoin_withdrawal", {}, kInvalid},
        // Reaches the token check, which records stage 0.
        {"sign_authorized_canonical_authorization",
         {{"binding", json_text(balance_route)}, {"authorization", json_text("not a token")}},
         kInvalid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(s.answer(c.name, args(c.name, c.given)), c.answer);
    }
    // Of the three cases, only the canonical authorization reaches the token check, so this
    // recorded stage is its trace.
    EXPECT_EQ(s.shell.lock()->send_failure_stage, SendFailureStage::TokenUnusable);
}

TEST(SendCodes, EveryStageHasItsCodeAndNoneOutsideTheTableReadsPastIt) {
    // Indexed by (stage + 1) modulo 256, as the page's table is.
    const std::vector<std::string> table{"SEND_LOCAL_SIGNING_FAILED",
                                         "SEND_AUTH_TOKEN_PARSE_FAILED",
                                         "SEND_AUTH_PINNED_KEY_MISSING",
                                         "SEND_AUTH_SIGNATURE_INVALID",
                                         "SEND_AUTH_BINDING_HASH_MISMATCH",
                                         "SEND_AUTH_WALLET_MISMATCH",
                                         "SEND_AUTH_KIND_MISMATCH",
                                         "SEND_AUTH_EXPIRED",
                                         "SEND_AUTH_CAPABILITY_INVALID",
                                         "SEND_APPROVAL_MISMATCH",
                                         "SEND_PSBT_VALIDATION_FAILED",
                                         "SEND_LOCAL_SIGNING_FAILED",
                                         "SEND_WALLET_LOCKED",
                                         "SEND_WATCH_ONLY"};
    // Worked through: stage 0 gives index 1, SEND_AUTH_TOKEN_PARSE_FAILED; stage 12 gives 13,
    // SEND_WATCH_ONLY; stage 255 wraps to 0, SEND_LOCAL_SIGNING_FAILED; stages 13 to 254 fall past
    // the 14 entries and expect the same fallback.
    for (int stage = 0; stage < 256; ++stage) {
        SCOPED_TRACE(stage);
        const std::size_t index = static_cast<std::size_t>((stage + 1) % 256);
        EXPECT_EQ(send_failure_code(static_cast<SendFailureStage>(stage)),
                  index < table.size() ? table[index] : "SEND_LOCAL_SIGNING_FAILED");
    }
}

}  // namespace
}  // namespace ombrevale::shell
