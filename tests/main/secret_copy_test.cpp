// The shell's part in the secret clipboard, through the headless
// application with the core on a fake clock: every end of the wallet
// session, whatever ended it, has the framework take a copied secret off
// the clipboard once the core's lock is free, nothing else does; every
// opening of one has the framework forget the user's input noted before
// it, while the lock is still held, so that not even a copy the page sends
// right behind the opening command, nor one checked while another thread
// opens a session, spends that input; and a secret may be copied only
// while a wallet is unlocked.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ipc/core_session.h"
#include "main/command_shell.h"
#include "main/core_hold.h"
#include "main/secret_copy.h"
#include "main/window_hooks.h"
#include "primitives/json/reader.h"
#include "support/core_harness.h"
#include "webview/user_input.h"

namespace ombrevale::shell {
namespace {

using std::chrono::seconds;
using test::args_for;
using test::CommandShell;
using test::json_text;
using webview::WindowEventKind;

constexpr std::string_view kSignetAddress = "tb1qw508d6qejxtdg4y5r3zarvary0c5xw7kxpjzsx";

const CommandSpec& command(std::string_view name) {
    const CommandSpec* found = find_command(name);
    if (found == nullptr) throw std::logic_error("no command " + std::string(name));
    return *found;
}

std::string import_watch_only_args(std::string_view name) {
    return args_for(command("import_watch_only_wallet"), {{"source", json_text(kSignetAddress)},
                                                          {"sourceFormat", json_text("address")},
                                                          {"network", json_text("signet")},
                                                          {"walletName", json_text(name)}});
}

const std::string kNeedsInput(webview::kCopyNeedsUserInput);

// A started shell whose core holds the sealed wallet unlocked ("15m"),
// counting the clearings and forgettings asked for and whether the core's
// lock was free at each.
class Session {
  public:
    Session() {
        s.shell.app().on_copied_secret_clear(
            [this] { lock_free_at_clear.push_back(s.shell.shared().try_lock().has_value()); });
        // Asked on another thread: the asking thread may hold the lock.
        s.shell.app().on_user_input_forget([this] {
            lock_free_at_forget.push_back(std::async(std::launch::async, [this] {
                                              return s.shell.shared().try_lock().has_value();
                                          }).get());
        });
    }
    void unlock() { ombrevale::test::arrange_unlocked(*s.shell.lock()); }
    int clears() { return s.shell.app().copied_secret_clears(); }
    int forgets() { return s.shell.app().user_input_forgets(); }
    // The user clicks in the window: the view's press and release, and the
    // bridge's report of the click.
    void click() {
        using Kind = webview::DisplayInput::Kind;
        for (Kind kind : {Kind::PointerPress, Kind::PointerRelease})
            s.shell.app().note_display_input({.kind = kind, .button = webview::kPrimaryButton});
        s.shell.app().note_page_click();
    }
    // The page copies a secret: "copied", or the refusal.
    std::string copy() {
        const auto answer = s.shell.app().copy_secret();
        return answer ? "copied" : answer.error();
    }

