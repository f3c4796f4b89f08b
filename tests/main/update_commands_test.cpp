// The two update commands through the dispatcher against the tests' own
// HTTPS feed: the check's answers, the process's one installation flag and
// the end of the program once the installer has started.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "main/async_runtime.h"
#include "main/command_shell.h"
#include "main/commands/async_bodies.h"
#include "main/dispatch.h"
#include "main/update/https_test_server.h"
#include "main/update/trusted_update.h"
#include "main/update/update_test_support.h"
#include "main/update_facility.h"

namespace ombrevale::shell {
namespace {

using update::test::HttpsTestServer;
using update::test::MinisignSigner;

constexpr std::string_view kFeedPath = "/updates/latest.json";
constexpr std::string_view kPlatform = "test-x86_64";
// Writes its arguments next to the folder it was placed in.
constexpr std::string_view kInstaller =
    "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/../installer-ran\"\n";

std::string feed(std::string_view version, std::string_view notes_member, std::string_view url,
                 std::string_view signature) {
    return "{\"version\":\"" + std::string(version) + "\"" + std::string(notes_member) +
           ",\"pub_date\":\"2025-01-31T10:00:00Z\",\"platforms\":{\"" + std::string(kPlatform) +
           "\":{\"url\":\"" + std::string(url) + "\",\"signature\":\"" + std::string(signature) +
           "\"}}}";
}

// A started shell whose update settings name the test feed; the facility
// trusts the test CA through the options seam.
class UpdateShell : public test::CommandShell {
  public:
    UpdateShell() : signer(MinisignSigner::development()) {
        auto options = std::make_shared<update::UpdateOptions>();
        options->ca_bundle = HttpsTestServer::ca_bundle();
        options->platform = std::string(kPlatform);
        options->package_parent = parent.path();
        // Hang guards only: the program's own limits fit a real network.
        options->connect_timeout = options->feed_timeout = options->package_timeout =
            update::test::kTransferHangGuard;
        EXPECT_TRUE(shell.handle().manage(options));
        EXPECT_TRUE(shell.handle().manage(std::make_shared<UpdateFacilitySettings>(
            UpdateFacilitySettings{server.url(kFeedPath), signer.public_key(), "basicUi", {}})));
    }
    void serve_feed(HttpsTestServer::Response response) {
        server.route(std::string(kFeedPath), std::move(response));
    }
    std::shared_ptr<update::UpdateInstallFlag> flag() {
        return managed_or_new<update::UpdateInstallFlag>(
            shell.handle(), [] { return new update::UpdateInstallFlag(); });
    }

