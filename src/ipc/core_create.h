// Wallet creation: a generated wallet waits in memory until the user has
// typed back three of its recovery words; only then is it sealed into the
// vault and unlocked. The same confirmation later marks an unlocked
// wallet's backup as verified.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ipc/wallet_results.h"
#include "primitives/secure_memory.h"
#include "security/security_error.h"
#include "wallet/public_wallet_info.h"

namespace ombrevale {

class SecurityCore;

// Starts a new wallet. Drops any pending creation, then refuses, with
// the core otherwise unchanged: during the password back-off
// (SecurityHoldActive, 13); a password of fewer than 12 Unicode scalar
// values or not valid UTF-8 (PasswordTooShort, 5); a name blank after
// trimming Unicode White_Space (InvalidSigningRequest, 9). Then locks
// (lock_wallet), clears the active wallet, advances the generation and
// clears the bound server wallet, so a later failure leaves the core
// locked with no active wallet: generate_wallet's errors, a trimmed name
// over 64 characters (9). The generated wallet, named, words not yet
// confirmed, waits with the password as the pending creation for 900
// seconds; nothing is written to the vault. Returns its description,
// its words and the three positions to confirm.
Result<CreatedWallet> create_wallet(SecurityCore& core, SecureString password,
                                    std::string wallet_name);

// Confirms three recovery words; `words` is wiped on every path.
// With a creation pending, in this order: during the back-off the
// creation is dropped (SecurityHoldActive, 13); past its deadline it is
// dropped (InvalidRecoveryPhrase, 4); another identifier, `indices` not
// exactly the positions handed out in their order, not three words, or
// a word that differs from the phrase's (typed word trimmed, compared
// byte for byte) is 4 with the creation kept. Then the wallet is sealed
// into the vault with backup_verified (vault errors pass, creation kept
// unchanged) and becomes the unlocked, active wallet as after an unlock
// (generation advanced, bound wallet cleared, failure count reset,
// activity recorded, its stored auto-lock choice loaded).
// Without a pending creation, for the unlocked wallet (no guard, no
// back-off): no unlocked wallet is WalletLocked (0); an identifier other
// than the active one, or not three indices and three words, drops the
// send challenge and the sync nonce and is InvalidSigningRequest (9);
// repeated positions, a position 0 or beyond the phrase, or a wrong word
// is 4. Then the stored description gets backup_verified (vault errors
// pass, and the held wallet stays unverified, as the vault does); the
// held wallet follows. Returns the description; state, activity and
// generation unchanged.
Result<PublicWalletInfo> verify_recovery_words(SecurityCore& core, std::string_view wallet_id,
                                               std::span<const std::uint64_t> indices,
                                               std::vector<SecureString> words);

// Drops the pending creation when its wallet has this identifier (byte
// for byte); otherwise nothing. Never fails.
void cancel_wallet_creation(SecurityCore& core, std::string_view wallet_id);

}  // namespace ombrevale
