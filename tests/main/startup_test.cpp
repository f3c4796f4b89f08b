// The program's start-up: its failures and their exit code, the builder it
// hands to the framework, the configuration thread and the set-up hook.
#include "main/startup.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <cerrno>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ipc/core_session.h"
#include "main/dispatch.h"
#include "main/secret_copy.h"
#include "main/shell_app.h"
#include "main/update_facility.h"
#include "main/window_hooks.h"

namespace ombrevale::shell {
namespace {

using test::private_environment;
using test::PrivateUserFolders;
using test::TempDir;
using test::test_context;

// ----- desktop_main --------------------------------------------------------------

// Hooks that would start: a context built in memory, the real configuration
// thread, and a framework that cannot build the application.
struct RecordedStart {
    // Counts calls of the context builder; it stays 0 when a case replaces build_context or
    // start_config_thread, since then the recorded builder is never reached.
    int builds = 0;
    // Counts calls of the recorded run hook; a case that replaces run leaves it at 0 even when the
    // context was built.
    int runs = 0;

    // Both lambdas capture this, so the RecordedStart must outlive every call made through the
    // returned hooks; the loop below keeps one alive for each case.
    StartHooks hooks() {
        StartHooks hooks;
        hooks.build_context = [this]() -> ContextResult {
            ++builds;
            return test_context();
        };
        // Returning a string is how this hook reports that the application could not be built:
        // desktop_main prints it after "Ombrevale desktop shell failed: " and returns 101.
        hooks.run = [this](webview::Builder, webview::Context) {
            ++runs;
            return std::string("no display");
        };
        return hooks;
    }
};

// All cases share the exit code 101 and differ only in the one stderr line and in how far start-up
// got, read from the two counters.
TEST(DesktopMain, EveryFailureEndsWith101AndOneLineOnStandardError) {
    struct Case {
        const char* name;
        std::function<void(StartHooks&)> arrange;
        std::string expected_stderr;
        int builds;
        int runs;
    };
    const std::vector<Case> cases{
        {"configuration thread cannot be created",
         [](StartHooks& hooks) {
             // The replacement starter never calls its builder, so neither counter moves; the
             // expected text shows the errno turned into its system message after the fixed 8MiB
             // prefix.
             hooks.start_config_thread =
                 [](const ContextBuilder&) -> Expected<ContextResult, ThreadStartError> {
                 return unexpected(ThreadStartError{EAGAIN});
             };
         },
         "unable to create thread with 8MiB stack: Resource temporarily unavailable\n", 0, 0},
        {"context build fails",
         [](StartHooks& hooks) {
             hooks.build_context = []() -> ContextResult {
                 return unexpected(std::string("asset table has no start page"));
             };
         },
         "failed to create the generated application context: asset table has no start page\n", 0,
         0},
        {"context build throws",
         [](StartHooks& hooks) {
             hooks.build_context = []() -> ContextResult {
                 // The message holds a newline, and the expected text has a space in its place, so
                 // the report stays on one line.
                 throw std::runtime_error("generated code failed\non two lines");
             };
         },
         "failed to create the generated application context: generated code failed on two "
         "lines\n",
         0, 0},
        {"application cannot be built", [](StartHooks&) {},
         "Ombrevale desktop shell failed: no display\n", 1, 1},
        {"framework throws",
         [](StartHooks& hooks) {
             // Replacing run drops the recorded increment, which is why this case expects one
             // build and no runs.
             hooks.run = [](webview::Builder, webview::Context) -> std::string {
                 throw std::runtime_error("event loop could not be created");
             };
         },
         "Ombrevale desktop shell failed: event loop could not be created\n", 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordedStart recorded;
        // The hooks are taken from the fresh recorder before arrange runs, so each case overrides
        // only its own hook on top of the recorded defaults.
        StartHooks hooks = recorded.hooks();
        c.arrange(hooks);
        ::testing::internal::CaptureStderr();
        // desktop_main takes the hooks by value; the moved-from hooks are not read again.
        const int code = desktop_main(std::move(hooks));
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.expected_stderr);
        EXPECT_EQ(code, 101);
        EXPECT_EQ(recorded.builds, c.builds);
        EXPECT_EQ(recorded.runs, c.runs);
    }
}

// Function is a plain function type, so target<Function*>() is non-null only when the
// std::function stores exactly a function pointer; a lambda wrapping the same function fails the
// check.
template <class Function>
bool holds_function(const std::function<Function>& hook, Function* expected) {
    auto* target = hook.template target<Function*>();
    return target != nullptr && *target == expected;
}

// Checks that run receives the given plugin and the shell's own handlers, and that the context was
// built off the calling thread.
TEST(DesktopMain, HandsTheShellsHooksAndTheBuiltContextToTheFramework) {
    StartHooks hooks;
    std::thread::id built_on;
    hooks.build_context = [&]() -> ContextResult {
        built_on = std::this_thread::get_id();
        return test_context();
    };
    hooks.plugins.push_back(std::make_unique<UpdateFacility>(UpdateFacilitySettings{}));
    bool ran = false;
    hooks.run = [&](webview::Builder builder, webview::Context context) {
        ran = true;
        EXPECT_EQ(context.config.identifier, test::kIdentifier);
        // take_hooks consumes the builder, so it is called on an rvalue and the builder is not
        // used afterwards.
        webview::Hooks given = std::move(builder).take_hooks();
        EXPECT_EQ(given.plugins.size(), 1u);
        if (!given.plugins.empty()) {
            EXPECT_EQ(given.plugins[0]->name(), "updater");
        }
        EXPECT_TRUE(given.setup);
        EXPECT_TRUE(holds_function(given.page_load, &cancel_profile_name_on_page_load));
        EXPECT_TRUE(holds_function(given.window_event, &lock_on_window_close));
        EXPECT_TRUE(holds_function(given.invoke, &dispatch_invoke));
        EXPECT_TRUE(holds_function(given.secret_copy, &allow_secret_copy));
        // A returned string makes desktop_main fail with 101, so the test ends before any real
        // event loop starts.
        return std::string("stop here");
    };
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(desktop_main(std::move(hooks)), 101);
    (void)::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(ran);
    // The context was built on the configuration thread, not on the thread that called
    // desktop_main.
    EXPECT_NE(built_on, std::this_thread::get_id());
}

// ----- Configuration thread ------------------------------------------------------

struct ThreadFacts {
    // Stays 0 if pthread_getattr_np fails, which then fails the stack-size check.
    std::size_t stack_bytes = 0;
    std::string name;
    std::thread::id id;
};

TEST(ConfigThread, RunsOnItsOwnNamedThreadWithAnEightMiBStack) {
    auto facts = build_on_config_thread<ThreadFacts>([] {
        ThreadFacts facts;
        pthread_attr_t attr;
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
            (void)pthread_attr_getstacksize(&attr, &facts.stack_bytes);
            pthread_attr_destroy(&attr);
        }
        // A Linux thread name holds at most 15 characters plus its terminator, so a 16-byte buffer
        // fits any name, and the length check below follows from this.
        char name[16] = {};
        if (pthread_getname_np(pthread_self(), name, sizeof(name)) == 0) facts.name = name;
        facts.id = std::this_thread::get_id();
        return facts;
    });
    ASSERT_TRUE(facts);
    // 8388608 is 8 × 1024 × 1024, the 8 MiB stack named in the start-up error message.
    EXPECT_EQ(facts->stack_bytes, 8388608u);
    EXPECT_EQ(facts->name, kConfigThreadName);
    EXPECT_LE(facts->name.size(), 15u);
    EXPECT_NE(facts->id, std::this_thread::get_id());
}

// The exception keeps its type across the thread boundary, so the waiting caller can catch it as
// std::invalid_argument.
TEST(ConfigThread, ItsExceptionReachesTheWaitingThread) {
    EXPECT_THROW((void)run_on_config_thread([] { throw std::invalid_argument("bad table"); }),
                 std::invalid_argument);
}

// ----- Set-up -------------------------------------------------------------------------

// A headless application without hooks; the tests call the set-up
// themselves, with a fake clock and a watcher starter they watch.
class SetUp : public ::testing::Test {
  protected:
    // root_ is declared before app_ and so is constructed first; the default environment points
    // the app's folders into that temporary root. Reordering the members would hand app_ an
    // unconstructed root_.
    explicit SetUp(std::optional<webview::PathEnvironment> env = std::nullopt)
        : app_(webview::Builder{}, test_context(), env ? *env : private_environment(root_.path())) {
    }

