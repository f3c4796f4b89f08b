// The shell's tests run the program's own set-up and hooks in a headless
// application, with a fake clock in the core and the user's folders moved
// to a private temporary folder.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "ipc/core_state.h"
#include "ipc/shared_core.h"
#include "main/startup.h"
#include "platform/random.h"
#include "primitives/json/value.h"
#include "primitives/json/writer.h"
#include "support/dev_server_a.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"
#include "webview/headless.h"

namespace ombrevale::shell::test {

using ombrevale::test::FakeClock;
using ombrevale::test::TempDir;

inline constexpr std::string_view kIdentifier = "systems.fennmoor.ombrevale";

// Points HOME and the XDG folders of the process below `root` while it
// lives (nothing is created), so nothing a test runs can reach the user's
// real folders; the previous values come back afterwards.
class PrivateUserFolders {
  public:
    explicit PrivateUserFolders(const std::filesystem::path& root) {
        for (std::size_t i = 0; i < kVariables.size(); ++i) {
            const char* old = std::getenv(kVariables[i].name);
            if (old != nullptr) saved_[i] = old;
            ::setenv(kVariables[i].name, (root / kVariables[i].folder).c_str(), 1);
        }
    }
    ~PrivateUserFolders() {
        for (std::size_t i = 0; i < kVariables.size(); ++i) {
            if (saved_[i])
                ::setenv(kVariables[i].name, saved_[i]->c_str(), 1);
            else
                ::unsetenv(kVariables[i].name);
        }
    }
    PrivateUserFolders(const PrivateUserFolders&) = delete;
    PrivateUserFolders& operator=(const PrivateUserFolders&) = delete;

  private:
    struct Variable {
        const char* name;
        const char* folder;
    };
    static constexpr std::array<Variable, 4> kVariables{{{"HOME", "home"},
                                                         {"XDG_DATA_HOME", "data"},
                                                         {"XDG_CONFIG_HOME", "config"},
                                                         {"XDG_CACHE_HOME", "cache"}}};
    std::array<std::optional<std::string>, kVariables.size()> saved_;
};

// The application's own view of the same folders.
inline webview::PathEnvironment private_environment(const std::filesystem::path& root) {
    return {(root / "home").string(), (root / "data").string(), (root / "cache").string()};
}

inline webview::Context test_context() {
    webview::Context context;
    context.config.product_name = "Ombrevale";
    context.config.version = "0.1.0";
    context.config.identifier = std::string(kIdentifier);
    context.config.window.label = "main";
    context.config.window.start_page = "index.html";
    return context;
}

// The core's services with a fake clock and the development server keys,
// whatever keys the build pins, so tests can sign as the wallet service.
inline CoreServices test_services(std::shared_ptr<FakeClock> clock) {
    return CoreServices{std::move(clock), std::make_shared<OsRandom>(),
                        ombrevale::test::dev_server_keys()};
}

// The application as the program assembles it (shell_builder), except that
// set-up runs with a fake clock, which also times the user's input (a slow
// machine lets no click go stale), and counts watcher starts instead of
// starting the thread; tests tick the watcher themselves. Not started.
class ShellApp {
  public:
    ShellApp()
        : app_(shell_builder({},
                             [this](const webview::AppHandle& app) {
                                 return setup_security_core(
                                     app, test_services(clock_),
                                     [this](webview::AppHandle) { ++watcher_starts_; });
                             }),
               test_context(), private_environment(root_.path()),
               [clock = clock_] { return clock->monotonic_now(); }) {}
    ShellApp(const ShellApp&) = delete;
    ShellApp& operator=(const ShellApp&) = delete;

    // Runs the plug-ins and the set-up, as the main loop does when ready.
    [[nodiscard]] Expected<void, std::string> start() { return app_.start(); }

    webview::HeadlessApp& app() { return app_; }
    const webview::AppHandle& handle() const { return app_.app(); }
    FakeClock& clock() { return *clock_; }
    int watcher_starts() const { return watcher_starts_; }

    // The registered core; throws when there is none.
    SharedCore& shared() const {
        auto shared = handle().state<SharedCore>();
        if (!shared) throw std::runtime_error("no security core registered");
        return *shared;
    }
    // Takes the core's lock; throws when it is poisoned.
    SharedCore::Lock lock() const {
        auto lock = shared().lock();
        if (!lock) throw std::runtime_error("security core poisoned");
        return std::move(*lock);
    }

  private:
    TempDir root_;
    PrivateUserFolders folders_{root_.path()};
    std::shared_ptr<FakeClock> clock_ = std::make_shared<FakeClock>();
    int watcher_starts_ = 0;
    webview::HeadlessApp app_;
};

// text as a JSON string.
inline std::string json_text(std::string_view text) {
    std::string out;
    json::Writer(out).string(text);
    return out;
}

// What confirms a created wallet: its verification indices and the
// recovery words at them, each as a JSON array.
struct WordConfirmation {
    std::string indices;
    std::string words;
};

inline WordConfirmation word_confirmation(const json::Value& created) {
    std::string indices = "[";
    std::string words = "[";
    for (const json::Value& index : created.find("verification_indices")->elements()) {
        if (indices.size() > 1) indices += ',', words += ',';
        indices += index.number_token();
        words +=
            json_text(created.find("recovery_words")->elements()[index.as_u64() - 1].as_string());
    }
    return {indices + "]", words + "]"};
}

}  // namespace ombrevale::shell::test
