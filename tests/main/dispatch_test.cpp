// The invoke dispatcher and its argument decoders, driven by one table of
// the 41 commands as the page knows them: names, modes, keys in decode
// order and their kinds. Every case goes through the headless application
// with the program's own builder.
#include "main/dispatch.h"

#include <gtest/gtest.h>

#include <cctype>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "main/command_shell.h"
#include "main/commands/command_table.h"
#include "main/commands/sync_bodies.h"

namespace ombrevale::shell {
namespace {

using test::CommandShell;
using test::kTransactionIntent;
using test::valid_value;
using K = ArgumentKind;
// Short names for the two modes, as the table rows use them.
constexpr CommandMode kSync = CommandMode::Sync;
constexpr CommandMode kAsync = CommandMode::Async;

// One expected command: its name, its mode, and its argument keys with their kinds in decode
// order. App and Window keys are included.
struct Row {
    std::string name;
    CommandMode mode;
    std::vector<std::pair<std::string, ArgumentKind>> arguments;
};

// Built once, as a function-local static. Its order must match command_table() index by index, and
// tests below pick rows by position.
const std::vector<Row>& expected_table() {
    static const std::vector<Row> rows{
        {"lock_wallet", kSync, {{"app", K::App}}},
        {"create_wallet",
         kSync,
         {{"password", K::Text}, {"passwordConfirmation", K::Text}, {"walletName", K::Text}}},
        {"unlock_wallet", kSync, {{"walletId", K::Text}, {"password", K::Text}}},
        {"switch_wallet", kSync, {{"walletId", K::Text}, {"app", K::App}}},
        {"authorize_send", kSync, {{"binding", K::Text}, {"password", K::Text}}},
        {"security_status", kSync, {}},
        {"read_contacts_v2",
         kAsync,
         {{"localWalletId", K::Text},
          {"serverWalletId", K::Text},
          {"devicePublicKey", K::Text},
          {"app", K::App}}},
        {"write_contacts_v2",
         kAsync,
         {{"localWalletId", K::Text},
          {"serverWalletId", K::Text},
          {"devicePublicKey", K::Text},
          {"expected", K::OptionalText},
          {"contacts", K::Text},
          {"app", K::App}}},
        {"prove_profile_name",
         kAsync,
         {{"proof", K::Text},
          {"challengeSignature", K::Text},
          {"name", K::Text},
          {"salt", K::Text},
          {"password", K::Text},
          {"app", K::App}}},
        {"apply_profile_name",
         kSync,
         {{"name", K::Text}, {"salt", K::Text}, {"payload", K::Text}, {"signature", K::Text}}},
        {"list_local_wallets", kSync, {}},
        {"bind_server_wallet", kSync, {{"localWalletId", K::Text}, {"serverWalletId", K::Text}}},
        {"activity_heartbeat", kSync, {}},
        {"set_interface_scale", kAsync, {{"window", K::Window}, {"percent", K::U16}}},
        {"cancel_profile_name", kSync, {}},
        {"remove_local_wallet", kSync, {{"walletId", K::Text}, {"password", K::Text}}},
        {"security_event_lock", kSync, {{"app", K::App}}},
        {"sign_auth_challenge", kSync, {{"challenge", K::Text}}},
        {"check_trusted_update", kAsync, {{"app", K::App}}},
        {"profile_display_name", kSync, {}},
        {"set_auto_lock_policy", kSync, {{"policy", K::Policy}}},
        {"commit_wallet_restore",
         kSync,
         {{"attemptId", K::Text}, {"payloadBase64", K::Text}, {"signatureBase64", K::Text}}},
        {"cancel_wallet_restore", kSync, {{"attemptId", K::Text}}},
        {"verify_recovery_words",
         kSync,
         {{"walletId", K::Text}, {"indices", K::U64List}, {"words", K::TextList}}},
        {"prove_auto_lock_never",
         kAsync,
         {{"proof", K::Text}, {"password", K::Text}, {"app", K::App}}},
        {"install_trusted_update", kAsync, {{"app", K::App}}},
        {"cancel_wallet_creation", kSync, {{"walletId", K::Text}}},
        {"prepare_wallet_restore",
         kSync,
         {{"mnemonic", K::Text},
          {"passphrase", K::Text},
          {"password", K::Text},
          {"passwordConfirmation", K::Text},
          {"walletName", K::Text}}},
        {"export_portable_backup",
         kSync,
         {{"backupPassword", K::Text},
          {"passwordConfirmation", K::Text},
          {"vaultPassword", K::Text}}},
        {"get_public_wallet_info", kSync, {}},
        {"export_recovery_package", kSync, {{"vaultPassword", K::Text}}},
        {"import_watch_only_wallet",
         kSync,
         {{"source", K::Text},
          {"sourceFormat", K::Text},
          {"network", K::Text},
          {"walletName", K::Text}}},
        {"migrate_bip39_passphrase", kSync, {{"passphrase", K::Text}, {"password", K::Text}}},
        {"get_public_bitcoin_account", kSync, {{"network", K::Text}}},
        {"sign_authorized_transaction",
         kSync,
         {{"intent", K::TransactionIntent},
          {"binding", K::Text},
          {"capability", K::Text},
          {"authorization", K::Text}}},
        {"begin_auto_lock_policy_sync", kSync, {}},
        {"apply_signed_auto_lock_policy", kSync, {{"payload", K::Text}, {"signature", K::Text}}},
        {"sign_recovery_device_enrollment",
         kSync,
         {{"walletId", K::Text},
          {"devicePublicKey", K::Text},
          {"nonce", K::Text},
          {"expiresAt", K::Text}}},
        {"sign_authorized_approved_bitcoin",
         kSync,
         {{"envelope", K::ApprovalEnvelope},
          {"psbt", K::Text},
          {"binding", K::Text},
          {"capability", K::Text},
          {"authorization", K::Text}}},
        {"sign_authorized_bitcoin_withdrawal",
         kSync,
         {{"intent", K::WithdrawalIntent},
          {"binding", K::Text},
          {"capability", K::Text},
          {"authorization", K::Text}}},
        {"sign_authorized_canonical_authorization",
         kSync,
         {{"canonicalPayload", K::Text},
          {"binding", K::Text},
          {"capability", K::Text},
          {"authorization", K::Text}}},
    };
    return rows;
}

// App and Window are the framework's own kinds, not keys of the argument object, so the builders
// and the decoding checks skip them.
bool is_data(ArgumentKind kind) {
    return kind != K::App && kind != K::Window;
}

// The row's argument object: every data key with a valid value, except
// `dropped`; `replaced` values in place of the valid ones; `extra` appended.
std::string args_of(const Row& row, std::string_view dropped = "",
                    const std::map<std::string, std::string>& replaced = {},
                    std::string_view extra = "") {
    // For example, unlock_wallet with "password" dropped gives {"walletId":"t"}.
    std::string out = "{";
    for (const auto& [key, kind] : row.arguments) {
        if (!is_data(kind) || key == dropped) continue;
        if (out.size() > 1) out += ',';
        const auto it = replaced.find(key);
        out += '"' + key + "\":" + (it != replaced.end() ? it->second : valid_value(kind));
    }
    // `extra` is raw JSON members. A comma is added only when the object already holds a member.
    if (!extra.empty()) out += std::string(out.size() > 1 ? "," : "") + std::string(extra);
    return out + "}";
}

// The decoder's refusal text: the key and the command in backticks, then the fault.
std::string invalid_args(const Row& row, std::string_view key, std::string_view fault) {
    return "error invalid args `" + std::string(key) + "` for command `" + row.name +
           "`: " + std::string(fault);
}

// Empty when the command reads no data key, as for security_status.
std::string first_data_key(const Row& row) {
    for (const auto& [key, kind] : row.arguments)
        if (is_data(kind)) return key;
    return "";
}

// What an asynchronous command answers to arguments that decode, in a shell
// whose core is locked (or not registered) and that has no update settings.
std::string async_answer(const Row& row, bool core = true) {
    // The framework's text when a command's body looks up state that was never managed, as happens
    // in a shell that was not started.
    const std::string missing = "error state not managed for field `state` on command `" +
                                row.name + "`. You must call `.manage()` before using this command";
    // With the core present but locked, the contacts commands answer "unavailable" and the proofs
    // give their codes. The scale and update commands answer the same whether or not the core is
    // registered.
    const std::map<std::string, std::string> answers{
        {"read_contacts_v2", core ? "error unavailable" : missing},
        {"write_contacts_v2", core ? "error unavailable" : missing},
        {"prove_profile_name", core ? "error PROFILE_AUTHORIZATION_REJECTED" : missing},
        {"prove_auto_lock_never", core ? "error AUTO_LOCK_NATIVE_VERIFICATION_FAILED" : missing},
        {"set_interface_scale", "ok null"},
        {"check_trusted_update", "error no update endpoint is configured"},
        {"install_trusted_update", "error no update endpoint is configured"},
    };
    // at() throws for a name not in the map, which includes every synchronous row, so callers pass
    // only asynchronous rows.
    return answers.at(row.name);
}

// ----- The table ---------------------------------------------------------------

TEST(CommandTable, HoldsExactlyTheFortyOneCommandsInDecodeOrder) {
    const auto table = command_table();
    ASSERT_EQ(table.size(), expected_table().size());
    int synchronous = 0;
    for (std::size_t i = 0; i < table.size(); ++i) {
        const Row& row = expected_table()[i];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(table[i].name, row.name);
        EXPECT_EQ(table[i].mode, row.mode);
        ASSERT_EQ(table[i].arguments.size(), row.arguments.size());
        for (std::size_t j = 0; j < row.arguments.size(); ++j) {
            EXPECT_EQ(table[i].arguments[j].key, row.arguments[j].first);
            EXPECT_EQ(table[i].arguments[j].kind, row.arguments[j].second);
        }
        // find_command returns a pointer into the same table, so lookup by name and position
        // agree.
        EXPECT_EQ(find_command(row.name), &table[i]);
        // Every synchronous row has its body, and only those.
        EXPECT_EQ(has_sync_body(row.name), row.mode == kSync);
        synchronous += row.mode == kSync;
    }
    // 34 synchronous rows plus 7 asynchronous ones make the 41.
    EXPECT_EQ(synchronous, 34);
}

TEST(Dispatch, NamesOutsideTheTableAreLeftToTheFramework) {
    CommandShell s;
    std::vector<std::string> names{"restore_wallet", "import_portable_backup",
                                   "import_recovery_package", "", "lock"};
    for (const Row& row : expected_table()) {
        std::string upper = row.name;
        // Upper-case, capitalised, padded, newline-ended and NUL-ended variants of each name: a
        // match must be exact, byte for byte.
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        std::string capitalised = row.name;
        capitalised[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(row.name[0])));
        for (std::string name : {upper, capitalised, row.name + " ", " " + row.name,
                                 row.name + "\n", row.name + std::string(1, '\0')})
            names.push_back(name);
    }
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        // The framework's own not-found text shows that the dispatcher did not take the name.
        EXPECT_EQ(s.answer(name, "{}"), "error Command " + name + " not found");
    }
    // Generation 0 and no events show that nothing reached the core.
    EXPECT_EQ(s.generation(), 0u);
    EXPECT_TRUE(s.events().empty());
}

