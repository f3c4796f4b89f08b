// The asynchronous runtime, and the four core-backed commands and the
// interface scale through the dispatcher with the real core: their answers,
// the poisoned-lock and join-failure texts, the generation snapshot of the
// profile-name proof and the lock they share with the main thread.
#include "main/async_runtime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ipc/core_session.h"
#include "main/command_shell.h"
#include "main/commands/async_bodies.h"
#include "main/dispatch.h"
#include "primitives/json/writer.h"
#include "server_auth/profile_name.h"
#include "support/core_harness.h"
#include "support/dev_server_a.h"

namespace ombrevale::shell {
namespace {

using test::args_for;
using test::CommandShell;

// The server wallet id that AsyncShell binds the local wallet to and that read_args, write_args
// and the proof text all repeat, so the three name the same server wallet.
constexpr std::string_view kServerWalletId = "0f8fad5b-d9cb-469f-a165-70867728950e";
// The display name whose commitment the proof carries; the same text is sent as the "name"
// argument.
constexpr std::string_view kName = "Ada Lovelace";
// 64 characters, 32 'a' then 32 '7'. It is used both to compute the proof's commitment and as the
// "salt" argument, so the two agree.
const std::string kSalt = std::string(32, 'a') + std::string(32, '7');

using test::json_text;

// ----- The runtime -------------------------------------------------------------------

TEST(AsyncRuntime, ReportsABlockingCallsValueOrExceptionToAWorker) {
    // The runtime is built with 1. The three thread ids below tell the caller, the blocking call's
    // thread and the thread that delivers the report apart.
    AsyncRuntime runtime(1);
    const auto caller = std::this_thread::get_id();
    std::promise<std::thread::id> blocking_thread;
    std::promise<std::pair<int, std::thread::id>> reported;
    // spawn_blocking returns true when it accepts the call. Its second callable gets the outcome
    // as a Joined<int>, read with * for a value.
    ASSERT_TRUE(runtime.spawn_blocking(
        [&] {
            blocking_thread.set_value(std::this_thread::get_id());
            return 42;
        },
        [&](Joined<int> joined) {
            // The report records the thread that runs it, so it can be compared with the caller
            // and with the blocking thread.
            reported.set_value({*joined, std::this_thread::get_id()});
        }));
    // The blocking call set its thread id before returning 42, so once the report is here, that id
    // is ready for the read two lines below.
    const auto [value, worker] = reported.get_future().get();
    EXPECT_EQ(value, 42);
    const auto blocking = blocking_thread.get_future().get();
    // The report runs on a worker: neither on the test's thread nor on the thread that ran the
    // blocking call.
    EXPECT_NE(worker, caller);
    EXPECT_NE(worker, blocking);

    // A throwing call still gets its report. joined.error() holds the exception, and rethrowing it
    // gives back the same runtime_error with its text "broke".
    std::promise<std::string> failure;
    ASSERT_TRUE(runtime.spawn_blocking([]() -> int { throw std::runtime_error("broke"); },
                                       [&](Joined<int> joined) {
                                           try {
                                               std::rethrow_exception(joined.error());
                                           } catch (const std::runtime_error& error) {
                                               failure.set_value(error.what());
                                           }
                                       }));
    EXPECT_EQ(failure.get_future().get(), "broke");
}

TEST(AsyncRuntime, NeitherTheWorkerNorTheBlockingPoolIsHeldByABlockingCall) {
    AsyncRuntime runtime(1);
    // The first blocking call waits for a worker task and for a second
    // blocking call: with the worker or the only blocking thread taken by
    // it, neither could run and this would never finish.
    std::promise<void> worker_ran, second_ran;
    std::promise<int> done;
    ASSERT_TRUE(runtime.spawn_blocking(
        [&, worker = worker_ran.get_future(), second = second_ran.get_future()]() mutable {
            worker.wait();
            second.wait();
            return 1;
        },
        [&](Joined<int> joined) { done.set_value(*joined); }));
    // Task wraps a plain callable for the worker. Setting worker_ran ends the first wait, which is
    // only possible if the parked blocking call does not hold the worker.
    ASSERT_TRUE(runtime.spawn(Task([&] { worker_ran.set_value(); })));
    // This call must start while the first is still parked, so it needs a blocking thread other
    // than the one the first call occupies.
    ASSERT_TRUE(runtime.spawn_blocking(
        [&] {
            second_ran.set_value();
            return 2;
        },
        [](Joined<int>) {}));
    // An answer of 1 shows that both waits ended, so neither the worker nor the pool was held.
    EXPECT_EQ(done.get_future().get(), 1);
}

// Waits, without a time limit of its own, until `done`; the test's own
// time-out ends a run that never gets there.
template <class Done>
void wait_until(Done done) {
    while (!done()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

TEST(AsyncRuntime, TheBlockingPoolHasACeilingAQueueAndLetsIdleThreadsGo) {
    // The checks below show what these limits mean: at most 4 blocking threads, up to 6 queued
    // calls, and threads above the runtime's 2 ending after staying idle past 20 ms.
    AsyncRuntime runtime(2, BlockingLimits{4, 6, std::chrono::milliseconds(20)});
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // running counts calls inside `call` right now, peak is the most seen at once, finished counts
    // successful reports, and dropped counts refusals.
    std::atomic<int> running{0}, peak{0}, finished{0}, dropped{0};
    auto call = [&] {
        const int now = ++running;
        int seen = peak.load();
        // Raises peak to `now` unless a higher value is already stored. compare_exchange_weak
        // reloads `seen` on failure, so the loop ends once peak is at least `now`.
        while (now > seen && !peak.compare_exchange_weak(seen, now)) {
        }
        // Every call parks here until release, so the first four fill every thread and the next
        // six cannot start.
        released.wait();
        --running;
        return 1;
    };
    // Four run, six wait in the queue, the eleventh is refused.
    const auto count = [&](Joined<int> joined) {
        // A Joined is true only when it holds a value, so only completed calls count.
        if (joined) ++finished;
    };
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(runtime.spawn_blocking(call, count));
    // Waiting until all four are running makes sure the next six are queued rather than started.
    wait_until([&] { return running.load() == 4; });
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(runtime.spawn_blocking(call, count));
    // Six queued calls do not grow the pool past its ceiling of four.
    EXPECT_EQ(runtime.blocking_thread_count(), 4u);
    // The eleventh call finds the pool full and the queue full. spawn_blocking returns false, and
    // the report gets an empty Joined whose error is null, which tells a refusal apart from a
    // throw.
    EXPECT_FALSE(runtime.spawn_blocking(call, [&](Joined<int> joined) {
        if (!joined && joined.error() == nullptr) ++dropped;
    }));
    // Checked right after the call, so the refused call's report must have run before
    // spawn_blocking returned.
    EXPECT_EQ(dropped.load(), 1);

    release.set_value();
    // All ten accepted calls, four running and six queued, finish once released.
    wait_until([&] { return finished.load() == 10; });
    // A peak of 4 shows that the queued calls waited for a free thread instead of running
    // alongside the first four.
    EXPECT_EQ(peak.load(), 4);
    // Idle, the threads above the two workers end; two stay for the next.
    wait_until([&] { return runtime.blocking_thread_count() == 2; });
    // Sleeping well past the 20 ms idle limit shows that the count settles at two and does not
    // keep falling.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(runtime.blocking_thread_count(), 2u);
    std::promise<int> again;
    // A call after the shrink still runs on the threads that stayed.
    ASSERT_TRUE(runtime.spawn_blocking([] { return 7; },
                                       [&](Joined<int> joined) { again.set_value(*joined); }));
    EXPECT_EQ(again.get_future().get(), 7);
}

// Idle only once the work has ended and released what it captured: a test
// that waits for it may then end the runtime on its own thread.
TEST(AsyncRuntime, IsIdleOnlyOnceEveryCallAndReportHasLetGo) {
    AsyncRuntime runtime(1);
    EXPECT_TRUE(runtime.idle());
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::promise<void> answered;
    // Both callables capture `held`. Its count returning to 1 shows that the runtime dropped both
    // copies.
    auto held = std::make_shared<int>(0);
    ASSERT_TRUE(runtime.spawn_blocking(
        [released, held] {
            released.wait();
            return 1;
        },
        [&answered, held](Joined<int>) { answered.set_value(); }));
    // The runtime is not idle while the blocking call is parked on `released`.
    EXPECT_FALSE(runtime.idle());
    release.set_value();
    // The report has run, but that alone is not idleness: the runtime may still hold the
    // callables, hence the poll on the next line.
    answered.get_future().wait();
    wait_until([&] { return runtime.idle(); });
    // Once idle, only the test's own copy remains.
    EXPECT_EQ(held.use_count(), 1);
}

TEST(AsyncRuntime, IsTheApplicationsManagedStateMadeOnce) {
    CommandShell s;
    // state<AsyncRuntime>() gives null until something creates the runtime.
    EXPECT_EQ(s.shell.handle().state<AsyncRuntime>(), nullptr);  // nothing before first use
    // runtime_of creates the runtime on its first call and registers it as managed state. Later
    // calls return that same pointer, and so does state<AsyncRuntime>().
    const auto first = runtime_of(s.shell.handle());
    EXPECT_EQ(runtime_of(s.shell.handle()), first);
    EXPECT_EQ(s.shell.handle().state<AsyncRuntime>(), first);
}

// ----- The core-backed commands ------------------------------------------------------

// The sealed verified wallet unlocked, active and bound, without Argon2id;
// commands can be sent without waiting for their answer.
class AsyncShell : public CommandShell {
  public:
    // Unlocks and binds before registering the seams. A false from manage is taken to mean that
    // seams of this type were already managed.
    AsyncShell() {
        unlock_and_bind();
        if (!shell.handle().manage(seams)) throw std::logic_error("seams twice");
    }
    // Also called from a test after lock_wallet, to return to the unlocked, bound state. The guard
    // from shell.lock() is held across both steps.
    void unlock_and_bind() {
        auto core = shell.lock();
        ombrevale::test::arrange_unlocked(*core);
        // Pairs the local wallet id with kServerWalletId in the core. A false fails the shell's
        // set-up.
        if (!bind_server_wallet(*core, info().wallet_id, kServerWalletId))
            throw std::runtime_error("bind failed");
    }
    static const PublicWalletInfo& info() {
        // Shared wallet fixtures. The verified wallet's public info supplies the wallet id and
        // device key used in every argument object.
        return ombrevale::test::SealedWallets::get().verified_wallet->info;
    }

    // Dispatches like the framework and answers the future reply.
    std::future<std::string> send(std::string_view command, std::string args) {
        // Completes the promise with answer_text, so the future reads "ok ..." or "error ..." the
        // same way CommandShell::answer does.
        struct Sink : webview::ReplySink {
            std::promise<std::string> answer;
            void complete(webview::ReplyOutcome outcome) override {
                answer.set_value(test::answer_text(outcome));
            }
        };
        // Held by shared_ptr because the reply keeps the sink after send returns, until a worker
        // completes it.
        auto sink = std::make_shared<Sink>();
        auto answer = sink->answer.get_future();
        webview::InvokeRequest request{std::string(command), SecureString(args),  "main", false,
                                       shell.handle(),       webview::Reply(sink)};
        // A true result means the command was taken. The future is returned without waiting, so a
        // test can act while the command is still running.
        EXPECT_TRUE(dispatch_invoke(request));
        return answer;
    }

    // try_emplace keeps any key the caller passed in `given`, so it overrides the matching
    // default. args_for then fills every other key the command reads.
    std::string read_args(std::map<std::string, std::string> given = {}) {
        given.try_emplace("localWalletId", json_text(info().wallet_id));
        given.try_emplace("serverWalletId", json_text(kServerWalletId));
        given.try_emplace("devicePublicKey", json_text(info().device_public_key));
        return args_for(*find_command("read_contacts_v2"), given);
    }
    std::string write_args(std::map<std::string, std::string> given = {}) {
        given.try_emplace("localWalletId", json_text(info().wallet_id));
        given.try_emplace("serverWalletId", json_text(kServerWalletId));
        given.try_emplace("devicePublicKey", json_text(info().device_public_key));
        // The contacts argument is text, so the empty list is sent as a JSON string holding "[]".
        given.try_emplace("contacts", json_text("[]"));
        return args_for(*find_command("write_contacts_v2"), given);
    }

    // A proof the wallet service signed for the bound wallet, and a blank
    // password: with an unchanged generation the core gets as far as the
    // password and answers PROFILE_PASSWORD_INCORRECT.
    std::string profile_args(std::string_view password = " ") {
        // The fake clock's default wall time in ms. The expiry is 60000 ms after it.
        const std::int64_t now = FakeClock::kDefaultWallUnixMs;
        // value() takes the commitment out of the result. The same name and salt are sent as
        // arguments below, so they match the commitment.
        const std::string commitment = server_auth::name_commitment(kName, kSalt).value();
        // A header line, then a JSON object naming the server wallet id, the device key, the
        // commitment and the expiry.
        const std::string proof =
            "OMBREVALE-PROFILE-NAME-PROOF-v1\n{\"walletId\":\"" + std::string(kServerWalletId) +
            "\",\"devicePublicKey\":\"" + info().device_public_key + "\",\"nameCommitment\":\"" +
            commitment + "\",\"expiresAt\":" + std::to_string(now + 60000) + "}";
        // server_a signs the exact proof text that is sent. The password defaults to one space.
        return args_for(*find_command("prove_profile_name"),
                        {{"proof", json_text(proof)},
                         {"challengeSignature", json_text(server_a.sign(proof))},
                         {"name", json_text(kName)},
                         {"salt", json_text(kSalt)},
                         {"password", json_text(password)}});
    }

    // Handed to the commands through manage. Tests set its hooks, after_generation_snapshot and
    // while_core_locked, to pause or observe a command's work.
    std::shared_ptr<AsyncCommandSeams> seams = std::make_shared<AsyncCommandSeams>();
    ombrevale::test::DevServerA server_a;
    using FakeClock = ombrevale::test::FakeClock;
};

// The answer to a read when no book is stored: the JSON text is quoted as a string value, with
// revision null.
const std::string kEmptyBook = "ok " + json_text(R"({"contacts":[],"revision":null})");

TEST(AsyncCommands, ReadAndWriteTheContactBook) {
    AsyncShell s;
    // A fresh shell stores no book, so the read answers kEmptyBook.
    EXPECT_EQ(s.send("read_contacts_v2", s.read_args()).get(), kEmptyBook);
    // Another device key is refused like a locked wallet, never as a conflict.
    EXPECT_EQ(
        s.send("read_contacts_v2", s.read_args({{"devicePublicKey", json_text("AA==")}})).get(),
        "error unavailable");

    // `expected` absent and null both expect no stored book.
    const std::string written = s.send("write_contacts_v2", s.write_args()).get();
    // Only the prefix is fixed, because the revision's value is not known in advance. The whole
    // answer is compared with a later read instead.
    ASSERT_EQ(written.rfind("ok \"{\\\"contacts\\\":[],\\\"revision\\\":\\\"", 0), 0u) << written;
    // Once a book is stored, expecting none conflicts, whether `expected` is absent or null.
    for (const std::string& args : {s.write_args(), s.write_args({{"expected", "null"}})})
        EXPECT_EQ(s.send("write_contacts_v2", args).get(), "error conflict");
    // The read returns exactly what the write answered, revision included.
    EXPECT_EQ(s.send("read_contacts_v2", s.read_args()).get(), written);
    // "{" is not valid JSON, so the contacts text is refused as invalid.
    EXPECT_EQ(s.send("write_contacts_v2", s.write_args({{"contacts", json_text("{")}})).get(),
              "error invalid");
}

TEST(AsyncCommands, PasswordProofsAnswerTheCoresCodes) {
    AsyncShell s;
    // Read so the end of the test can show that none of these commands moved the generation.
    const auto before = s.generation();
    EXPECT_EQ(s.send("prove_profile_name", s.profile_args()).get(),
              "error PROFILE_PASSWORD_INCORRECT");
    // "\" \"" is a JSON string holding one space. The proof argument gets args_for's default
    // value.
    EXPECT_EQ(s.send("prove_auto_lock_never",
                     args_for(*find_command("prove_auto_lock_never"), {{"password", "\" \""}}))
                  .get(),
              "error AUTO_LOCK_NATIVE_VERIFICATION_FAILED");
    // A missing password is the decoder's, before the core or its counter.
    for (const char* name : {"prove_profile_name", "prove_auto_lock_never"}) {
        SCOPED_TRACE(name);
        // The decoder stops at the first missing key. password comes last in prove_profile_name's
        // decode order, so the other four keys must be present. For prove_auto_lock_never, only
        // proof is given.
        EXPECT_EQ(
            s.send(name, R"({"proof":"p","challengeSignature":"c","name":"n","salt":"s"})").get(),
            "error invalid args `password` for command `" + std::string(name) + "`: command " +
                name + " missing required key password");
    }
    // An equal generation shows that no core state changed.
    EXPECT_EQ(s.generation(), before);
}

// prove_profile_name paused on its worker between the snapshot and the
// blocking call, while the main thread changes the core.
TEST(AsyncCommands, AProofFailsClosedWhenTheGenerationMovesInTheGap) {
    AsyncShell s;
    struct Case {
        std::string name;
        std::function<void()> in_the_gap;
        std::string answer;
    };
    // Each case pairs what happens while the command is paused with the answer expected. "nothing"
    // is the control case that reaches the password check.
    const std::vector<Case> cases{
        {"nothing", [] {}, "error PROFILE_PASSWORD_INCORRECT"},
        {"a lock, then a new unlock",
         [&] {
             // The lock and the new unlock return the core to an unlocked, bound state, yet the
             // proof is still rejected.
             EXPECT_EQ(s.answer("lock_wallet", "{}"), "ok null");
             s.unlock_and_bind();
         },
         "error PROFILE_AUTHORIZATION_REJECTED"},
        {"a page load", [&] { s.shell.app().load_page("app://localhost/index.html"); },
         "error PROFILE_AUTHORIZATION_REJECTED"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::promise<void> snapshot_taken, resume;
        // The hook runs on the worker after the snapshot: it signals the test, then blocks until
        // resume. Each case installs a fresh hook with its own promises.
        s.seams->after_generation_snapshot = [&, go = resume.get_future().share()] {
            snapshot_taken.set_value();
            go.wait();
        };
        auto answer = s.send("prove_profile_name", s.profile_args());
        // From here the worker is parked, so in_the_gap runs between the snapshot and the blocking
        // call.
        snapshot_taken.get_future().wait();
        c.in_the_gap();
        resume.set_value();
        EXPECT_EQ(answer.get(), c.answer);
    }
}

TEST(AsyncCommands, APoisonedLockIsAnsweredWithoutCallingTheCore) {
    AsyncShell s;
    std::atomic<int> core_calls{0};
    // Counts every time a command's work runs with the core locked. Zero at the end shows that no
    // command reached the core.
    s.seams->while_core_locked = [&] { ++core_calls; };
    try {
        // The guard is held when the exception leaves the scope, which leaves the shared lock
        // poisoned.
        auto core = s.shell.shared().lock();
        throw std::runtime_error("an operation failed while holding the lock");
    } catch (const std::runtime_error&) {
    }
    // Checked before sending, so the answers below are known to come from a poisoned lock.
    ASSERT_TRUE(s.shell.shared().is_poisoned());
    // Contacts commands answer "unavailable" and the two proofs answer "security core
    // unavailable".
    const std::map<std::string, std::string> answers{
        {"read_contacts_v2", "error unavailable"},
        {"write_contacts_v2", "error unavailable"},
        {"prove_profile_name", "error security core unavailable"},
        {"prove_auto_lock_never", "error security core unavailable"},
    };
    for (const auto& [name, answer] : answers) {
        SCOPED_TRACE(name);
        // The contacts commands need their wallet and key arguments. The proofs take args_for's
        // default values.
        const std::string args = name == "read_contacts_v2"    ? s.read_args()
                                 : name == "write_contacts_v2" ? s.write_args()
                                                               : args_for(*find_command(name));
        EXPECT_EQ(s.send(name, args).get(), answer);
    }
    EXPECT_EQ(core_calls, 0);
}

TEST(AsyncCommands, ABlockingCallThatThrowsIsAJoinFailureAndPoisonsTheLock) {
    const std::map<std::string, std::string> answers{
        {"read_contacts_v2", "error unavailable"},
        {"write_contacts_v2", "error unavailable"},
        {"prove_profile_name", "error PROFILE_AUTHORIZATION_REJECTED"},
        {"prove_auto_lock_never", "error security verification unavailable"},
    };
    for (const auto& [name, answer] : answers) {
        SCOPED_TRACE(name);
        // A new shell for each command, because each case leaves the lock poisoned.
        AsyncShell s;
        // The hook throws inside the blocking call while the lock is held, and the runtime reports
        // that as a failed join.
        s.seams->while_core_locked = [] { throw std::runtime_error("the core unwinds"); };
        const std::string args = name == "read_contacts_v2"    ? s.read_args()
                                 : name == "write_contacts_v2" ? s.write_args()
                                                               : args_for(*find_command(name));
        // Each command turns the failed join into its own text.
        EXPECT_EQ(s.send(name, args).get(), answer);
        EXPECT_TRUE(s.shell.shared().is_poisoned());
        // A later synchronous command finds the lock poisoned and reports the core unavailable.
        EXPECT_EQ(s.answer("security_status"), "error security core unavailable");
    }
}

TEST(AsyncCommands, ASynchronousCommandWaitsWhileABlockingCallHoldsTheLock) {
    AsyncShell s;
    std::mutex order_mutex;
    std::vector<std::string> order;
    // Called both from the worker's hook and from main_thread, so `order` is guarded by a mutex.
    const auto note = [&](std::string what) {
        std::lock_guard<std::mutex> lock(order_mutex);
        order.push_back(std::move(what));
    };
    std::promise<void> holding, release;
    // Parks while holding the core lock, then notes its end before the lock is let go.
    s.seams->while_core_locked = [&, go = release.get_future().share()] {
        holding.set_value();
        go.wait();
        note("blocking call done");
    };
    auto contacts = s.send("read_contacts_v2", s.read_args());
    // From here the blocking call holds the lock.
    holding.get_future().wait();
    // The main thread's command runs on another thread here, so this one can
    // let the blocking call go.
    std::thread main_thread([&] {
        // security_status is synchronous and needs the lock. Its answer, and so its note, can only
        // come after the blocking call releases the lock.
        auto status = s.send("security_status", "{}");
        note("synchronous " + status.get().substr(0, 4));
    });
    // Released only after main_thread has started, so the synchronous command may already be
    // waiting for the lock.
    release.set_value();
    main_thread.join();
    EXPECT_EQ(contacts.get(), kEmptyBook);
    // substr(0, 4) keeps only "ok {" from a status body that is not fixed. The order shows that
    // the synchronous command waited.
    EXPECT_EQ(order, (std::vector<std::string>{"blocking call done", "synchronous ok {"}));
}

// ----- Interface scale ----------------------------------------------------------------

TEST(InterfaceScale, AcceptsSeventyFiveToOneHundredTwentyFiveInStepsOfFive) {
    // The scale needs no unlocked core, only a started shell.
    CommandShell s;
    const std::string invalid = "error Invalid interface scale";
    const auto decoder = [](std::string_view fault) {
        return "error invalid args `percent` for command `set_interface_scale`: " +
               std::string(fault);
    };
    struct Case {
        std::string percent, answer;
        double zoom;  // 0: none
    };
    // Accepted values are multiples of five from 75 to 125. Other values that fit u16 get the
    // shell's own refusal. Negative, too large or fractional values fail in the decoder first.
    const std::vector<Case> cases{
        {"75", "ok null", 0.75},
        {"125", "ok null", 1.25},
        {"100", "ok null", 1.0},
        {"70", invalid, 0},
        {"74", invalid, 0},
        {"76", invalid, 0},
        {"126", invalid, 0},
        {"130", invalid, 0},
        {"0", invalid, 0},
        {"65535", invalid, 0},
        {"65536", decoder("invalid value: integer `65536`, expected u16"), 0},
        {"-5", decoder("invalid value: integer `-5`, expected u16"), 0},
        {"100.5", decoder("invalid type: floating point `100.5`, expected u16"), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent);
        // The zoom count before the case, so each success can be shown to add exactly one zoom and
        // each refusal none.
        const auto before = s.shell.app().zooms().size();
        EXPECT_EQ(s.answer("set_interface_scale", "{\"percent\":" + c.percent + "}"), c.answer);
        const auto zooms = s.shell.app().zooms();
        ASSERT_EQ(zooms.size(), before + (c.zoom != 0 ? 1 : 0));
        if (c.zoom != 0) {
            EXPECT_EQ(zooms.back().window_label, "main");
            // Exact equality holds for these cases because 0.75, 1.25 and 1.0 are exactly
            // representable as doubles.
            EXPECT_EQ(zooms.back().factor, c.zoom);  // exactly: percent / 100
        }
    }
    // A window the framework does not know: the zoom is refused.
    EXPECT_EQ(test::answer_text(
                  s.shell.app().invoke("set_interface_scale", R"({"percent":100})", "other")),
              "error Unable to apply interface scale");
    // Three zooms from 75, 125 and 100. The refused window added none.
    EXPECT_EQ(s.shell.app().zooms().size(), 3u);
}

}  // namespace
}  // namespace ombrevale::shell
