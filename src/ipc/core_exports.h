// The remaining operations on the unlocked wallet and its keys: the two
// exports, the passphrase migration, the watch-only import and the two
// signatures made with the wallet's own keys.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "ipc/wallet_results.h"
#include "primitives/secure_memory.h"
#include "security/security_error.h"
#include "wallet/public_wallet_info.h"

namespace ombrevale {

class SecurityCore;

// Longest login challenge signed, in bytes.
inline constexpr std::size_t kMaxAuthChallengeBytes = 4096;

// A portable backup of the unlocked wallet under `backup_password`. The
// backup hands every key out under a password of the caller's choosing, so
// the vault password is asked too: back-off and guard first (13 / 0); no
// unlocked wallet is WalletLocked (0); an active wallet other than the
// unlocked one is InvalidSigningRequest (9); then `vault_password` is
// checked as verify_active_password does, a wrong one counting a failure
// and starting the back-off (VaultAuthenticationFailed, 6; a blank one is
// 6 uncounted); then the vault's export errors (9 for unconfirmed words, 5
// for a short backup password). Both passwords are wiped on every path.
// Changes nothing but the failure count.
Result<std::string> export_portable_backup(SecurityCore& core, SecureString backup_password,
                                           SecureString vault_password);

// A portable backup of the unlocked wallet under a fresh recovery key
// (32 random bytes, padded Base64), returned with that key. Back-off
// and guard first (13 / 0); no unlocked or no active wallet is 0; an
// active wallet other than the unlocked one is 9; then the vault
// password (wiped) is checked as verify_active_password does, a wrong
// one counting a failure (VaultAuthenticationFailed, 6); then the
// vault's export errors. Changes nothing else.
Result<RecoveryPackageExport> export_recovery_package(SecurityCore& core,
                                                      SecureString vault_password);

// Stores the BIP39 passphrase of a legacy wallet sealed without it and
// holds the migrated wallet. Back-off and guard first (13 / 0); no
// active wallet is 0; the password is checked as verify_active_password
// does, a wrong one counting a failure (6); then the vault's migration
// errors pass uncounted (PassphraseMigrationRequired 21; 6 for a
// passphrase that gives other keys). Records activity; state,
// generation and back-off otherwise unchanged. Both texts wiped.
Result<PublicWalletInfo> migrate_bip39_passphrase(SecurityCore& core, SecureString passphrase,
                                                  SecureString password);

// Imports a watch-only wallet and makes it the active, locked wallet.
// Drops any pending creation; build_watch_only_wallet's and the vault's
// errors pass (InvalidWatchOnlyImport 11, WalletAlreadyStored 12, ...)
// with nothing else changed. Then advances the generation twice, drops
// the unlocked wallet, clears the bound server wallet and sets Locked.
// Pending restore, send challenge and sync nonce stay. No guard.
Result<PublicWalletInfo> import_watch_only_wallet(SecurityCore& core, std::string_view source,
                                                  std::string_view source_format,
                                                  std::string_view network,
                                                  std::string wallet_name);

// The device key's signature over exactly the challenge's bytes.
// Refuses, before anything else, a challenge that begins with the tag
// line of an auto-lock proof ("OMBREVALE-AUTO-LOCK-PROOF-v1\n") or a
// profile-name proof ("OMBREVALE-PROFILE-NAME-PROOF-v1\n"), or whose
// first character after any Unicode White_Space and byte-order marks
// (U+FEFF) is "{" (the device key's authorisations are JSON objects):
// InvalidSigningRequest (9). Then the
// guard (13 / 0); an empty challenge or one over 4096 bytes (9); no
// unlocked wallet (0); no authenticate capability (WatchOnlyNotAllowed,
// 10). Changes nothing.
Result<SignatureResult> sign_auth_challenge(SecurityCore& core, std::string_view challenge);

// The identity key's signature over a recovery-device enrolment. The
// guard (13 / 0); no unlocked wallet (0); no sign capability (10); a
// device key other than the unlocked wallet's, byte for byte (9); then
// WalletKeys::sign_recovery_enrollment's refusals (9). wallet_id is not
// compared with the active or bound identifier. Changes nothing.
Result<SignatureResult> sign_recovery_device_enrollment(SecurityCore& core,
                                                        std::string_view wallet_id,
                                                        std::string_view device_public_key,
                                                        std::string_view nonce,
                                                        std::string_view expires_at);

}  // namespace ombrevale