// ----- Decoding ----------------------------------------------------------------------

TEST(Dispatch, EachDroppedKeyIsNamedAndTheCoreIsNotReached) {
    CommandShell s;
    for (const Row& row : expected_table()) {
        for (const auto& [key, kind] : row.arguments) {
            // OptionalText keys may be absent, so dropping one is no failure.
            if (!is_data(kind) || kind == K::OptionalText) continue;
            SCOPED_TRACE(row.name + " without " + key);
            // With every other key valid, the refusal names exactly the dropped key.
            EXPECT_EQ(
                s.answer(row.name, args_of(row, key)),
                invalid_args(row, key, "command " + row.name + " missing required key " + key));
        }
        // With nothing at all, the first key in decode order.
        if (const std::string first = first_data_key(row); !first.empty()) {
            // With no keys at all, the refusal names the first key in decode order, for example
            // password for create_wallet.
            EXPECT_EQ(
                s.answer(row.name, "{}"),
                invalid_args(row, first, "command " + row.name + " missing required key " + first));
        }
    }
    EXPECT_EQ(s.generation(), 0u);
    EXPECT_TRUE(s.events().empty());
}

TEST(Dispatch, NullIsNoTextAndOnlyTheFirstFailureIsReported) {
    CommandShell s;
    for (const Row& row : expected_table()) {
        std::map<std::string, std::string> all_null;
        for (const auto& [key, kind] : row.arguments) {
            // Only Text keys: OptionalText accepts null.
            if (kind != K::Text) continue;
            SCOPED_TRACE(row.name + " " + key);
            EXPECT_EQ(s.answer(row.name, args_of(row, "", {{key, "null"}})),
                      invalid_args(row, key, "invalid type: null, expected a string"));
            // Gathers every Text key as null, for the combined case below.
            all_null[key] = "null";
        }
        // Every text null: only the first in decode order is told.
        for (const auto& [key, kind] : row.arguments) {
            // The loop stops at the first Text key. With all of them null, only that key is
            // reported, so decoding stops at its first failure.
            if (kind != K::Text) continue;
            EXPECT_EQ(s.answer(row.name, args_of(row, "", all_null)),
                      invalid_args(row, key, "invalid type: null, expected a string"));
            break;
        }
    }
    EXPECT_EQ(s.generation(), 0u);
}

