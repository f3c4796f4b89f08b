// The profile-name exchange: the desktop's password proof for a display-name
// change, the wallet service's grant that completes it, its cancellation,
// and the name shown for the unlocked wallet.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "ipc/protected_settings.h"
#include "primitives/result.h"
#include "primitives/secure_memory.h"
#include "security/security_error.h"

namespace ombrevale {

class SecurityCore;

// A display-name change is proven to the wallet service with the password
// and the device key, then granted by the service under server key A.

// The desktop's proof for a display-name change. `generation_snapshot` is
// core.generation as the caller read it before its asynchronous part. Checks
// in order: server key A decodes (else Rejected, nothing else changes);
// the snapshot is the current generation (else Rejected, the state left
// as it is); then the pending profile name is dropped, so any later
// refusal leaves none; the guard; the service's challenge signature over
// the proof text and its JSON (verify_profile_name_challenge); the name
// and salt (name_commitment); the proof's expiry, server wallet and
// commitment (check_profile_name_proof); the password
// (verify_active_password: a wrong one counts towards the back-off); the
// guard again; a full wallet with can_authenticate, active, whose device
// key the proof and the session both name; the proof still unexpired.
// Then signs the proof text, a line feed and a fresh nonce with the device
// key and keeps a PendingProfileName (its expiry that of the proof, on
// the monotonic clock, at most 125 s ahead). Refusals: PasswordIncorrect
// exactly for VaultAuthenticationFailed (6), SecurityHold exactly for
// SecurityHoldActive (13, back-off or hold), Rejected for every other
// (profile_refusal_code gives the texts). `password` is wiped on return.
Expected<ProfileNameProof, ProofRefusal> prove_profile_name(
    SecurityCore& core, std::uint64_t generation_snapshot, std::string_view proof,
    std::string_view challenge_signature, std::string_view name, std::string_view salt,
    SecureString password);

// Completes the exchange with the service's grant and stores the name
// with DisplayNameStore::write; answers a copy of `name`. Refuses, in
// order: server key A does not decode (9); the guard (13 / 0); the
// back-off (13); no pending request (9). The pending request is consumed
// from here on, whatever follows: it has expired (9); the grant does not
// verify (verify_profile_name_grant, 9); the wall clock fails (9); no
// session (0); the session is not a full wallet, not the active one, the
// grant names another server wallet or device key, is out of time
// (profile_name_grant_in_time), or another proof hash or commitment than
// the pending request (9); `name` and `salt` are invalid or not the
// grant's commitment (9); then the store's errors. Changes neither the
// generation nor the activity time.
Result<std::string> apply_profile_name(SecurityCore& core, std::string_view name,
                                       std::string_view salt, std::string_view payload,
                                       std::string_view signature);

// Abandons a half-finished exchange (every page load calls it): advances
// the generation, which drops the pending request. Any state; never fails.
void cancel_profile_name(SecurityCore& core);

// The name to show for the unlocked wallet: its stored, verified display
// name, else its wallet_name. The guard (13 / 0); no session (0); server
// key A does not decode (9); the display-name store's read errors.
Result<std::string> profile_display_name(SecurityCore& core);

}  // namespace ombrevale