    // The wrapper counts each watcher start before it forwards to the test's starter; with the
    // default empty starter the start is only counted.
    Expected<void, std::string> set_up(const WatcherStarter& starter = {}) {
        return setup_security_core(app_.app(), test::test_services(clock_),
                                   [&](webview::AppHandle app) {
                                       ++watcher_starts_;
                                       if (starter) starter(std::move(app));
                                   });
    }
    // Null until set-up has registered a SharedCore with the app.
    std::shared_ptr<SharedCore> core() const { return app_.app().state<SharedCore>(); }
    // The expected vault location is under the root's data folder, in a folder named by the test
    // identifier.
    std::filesystem::path vault_path() const {
        return root_ / "data" / std::string(test::kIdentifier) / "ombrevale-vault.json";
    }

    TempDir root_;
    PrivateUserFolders folders_{root_.path()};
    std::shared_ptr<test::FakeClock> clock_ = std::make_shared<test::FakeClock>();
    webview::HeadlessApp app_;
    int watcher_starts_ = 0;
};

TEST_F(SetUp, ABrandNewUserGetsALockedCoreAndNothingOnDisk) {
    ASSERT_TRUE(set_up());
    ASSERT_NE(core(), nullptr);
    auto locked = core()->lock();
    ASSERT_TRUE(locked);
    EXPECT_EQ((*locked)->activity.state, LockState::Locked);
    EXPECT_EQ((*locked)->vault.vault_path(), vault_path());
    // For a new user, set-up writes nothing under the root; no vault file exists yet.
    EXPECT_TRUE(std::filesystem::is_empty(root_.path()));
    EXPECT_EQ(watcher_starts_, 1);
}

TEST_F(SetUp, RegistersTheCoreBeforeTheWatcherStarts) {
    ASSERT_TRUE(set_up([&](webview::AppHandle app) {
        auto registered = app.state<SharedCore>();
        ASSERT_NE(registered, nullptr);
        EXPECT_EQ(registered, core());
        // The watcher starts only after set-up has released the core's lock, so try_lock succeeds
        // here.
        EXPECT_TRUE(registered->try_lock().has_value());  // and nobody holds it
    }));
    EXPECT_EQ(watcher_starts_, 1);
}

TEST_F(SetUp, ADamagedVaultFileIsReportedByTheFirstCommandNotBySetUp) {
    std::filesystem::create_directories(vault_path().parent_path());
    // Truncated JSON: the file exists but cannot be parsed.
    std::ofstream(vault_path()) << "{\"version\": 1, \"wall";
    // Set-up still succeeds; the vault is read only when a command needs it.
    ASSERT_TRUE(set_up());
    auto locked = core()->lock();
    ASSERT_TRUE(locked);
    auto listed = list_local_wallets(**locked);
    ASSERT_FALSE(listed);
    EXPECT_EQ(listed.error().kind(), SecurityError::Kind::SerializationError);
}

TEST_F(SetUp, ASecondSetUpKeepsTheRegisteredCore) {
    ASSERT_TRUE(set_up());
    const auto first = core();
    // Raises the generation to 1, so a replaced core would show 0 below.
    lock_wallet(**first->lock());  // generation 1, to tell the cores apart
    auto again = set_up();
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error(), "the security core is already registered");
    EXPECT_EQ(core(), first);
    EXPECT_EQ((*first->lock())->generation, 1u);
    // The refused second set-up starts no second watcher.
    EXPECT_EQ(watcher_starts_, 1);
}

class SetUpWithoutHome : public SetUp {
  protected:
    // No home, data or config folder is given, so the framework cannot work out the app data
    // folder.
    SetUpWithoutHome()
        : SetUp(webview::PathEnvironment{std::nullopt, std::nullopt, std::nullopt}) {}
};

TEST_F(SetUpWithoutHome, FailsWithTheFrameworksErrorAndRegistersNothing) {
    auto done = set_up();
    ASSERT_FALSE(done);
    const auto folder = app_.app().paths().app_data_dir();
    ASSERT_FALSE(folder);
    // The set-up error is exactly the one the framework reports for the same folder.
    EXPECT_EQ(done.error(), folder.error());
    EXPECT_EQ(core(), nullptr);
    EXPECT_EQ(watcher_starts_, 0);
}

}  // namespace
}  // namespace ombrevale::shell