TEST(Dispatch, KindsRefuseWhatTheyDoNotAccept) {
    // Rows are picked by position and checked by name next, so a change in the table order fails
    // here instead of testing the wrong command.
    const Row& verify = expected_table()[23];
    const Row& policy = expected_table()[20];
    const Row& scale = expected_table()[13];
    const Row& transaction = expected_table()[34];
    const Row& write_contacts = expected_table()[7];
    ASSERT_EQ(verify.name, "verify_recovery_words");
    ASSERT_EQ(policy.name, "set_auto_lock_policy");
    ASSERT_EQ(scale.name, "set_interface_scale");
    ASSERT_EQ(transaction.name, "sign_authorized_transaction");
    ASSERT_EQ(write_contacts.name, "write_contacts_v2");
    const std::string intent(kTransactionIntent);
    const std::string without_exemption = intent;  // carries neither optional member
    const std::string without_nonce = [&] {
        std::string text = intent;
        // Erases the 12 characters of "nonce":"n", which leaves the required nonce field missing.
        text.erase(text.find(R"("nonce":"n",)"), 12);
        return text;
    }();
    struct Case {
        const Row* row;
        std::string key;
        std::string value;
        std::string fault;  // empty: decodes
    };
    // 1e2 is refused as a floating point number even though it is whole. 2^64 is too large for an
    // integer and is read as a float. Policy names are case-sensitive. 65535 passes the decoder
    // and is refused later by the command itself.
    const std::vector<Case> cases{
        {&verify, "indices", "[3,-1]", "invalid value: integer `-1`, expected u64"},
        {&verify, "indices", "[2.5]", "invalid type: floating point `2.5`, expected u64"},
        {&verify, "indices", "[1e2]", "invalid type: floating point `100.0`, expected u64"},
        {&verify, "indices", "[18446744073709551616]",
         "invalid type: floating point `1.8446744073709552e19`, expected u64"},
        {&verify, "indices", R"("1,2,3")", R"(invalid type: string "1,2,3", expected a sequence)"},
        {&verify, "words", R"(["a",null])", "invalid type: null, expected a string"},
        {&policy, "policy", R"("2h")",
         "unknown variant `2h`, expected one of `never`, `15m`, `30m`, `1h`"},
        {&policy, "policy", R"("15M")",
         "unknown variant `15M`, expected one of `never`, `15m`, `30m`, `1h`"},
        {&policy, "policy", "900", "invalid type: integer `900`, expected string or map"},
        {&scale, "percent", "65536", "invalid value: integer `65536`, expected u16"},
        {&scale, "percent", "-1", "invalid value: integer `-1`, expected u16"},
        {&scale, "percent", "125.0", "invalid type: floating point `125.0`, expected u16"},
        {&scale, "percent", "65535", ""},
        {&transaction, "intent", without_exemption, ""},
        {&transaction, "intent", without_nonce, "missing field `nonce`"},
        {&transaction, "intent", "null", "invalid type: null, expected struct TransactionIntent"},
        {&write_contacts, "expected", R"("rev-1")", ""},
        {&write_contacts, "expected", "5", "invalid type: integer `5`, expected a string"},
    };
    CommandShell s;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row->name + " " + c.key + " " + c.value);
        const std::string answer = s.answer(c.row->name, args_of(*c.row, "", {{c.key, c.value}}));
        if (c.fault.empty()) {
            // For decodable values, only the absence of a decoder refusal is checked. The
            // command's own answer may be anything.
            EXPECT_EQ(answer.rfind("error invalid args", 0), std::string::npos) << answer;
        } else {
            EXPECT_EQ(answer, invalid_args(*c.row, c.key, c.fault));
        }
    }
    // No refused decoding reached the core.
    EXPECT_EQ(s.generation(), 0u);
}