    HttpsTestServer server;
    MinisignSigner signer;
    ombrevale::test::TempDir parent;
};

TEST(UpdateCommands, TheCheckAnswersNullTheReleaseOrTheFacilitysError) {
    UpdateShell s;
    struct Case {
        std::string name;
        HttpsTestServer::Response feed;
        std::string answer;
    };
    const std::string url = s.server.url("/package");
    const std::vector<Case> cases{
        {"no content", {204, "", false, {}}, "ok null"},
        {"nothing newer", {200, feed("0.1.0", "", url, "c2ln"), false, {}}, "ok null"},
        {"newer",
         {200, feed("1.2.0", R"(,"notes":"New.")", url, "c2ln"), false, {}},
         R"(ok {"version":"1.2.0","notes":"New."})"},
        {"newer without notes",
         {200, feed("1.2.0", "", url, "c2ln"), false, {}},
         R"(ok {"version":"1.2.0","notes":null})"},
        {"server error",
         {500, "oops", false, {}},
         "error the update feed answered with HTTP status 500"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        s.serve_feed(c.feed);
        EXPECT_EQ(s.answer("check_trusted_update"), c.answer);
    }
    EXPECT_EQ(s.server.requests_for("/package"), 0u);
}

// Records the answers of replies completed on any thread.
class Answers : public webview::ReplySink {
  public:
    void complete(webview::ReplyOutcome outcome) override {
        std::lock_guard<std::mutex> lock(mutex_);
        answers_.push_back(test::answer_text(outcome));
    }
    std::vector<std::string> answers() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return answers_;
    }

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> answers_;
};

TEST(UpdateCommands, ConcurrentChecksShareOneRequest) {
    UpdateShell s;
    s.serve_feed({200, feed("1.2.0", "", s.server.url("/package"), "c2ln"), false, {}});
    s.server.hold();
    const auto answers = std::make_shared<Answers>();
    constexpr std::size_t kChecks = 200;
    for (std::size_t i = 0; i < kChecks; ++i) {
        webview::InvokeRequest request{
            "check_trusted_update", SecureString("{}"),     "main", false,
            s.shell.handle(),       webview::Reply(answers)};
        ASSERT_TRUE(dispatch_invoke(request));
    }
    const auto flight = [&] { return s.shell.handle().state<UpdateCheckFlight>(); };
    while (!flight() || flight()->waiting() < kChecks || s.server.requests_for(kFeedPath) == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(s.server.requests_for(kFeedPath), 1u);
    EXPECT_LE(runtime_of(s.shell.handle())->blocking_thread_count(), 1u);
    s.server.release();
    while (answers->answers().size() < kChecks)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    for (const std::string& answer : answers->answers())
        EXPECT_EQ(answer, R"(ok {"version":"1.2.0","notes":null})");
    EXPECT_EQ(s.server.requests_for(kFeedPath), 1u);
    // Once answered, the next check asks the feed again.
    EXPECT_EQ(s.answer("check_trusted_update"), R"(ok {"version":"1.2.0","notes":null})");
    EXPECT_EQ(s.server.requests_for(kFeedPath), 2u);
}

TEST(UpdateCommands, OneInstallationAtATime) {
    UpdateShell s;
    s.serve_feed({204, "", false, {}});
    {
        // An installation under way holds the process's flag.
        auto running = s.flag()->try_begin();
        ASSERT_TRUE(running);
        EXPECT_EQ(s.answer("install_trusted_update"), "error An update is already being installed");
        EXPECT_TRUE(s.flag()->in_progress());                    // still the running one's
        EXPECT_EQ(s.answer("check_trusted_update"), "ok null");  // a check is not refused
        EXPECT_EQ(s.server.requests_for(kFeedPath), 1u);
    }
    // Nothing newer clears the flag: the next installation is not refused.
    EXPECT_EQ(s.answer("install_trusted_update"), "error No newer trusted update is available");
    EXPECT_FALSE(s.flag()->in_progress());
    EXPECT_EQ(s.answer("install_trusted_update"), "error No newer trusted update is available");
    // A signature that does not verify starts nothing and clears the flag.
    const std::vector<std::uint8_t> package(kInstaller.begin(), kInstaller.end());
    s.server.route("/package", {200, std::string(kInstaller), false, {}});
    s.serve_feed({200,
                  feed("1.2.0", "", s.server.url("/package"),
                       MinisignSigner::from_byte(7).signature(package)),
                  false,
                  {}});
    const std::string refused = s.answer("install_trusted_update");
    EXPECT_NE(refused.find("signed with another key"), std::string::npos) << refused;
    EXPECT_FALSE(s.flag()->in_progress());
    EXPECT_FALSE(std::filesystem::exists(s.parent.path() / "installer-ran"));
    EXPECT_FALSE(s.shell.app().exit_code());
}

TEST(UpdateCommands, AStartedInstallerEndsTheProgramWithoutAReply) {
    UpdateShell s;
    const std::vector<std::uint8_t> package(kInstaller.begin(), kInstaller.end());
    s.server.route("/package", {200, std::string(kInstaller), false, {}});
    s.serve_feed(
        {200, feed("1.2.0", "", s.server.url("/package"), s.signer.signature(package)), false, {}});

    struct Sink : webview::ReplySink {
        std::atomic<bool> completed{false};
        void complete(webview::ReplyOutcome) override { completed = true; }
    };
    auto sink = std::make_shared<Sink>();
    webview::InvokeRequest request{"install_trusted_update", SecureString("{}"),  "main", false,
                                   s.shell.handle(),         webview::Reply(sink)};
    ASSERT_TRUE(dispatch_invoke(request));
    // The exit is asked for from a worker; wait for it (never for a time).
    while (!s.shell.app().exit_code()) std::this_thread::yield();
    EXPECT_EQ(*s.shell.app().exit_code(), 0);
    EXPECT_FALSE(s.shell.app().restart_requested());
    EXPECT_FALSE(sink->completed);
    // The flag stays with the ending installation.
    EXPECT_TRUE(s.flag()->in_progress());
    EXPECT_EQ(s.answer("install_trusted_update"), "error An update is already being installed");
    while (!std::filesystem::exists(s.parent.path() / "installer-ran")) std::this_thread::yield();
}

}  // namespace
}  // namespace ombrevale::shell
