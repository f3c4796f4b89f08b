/*
 * Runs the asynchronous commands. run_async_body finds the command's body in a fixed table and
 * calls it. Each body takes its decoded arguments and either answers at once or sends work to the
 * runtime's blocking pool, with a completion callback that answers the reply. The core-backed
 * bodies go through run_blocking_core_call and with_core, which fetch the shared core from the
 * app's state, hold its lock, and may run a test seam while it is held. Concurrent update checks
 * share one flight and one answer, and installations are kept to one at a time by a flag whose
 * guard is parked until the process exits.
 */
#include "main/commands/async_bodies.h"

#include <cstdint>
#include <cstdlib>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "contacts/contact_book.h"
#include "ipc/core_auto_lock.h"
#include "ipc/core_contacts.h"
#include "ipc/core_profile.h"
#include "ipc/shared_core.h"
#include "main/commands/replies.h"
#include "main/commands/sync_bodies.h"
#include "main/core_hold.h"
#include "main/update/trusted_update.h"

namespace ombrevale::shell {

namespace {

constexpr std::string_view kContactsUnavailable = "unavailable";

// A success resolves with the text, and a failure rejects with a view of the wiping error text.
void answer(webview::Reply& reply, Answer outcome) {
    if (outcome)
        reply.resolve(std::move(*outcome));
    else
        reply.reject(outcome.error().view());
}

SecureString text(std::string_view value) {
    return SecureString(value);
}

// ----- The core-backed commands -------------------------------------------------------

// The blocking call's frame: the managed core, its lock, the poisoned-lock
// text, then `operation` with the locked core. What `operation` captured
// is released with it, wiping the secret texts.
template <class Operation>
Answer with_core(const webview::AppHandle& app, std::string_view command,
                 std::string_view poisoned_text, Operation& operation) {
    // The state is looked up on the blocking thread at each call. A missing core gives the same
    // text as a synchronous command would.
    const auto shared = app.state<SharedCore>();
    if (!shared) return unexpected(missing_state_text(command));
    auto core = hold_core(*shared, app);
    if (!core) return unexpected(text(poisoned_text));
    // The seam runs while the lock is still held and before operation, and only if one was
    // registered with a while_core_locked callback.
    if (const auto seams = app.state<AsyncCommandSeams>(); seams && seams->while_core_locked)
        seams->while_core_locked();
    return operation(**core);
}

// Sends `operation` to a blocking thread and answers its outcome from a
// worker; `join_failure_text` when the call threw or was dropped.
template <class Operation>
void run_blocking_core_call(AsyncCall& call, AsyncRuntime& runtime, std::string_view poisoned_text,
                            std::string_view join_failure_text, Operation operation) {
    // The reply moves into a shared_ptr owned by the completion callback, so call.reply must not
    // be used again after this call.
    auto reply = std::make_shared<webview::Reply>(std::move(call.reply));
    (void)runtime.spawn_blocking(
        [app = call.app, command = call.command, poisoned_text,
         operation = std::move(operation)]() mutable {
            return with_core(app, command, poisoned_text, operation);
        },
        [reply, join_failure_text](Joined<Answer> joined) {
            // A call that threw or was dropped still gets an answer, the fixed join_failure_text,
            // so no reply is left pending.
            if (!joined) {
                reply->reject(join_failure_text);
                return;
            }
            answer(*reply, std::move(*joined));
        });
}

// A contact error is answered as its text, and a success as a text reply of the returned value.
Answer contact_answer(Expected<SecureString, contacts::ContactError> outcome) {
    if (!outcome) return unexpected(text(contacts::contact_error_text(outcome.error())));
    return text_reply(outcome->view());
}

void read_contacts_v2_body(AsyncCall& call, AsyncRuntime& runtime) {
    // The contact commands answer "unavailable" both when the core cannot be held and when the
    // blocking call fails.
    run_blocking_core_call(
        call, runtime, kContactsUnavailable, kContactsUnavailable,
        [local = call.arguments.take_text("localWalletId"),
         server = call.arguments.take_text("serverWalletId"),
         device = call.arguments.take_text("devicePublicKey")](SecurityCore& core) {
            return contact_answer(
                read_contacts_v2(core, local.view(), server.view(), device.view()));
        });
}

void write_contacts_v2_body(AsyncCall& call, AsyncRuntime& runtime) {
    run_blocking_core_call(
        call, runtime, kContactsUnavailable, kContactsUnavailable,
        [local = call.arguments.take_text("localWalletId"),
         server = call.arguments.take_text("serverWalletId"),
         device = call.arguments.take_text("devicePublicKey"),
         expected = call.arguments.take_optional_text("expected"),
         contacts = call.arguments.take_text("contacts")](SecurityCore& core) mutable {
            std::optional<std::string_view> expected_view;
            if (expected) expected_view = expected->view();
            return contact_answer(write_contacts_v2(core, local.view(), server.view(),
                                                    device.view(), expected_view,
                                                    std::move(contacts)));
        });
}

void prove_profile_name_body(AsyncCall& call, AsyncRuntime& runtime) {
    // All five texts are taken before any early return, so a rejected call still releases and
    // wipes each of them.
    SecureString proof = call.arguments.take_text("proof");
    SecureString challenge_signature = call.arguments.take_text("challengeSignature");
    SecureString name = call.arguments.take_text("name");
    SecureString salt = call.arguments.take_text("salt");
    SecureString password = call.arguments.take_text("password");

    // The snapshot, under the lock for as short as it takes to copy it.
    const auto shared = call.app.state<SharedCore>();
    if (!shared) {
        call.reply.reject(missing_state_text(call.command).view());
        return;
    }
    std::uint64_t generation = 0;
    {
        // The lock is held only inside this block. By the time the blocking call locks the core
        // again, its generation may differ from the value passed along.
        auto core = hold_core(*shared, call.app);
        if (!core) {
            // This path rejects with kCoreUnavailableText directly, not through the poisoned_text
            // parameter.
            call.reply.reject(kCoreUnavailableText);
            return;  // the password is wiped as it goes
        }
        generation = (*core)->generation;
    }
    // The seam runs after the snapshot's lock is released and before the blocking call is sent,
    // which is the window in which the generation can change.
    if (const auto seams = call.app.state<AsyncCommandSeams>();
        seams && seams->after_generation_snapshot)
        seams->after_generation_snapshot();

    run_blocking_core_call(
        call, runtime, kCoreUnavailableText, kProofJoinFailureText,
        [generation, proof = std::move(proof), challenge_signature = std::move(challenge_signature),
         name = std::move(name), salt = std::move(salt),
         password = std::move(password)](SecurityCore& core) mutable -> Answer {
            auto proven =
                prove_profile_name(core, generation, proof.view(), challenge_signature.view(),
                                   name.view(), salt.view(), std::move(password));
            if (!proven) return unexpected(text(profile_refusal_code(proven.error())));
            return profile_name_proof_reply(*proven);
        });
}

void prove_auto_lock_never_body(AsyncCall& call, AsyncRuntime& runtime) {
    run_blocking_core_call(
        call, runtime, kCoreUnavailableText, kAutoLockJoinFailureText,
        [proof = call.arguments.take_text("proof"),
         password = call.arguments.take_text("password")](SecurityCore& core) mutable -> Answer {
            auto signature = prove_auto_lock_never(core, proof.view(), std::move(password));
            if (!signature) return unexpected(text(auto_lock_refusal_code(signature.error())));
            return text_reply(*signature);
        });
}

// ----- Interface scale -------------------------------------------------------------------

void set_interface_scale_body(AsyncCall& call, AsyncRuntime&) {
    const std::uint16_t percent = call.arguments.take_u16("percent");
    // Only multiples of 5 from 75 to 125 are accepted, eleven values in all. For example, 110
    // becomes factor 1.1, while 112 and 130 are refused.
    if (percent < 75 || percent > 125 || percent % 5 != 0) {
        call.reply.reject(kInvalidScaleText);
        return;
    }
    const double factor = static_cast<double>(percent) / 100.0;
    // The zoom is applied to the window the call came from, and a false result from the runtime is
    // answered as a refusal.
    if (!call.app.runtime().set_zoom(call.window_label, factor)) {
        call.reply.reject(kScaleNotAppliedText);
        return;
    }
    answer(call.reply, null_reply());
}

// ----- Trusted updates ---------------------------------------------------------------------

// The settings the update facility plug-in registered (none: an empty
// endpoint, which the facility refuses with its own text).
UpdateFacilitySettings update_settings(const webview::AppHandle& app) {
    // The settings are copied by value, so the blocking lambda owns its own copy.
    if (const auto settings = app.state<UpdateFacilitySettings>()) return *settings;
    return {};
}

// The facility's options: the defaults, unless a test registered its own
// (its certificate authority, platform key and package folder).
update::UpdateOptions update_options(const webview::AppHandle& app) {
    if (const auto options = app.state<update::UpdateOptions>()) return *options;
    return {};
}

// A successful installation's leftovers, kept until the process ends: its
// guard, so no second installation starts meanwhile, and its reply, which
// is never answered.
struct EndingInstallation {
    // Guards both vectors, since installations may finish on different worker threads.
    std::mutex mutex;
    std::vector<update::UpdateInstallGuard> guards;
    std::vector<webview::Reply> replies;
};

void check_trusted_update_body(AsyncCall& call, AsyncRuntime& runtime) {
    const auto flight =
        managed_or_new<UpdateCheckFlight>(call.app, [] { return new UpdateCheckFlight(); });
    // join is true only for the first reply waiting. Later callers add their reply and return, and
    // all of them are answered by this one check: three concurrent checks spawn one check and get
    // three answers.
    if (!flight->join(std::make_shared<webview::Reply>(std::move(call.reply)))) return;
    (void)runtime.spawn_blocking(
        [settings = update_settings(call.app), version = call.app.config().version,
         options = update_options(call.app)] {
            return update::check_for_update(settings, version, options);
        },
        [flight](Joined<Expected<std::optional<TrustedUpdateInfo>, std::string>> joined) {
            // One answer for every check that waited for this one.
            Answer outcome = [&]() -> Answer {
                if (!joined) return unexpected(text(kUpdateFailedText));
                auto& checked = *joined;
                if (!checked) return unexpected(text(checked.error()));
                // An empty result means no newer update, and it is answered with null.
                if (!*checked) return null_reply();
                return SecureString::take(write_trusted_update_info(**checked));
            }();
            // land empties the list under the lock, so a check that arrives after this point
            // starts a new flight. Each reply gets its own copy of the text.
            for (const auto& reply : flight->land()) {
                if (outcome)
                    reply->resolve(SecureString(outcome->view()));
                else
                    reply->reject(outcome.error().view());
            }
        });
}

struct InstallOutcome {
    Expected<std::optional<update::StartedInstaller>, std::string> result;
    std::optional<update::UpdateInstallGuard> guard;  // kept only when the installer started
};

void install_trusted_update_body(AsyncCall& call, AsyncRuntime& runtime) {
    const auto flag = managed_or_new<update::UpdateInstallFlag>(
        call.app, [] { return new update::UpdateInstallFlag(); });
    // An empty guard means another installation holds the flag.
    auto guard = flag->try_begin();
    if (!guard) {
        call.reply.reject(update::kAlreadyInstallingText);
        return;
    }
    auto reply = std::make_shared<webview::Reply>(std::move(call.reply));
    (void)runtime.spawn_blocking(
        [settings = update_settings(call.app), version = call.app.config().version,
         options = update_options(call.app), flag,
         guard = std::optional<update::UpdateInstallGuard>(std::move(*guard))]() mutable {
            // Held on this stack, so an exception releases it before the
            // failure is answered.
            update::UpdateInstallGuard held = std::move(*guard);
            InstallOutcome outcome{
                update::download_verify_and_start(settings, version, held, options), std::nullopt};
            // The guard is kept only when an installer actually started. Otherwise it is released
            // here, so a later installation can begin.
            if (outcome.result && *outcome.result)
                outcome.guard.emplace(std::move(held));
            else
                held.release();
            return outcome;
        },
        [reply, app = call.app](Joined<InstallOutcome> joined) mutable {
            // Failures answer in turn: a thrown or dropped call, then the installer's error text,
            // then an empty result as no newer update.
            if (!joined) return reply->reject(kUpdateFailedText);
            InstallOutcome& outcome = *joined;
            if (!outcome.result) return reply->reject(outcome.result.error());
            if (!*outcome.result) return reply->reject(update::kNoNewerUpdateText);
            // The installer runs and relaunches the program itself: this one
            // ends with nothing answered, its flag still set.
            const auto ending =
                managed_or_new<EndingInstallation>(app, [] { return new EndingInstallation(); });
            {
                std::lock_guard<std::mutex> lock(ending->mutex);
                // The guard and reply are parked in the app's state, so the flag stays set and the
                // reply stays unanswered until the process exits below.
                ending->guards.push_back(std::move(*outcome.guard));
                ending->replies.push_back(std::move(*reply));
            }
            app.runtime().exit(0);
        });
}

}  // namespace

// The result is true only when the list was empty before this reply was added, which marks the
// caller that must start the check.
bool UpdateCheckFlight::join(std::shared_ptr<webview::Reply> reply) {
    std::lock_guard<std::mutex> lock(mutex_);
    waiting_.push_back(std::move(reply));
    return waiting_.size() == 1;
}

// The list is swapped out for an empty one under the lock, which ends the flight.
std::vector<std::shared_ptr<webview::Reply>> UpdateCheckFlight::land() {
    std::lock_guard<std::mutex> lock(mutex_);
    return std::exchange(waiting_, {});
}

// The count is read under the same mutex as join and land.
std::size_t UpdateCheckFlight::waiting() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return waiting_.size();
}

namespace {

// ----- The table of bodies ---------------------------------------------------------------

using Body = void (*)(AsyncCall&, AsyncRuntime&);

struct BodyRow {
    std::string_view name;
    Body body;
};

// Each name is compared exactly with call.command. A command missing from this table aborts in
// run_async_body.
constexpr BodyRow kBodies[] = {
    {"read_contacts_v2", read_contacts_v2_body},
    {"write_contacts_v2", write_contacts_v2_body},
    {"prove_profile_name", prove_profile_name_body},
    {"set_interface_scale", set_interface_scale_body},
    {"check_trusted_update", check_trusted_update_body},
    {"prove_auto_lock_never", prove_auto_lock_never_body},
    {"install_trusted_update", install_trusted_update_body},
};

}  // namespace

// The call is passed to the body by reference, and the body moves its reply and arguments out of
// this copy.
void run_async_body(AsyncCall call, AsyncRuntime& runtime) {
    for (const BodyRow& row : kBodies) {
        if (row.name == call.command) {
            row.body(call, runtime);
            return;
        }
    }
    std::abort();
}

}  // namespace ombrevale::shell