TEST(Dispatch, IndicesThatDecodeReachTheCore) {
    CommandShell s;
    const auto before = s.generation();
    // Indices 1 and 24 decode, so the call reaches the core, which answers that the wallet is
    // locked in a shell that was only started.
    EXPECT_EQ(
        s.answer("verify_recovery_words", R"({"walletId":"w","indices":[1,24],"words":["a","b"]})"),
        "error wallet is locked");
    EXPECT_EQ(s.generation(), before);  // refused by the core, which changes nothing here
}

TEST(Dispatch, OptionalTextMayBeAbsentOrNull) {
    const Row& row = expected_table()[7];
    ASSERT_EQ(row.name, "write_contacts_v2");
    CommandShell s;
    // Absent and null both decode, so the answer is the locked-core one from async_answer.
    EXPECT_EQ(s.answer(row.name, args_of(row, "expected")), async_answer(row));
    EXPECT_EQ(s.answer(row.name, args_of(row, "", {{"expected", "null"}})), async_answer(row));
}

TEST(Dispatch, ABytesPayloadFailsAtTheFirstKeyReadFromIt) {
    CommandShell s;
    for (const Row& row : expected_table()) {
        SCOPED_TRACE(row.name);
        // invoke_bytes sends a raw bytes payload instead of a JSON argument object.
        const auto answer = test::answer_text(s.shell.app().invoke_bytes(row.name, "[1,2,3]"));
        if (const std::string first = first_data_key(row); !first.empty()) {
            // The first data key read from the payload fails and is named. A command that reads no
            // data key never touches the payload, so it runs.
            EXPECT_EQ(answer, invalid_args(row, first,
                                           "command " + row.name + " expected a value for key " +
                                               first + " but the IPC call used a bytes payload"));
        } else {
            // Nothing is read from the payload: the command runs.
            EXPECT_EQ(answer.rfind("error invalid args", 0), std::string::npos) << answer;
        }
    }
}

