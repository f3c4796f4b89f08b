// The command harness ombrevale-ipc run as the separate program it is, with
// a script a user could type: a wallet from creation to removal, every reply
// checked as it comes.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "main/shell_app.h"
#include "main/update/https_test_server.h"
#include "main/update/platform.h"
#include "main/update/update_test_support.h"
#include "ombrevale/test_paths.h"
#include "primitives/json/reader.h"
#include "primitives/json/writer.h"

namespace ombrevale::shell {
namespace {

using test::PrivateUserFolders;
using test::TempDir;

// The harness as a child process whose standard input and output are ours.
class Harness {
  public:
    explicit Harness(std::vector<std::string> arguments) : arguments_(std::move(arguments)) {
        // Everything the child needs is made before the fork: after it, the
        // child may only call what is safe while other threads held locks.
        arguments_.insert(arguments_.begin(), OMBREVALE_IPC_HARNESS);
        std::vector<char*> argv;
        for (std::string& argument : arguments_) argv.push_back(argument.data());
        argv.push_back(nullptr);
        int input[2];
        int output[2];
        if (::pipe(input) != 0 || ::pipe(output) != 0) throw std::runtime_error("pipe");
        pid_ = ::fork();
        if (pid_ < 0) throw std::runtime_error("fork");
        if (pid_ == 0) {
            ::dup2(input[0], STDIN_FILENO);
            ::dup2(output[1], STDOUT_FILENO);
            ::close(input[0]);
            ::close(input[1]);
            ::close(output[0]);
            ::close(output[1]);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(input[0]);
        ::close(output[1]);
        to_child_ = input[1];
        from_child_ = output[0];
    }
    ~Harness() {
        close_input();
        if (from_child_ >= 0) ::close(from_child_);
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    Harness(const Harness&) = delete;
    Harness& operator=(const Harness&) = delete;

    void send(std::string_view line) {
        std::string text = std::string(line) + "\n";
        for (std::size_t done = 0; done < text.size();) {
            const ssize_t n = ::write(to_child_, text.data() + done, text.size() - done);
            if (n <= 0) throw std::runtime_error("write to the harness");
            done += static_cast<std::size_t>(n);
        }
    }

    // The next line, without its line feed; "" at the end of the output. A
    // harness silent for two minutes has hung: that fails the test rather
    // than leave it waiting.
    std::string line() {
        for (;;) {
            if (const auto end = buffer_.find('\n'); end != std::string::npos) {
                std::string line = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                return line;
            }
            pollfd ready{from_child_, POLLIN, 0};
            if (::poll(&ready, 1, 120'000) != 1) throw std::runtime_error("the harness hangs");
            char chunk[4096];
            const ssize_t n = ::read(from_child_, chunk, sizeof chunk);
            if (n <= 0) return std::exchange(buffer_, std::string());
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }

    void close_input() {
        if (to_child_ >= 0) ::close(to_child_);
        to_child_ = -1;
    }
    // The exit status once the harness has ended.
    int wait() {
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

  private:
    std::vector<std::string> arguments_;
    pid_t pid_ = -1;
    int to_child_ = -1;
    int from_child_ = -1;
    std::string buffer_;
};

using test::json_text;

// The value of a {"ok":...} line; fails the test on anything else.
json::Value ok_value(const std::string& line) {
    auto parsed = json::parse(line);
    if (!parsed || !parsed->is_object() || parsed->members().size() != 1 ||
        parsed->find("ok") == nullptr) {
        ADD_FAILURE() << "not an ok line: " << line;
        return json::Value::null();
    }
    return *parsed->find("ok");
}

TEST(IpcHarness, AWalletFromCreationToRemoval) {
    TempDir root;
    PrivateUserFolders folders(root.path());  // the child's key file goes here too
    Harness harness({"--fake-clock", (root / "vault" / "ombrevale-vault.json").string()});
    const std::string password = json_text("Correct-Horse-7-Battery");
    const std::string event = R"({"event":"native-security-change","payload":)";

    harness.send(R"({"cmd":"create_wallet","args":{"password":)" + password +
                 R"(,"passwordConfirmation":)" + password + R"(,"walletName":"Harness"}})");
    const json::Value created = ok_value(harness.line());
    ASSERT_TRUE(created.is_object());
    const std::string wallet_id(created.find("wallet")->find("wallet_id")->as_string());
    const auto [indices, words] = test::word_confirmation(created);
    const std::string id = json_text(wallet_id);

    harness.send(R"({"cmd":"verify_recovery_words","args":{"walletId":)" + id + R"(,"indices":)" +
                 indices + R"(,"words":)" + words + "}}");
    const json::Value verified = ok_value(harness.line());
    ASSERT_TRUE(verified.is_object());
    EXPECT_EQ(verified.find("wallet_id")->as_string(), wallet_id);
    EXPECT_TRUE(verified.find("backup_verified")->as_bool());

    harness.send(R"({"cmd":"lock_wallet"})");
    EXPECT_EQ(harness.line(), event + R"("LOCKED"})");
    EXPECT_EQ(harness.line(), R"({"ok":null})");

    harness.send(R"({"cmd":"unlock_wallet","args":{"walletId":)" + id + "}}");
    EXPECT_EQ(harness.line(), R"({"error":"invalid args `password` for command `unlock_wallet`: )"
                              R"(command unlock_wallet missing required key password"})");
    harness.send(R"({"cmd":"unlock_wallet","args":{"walletId":)" + id + R"(,"password":)" +
                 password + "}}");
    const json::Value unlocked = ok_value(harness.line());
    ASSERT_TRUE(unlocked.is_object());
    EXPECT_EQ(unlocked.find("wallet_id")->as_string(), wallet_id);

    harness.send(R"({"cmd":"list_local_wallets"})");
    const json::Value listed = ok_value(harness.line());
    ASSERT_TRUE(listed.is_array());
    ASSERT_EQ(listed.elements().size(), 1u);
    EXPECT_EQ(listed.elements()[0].find("wallet_id")->as_string(), wallet_id);

    harness.send(R"({"cmd":"export_portable_backup","args":{"backupPassword":)" + password +
                 R"(,"passwordConfirmation":)" + password + R"(,"vaultPassword":)" + password +
                 "}}");
    const json::Value backup = ok_value(harness.line());
    ASSERT_TRUE(backup.is_string());
    EXPECT_TRUE(json::parse(backup.as_string()).has_value());

    // Fifteen idle minutes: the watcher's tick locks and tells the page.
    harness.send(R"({"advance_clock_ms":900000})");
    EXPECT_EQ(harness.line(), event + R"("IDLE_LOCKED"})");

    harness.send(R"({"cmd":"remove_local_wallet","args":{"walletId":)" + id + R"(,"password":)" +
                 password + "}}");
    EXPECT_EQ(harness.line(), R"({"ok":null})");
    harness.send(R"({"cmd":"list_local_wallets"})");
    EXPECT_EQ(harness.line(), R"({"ok":[]})");

    harness.send("not json");
    EXPECT_EQ(harness.line(), R"({"harness_error":"expected ident at line 1 column 2"})");
    harness.close_input();
    EXPECT_EQ(harness.line(), "");
    EXPECT_EQ(harness.wait(), 0);
}

// The update commands through the harness, built as the program is, against
// the tests' own feed: the check against the built-in version, a refused
// signature, and an installation that ends the harness once its installer
// would start.
TEST(IpcHarness, TheUpdateCommandsCheckVerifyAndEndTheProgram) {
    using update::test::HttpsTestServer;
    using update::test::MinisignSigner;
    TempDir root;
    PrivateUserFolders folders(root.path());
    HttpsTestServer server;
    const MinisignSigner signer = MinisignSigner::development();
    const std::string feed_path = "/updates/latest.json";
    const auto feed = [&](std::string_view version, std::string_view signature) {
        return "{\"version\":\"" + std::string(version) +
               "\",\"notes\":\"New.\",\"pub_date\":\"2025-01-31T10:00:00Z\",\"platforms\":{\"" +
               std::string(update::running_platform()) + "\":{\"url\":\"" + server.url("/package") +
               "\",\"signature\":\"" + std::string(signature) + "\"}}}";
    };
    const std::string package = "#!/bin/sh\nexit 0\n";
    const std::vector<std::uint8_t> package_bytes(package.begin(), package.end());
    server.route("/package", {200, package, true, {}});
    const std::filesystem::path record = root / "installer-start.json";
    Harness harness({"--fake-clock", "--update-endpoint=" + server.url(feed_path),
                     "--update-certificate=" + HttpsTestServer::ca_bundle(),
                     "--record-installer-start=" + record.string(),
                     (root / "vault" / "ombrevale-vault.json").string()});

    server.route(feed_path, {204, "", false, {}});
    harness.send(R"({"cmd":"check_trusted_update"})");
    EXPECT_EQ(harness.line(), R"({"ok":null})");
    // Not newer than the built-in version (a harness at 0.0.0 would take it).
    server.route(feed_path, {200, feed("0.0.1", "c2ln"), false, {}});
    harness.send(R"({"cmd":"check_trusted_update"})");
    EXPECT_EQ(harness.line(), R"({"ok":null})");
    harness.send(R"({"cmd":"install_trusted_update"})");
    EXPECT_EQ(harness.line(), R"({"error":"No newer trusted update is available"})");

    server.route(feed_path, {200, feed("99.0.0", signer.signature(package_bytes)), false, {}});
    harness.send(R"({"cmd":"check_trusted_update"})");
    EXPECT_EQ(harness.line(), R"({"ok":{"version":"99.0.0","notes":"New."}})");

    // Signed with another key: nothing starts, the flag is cleared.
    server.route(
        feed_path,
        {200, feed("99.0.0", MinisignSigner::from_byte(7).signature(package_bytes)), false, {}});
    harness.send(R"({"cmd":"install_trusted_update"})");
    const std::string refused = harness.line();
    EXPECT_NE(refused.find("signed with another key"), std::string::npos) << refused;
    EXPECT_FALSE(std::filesystem::exists(record));

    // Verified: the installer's start is recorded and the harness ends with
    // exit code 0, answering nothing.
    server.route(feed_path, {200, feed("99.0.0", signer.signature(package_bytes)), false, {}});
    harness.send(R"({"cmd":"install_trusted_update"})");
    EXPECT_EQ(harness.line(), "");
    EXPECT_EQ(harness.wait(), 0);
    std::ifstream in(record);
    const std::string recorded{std::istreambuf_iterator<char>(in), {}};
    const auto start = json::parse(recorded);
    ASSERT_TRUE(start && start->is_object()) << recorded;
    const std::filesystem::path installer(std::string(start->find("program")->as_string()));
    EXPECT_EQ(installer.filename(), "ombrevale-update.exe");
    EXPECT_EQ(start->find("arguments")->elements().at(0).as_string(), "/UPDATE");
    std::ifstream placed(installer, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(placed), {}), package);
    std::error_code ignored;
    std::filesystem::remove_all(installer.parent_path(), ignored);
}

TEST(IpcHarness, RefusesToStartWithoutAVaultPath) {
    Harness harness({"--fake-clock"});
    EXPECT_EQ(harness.line(), "");
    EXPECT_EQ(harness.wait(), 2);
}

}  // namespace
}  // namespace ombrevale::shell
