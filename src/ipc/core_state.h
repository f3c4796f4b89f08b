// The security core: the one place that holds wallet secrets in memory, the
// lock state with idle lock and password back-off, the one-use pending
// flows and the generation counter.
//
// A SecurityCore exists only inside a SharedCore (ipc/shared_core.h) and is
// reached only through the guard object of its lock, so every operation
// runs with the lock held for its whole duration, slow steps (Argon2id,
// file work) included. The core is its state (this file) and free functions
// over it that take the core first, grouped by feature, each group declared
// with its contracts in its own header and defined in the source file of
// the same name:
//
//   ipc/core_session.h    lock, hold, status, heartbeat, idle tick (defined
//                         in core_state.cpp); unlock, switch, list,
//                         describe, remove, bind
//   ipc/core_create.h     wallet creation and recovery-word confirmation
//   ipc/core_restore.h    restore under the wallet service's grant
//   ipc/core_exports.h    backups, recovery package, passphrase migration,
//                         watch-only import, challenge and enrolment signatures
//   ipc/core_send.h       send authorisation and signing
//   ipc/core_profile.h    profile-name proof and grant
//   ipc/core_auto_lock.h  auto-lock choice and signed policy
//   ipc/core_contacts.h   contact-book access
//
// Errors are values: every operation returns its result or one
// SecurityError. Password arguments arrive as SecureString by value, so the
// buffer is wiped on every path when the operation returns.
//
// Adding an operation: declare it with its contract in its feature's header,
// define it in src/ipc/core_<feature>.cpp, and build it from the internal
// steps below (guard, lockout_active, register_password_failure,
// verify_active_password, expire_pending, load_wallet_auto_lock,
// apply_auto_lock, advance_generation, purge_unlocked_state, open_session,
// now, unix_now_ms, random_32_bytes). The generation changes only in
// advance_generation: a new caller is added to the list documented there.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ipc/pending_flows.h"
#include "ipc/poisoning_mutex.h"
#include "platform/clock.h"
#include "primitives/random.h"
#include "primitives/secure_memory.h"
#include "security/activity_state.h"
#include "security/auto_lock_policy.h"
#include "security/security_error.h"
#include "security/send_failure_stage.h"
#include "security/server_keys.h"
#include "vault/vault_store.h"
#include "wallet/public_wallet_info.h"
#include "wallet/wallet_keys.h"

namespace ombrevale {

// What the core takes from outside, injected so tests can set the time,
// script the randomness and pin their own server keys.
struct CoreServices {
    // Monotonic time for every local deadline and idle time; wall time only
    // for values exchanged with the wallet service.
    std::shared_ptr<const Clock> clock;
    // Challenge nonces, attempt identifiers, recovery keys, word positions.
    std::shared_ptr<RandomSource> random;
    // The three pinned public keys as hexadecimal text, decoded at each use.
    ServerKeys server_keys;

    // The running system's: SystemClock, OsRandom, ServerKeys::built_in().
    static CoreServices system();
};

// The core's state. Only the operations (src/ipc/core_*.cpp) change it; the
// command layer reads generation and activity.state and calls the
// operations. Every field holding a secret wipes it when cleared or
// replaced.
class SecurityCore {
  public:
    SecurityCore(const SecurityCore&) = delete;
    SecurityCore& operator=(const SecurityCore&) = delete;

    // ----- State, in this order ---------------------------------------------
    VaultStore vault;
    std::optional<PendingCreation> pending_creation;
    std::optional<UnlockedWallet> unlocked_wallet;
    std::optional<std::string> active_wallet_id;
    std::optional<std::string> bound_server_wallet_id;
    std::optional<PendingSendChallenge> pending_send_challenge;
    std::optional<std::string> auto_lock_sync_nonce;
    std::optional<PendingProfileName> pending_profile_name;
    std::optional<PendingRestore> pending_restore;
    // The lock state (activity.state), idle time, policy in force and back-off.
    ActivityState activity;
    // The change counter; a two-step operation compares it across its steps.
    std::uint64_t generation = 0;
    // Stage at which the last send signing failed.
    SendFailureStage send_failure_stage = SendFailureStage::None;

    // ----- Injected ---------------------------------------------------------
    CoreServices services;

