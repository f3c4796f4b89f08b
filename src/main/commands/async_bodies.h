// The bodies of the seven asynchronous commands, run by a task on a worker
// of the application's AsyncRuntime once the arguments have decoded. Each
// answers the call's reply exactly once, now or from a later task, except
// install_trusted_update on success: the program ends without a reply.
//
// The four core-backed commands (read_contacts_v2, write_contacts_v2,
// prove_profile_name, prove_auto_lock_never) run their core operation in a
// blocking call: it finds the managed core, takes its lock (no time-out),
// answers the command's poisoned-lock text without calling the core when
// the lock is poisoned, and otherwise hands the operation the arguments,
// the secret texts (password, contacts) by value so they are wiped by
// whoever releases them last. The worker only maps the outcome:
//
//   command                 poisoned lock                join failure
//   read_contacts_v2        "unavailable"                "unavailable"
//   write_contacts_v2       "unavailable"                "unavailable"
//   prove_profile_name      "security core unavailable"  "PROFILE_AUTHORIZATION_REJECTED"
//   prove_auto_lock_never   "security core unavailable"  "security verification unavailable"
//
// A join failure is a blocking call that threw (which poisons the lock when
// it held it) or was dropped unrun. prove_profile_name first takes the lock
// briefly on the worker to copy the core's generation, so the core refuses
// the proof if anything advanced it in between.
//
// set_interface_scale accepts 75 to 125 in steps of 5 and asks the
// framework to zoom the calling window's web view by percent / 100
// ("Invalid interface scale", "Unable to apply interface scale").
//
// check_trusted_update and install_trusted_update run the update facility
// (main/update/trusted_update.h) in a blocking call. Concurrent checks share
// one: a check that arrives while one is under way waits for its answer
// (UpdateCheckFlight, managed state made on first use), so however many
// the page sends, one request is in flight and one blocking thread busy. The process's one
// UpdateInstallFlag is managed state, made on first use. A successful
// installation keeps its guard and its reply unanswered and asks the
// framework to end the program with exit code 0.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "main/async_runtime.h"
#include "main/commands/arguments.h"
#include "webview/app_handle.h"
#include "webview/reply.h"

namespace ombrevale::shell {

inline constexpr std::string_view kInvalidScaleText = "Invalid interface scale";
inline constexpr std::string_view kScaleNotAppliedText = "Unable to apply interface scale";
inline constexpr std::string_view kProofJoinFailureText = "PROFILE_AUTHORIZATION_REJECTED";
inline constexpr std::string_view kAutoLockJoinFailureText = "security verification unavailable";
// An update command whose facility call threw (memory exhausted).
inline constexpr std::string_view kUpdateFailedText = "the update facility failed";

// Test seams, registered as managed state by tests only; the program never
// registers them, and then nothing waits or throws.
struct AsyncCommandSeams {
    // prove_profile_name, on the worker, after the generation snapshot and
    // the lock's release, before the blocking call starts.
    std::function<void()> after_generation_snapshot;
    // Every core-backed blocking call, while it holds the core's lock,
    // just before the core operation.
    std::function<void()> while_core_locked;
};

// The update checks waiting for the one under way.
class UpdateCheckFlight {
  public:
    // Adds reply to the waiting ones; true when no check was under way, so
    // the caller starts one.
    [[nodiscard]] bool join(std::shared_ptr<webview::Reply> reply);
    // Takes every waiting reply, to answer them with the check's outcome;
    // the next join starts a new check.
    [[nodiscard]] std::vector<std::shared_ptr<webview::Reply>> land();
    // How many replies wait (tests).
    [[nodiscard]] std::size_t waiting() const;

  private:
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<webview::Reply>> waiting_;
};

// One asynchronous call whose arguments have decoded.
struct AsyncCall {
    std::string command;  // a name of an asynchronous row of the command table
    Arguments arguments;
    std::string window_label;  // the calling page's window
    webview::AppHandle app;
    webview::Reply reply;
};

// Runs the body of call.command on the calling worker of `runtime`. A name
// that is no asynchronous row aborts (the table and the bodies disagree).
void run_async_body(AsyncCall call, AsyncRuntime& runtime);

}  // namespace ombrevale::shell
