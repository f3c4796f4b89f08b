// The application as the program assembles it, started, with commands sent
// as the page sends them and their answers read back as text; and argument
// objects every command decodes.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "ipc/core_state.h"
#include "main/async_runtime.h"
#include "main/commands/command_table.h"
#include "main/shell_app.h"
#include "webview/headless.h"

namespace ombrevale::shell::test {

// An answer as a test reads it: "ok " and the JSON value, or "error " and
// the text.
inline std::string answer_text(const webview::ReplyOutcome& outcome) {
    return std::string(outcome.ok ? "ok " : "error ") + std::string(outcome.value.view());
}

// A password the password policy accepts.
inline constexpr std::string_view kGoodPassword = "Correct-Horse-7-Battery";

inline constexpr std::string_view kTransactionIntent =
    R"({"protocol_version":1,"network":"ombrevale-test","sender_wallet_id":"s",)"
    R"("recipient":"r","amount_sats":"1","fee_bps":0,"service_fee_sats":"0",)"
    R"("fee_rate_gbp_minor_per_btc":"1","tier_id":"t","completion_delay_seconds":0,)"
    R"("timing_text":"now","internal_fee_enabled":false,"fee_policy_version":"1",)"
    R"("payment_intent_id":"p","nonce":"n","issued_at":"i","expires_at":"e"})";
inline constexpr std::string_view kWithdrawalIntent =
    R"({"protocol_version":1,"network":"ombrevale-signet","sender_wallet_id":"s",)"
    R"("recipient":"r","amount_sats":"1","fee_bps":1,"payment_intent_id":"p","nonce":"n",)"
    R"("issued_at":"i","expires_at":"e","quote_id":"q","tier_id":"t","policy_version":"1",)"
    R"("service_fee_sats":"0","network_fee_sats":"0","service_fee_cap_gbp_minor":"0",)"
    R"("fee_rate_gbp_minor_per_btc":"1"})";

// A value an argument of `kind` decodes from (empty for the framework's own).
inline std::string valid_value(ArgumentKind kind) {
    switch (kind) {
        case ArgumentKind::Text:
            return R"("t")";
        case ArgumentKind::OptionalText:
            return "null";
        case ArgumentKind::U64List:
            return "[1,2,3]";
        case ArgumentKind::TextList:
            return R"(["a","b","c"])";
        case ArgumentKind::U16:
            return "100";
        case ArgumentKind::Policy:
            return R"("30m")";
        case ArgumentKind::TransactionIntent:
            return std::string(kTransactionIntent);
        case ArgumentKind::WithdrawalIntent:
            return std::string(kWithdrawalIntent);
        case ArgumentKind::ApprovalEnvelope:
            return R"({"payloadBase64":"","signatureBase64":""})";
        case ArgumentKind::App:
        case ArgumentKind::Window:
            break;
    }
    return "";
}

// The argument object of `command` with a value for every key it reads:
// `given` where it names the key, else valid_value.
inline std::string args_for(const CommandSpec& command,
                            const std::map<std::string, std::string>& given = {}) {
    std::string out = "{";
    for (const ArgumentSpec& argument : command.arguments) {
        if (argument.kind == ArgumentKind::App || argument.kind == ArgumentKind::Window) continue;
        if (out.size() > 1) out += ',';
        const auto it = given.find(std::string(argument.key));
        out += '"' + std::string(argument.key) +
               "\":" + (it != given.end() ? it->second : valid_value(argument.kind));
    }
    return out + "}";
}

class CommandShell {
  public:
    // Started (the core registered) unless `start` is false.
    explicit CommandShell(bool start = true) {
        if (start && !shell.start()) throw std::runtime_error("set-up failed");
    }
    // A command's work lets go of the application a moment after it
    // answered. Were it the last to let go, the runtime would end on that
    // thread and leave it to finish alone, possibly after the test program
    // has exited (the sanitizer then reports the thread's state as leaked).
    // Waiting for the work to end lets the runtime end with the shell,
    // joining every thread.
    ~CommandShell() {
        if (const auto runtime = shell.handle().state<AsyncRuntime>()) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!runtime->idle() && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    CommandShell(const CommandShell&) = delete;
    CommandShell& operator=(const CommandShell&) = delete;

    webview::ReplyOutcome invoke(std::string_view command, std::string_view args = "{}") {
        return shell.app().invoke(std::string(command), std::string(args));
    }
    std::string answer(std::string_view command, std::string_view args = "{}") {
        return answer_text(invoke(command, args));
    }
    // The payloads of the events emitted so far, in order.
    std::vector<std::string> events() {
        std::vector<std::string> payloads;
        for (const auto& event : shell.app().emitted()) {
            EXPECT_EQ(event.name, "native-security-change");
            payloads.push_back(event.payload_json);
        }
        return payloads;
    }
    std::uint64_t generation() const { return shell.lock()->generation; }

    ShellApp shell;
};

}  // namespace ombrevale::shell::test
