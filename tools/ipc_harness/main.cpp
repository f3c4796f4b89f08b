// ombrevale-ipc: the desktop program's command surface without a window.
//
//   ombrevale-ipc [--fake-clock[=UNIX_MS]] [UPDATE TEST OPTIONS] VAULT_PATH
//
// Builds the application as the program does (the shell's builder, so the
// real dispatcher, window hooks and page-load hook, and the update facility
// with the program's built-in update settings and version) on the headless
// backend, with one security core over the vault file VAULT_PATH (whose name
// must be "ombrevale-vault.json"; the current user's key protection, as the
// program uses it) and the server keys this build pins.
//
// Update test options, for black-box tests of the two update commands
// against a feed of their own:
//   --update-endpoint=URL        the feed's address instead of the built-in one;
//   --update-certificate=FILE    the PEM certificates accepted for the feed's
//                                host instead of the built-in one;
//   --record-installer-start=FILE
//                                an installation that verified does not start
//                                its installer: the command that would have
//                                started it is written to FILE as one JSON
//                                object {"program":"...","arguments":[...]},
//                                and the harness then ends with exit code 0,
//                                as the program does once its installer runs.
//
// Then reads standard input, one JSON object per line:
//
//   {"cmd":"unlock_wallet","args":{"walletId":"...","password":"..."}}
//       invokes the command with the argument object (absent: {});
//   {"cmd":"security_status","bytes":[1,2,3]}
//       invokes it with a raw-bytes payload instead;
//   {"advance_clock_ms":N}
//       with --fake-clock only: moves the core's clocks forward by N
//       milliseconds, then runs one idle-lock watcher tick.
//
// and writes one JSON line for every reply, {"ok":<value>} or
// {"error":"<text>"}, and one for every event the application emits,
// {"event":"native-security-change","payload":"LOCKED"}, in the order they
// happen (an event a command emits comes before its reply). A line it cannot
// read is answered {"harness_error":"<why>"}; blank lines are skipped.
//
// Without --fake-clock the clocks are the system's and the idle-lock
// watcher runs on its own thread, as in the program. With it, both clocks
// stand still from start-up (the wall clock at UNIX_MS when given, else at
// the time of start-up) until the input moves them.
//
// A tool for tests and scripts: its output carries recovery words and
// backups in clear. It is not installed.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/app_config.h"
#include "ipc/core_state.h"
#include "ipc/shared_core.h"
#include "main/startup.h"
#include "main/update/trusted_update.h"
#include "main/update_facility.h"
#include "main/window_hooks.h"
#include "platform/clock.h"
#include "platform/random.h"
#include "primitives/json/reader.h"
#include "primitives/json/writer.h"
#include "primitives/secure_memory.h"
#include "vault/vault_store.h"
#include "webview/headless.h"

namespace {

using namespace ombrevale;

constexpr int kUsageError = 2;

// Both clocks stand still until advance() moves them together; safe to read
// from the watcher and the worker threads while the input thread moves it.
class ScriptedClock final : public Clock {
  public:
    explicit ScriptedClock(std::int64_t wall_unix_ms) : wall_unix_ms_(wall_unix_ms) {}

    std::chrono::system_clock::time_point wall_now() const override {
        return std::chrono::system_clock::time_point(
            std::chrono::milliseconds(wall_unix_ms_.load() + offset_ms_.load()));
    }
    std::chrono::steady_clock::time_point monotonic_now() const override {
        return std::chrono::steady_clock::time_point(std::chrono::hours(1000)) +
               std::chrono::milliseconds(offset_ms_.load());
    }
    void advance(std::int64_t ms) { offset_ms_ += ms; }

