// Changing the auto-lock choice: the user's timed choices directly, and any
// choice, "never" included, only inside a policy the wallet service signed
// for this session's one-use nonce; plus the password proof the service asks
// for before it vouches for "never".
#pragma once

#include <string>
#include <string_view>

#include "ipc/protected_settings.h"
#include "primitives/result.h"
#include "primitives/secure_memory.h"
#include "security/auto_lock_policy.h"
#include "security/security_error.h"

namespace ombrevale {

class SecurityCore;

// The user sets a timed choice directly; "never" comes only inside a
// policy the wallet service signed with server key A for this session's
// one-use sync nonce. A stored "never" is not loaded when a wallet is
// next opened (load_wallet_auto_lock).

// Sets a timed choice for the active wallet. The guard (13 / 0); "never"
// is InvalidSigningRequest (9) with nothing changed; otherwise the sync
// nonce is dropped, and a choice equal to the one in force succeeds
// without storing or counting as activity; no active wallet is
// WalletNotFound (2); the vault's errors pass (the choice in force then
// stays); on success stores it and puts it into force (apply_auto_lock).
Result<void> set_auto_lock_policy(SecurityCore& core, AutoLockPolicy policy);

// Hands out a fresh sync nonce (64 lowercase hex digits), replacing any
// earlier one. The guard (13 / 0); no bound server wallet or no session
// is WalletLocked (0).
Result<std::string> begin_auto_lock_policy_sync(SecurityCore& core);

// The device key's signature (padded standard Base64) over a proof text
// the service sends before it signs "never". Checks in order: the text
// (read_auto_lock_proof: tag, length, JSON, expiry, bound server wallet;
// 9); the password (verify_active_password: 6 for a wrong or blank one,
// counted towards the back-off; 13 during back-off or hold; 0; vault
// errors); the guard; the re-opened wallet has can_authenticate and is
// the device key the proof names (9). Leaves no state; the sync nonce is
// not looked at. `password` is wiped on return.
Result<std::string> sign_auto_lock_proof(SecurityCore& core, std::string_view proof,
                                         SecureString password);

// sign_auto_lock_proof with its error turned into a refusal:
// PasswordIncorrect exactly for 6, SecurityHold exactly for 13, Rejected
// for every other (auto_lock_refusal_code gives the texts).
Expected<std::string, ProofRefusal> prove_auto_lock_never(SecurityCore& core,
                                                          std::string_view proof,
                                                          SecureString password);

// Puts a signed policy (any of the four choices) into force for the
// active wallet. Refuses, in order: the guard (13 / 0); no sync nonce
// (9); the signature and encodings (verify_auto_lock_policy_statement,
// 9); the wall clock; no session (0); the content against the nonce,
// bound server wallet, session device key and time
// (check_auto_lock_policy_statement, 9); no active wallet (0); the guard
// again. Every refusal so far keeps the nonce. Then the nonce is
// consumed; a choice equal to the one in force changes nothing else;
// another is stored (the vault's error passes, the nonce stays consumed)
// and put into force (apply_auto_lock).
Result<void> apply_signed_auto_lock_policy(SecurityCore& core, std::string_view payload,
                                           std::string_view signature);

}  // namespace ombrevale
