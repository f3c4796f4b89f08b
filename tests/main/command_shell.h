// The application as the program assembles it, started, with commands sent
// as the page sends them and their answers read back as text.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ipc/core_state.h"
#include "main/shell_app.h"
#include "webview/headless.h"

namespace ombrevale::shell::test {

// An answer as a test reads it: "ok " and the JSON value, or "error " and
// the text.
inline std::string answer_text(const webview::ReplyOutcome& outcome) {
    return std::string(outcome.ok ? "ok " : "error ") + std::string(outcome.value.view());
}

class CommandShell {
  public:
    // Started (the core registered) unless `start` is false.
    explicit CommandShell(bool start = true) {
        if (start && !shell.start()) throw std::runtime_error("set-up failed");
    }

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