  private:
    std::atomic<std::int64_t> wall_unix_ms_;
    std::atomic<std::int64_t> offset_ms_{0};
};

struct Options {
    std::filesystem::path vault_path;
    bool fake_clock = false;
    std::optional<std::int64_t> wall_unix_ms;
    std::optional<std::string> update_endpoint;
    std::optional<std::filesystem::path> update_certificate;
    std::optional<std::filesystem::path> installer_record;
};

// The value of "--name=VALUE" when `arg` is that option.
std::optional<std::string_view> option_value(std::string_view arg, std::string_view name) {
    if (!arg.starts_with(name) || arg.size() <= name.size() || arg[name.size()] != '=')
        return std::nullopt;
    return arg.substr(name.size() + 1);
}

std::optional<Options> parse_options(int argc, char** argv) {
    Options options;
    bool have_path = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--fake-clock") {
            options.fake_clock = true;
        } else if (arg.starts_with("--fake-clock=")) {
            options.fake_clock = true;
            try {
                options.wall_unix_ms = std::stoll(std::string(arg.substr(13)));
            } catch (...) {
                return std::nullopt;
            }
        } else if (const auto url = option_value(arg, "--update-endpoint")) {
            options.update_endpoint = std::string(*url);
        } else if (const auto pem = option_value(arg, "--update-certificate")) {
            options.update_certificate = std::filesystem::path(*pem);
        } else if (const auto record = option_value(arg, "--record-installer-start")) {
            options.installer_record = std::filesystem::path(*record);
        } else if (!have_path && !arg.starts_with("--")) {
            options.vault_path = arg;
            have_path = true;
        } else {
            return std::nullopt;
        }
    }
    if (!have_path) return std::nullopt;
    return options;
}

// Standard output, shared by the input thread and the threads that emit.
class Output {
  public:
    void line(std::string_view text) {
        std::lock_guard<std::mutex> lock(mutex_);
        std::fwrite(text.data(), 1, text.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }

  private:
    std::mutex mutex_;
};

// {"<key>":"<text>"}
SecureString text_line(std::string_view key, std::string_view text) {
    SecureString out;
    json::Writer writer(out);
    writer.begin_object().key(key).string(text).end_object();
    return out;
}

SecureString reply_line(const webview::ReplyOutcome& reply) {
    if (!reply.ok) return text_line("error", reply.value.view());
    SecureString out("{\"ok\":");
    out.append(reply.value.view());
    out.push_back('}');
    return out;
}

SecureString event_line(std::string_view name, std::string_view payload_json) {
    SecureString quoted_name;
    json::Writer(quoted_name).string(name);
    SecureString out("{\"event\":");
    out.append(quoted_name.view());
    out.append(",\"payload\":");
    out.append(payload_json);  // JSON already
    out.push_back('}');
    return out;
}

webview::Context harness_context() {
    webview::Context context;
    context.config.product_name = "Ombrevale";
    context.config.version = config::package_info().version;
    context.config.identifier = "systems.fennmoor.ombrevale.ipc-harness";
    context.config.window.label = "main";
    return context;
}

// The program's update settings, with the test options' feed and
// certificate where given.
std::optional<shell::UpdateFacilitySettings> update_settings(const Options& options) {
    config::UpdateSettings built_in = config::update_settings();
    shell::UpdateFacilitySettings settings{
        std::move(built_in.endpoint), std::move(built_in.public_key),
        std::move(built_in.windows_install_mode), std::move(built_in.certificate_pem)};
    if (options.update_endpoint) settings.endpoint = *options.update_endpoint;
    if (options.update_certificate) {
        std::ifstream in(*options.update_certificate, std::ios::binary);
        if (!in) return std::nullopt;
        settings.certificate_pem.assign(std::istreambuf_iterator<char>(in), {});
    }
    return settings;
}

// Writes the installer command to `record` instead of starting it.
shell::update::UpdateOptions recording_installer_start(std::filesystem::path record) {
    shell::update::UpdateOptions options;
    options.start_installer =
        [record = std::move(record)](const shell::update::InstallerCommand& command)
        -> Expected<shell::update::StartedInstaller, std::string> {
        std::string text;
        json::Writer writer(text);
        writer.begin_object().key("program").string(command.program).key("arguments");
        writer.begin_array();
        for (const std::string& argument : command.arguments) writer.string(argument);
        writer.end_array().end_object();
        std::ofstream out(record, std::ios::binary | std::ios::trunc);
        out << text << '\n';
        if (!out.flush()) return unexpected("could not record the installer start");
        return shell::update::StartedInstaller{};
    };
    return options;
}

// The program's set-up, with the vault where the caller says and the
// harness's clock; the watcher as the clock demands.
webview::SetupHook setup_hook(const Options& options, std::shared_ptr<const Clock> clock) {
    return [vault_path = options.vault_path, clock = std::move(clock), fake = options.fake_clock,
            record = options.installer_record](
               const webview::AppHandle& app) -> Expected<void, std::string> {
        if (record && !app.manage(std::make_shared<shell::update::UpdateOptions>(
                          recording_installer_start(*record))))
            return unexpected(std::string("the update options are already registered"));
        auto store = VaultStore::create(vault_path);
        if (!store) return unexpected(store.error().to_string());
        CoreServices services{clock, std::make_shared<OsRandom>(), ServerKeys::built_in()};
        auto core = std::make_shared<SharedCore>(std::move(*store), std::move(services));
        if (!app.manage(std::move(core)))
            return unexpected(std::string(shell::kCoreAlreadyRegisteredText));
        if (!fake) shell::start_idle_lock_watcher(app);
        return {};
    };
}

// One input line; answers through `output`.
void handle_line(webview::HeadlessApp& app, ScriptedClock* clock, Output& output,
                 std::string_view line) {
    auto parsed = json::parse(line);
    if (!parsed) {
        output.line(text_line("harness_error", parsed.error().message).view());
        return;
    }
    const json::Value& request = *parsed;
    if (const json::Value* advance = request.find("advance_clock_ms")) {
        if (clock == nullptr) {
            output.line(text_line("harness_error", "advance_clock_ms needs --fake-clock").view());
            return;
        }
        if (!advance->is_number() || advance->number_kind() != json::Value::NumberKind::U64) {
            output.line(
                text_line("harness_error", "advance_clock_ms must be a whole number").view());
            return;
        }
        clock->advance(static_cast<std::int64_t>(advance->as_u64()));
        (void)shell::idle_lock_tick(app.app());
        return;
    }
    const json::Value* command = request.find("cmd");
    if (command == nullptr || !command->is_string()) {
        output.line(
            text_line("harness_error", "a line needs \"cmd\" or \"advance_clock_ms\"").view());
        return;
    }
    const json::Value* args = request.find("args");
    const json::Value* bytes = request.find("bytes");
    const std::string name(command->as_string());
    // The harness is a test tool: the argument text may hold passwords, but
    // it lives only as long as this call.
    std::string payload(bytes != nullptr  ? json::to_secure_json(*bytes).view()
                        : args != nullptr ? json::to_secure_json(*args).view()
                                          : std::string_view("{}"));
    const webview::ReplyOutcome reply =
        bytes != nullptr ? app.invoke_bytes(name, payload) : app.invoke(name, payload);
    secure_wipe(payload);
    output.line(reply_line(reply).view());
}

}  // namespace