  private:
    friend class PoisoningMutex<SecurityCore>;

    // The initial state: Locked, "15m" in force, no back-off, generation 0,
    // send_failure_stage None, nothing pending. Never reads the vault.
    SecurityCore(VaultStore vault, CoreServices services);
};

// ----- Internal steps shared by the operations -------------------------------
// (core_state.cpp; verify_active_password in core_session.cpp)

// The session guard of operations that need the unlocked wallet: 13 in
// SecurityHold, 0 in Locked, and 0 with the idle lock marked when the
// idle limit has been reached. Never counts as activity.
Result<void> guard(SecurityCore& core);

// Puts a policy into force: locks (marks the idle lock) when the old
// policy's limit has been reached while Unlocked, then sets the policy
// and records activity.
void apply_auto_lock(SecurityCore& core, AutoLockPolicy policy);

// Counts a wrong password (saturating at 255) and starts the back-off of
// min(count, 10)² seconds. Called on VaultAuthenticationFailed (6) from
// every password check against the vault, and from nothing else.
void register_password_failure(SecurityCore& core);

// The lockout test, made before anything that touches a password: true
// while the back-off is in force. A refused attempt is not counted.
[[nodiscard]] bool lockout_active(const SecurityCore& core);

// Drops pending flows whose deadline has passed, in this order: the
// profile name (advancing the generation), the creation, the restore.
// The send challenge is tested where it is used.
void expire_pending(SecurityCore& core);

// Puts the wallet's stored auto-lock choice into force (apply_auto_lock):
// a stored "never" and any failure to read the choice become "15m".
void load_wallet_auto_lock(SecurityCore& core, std::string_view wallet_id);

// Advances the generation by one and drops the pending profile name,
// which the generation protects. The only place the generation changes;
// its callers, each once per call unless said otherwise:
//   lock_wallet (so also switch_wallet, create_wallet and an idle tick
//   that locks), security_event_lock, purge_unlocked_state (the status
//   clean-up and the send check's guard refusal), expiry of the pending
//   profile name, open_session (successful unlock_wallet, confirmed
//   creation, committed restore), switch_wallet once more after its
//   lock, create_wallet once more after its lock, bind_server_wallet on
//   success, remove_local_wallet twice when it removes the active
//   wallet, import_watch_only_wallet twice, cancel_profile_name.
void advance_generation(SecurityCore& core);

// The status clean-up: advance_generation, then drops the unlocked
// wallet, the send challenge and the auto-lock sync nonce. Pending
// creation and restore stay; the state is not changed here.
void purge_unlocked_state(SecurityCore& core);

// Makes `wallet` the unlocked, active wallet, as a successful unlock, a
// confirmed creation and a committed restore do: active identifier :=
// wallet_id, the wallet's stored choice loaded, generation advanced,
// bound server wallet cleared, send challenge and sync nonce dropped,
// the wallet held (a previous one wiped), Unlocked with no idle lock
// pending, failure count reset, activity recorded. Returns a copy of the
// wallet's description.
PublicWalletInfo open_session(SecurityCore& core, std::string_view wallet_id,
                              UnlockedWallet wallet);

// Re-checks the vault password of the active wallet for the operations
// that demand it. In this order: back-off (13), the guard (13 / 0), a
// password that is empty after trimming Unicode White_Space
// (VaultAuthenticationFailed 6, not counted, vault not read), no active
// wallet (0), then the vault opens the active wallet with the untrimmed
// password: a wrong one counts a failure and gives 6, other errors pass.
// Returns a second, independent copy of the wallet; changes no other
// state (no reset of the failure count, no activity).
Result<UnlockedWallet> verify_active_password(SecurityCore& core, SecureString password);

// The monotonic now.
inline MonotonicInstant now(const SecurityCore& core) {
    return core.services.clock->monotonic_now();
}
// Wall-clock Unix milliseconds now (unix_ms_of); a wall clock outside
// that range is InvalidSigningRequest (9), the only way it fails.
Result<std::int64_t> unix_now_ms(const SecurityCore& core);
// 32 bytes from the core's cryptographically secure random source.
SecureBytes random_32_bytes(SecurityCore& core);

}  // namespace ombrevale