TEST(Dispatch, ExtraKeysAndRepeatedKeysAreAccepted) {
    CommandShell s;
    for (const Row& row : expected_table()) {
        SCOPED_TRACE(row.name);
        // Two members no command reads, one with nested null, are ignored.
        const std::string answer =
            s.answer(row.name, args_of(row, "", {}, R"("notAnArgument":5,"zzz":{"a":[null]})"));
        EXPECT_EQ(answer.rfind("error invalid args", 0), std::string::npos) << answer;
        // Asynchronous answers are fixed for a locked core, so they are compared exactly.
        if (row.mode == kAsync) {
            EXPECT_EQ(answer, async_answer(row));
        }
    }
    // security_status reads no key, so an extra one leaves its answer intact.
    EXPECT_EQ(s.answer("security_status", R"({"walletId":"w"})").rfind("ok {", 0), 0u);
    // Of a key given twice the last counts.
    EXPECT_EQ(s.answer("cancel_wallet_creation", R"({"walletId":null,"walletId":"w"})"), "ok null");
    // Here the last walletId is null, so the refusal is null's.
    EXPECT_EQ(s.answer("cancel_wallet_creation", R"({"walletId":"w","walletId":null})"),
              "error invalid args `walletId` for command `cancel_wallet_creation`: invalid type: "
              "null, expected a string");
}

