// Wallet sessions: the lock policy's operations (lock, security hold,
// status, heartbeat, idle tick; defined in core_state.cpp) and the
// operations on stored wallets (unlock, switch, list, describe, remove,
// bind; core_session.cpp).
#pragma once

#include <string_view>
#include <vector>

#include "ipc/security_status.h"
#include "primitives/secure_memory.h"
#include "security/security_error.h"
#include "wallet/public_wallet_info.h"

namespace ombrevale {

class SecurityCore;

// ----- Lock policy (core_state.cpp) -------------------------------------------
// None of these fails.

// Locks: drops the pending creation and restore, advances the generation
// (dropping the pending profile name), drops the unlocked wallet, the
// send challenge and the auto-lock sync nonce, and sets Locked with no
// idle lock pending. The active and bound identifiers, the policy in
// force, the back-off and send_failure_stage stay. Also in Locked.
void lock_wallet(SecurityCore& core);

// The same drops as lock_wallet, then SecurityHold: every guarded
// operation fails with SecurityHoldActive (13) until an operation sets
// the state itself (unlock, lock, switch, ...).
void security_event_lock(SecurityCore& core);

// Expires pending flows, then reports the state: in Locked and
// SecurityHold, and in Unlocked once the idle limit is reached (which
// locks), the unlocked state is purged (generation advanced; profile
// name, unlocked wallet, send challenge and sync nonce dropped; pending
// creation and restore kept). An Unlocked core inside its limit is
// reported "UNLOCKED" and left as it is.
SecurityStatus security_status(SecurityCore& core);

// The web interface reports user activity: refreshes the idle time
// while Unlocked within the limit (always with "never"); past the limit
// marks the idle lock instead; outside Unlocked does nothing.
void activity_heartbeat(SecurityCore& core);

// The idle-lock watcher's poll: expires pending flows, marks an idle
// expiry, and when an idle lock is pending (found now or earlier by the
// guard, heartbeat or a policy change) clears the mark, runs lock_wallet
// and returns true. Otherwise returns false.
bool idle_tick(SecurityCore& core);

// ----- Stored wallets (core_session.cpp) --------------------------------------

// Opens the stored wallet with the vault password and makes it the
// unlocked, active wallet, in any state (Locked, SecurityHold or
// Unlocked, replacing the wallet held). Drops the pending creation
// first, whatever follows. Refuses during the password back-off with
// SecurityHoldActive (13) without reading the vault. The vault's errors
// pass unchanged (InvalidWalletId 3, WalletNotFound 2, ...); a wrong
// password (VaultAuthenticationFailed, 6) also counts a failure and
// extends the back-off. On success loads the wallet's stored auto-lock
// choice ("never" and read failures as "15m"), advances the generation,
// clears the bound server wallet, drops the send challenge and sync
// nonce, resets the failure count and records activity. Returns the
// wallet's description.
Result<PublicWalletInfo> unlock_wallet(SecurityCore& core, std::string_view wallet_id,
                                       SecureString password);

// Makes another stored wallet active, locked. Reads the vault's list
// (its errors pass); WalletNotFound (2) when no description has the
// identifier (nothing changes then). Otherwise runs lock_wallet, sets
// the active identifier, loads the wallet's stored choice, advances the
// generation again and clears the bound server wallet. Also for the
// wallet already active.
Result<void> switch_wallet(SecurityCore& core, std::string_view wallet_id);

// The stored descriptions in file order, each with its locally stored
// display name (DisplayNameStore::read under server key A) in place of
// wallet_name when one can be read. Vault errors pass; display-name
// failures never do, and a server key A that does not decode to 32 bytes
// leaves every stored name. Changes no state.
Result<std::vector<PublicWalletInfo>> list_local_wallets(SecurityCore& core);

// The description of the unlocked wallet; without one, the stored
// description of the active wallet when that is watch-only. WalletLocked
// (0) when there is no active wallet or it is a full wallet that is not
// unlocked; vault errors pass. Does not run the guard.
Result<PublicWalletInfo> get_public_wallet_info(SecurityCore& core);

// Removes a stored wallet. Refuses during the password back-off with
// SecurityHoldActive (13) before anything else, and counts a wrong
// password (VaultAuthenticationFailed, 6) like every other password
// check, so the removal is no unthrottled way to guess the password.
// Otherwise the vault's errors pass with the core unchanged (a full
// wallet needs its password and confirmed recovery words). Removing the
// active wallet advances the generation twice, drops the unlocked
// wallet, clears the active and bound identifiers and sets Locked;
// pending creation, restore, send challenge and sync nonce stay. Once a
// full wallet is out of the vault its contact books on this computer go
// too (contacts::remove_contact_books); a failure there is a StorageError
// (17) after the wallet's removal, which stands, with the core changed as
// for a success.
Result<void> remove_local_wallet(SecurityCore& core, std::string_view wallet_id,
                                 SecureString password);

// Records the wallet service's identifier for the active wallet. Runs
// the guard (13 / 0). When local_wallet_id is the active identifier and
// server_wallet_id has the server shape (is_server_wallet_id): refuses
// an unlocked wallet that may not bind with WatchOnlyNotAllowed (10),
// else advances the generation and replaces the bound identifier.
// Otherwise drops the send challenge and the sync nonce and refuses with
// InvalidSigningRequest (9).
Result<void> bind_server_wallet(SecurityCore& core, std::string_view local_wallet_id,
                                std::string_view server_wallet_id);

}  // namespace ombrevale
