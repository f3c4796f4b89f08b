// The invoke dispatcher on arbitrary command names and payloads, through the
// headless backend with the program's own builder and a real core over an
// empty vault. Every request must be answered exactly once: a resolved reply
// with one JSON value, a rejection with a non-empty text, and a name outside
// the table with the framework's not-found text.
//
// Input: the first byte chooses the request's shape (bit 7: a raw-bytes
// payload; bit 6: no core registered, as before set-up; bits 0-5: the
// table's row, or, from 41 on, a name read from the input up to its first
// line feed); the rest is the argument text.
//
// Cheap per input: a fresh application and core (nothing is read from disk
// before a command asks), and the vault file removed first, so wallets a
// watch-only import stored do not pile up. No input can reach Argon2id: the
// vault never holds a sealed wallet, since confirming a creation needs its
// freshly drawn words and committing a restore needs a grant signed with a
// key the fuzzer does not have.
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "ipc/core_state.h"
#include "main/commands/command_table.h"
#include "main/startup.h"
#include "platform/clock.h"
#include "platform/random.h"
#include "primitives/json/reader.h"
#include "webview/bridge_request.h"
#include "webview/headless.h"

namespace {

using namespace ombrevale;

constexpr std::string_view kIdentifier = "systems.fennmoor.ombrevale.fuzz";

// A clock that never moves: the same input always meets the same deadlines.
class StillClock final : public Clock {
  public:
    std::chrono::system_clock::time_point wall_now() const override {
        return std::chrono::system_clock::time_point(std::chrono::seconds(1'800'000'000));
    }
    std::chrono::steady_clock::time_point monotonic_now() const override {
        return std::chrono::steady_clock::time_point(std::chrono::hours(1000));
    }
};

std::filesystem::path& root() {
    static std::filesystem::path path;
    return path;
}

webview::Context context() {
    webview::Context context;
    context.config.product_name = "Ombrevale";
    context.config.version = "0.0.0";
    context.config.identifier = std::string(kIdentifier);
    context.config.window.label = "main";
    return context;
}

webview::Builder builder() {
    return shell::shell_builder({}, [](const webview::AppHandle& app) {
        return shell::setup_security_core(
            app,
            CoreServices{std::make_shared<StillClock>(), std::make_shared<OsRandom>(),
                         ServerKeys::built_in()},
            [](webview::AppHandle) {});
    });
}

void check(bool holds) {
    if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Every folder the core could write below a private one.
    char pattern[] = "/tmp/ombrevale-fuzz-dispatch-XXXXXX";
    check(::mkdtemp(pattern) != nullptr);
    root() = pattern;
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(root(), ignored);
    });
    for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        ::setenv(name, (root() / name).c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t shape = data[0];
    std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const auto table = shell::command_table();
    std::string name;
    if (const std::size_t row = shape & 0x3F; row < table.size()) {
        name = std::string(table[row].name);
    } else {
        const std::size_t end = rest.find('\n');
        name = std::string(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    const bool bytes_payload = (shape & 0x80) != 0;
    const bool registered = (shape & 0x40) == 0;

    std::error_code ignored;
    std::filesystem::remove(root() / "XDG_DATA_HOME" / kIdentifier / "ombrevale-vault.json",
                            ignored);
    webview::HeadlessApp app(builder(), context(),
                             {(root() / "HOME").string(), (root() / "XDG_DATA_HOME").string(),
                              (root() / "XDG_CACHE_HOME").string()});
    if (registered) check(app.start().has_value());

    const std::string args(rest);
    const webview::ReplyOutcome answer =
        bytes_payload ? app.invoke_bytes(name, args) : app.invoke(name, args);
    if (shell::find_command(name) == nullptr) {
        // A name that is not UTF-8 is shown with U+FFFD for what cannot be shown.
        check(!answer.ok &&
              answer.value.view() == "Command " + webview::shown_name(name) + " not found");
    } else if (answer.ok) {
        check(json::parse(answer.value.view()).has_value());
    } else {
        check(!answer.value.empty());
    }
    return 0;
}