TEST(Dispatch, AnArgumentTextThatIsNoObjectHasNoKeys) {
    CommandShell s;
    // An array, null, a string and a number are each read as having no keys.
    for (const char* args : {"[]", "null", "\"walletId\"", "5"}) {
        SCOPED_TRACE(args);
        EXPECT_EQ(s.answer("cancel_wallet_creation", args),
                  "error invalid args `walletId` for command `cancel_wallet_creation`: command "
                  "cancel_wallet_creation missing required key walletId");
        // security_status reads no key, so it answers whatever the argument text is.
        EXPECT_EQ(s.answer("security_status", args).rfind("ok {", 0), 0u);
    }
    // Not JSON at all (the framework never sends it): the reader's error.
    EXPECT_EQ(s.answer("cancel_wallet_creation", "{"),
              "error invalid args `walletId` for command `cancel_wallet_creation`: EOF while "
              "parsing an object at line 1 column 1");
}

TEST(Dispatch, TheMissingCoreIsReportedAfterTheDataKeys) {
    // Not started, so no core is registered as state.
    CommandShell s(/*start=*/false);
    for (const Row& row : expected_table()) {
        SCOPED_TRACE(row.name);
        // All data keys present and valid, so only the state lookup can fail.
        const std::string answer = s.answer(row.name, args_of(row));
        if (row.mode == kAsync) {
            EXPECT_EQ(answer, async_answer(row, /*core=*/false));  // looked up by their body
            continue;
        }
        // Synchronous commands decode their data keys before looking up state. With every key
        // given, they report the missing state; with none given, the check below shows that the
        // missing key is reported first.
        EXPECT_EQ(answer, "error state not managed for field `state` on command `" + row.name +
                              "`. You must call `.manage()` before using this command");
        if (const std::string first = first_data_key(row); !first.empty()) {
            EXPECT_EQ(
                s.answer(row.name, "{}"),
                invalid_args(row, first, "command " + row.name + " missing required key " + first));
        }
    }
    EXPECT_TRUE(s.events().empty());
}

TEST(Dispatch, AsynchronousCommandsAnswerFromAWorkerThread) {
    CommandShell s;
    // Position 8 is prove_profile_name, checked by name next.
    const Row& row = expected_table()[8];
    ASSERT_EQ(row.name, "prove_profile_name");
    std::thread::id replying;
    // The framework's reply sink runs on the thread that completes the reply.
    struct Sink : webview::ReplySink {
        std::thread::id* thread;
        std::promise<std::string> answer;
        void complete(webview::ReplyOutcome outcome) override {
            *thread = std::this_thread::get_id();
            answer.set_value(std::string(outcome.value.view()));
        }
    };
    auto sink = std::make_shared<Sink>();
    sink->thread = &replying;
    auto answer = sink->answer.get_future();
    // password is dropped, so decoding fails. Even that refusal is delivered from a worker.
    webview::InvokeRequest request{row.name,         SecureString(args_of(row, "password")),
                                   "main",           false,
                                   s.shell.handle(), webview::Reply(sink)};
    EXPECT_TRUE(dispatch_invoke(request));
    // The dispatcher took the reply out of the request, so the request no longer holds a pending
    // reply.
    EXPECT_FALSE(request.reply.pending());  // taken over
    EXPECT_EQ(
        "error " + answer.get(),
        invalid_args(row, "password", "command prove_profile_name missing required key password"));
    // The refusal was completed on a thread other than the test's own.
    EXPECT_NE(replying, std::this_thread::get_id());
    // The decode failure left the core untouched.
    EXPECT_EQ(s.generation(), 0u);
}

}  // namespace
}  // namespace ombrevale::shell
