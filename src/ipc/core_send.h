// The send chain: the one-use capability after the user re-entered the
// password, the check of the wallet service's send authorisation that
// spends it, and the four signing operations that need both.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "bitcoin/approval.h"
#include "bitcoin/public_account.h"
#include "bitcoin/signing_request.h"
#include "primitives/secure_memory.h"
#include "security/security_error.h"
#include "security/send_failure_stage.h"

namespace ombrevale {

class SecurityCore;

// Nothing leaves the wallet unless the user re-entered the password for
// a send binding (authorize_send, which hands out a one-use capability)
// and the wallet service signed a token for the same binding with server
// key C. Each signing operation first ties its request to the binding,
// then spends the capability in verify_send_authorization, then checks
// the unlocked wallet, and only then signs. "Invalid" below means
// InvalidSigningRequest (9).

// Hands out the capability for `binding`: standard padded Base64 of 32
// random bytes (44 characters), kept with the binding hash and the
// active wallet for 120 seconds, replacing any earlier one. In order: a
// binding blank after trimming Unicode White_Space is invalid (the
// password is not looked at); verify_active_password, its error
// unchanged (back-off 13, guard 13 / 0, blank password 6, no active
// wallet 0, wrong password 6 counted); a binding that is not JSON is
// invalid and leaves an earlier capability in place.
Result<SecureString> authorize_send(SecurityCore& core, std::string_view binding,
                                    SecureString password);

// Signs a private transfer with the transaction key (padded Base64 of
// the Ed25519 signature over transaction_intent_text). In order: the
// intent text (its error), the total debit (total_debit_text), the
// binding read as JSON and private_binding_matches (invalid otherwise);
// verify_send_authorization with "private"; no unlocked wallet: 0; no
// `can_sign`, no bound server wallet or one other than the intent's
// sender: invalid (after the capability was spent).
Result<std::string> sign_authorized_transaction(SecurityCore& core,
                                                const btc::TransactionIntent& intent,
                                                std::string_view binding,
                                                std::string_view capability,
                                                std::string_view authorization);

// The same for a pooled withdrawal (withdrawal_intent_text,
// pooled_binding_matches, kind "pooled", capability `can_withdraw`).
Result<std::string> sign_authorized_bitcoin_withdrawal(SecurityCore& core,
                                                       const btc::BitcoinWithdrawalIntent& intent,
                                                       std::string_view binding,
                                                       std::string_view capability,
                                                       std::string_view authorization);

// Signs a balance-route payload's bytes exactly as received with the
// device key. In order, invalid unless: the payload is 1 to 16384 bytes;
// the binding is JSON with `kind` "balance_route" and a `walletId` that
// matches the bound server wallet (binding_wallet_matches_bound); it has
// an expiry (parse_binding_expiry) after the wall clock's now (whose
// error passes); then verify_send_authorization with "balance_route"; no
// unlocked wallet: 0; no `can_withdraw`: invalid; validate_send_binding
// of the payload against the binding and the device key.
Result<std::string> sign_authorized_canonical_authorization(SecurityCore& core,
                                                            std::string_view canonical_payload,
                                                            std::string_view binding,
                                                            std::string_view capability,
                                                            std::string_view authorization);

// Signs a PSBT the wallet service prepared and approved; returns it
// partially signed, as standard Base64. Records in send_failure_stage,
// which starts at None: match_binding_to_approval (9, or 20 for a
// mismatch) before anything is spent; verify_send_authorization with the
// binding's kind (which records its own stage); no unlocked wallet: 0;
// no `can_sign`: WatchOnlyNotAllowed (10); no bound server wallet:
// invalid; sign_approved_psbt with the wallet's phrase and passphrase.
// A failure that left None records approved_send_failure_stage of its
// error. A wallet flagged for passphrase migration is not refused here.
Result<std::string> sign_authorized_approved_bitcoin(
    SecurityCore& core, const bitcoin::ApprovalEnvelope& envelope, std::string_view psbt,
    std::string_view binding, std::string_view capability, std::string_view authorization);

// The stage the last send signing recorded (None for none), reset to None.
// The approved-send command answers its code (send_failure_code) instead
// of the error's text.
SendFailureStage take_send_failure_stage(SecurityCore& core);

// The public BIP84 account of the unlocked wallet on `network`
// ("mainnet", "signet", "regtest"). The guard (13 / 0, not activity); no
// unlocked wallet: 0; a wallet flagged for passphrase migration:
// PassphraseMigrationRequired (21); then export_public_bitcoin_account
// (20 "unknown bitcoin network", 20 "invalid recovery phrase", 19).
Result<bitcoin::PublicBitcoinAccount> get_public_bitcoin_account(SecurityCore& core,
                                                                 std::string_view network);

// The step the four signing operations share (not a command of its own):
// checks the wallet service's token for `binding` and spends the
// capability, recording the stage of a failure in send_failure_stage
// (None on success). In order: send_failure_stage := None; the guard,
// whose refusal also purges the unlocked state (generation advanced;
// profile name, unlocked wallet, capability and sync nonce dropped) and
// records WalletLocked; server_auth::check_send_authorization against the bound
// server wallet, `expected_kind`, server key C and the wall clock (its
// stage and error); then the capability is taken out and the auto-lock
// sync nonce dropped, whatever follows, and one that is missing or fails
// challenge_matches records CapabilityInvalid (invalid). A failure before that last step
// leaves the capability for a corrected request.
Result<void> verify_send_authorization(SecurityCore& core, std::string_view capability,
                                       std::string_view binding, std::string_view authorization,
                                       std::string_view expected_kind);

}  // namespace ombrevale
