// The bodies of the 34 synchronous commands. Each is a thin frame around
// exactly one operation of the security core, in this order:
//
//   1. create_wallet, prepare_wallet_restore and export_portable_backup
//      only: the password policy on the password and its confirmation; the
//      confirmation is wiped as soon as the check returns, and a refusal is
//      answered at once, without the lock (so a poisoned lock does not show
//      and nothing pending in the core is touched);
//   2. take the core's lock (waiting, no time-out);
//   3. poisoned: answer kCoreUnavailableText, call nothing, emit nothing;
//   4. call the one operation, handing over the secret texts (the operation
//      wipes them, or keeps them in a pending flow);
//   5. turn its error into the error's message, except for
//      sign_authorized_approved_bitcoin, which answers the fixed code of the
//      failure stage the core recorded (send_failure_code), reset under the
//      same lock, and never a message;
//   6. release the lock;
//   7. lock_wallet ("LOCKED"), switch_wallet ("LOCKED", on success only)
//      and security_event_lock ("SECURITY_HOLD"): emit kSecurityEvent to
//      every page, now that the lock is free; a failure to emit is ignored;
//   8. write the reply (replies.h).
// A body that answers before the core is called releases its secret texts,
// which wipe themselves.
#pragma once

#include <string_view>

#include "ipc/shared_core.h"
#include "main/commands/arguments.h"
#include "primitives/result.h"
#include "primitives/secure_memory.h"
#include "webview/app_handle.h"

namespace ombrevale::shell {

// What a body answers: the reply's JSON text, or the error text the page
// receives.
using Answer = Expected<SecureString, SecureString>;

// True for exactly the names of the synchronous rows of the command table.
[[nodiscard]] bool has_sync_body(std::string_view name);

// Runs the body of the synchronous command `name` with its decoded
// arguments, on the calling thread, with the managed core `shared`; `app`
// is the application the events go to. A name without a body (never one of
// the table's synchronous rows) aborts.
[[nodiscard]] Answer run_sync_body(std::string_view name, SharedCore& shared,
                                   const webview::AppHandle& app, Arguments arguments);

}  // namespace ombrevale::shell