    CommandShell s;
    std::vector<bool> lock_free_at_clear;
    std::vector<bool> lock_free_at_forget;
};

TEST(SecretCopy, EveryEndOfTheWalletSessionClearsTheCopiedSecretOnceTheLockIsFree) {
    struct Case {
        std::string name;
        std::function<void(Session&)> end;
    };
    const auto answers = [](Session& x, std::string_view name, std::string_view args = "{}") {
        EXPECT_EQ(x.s.answer(name, args).substr(0, 3), "ok ") << name;
    };
    const std::vector<Case> cases{
        {"lock_wallet", [&](Session& x) { answers(x, "lock_wallet"); }},
        {"security_event_lock", [&](Session& x) { answers(x, "security_event_lock"); }},
        {"import_watch_only_wallet",
         [&](Session& x) {
             answers(x, "import_watch_only_wallet", import_watch_only_args("Watched"));
         }},
        {"switch_wallet",
         [&](Session& x) {
             // A stored wallet to switch to, imported while locked.
             lock_wallet(*x.s.shell.lock());
             const auto imported = json::parse(
                 x.s.answer("import_watch_only_wallet", import_watch_only_args("Watched"))
                     .substr(3));
             ASSERT_TRUE(imported);
             const std::string id(imported->find("wallet_id")->as_string());
             x.unlock();
             answers(x, "switch_wallet",
                     args_for(command("switch_wallet"), {{"walletId", json_text(id)}}));
         }},
        {"create_wallet",
         [&](Session& x) {
             answers(x, "create_wallet",
                     args_for(command("create_wallet"),
                              {{"password", json_text(test::kGoodPassword)},
                               {"passwordConfirmation", json_text(test::kGoodPassword)}}));
         }},
        {"the idle-lock watcher's tick",
         [](Session& x) {
             x.s.shell.clock().advance(seconds(900));
             EXPECT_TRUE(idle_lock_tick(x.s.shell.handle()));
         }},
        // Found by a command before the tick: cleared at once, not 500 ms later.
        {"a heartbeat past the idle limit",
         [&](Session& x) {
             x.s.shell.clock().advance(seconds(900));
             answers(x, "activity_heartbeat");
         }},
        {"a guarded command past the idle limit",
         [](Session& x) {
             x.s.shell.clock().advance(seconds(900));
             EXPECT_EQ(x.s.answer("get_public_bitcoin_account",
                                  args_for(command("get_public_bitcoin_account"),
                                           {{"network", json_text("signet")}})),
                       "error wallet is locked");
         }},
        {"the window's close request",
         [](Session& x) { x.s.shell.app().window_event(WindowEventKind::CloseRequested); }},
        {"the window's destruction",
         [](Session& x) { x.s.shell.app().window_event(WindowEventKind::Destroyed); }},
        {"the end of the page's web process",
         [](Session& x) { x.s.shell.app().window_event(WindowEventKind::WebProcessTerminated); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session x;
        x.unlock();
        c.end(x);
        EXPECT_EQ(x.clears(), 1);
        EXPECT_EQ(x.lock_free_at_clear, std::vector<bool>{true});
        EXPECT_FALSE(wallet_session(*x.s.shell.lock()).has_value());
    }
}

TEST(SecretCopy, WhatLeavesTheSessionOpenOrFindsNoneClearsNothing) {
    struct Case {
        std::string name;
        bool unlocked;
        std::function<void(Session&)> act;
    };
    const std::vector<Case> cases{
        {"the status within the idle limit", true,
         [](Session& x) {
             x.s.shell.clock().advance(seconds(899));
             EXPECT_NE(x.s.answer("security_status").find("UNLOCKED"), std::string::npos);
         }},
        {"a heartbeat within the limit", true,
         [](Session& x) { EXPECT_EQ(x.s.answer("activity_heartbeat"), "ok null"); }},
        {"a page load", true, [](Session& x) { x.s.shell.app().load_page("app://localhost/"); }},
        {"other window events", true,
         [](Session& x) {
             for (WindowEventKind kind : {WindowEventKind::Resized, WindowEventKind::Focused})
                 x.s.shell.app().window_event(kind);
         }},
        {"a refused command", true,
         [](Session& x) {
             EXPECT_EQ(x.s.answer("switch_wallet", args_for(command("switch_wallet"),
                                                            {{"walletId", json_text("w")}})),
                       "error wallet not found");
         }},
        {"a wallet checked by the copy hook", true,
         [](Session& x) { EXPECT_TRUE(x.s.shell.app().secret_copy_allowed()); }},
        {"locking a locked core", false,
         [](Session& x) { EXPECT_EQ(x.s.answer("lock_wallet"), "ok null"); }},
        {"closing a window with no wallet unlocked", false,
         [](Session& x) { x.s.shell.app().close_window(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session x;
        if (c.unlocked) x.unlock();
        c.act(x);
        EXPECT_EQ(x.clears(), 0);
    }
}

TEST(CoreHold, ASessionEndsWhenItsWalletIsNoLongerUnlockedAndHeld) {
    struct Case {
        std::string name;
        std::function<void(SecurityCore&)> change;
        bool ends;
    };
    const std::vector<Case> cases{
        {"nothing changed", [](SecurityCore&) {}, false},
        {"the same wallet unlocked again",
         [](SecurityCore& core) { ombrevale::test::arrange_unlocked(core); }, false},
        {"Locked with the wallet still held (an idle limit found)",
         [](SecurityCore& core) { core.activity.state = LockState::Locked; }, true},
        {"the wallet dropped", [](SecurityCore& core) { core.unlocked_wallet.reset(); }, true},
        {"another wallet active", [](SecurityCore& core) { core.active_wallet_id = "other"; },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session x;
        x.unlock();
        {
            auto hold = hold_core(x.s.shell.shared(), x.s.shell.handle());
            ASSERT_TRUE(hold);
            c.change(**hold);
            EXPECT_EQ(x.clears(), 0);  // not while the lock is held
        }
        EXPECT_EQ(x.clears(), c.ends ? 1 : 0);
    }

    // A session opened during a hold is no end of one.
    Session x;
    {
        auto hold = hold_core(x.s.shell.shared(), x.s.shell.handle());
        ombrevale::test::arrange_unlocked(**hold);
    }
    EXPECT_EQ(x.clears(), 0);
}

TEST(CoreHold, ASessionOpenedForgetsTheUsersInputBeforeTheLockIsFree) {
    struct Case {
        std::string name;
        bool unlocked;
        std::function<void(SecurityCore&)> change;
        bool opens;
    };
    const std::vector<Case> cases{
        {"a wallet unlocked", false,
         [](SecurityCore& core) { ombrevale::test::arrange_unlocked(core); }, true},
        {"another wallet's session in place of the first", true,
         [](SecurityCore& core) { core.active_wallet_id = "other"; }, true},
        {"nothing changed, locked", false, [](SecurityCore&) {}, false},
        {"nothing changed, unlocked", true, [](SecurityCore&) {}, false},
        {"the same wallet unlocked again", true,
         [](SecurityCore& core) { ombrevale::test::arrange_unlocked(core); }, false},
        {"a lock", true, [](SecurityCore& core) { core.activity.state = LockState::Locked; },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session x;
        if (c.unlocked) x.unlock();
        {
            auto hold = hold_core(x.s.shell.shared(), x.s.shell.handle());
            ASSERT_TRUE(hold);
            c.change(**hold);
            EXPECT_EQ(x.forgets(), 0);  // only as the hold ends
        }
        EXPECT_EQ(x.lock_free_at_forget, std::vector<bool>(c.opens ? 1 : 0, false));
    }

    // A hold left by an exception opens nothing, whatever it had done.
    Session x;
    try {
        auto hold = hold_core(x.s.shell.shared(), x.s.shell.handle());
        ombrevale::test::arrange_unlocked(**hold);
        throw std::runtime_error("an operation failed while holding the lock");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(x.forgets(), 0);
}

// Each step pays for Argon2id, so the commands are taken once, in a row.
TEST(SecretCopy, EveryCommandThatOpensAWalletForgetsTheUsersInput) {
    Session x;
    const auto forgets_after = [&](std::string_view name, const std::string& args, int forgets) {
        const std::string answer = x.s.answer(name, args);
        EXPECT_EQ(answer.substr(0, 3), "ok ") << name << ": " << answer;
        EXPECT_EQ(x.forgets(), forgets) << name;
        return json::parse(answer.size() > 3 ? answer.substr(3) : "");
    };
    const auto created =
        forgets_after("create_wallet",
                      args_for(command("create_wallet"),
                               {{"password", json_text(test::kGoodPassword)},
                                {"passwordConfirmation", json_text(test::kGoodPassword)}}),
                      0);
    ASSERT_TRUE(created);
    const std::string id(created->find("wallet")->find("wallet_id")->as_string());
    const auto [indices, words] = test::word_confirmation(*created);
    (void)forgets_after(
        "verify_recovery_words",
        args_for(command("verify_recovery_words"),
                 {{"walletId", json_text(id)}, {"indices", indices}, {"words", words}}),
        1);
    (void)forgets_after("lock_wallet", "{}", 1);
    const std::string unlock =
        args_for(command("unlock_wallet"),
                 {{"walletId", json_text(id)}, {"password", json_text(test::kGoodPassword)}});
    (void)forgets_after("unlock_wallet", unlock, 2);
    // Unlocked again while open: no new session, nothing forgotten.
    (void)forgets_after("unlock_wallet", unlock, 2);
    EXPECT_EQ(x.lock_free_at_forget, (std::vector<bool>{false, false}));
}

// The page sends its copy right behind a command that opens a session,
// without waiting for the answer: the copy is handled before the main
// thread runs any task the command left. It finds none of the input made
// before the command; input made after it counts.
TEST(SecretCopy, ACopyRightBehindTheCommandThatOpensASessionSpendsOnlyLaterInput) {
    Session x;
    const std::string created = x.s.answer(
        "create_wallet", args_for(command("create_wallet"),
                                  {{"password", json_text(test::kGoodPassword)},
                                   {"passwordConfirmation", json_text(test::kGoodPassword)}}));
    const auto wallet = json::parse(created.size() > 3 ? created.substr(3) : "");
    ASSERT_TRUE(wallet) << created;
    const std::string id(wallet->find("wallet")->find("wallet_id")->as_string());
    const auto [indices, words] = test::word_confirmation(*wallet);
    const std::string verify =
        args_for(command("verify_recovery_words"),
                 {{"walletId", json_text(id)}, {"indices", indices}, {"words", words}});
    const std::string unlock =
        args_for(command("unlock_wallet"),
                 {{"walletId", json_text(id)}, {"password", json_text(test::kGoodPassword)}});
    struct Case {
        std::string name;
        bool lock_first;
        std::string command;
        std::string args;
        bool click_before;
        std::string copy;
    };
    // In a row: the creation's confirmation, then unlocks.
    const std::vector<Case> cases{
        {"a click, then the new wallet's confirmation", false, "verify_recovery_words", verify,
         true, kNeedsInput},
        {"a click, then the unlock", true, "unlock_wallet", unlock, true, kNeedsInput},
        {"the unlock, then a click", true, "unlock_wallet", unlock, false, "copied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.lock_first) {
            EXPECT_EQ(x.s.answer("lock_wallet"), "ok null");
        }
        if (c.click_before) x.click();
        const auto pending = x.s.shell.app().send(c.command, c.args);
        if (!c.click_before) x.click();
        EXPECT_EQ(x.copy(), c.copy);
        const std::string answer = test::answer_text(x.s.shell.app().await_reply(pending));
        EXPECT_EQ(answer.substr(0, 3), "ok ") << answer;
    }
}

// A session another thread opens: the copy that follows, before the main
// thread has caught up with the forgetting, is refused although the input
// is fresh; the next click counts.
TEST(SecretCopy, ASessionOpenedOnAnotherThreadPaysForNoCopyOfEarlierInput) {
    Session x;
    x.click();
    std::thread([&x] {
        auto hold = hold_core(x.s.shell.shared(), x.s.shell.handle());
        ASSERT_TRUE(hold);
        ombrevale::test::arrange_unlocked(**hold);
    }).join();
    EXPECT_EQ(x.forgets(), 1);
    EXPECT_EQ(x.copy(), kNeedsInput);
    x.click();
    EXPECT_EQ(x.copy(), "copied");
}

TEST(CoreHold, AHoldLeftByAnExceptionPoisonsTheLockAndEndsTheSession) {
    Session x;
    x.unlock();
    try {
        auto hold = hold_core(x.s.shell.shared(), x.s.shell.handle());
        throw std::runtime_error("an operation failed while holding the lock");
    } catch (const std::runtime_error&) {
    }
    EXPECT_TRUE(x.s.shell.shared().is_poisoned());
    EXPECT_EQ(x.clears(), 1);
    EXPECT_FALSE(hold_core(x.s.shell.shared(), x.s.shell.handle()));
}

TEST(SecretCopy, AllowedOnlyWhileAWalletIsUnlocked) {
    const std::string refused(kCopyNeedsUnlockedWallet);
    struct Case {
        std::string name;
        std::function<void(Session&)> arrange;
        bool allowed;
    };
    const std::vector<Case> cases{
        {"a fresh core", [](Session&) {}, false},
        {"an unlocked wallet", [](Session& x) { x.unlock(); }, true},
        {"just within the idle limit",
         [](Session& x) {
             x.unlock();
             x.s.shell.clock().advance(seconds(899));
         },
         true},
        {"the idle limit reached, before the watcher's tick",
         [](Session& x) {
             x.unlock();
             x.s.shell.clock().advance(seconds(900));
         },
         false},
        {"after a lock",
         [](Session& x) {
             x.unlock();
             lock_wallet(*x.s.shell.lock());
         },
         false},
        {"on security hold",
         [](Session& x) {
             x.unlock();
             security_event_lock(*x.s.shell.lock());
         },
         false},
        {"a watch-only wallet active",
         [](Session& x) {
             EXPECT_EQ(
                 x.s.answer("import_watch_only_wallet", import_watch_only_args("W")).substr(0, 3),
                 "ok ");
         },
         false},
        {"a poisoned core",
         [](Session& x) {
             x.unlock();
             try {
                 auto core = x.s.shell.shared().lock();
                 throw std::runtime_error("failed while holding the lock");
             } catch (const std::runtime_error&) {
             }
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session x;
        c.arrange(x);
        const std::uint64_t generation =
            x.s.shell.shared().is_poisoned() ? 0 : x.s.shell.lock()->generation;
        const auto answer = x.s.shell.app().secret_copy_allowed();
        EXPECT_EQ(static_cast<bool>(answer), c.allowed);
        if (!answer) {
            EXPECT_EQ(answer.error(), refused);
        }
        // Asking changes nothing in the core.
        if (!x.s.shell.shared().is_poisoned()) {
            EXPECT_EQ(x.s.shell.lock()->generation, generation);
        }
    }

    // Before set-up has registered a core.
    CommandShell unstarted(false);
    const auto answer = unstarted.shell.app().secret_copy_allowed();
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), refused);
}

}  // namespace
}  // namespace ombrevale::shell
