// Wallet restore: a wallet derived from its recovery phrase waits in memory
// until the wallet service grants the restore, with a statement signed by
// server key B over the hash of the request the wallet's identity key
// signed. Nothing reaches the vault before the grant holds.
#pragma once

#include <string>
#include <string_view>

#include "ipc/wallet_results.h"
#include "primitives/secure_memory.h"
#include "security/security_error.h"
#include "wallet/public_wallet_info.h"

namespace ombrevale {

class SecurityCore;

// Derives the wallet to restore and returns the request the wallet
// service must grant. Drops any pending creation and restore, then:
// back-off (SecurityHoldActive, 13); derive_wallet's errors
// (InvalidRecoveryPhrase, 4, ...); a bad name (9); the vault's listing
// errors; a wallet already stored (WalletAlreadyStored, 12); the wall
// clock's (9). Keeps the wallet (named, backup_verified) with the
// password for 300 seconds as the pending restore, under a fresh attempt
// identifier and the SHA-256 of the request text, which expires 300000
// ms after the wall-clock now. Returns the attempt identifier, the
// request text, the identity key's signature over it and its expiry.
// `mnemonic` and `passphrase` are wiped on every path, `password` on
// every failure. Runs no guard.
Result<RestorePreparation> prepare_wallet_restore(SecurityCore& core, SecureString mnemonic,
                                                  SecureString passphrase, SecureString password,
                                                  std::string wallet_name);

// Stores and unlocks the pending wallet under the wallet service's
// grant. Drops any pending creation. Every refusal is
// InvalidSigningRequest (9): server key B not 32 bytes of hex, and no
// pending restore with this attempt identifier, leave the pending
// restore; every later one consumes it: back-off, deadline passed, a
// grant open_restore_grant refuses (sizes, Base64, strict Ed25519 under
// key B, shape), or terms check_restore_grant refuses. Then the vault
// stores the wallet (its errors pass) and it becomes the unlocked,
// active wallet as after an unlock. Runs no guard.
Result<PublicWalletInfo> commit_wallet_restore(SecurityCore& core, std::string_view attempt_id,
                                               std::string_view payload_base64,
                                               std::string_view signature_base64);

// Drops the pending restore when its attempt identifier is this one
// (byte for byte); otherwise nothing. Never fails.
void cancel_wallet_restore(SecurityCore& core, std::string_view attempt_id);

}  // namespace ombrevale