int main(int argc, char** argv) {
    const auto options = parse_options(argc, argv);
    if (!options) {
        std::fprintf(stderr,
                     "usage: ombrevale-ipc [--fake-clock[=UNIX_MS]] [--update-endpoint=URL] "
                     "[--update-certificate=FILE] [--record-installer-start=FILE] VAULT_PATH\n");
        return kUsageError;
    }

    std::shared_ptr<ScriptedClock> scripted;
    std::shared_ptr<const Clock> clock;
    if (options->fake_clock) {
        const auto now = unix_ms_of(std::chrono::system_clock::now());
        scripted = std::make_shared<ScriptedClock>(options->wall_unix_ms.value_or(now.value_or(0)));
        clock = scripted;
    } else {
        clock = std::make_shared<SystemClock>();
    }

    auto settings = update_settings(*options);
    if (!settings) {
        std::fprintf(stderr, "ombrevale-ipc: cannot read %s\n",
                     options->update_certificate->c_str());
        return kUsageError;
    }
    std::vector<std::unique_ptr<webview::Plugin>> plugins;
    plugins.push_back(std::make_unique<shell::UpdateFacility>(std::move(*settings)));

    Output output;
    webview::HeadlessApp app(shell::shell_builder(std::move(plugins), setup_hook(*options, clock)),
                             harness_context(), webview::PathEnvironment::from_process());
    // An installation that started its installer ends the process at once,
    // with nothing answered, as the program does.
    app.on_exit([](int code) {
        std::fflush(stdout);
        std::_Exit(code);
    });
    app.on_emit([&output](const webview::HeadlessApp::Emitted& event) {
        output.line(event_line(event.name, event.payload_json).view());
    });
    if (auto started = app.start(); !started) {
        std::fprintf(stderr, "ombrevale-ipc: %s\n", started.error().c_str());
        return shell::kExitFailure;
    }

    std::string line;
    while (std::getline(std::cin, line)) {
        if (line.find_first_not_of(" \t\r") != std::string::npos)
            handle_line(app, scripted.get(), output, line);
        secure_wipe(line);
    }
    return 0;
}
