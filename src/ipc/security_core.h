// The security core: the one place that holds wallet secrets in memory, the
// lock state with idle lock and password back-off, the one-use pending
// flows and the generation counter.
//
// A SecurityCore exists only inside a SharedCore (ipc/shared_core.h) and is
// reached only through the guard object of its lock, so every operation
// below runs with the lock held for its whole duration, slow steps (Argon2id,
// file work) included. Operations are member functions grouped by feature,
// each group in its own source file (core_<feature>.cpp); the fields and the
// small internal steps they share are private and documented here.
//
// Errors are values: every operation returns its result or one
// SecurityError. Password arguments arrive as SecureString by value, so the
// buffer is wiped on every path when the operation returns.
//
// Adding an operation: declare it with its contract in its feature's section
// below, define it as a member in src/ipc/core_<feature>.cpp, and build it
// from the internal steps in the private part (guard, lockout_active,
// register_password_failure, verify_active_password, expire_pending,
// load_wallet_auto_lock, apply_auto_lock, advance_generation,
// purge_unlocked_state, open_session, now, unix_now_ms, random_32_bytes).
// The generation changes only in advance_generation: a new caller is added
// to the list documented there.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "bitcoin/approval.h"
#include "bitcoin/public_account.h"
#include "bitcoin/signing_request.h"
#include "contacts/contact_book.h"
#include "ipc/pending_flows.h"
#include "ipc/poisoning_mutex.h"
#include "ipc/protected_settings.h"
#include "ipc/security_status.h"
#include "ipc/wallet_results.h"
#include "platform/clock.h"
#include "platform/random.h"
#include "primitives/secure_memory.h"
#include "security/activity_state.h"
#include "security/auto_lock_policy.h"
#include "security/security_error.h"
#include "security/server_keys.h"
#include "vault/vault_store.h"
#include "wallet/public_wallet_info.h"
#include "wallet/wallet_keys.h"

namespace ombrevale {

namespace test {
class SecurityCorePeer;
}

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

class SecurityCore {
  public:
    SecurityCore(const SecurityCore&) = delete;
    SecurityCore& operator=(const SecurityCore&) = delete;

    // ===== State and lock policy (core_state.cpp) ============================
    // None of these fails.

    // Locks: drops the pending creation and restore, advances the generation
    // (dropping the pending profile name), drops the unlocked wallet, the
    // send challenge and the auto-lock sync nonce, and sets Locked with no
    // idle lock pending. The active and bound identifiers, the policy in
    // force, the back-off and send_failure_stage stay. Also in Locked.
    void lock_wallet();

    // The same drops as lock_wallet, then SecurityHold: every guarded
    // operation fails with SecurityHoldActive (13) until an operation sets
    // the state itself (unlock, lock, switch, ...).
    void security_event_lock();

    // Expires pending flows, then reports the state: in Locked and
    // SecurityHold, and in Unlocked once the idle limit is reached (which
    // locks), the unlocked state is purged (generation advanced; profile
    // name, unlocked wallet, send challenge and sync nonce dropped; pending
    // creation and restore kept). An Unlocked core inside its limit is
    // reported "UNLOCKED" and left as it is.
    SecurityStatus security_status();

    // The web interface reports user activity: refreshes the idle time
    // while Unlocked within the limit (always with "never"); past the limit
    // marks the idle lock instead; outside Unlocked does nothing.
    void activity_heartbeat();

    // The idle-lock watcher's poll: expires pending flows, marks an idle
    // expiry, and when an idle lock is pending (found now or earlier by the
    // guard, heartbeat or a policy change) clears the mark, runs lock_wallet
    // and returns true. Otherwise returns false.
    bool idle_tick();

    // ===== Wallet sessions (core_session.cpp) ================================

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
    Result<PublicWalletInfo> unlock_wallet(std::string_view wallet_id, SecureString password);

    // Makes another stored wallet active, locked. Reads the vault's list
    // (its errors pass); WalletNotFound (2) when no description has the
    // identifier (nothing changes then). Otherwise runs lock_wallet, sets
    // the active identifier, loads the wallet's stored choice, advances the
    // generation again and clears the bound server wallet. Also for the
    // wallet already active.
    Result<void> switch_wallet(std::string_view wallet_id);

    // The stored descriptions in file order, each with its locally stored
    // display name (DisplayNameStore::read under server key A) in place of
    // wallet_name when one can be read. Vault errors pass; display-name
    // failures never do, and a server key A that does not decode to 32 bytes
    // leaves every stored name. Changes no state.
    Result<std::vector<PublicWalletInfo>> list_local_wallets();

    // The description of the unlocked wallet; without one, the stored
    // description of the active wallet when that is watch-only. WalletLocked
    // (0) when there is no active wallet or it is a full wallet that is not
    // unlocked; vault errors pass. Does not run the guard.
    Result<PublicWalletInfo> get_public_wallet_info();

    // Removes a stored wallet. Refuses during the password back-off with
    // SecurityHoldActive (13) before anything else, and counts a wrong
    // password (VaultAuthenticationFailed, 6) like every other password
    // check, so the removal is no unthrottled way to guess the password.
    // Otherwise the vault's errors pass with the core unchanged (a full
    // wallet needs its password and confirmed recovery words). Removing the
    // active wallet advances the generation twice, drops the unlocked
    // wallet, clears the active and bound identifiers and sets Locked;
    // pending creation, restore, send challenge and sync nonce stay.
    Result<void> remove_local_wallet(std::string_view wallet_id, SecureString password);

    // Records the wallet service's identifier for the active wallet. Runs
    // the guard (13 / 0). When local_wallet_id is the active identifier and
    // server_wallet_id has the server shape (is_server_wallet_id): refuses
    // an unlocked wallet that may not bind with WatchOnlyNotAllowed (10),
    // else advances the generation and replaces the bound identifier.
    // Otherwise drops the send challenge and the sync nonce and refuses with
    // InvalidSigningRequest (9).
    Result<void> bind_server_wallet(std::string_view local_wallet_id,
                                    std::string_view server_wallet_id);

    // ===== Wallet creation (core_create.cpp) =================================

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
    Result<CreatedWallet> create_wallet(SecureString password, std::string wallet_name);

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
    Result<PublicWalletInfo> verify_recovery_words(std::string_view wallet_id,
                                                   std::span<const std::uint64_t> indices,
                                                   std::vector<SecureString> words);

    // Drops the pending creation when its wallet has this identifier (byte
    // for byte); otherwise nothing. Never fails.
    void cancel_wallet_creation(std::string_view wallet_id);

    // ===== Wallet restore (core_restore.cpp) =================================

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
    Result<RestorePreparation> prepare_wallet_restore(SecureString mnemonic,
                                                      SecureString passphrase,
                                                      SecureString password,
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
    Result<PublicWalletInfo> commit_wallet_restore(std::string_view attempt_id,
                                                   std::string_view payload_base64,
                                                   std::string_view signature_base64);

    // Drops the pending restore when its attempt identifier is this one
    // (byte for byte); otherwise nothing. Never fails.
    void cancel_wallet_restore(std::string_view attempt_id);

    // ===== Backups, recovery package, key signatures (core_exports.cpp) ======

    // Longest login challenge signed, in bytes.
    static constexpr std::size_t kMaxAuthChallengeBytes = 4096;

    // A portable backup of the unlocked wallet under `backup_password`
    // (wiped). Back-off and guard first (13 / 0), like every operation on
    // the unlocked wallet; no unlocked wallet is WalletLocked (0); an active
    // wallet other than the unlocked one is InvalidSigningRequest (9); then
    // the vault's export errors (9 for unconfirmed words, 5 for a short
    // password). Changes nothing.
    Result<std::string> export_portable_backup(SecureString backup_password);

    // A portable backup of the unlocked wallet under a fresh recovery key
    // (32 random bytes, padded Base64), returned with that key. Back-off
    // and guard first (13 / 0); no unlocked or no active wallet is 0; an
    // active wallet other than the unlocked one is 9; then the vault
    // password (wiped) is checked as verify_active_password does, a wrong
    // one counting a failure (VaultAuthenticationFailed, 6); then the
    // vault's export errors. Changes nothing else.
    Result<RecoveryPackageExport> export_recovery_package(SecureString vault_password);

    // Stores the BIP39 passphrase of a legacy wallet sealed without it and
    // holds the migrated wallet. Back-off and guard first (13 / 0); no
    // active wallet is 0; the password is checked as verify_active_password
    // does, a wrong one counting a failure (6); then the vault's migration
    // errors pass uncounted (PassphraseMigrationRequired 21; 6 for a
    // passphrase that gives other keys). Records activity; state,
    // generation and back-off otherwise unchanged. Both texts wiped.
    Result<PublicWalletInfo> migrate_bip39_passphrase(SecureString passphrase,
                                                      SecureString password);

    // Imports a watch-only wallet and makes it the active, locked wallet.
    // Drops any pending creation; build_watch_only_wallet's and the vault's
    // errors pass (InvalidWatchOnlyImport 11, WalletAlreadyStored 12, ...)
    // with nothing else changed. Then advances the generation twice, drops
    // the unlocked wallet, clears the bound server wallet and sets Locked.
    // Pending restore, send challenge and sync nonce stay. No guard.
    Result<PublicWalletInfo> import_watch_only_wallet(std::string_view source,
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
    Result<SignatureResult> sign_auth_challenge(std::string_view challenge);

    // The identity key's signature over a recovery-device enrolment. The
    // guard (13 / 0); no unlocked wallet (0); no sign capability (10); a
    // device key other than the unlocked wallet's, byte for byte (9); then
    // WalletKeys::sign_recovery_enrollment's refusals (9). wallet_id is not
    // compared with the active or bound identifier. Changes nothing.
    Result<SignatureResult> sign_recovery_device_enrollment(std::string_view wallet_id,
                                                            std::string_view device_public_key,
                                                            std::string_view nonce,
                                                            std::string_view expires_at);

  private:
    // The two modes of verify_recovery_words.
    Result<PublicWalletInfo> confirm_pending_creation(std::string_view wallet_id,
                                                      std::span<const std::uint64_t> indices,
                                                      std::span<const SecureString> words);
    Result<PublicWalletInfo> confirm_unlocked_backup(std::string_view wallet_id,
                                                     std::span<const std::uint64_t> indices,
                                                     std::span<const SecureString> words);
    // The entry check of operations on the unlocked wallet that the
    // back-off also holds: SecurityHoldActive (13) while it is in force,
    // then the guard.
    Result<void> guard_with_backoff();

  public:
    // ===== Send authorisation and intent signing (core_send.cpp) =============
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
    Result<SecureString> authorize_send(std::string_view binding, SecureString password);

    // Signs a private transfer with the transaction key (padded Base64 of
    // the Ed25519 signature over transaction_intent_text). In order: the
    // intent text (its error), the total debit (total_debit_text), the
    // binding read as JSON and private_binding_matches (invalid otherwise);
    // verify_send_authorization with "private"; no unlocked wallet: 0; no
    // `can_sign`, no bound server wallet or one other than the intent's
    // sender: invalid (after the capability was spent).
    Result<std::string> sign_authorized_transaction(const btc::TransactionIntent& intent,
                                                    std::string_view binding,
                                                    std::string_view capability,
                                                    std::string_view authorization);

    // The same for a pooled withdrawal (withdrawal_intent_text,
    // pooled_binding_matches, kind "pooled", capability `can_withdraw`).
    Result<std::string> sign_authorized_bitcoin_withdrawal(
        const btc::BitcoinWithdrawalIntent& intent, std::string_view binding,
        std::string_view capability, std::string_view authorization);

    // Signs a balance-route payload's bytes exactly as received with the
    // device key. In order, invalid unless: the payload is 1 to 16384 bytes;
    // the binding is JSON with `kind` "balance_route" and a `walletId` that
    // matches the bound server wallet (binding_wallet_matches_bound); it has
    // an expiry (parse_binding_expiry) after the wall clock's now (whose
    // error passes); then verify_send_authorization with "balance_route"; no
    // unlocked wallet: 0; no `can_withdraw`: invalid; validate_send_binding
    // of the payload against the binding and the device key.
    Result<std::string> sign_authorized_canonical_authorization(std::string_view canonical_payload,
                                                                std::string_view binding,
                                                                std::string_view capability,
                                                                std::string_view authorization);

    // Signs a PSBT the wallet service prepared and approved; returns it
    // partially signed, as standard Base64. Records in send_failure_stage,
    // which starts at 255: match_binding_to_approval (9, or 20 for a
    // mismatch) before anything is spent; verify_send_authorization with the
    // binding's kind (which records its own stage); no unlocked wallet: 0;
    // no `can_sign`: WatchOnlyNotAllowed (10); no bound server wallet:
    // invalid; sign_approved_psbt with the wallet's phrase and passphrase.
    // A failure that left 255 records approved_send_failure_stage of its
    // error. A wallet flagged for passphrase migration is not refused here.
    Result<std::string> sign_authorized_approved_bitcoin(const bitcoin::ApprovalEnvelope& envelope,
                                                         std::string_view psbt,
                                                         std::string_view binding,
                                                         std::string_view capability,
                                                         std::string_view authorization);

    // The stage the last send signing recorded (server_auth::send_stage; 255
    // for none), reset to 255. The approved-send command answers its code
    // (server_auth::send_failure_code) instead of the error's text.
    std::uint8_t take_send_failure_stage();

    // The public BIP84 account of the unlocked wallet on `network`
    // ("mainnet", "signet", "regtest"). The guard (13 / 0, not activity); no
    // unlocked wallet: 0; a wallet flagged for passphrase migration:
    // PassphraseMigrationRequired (21); then export_public_bitcoin_account
    // (20 "unknown bitcoin network", 20 "invalid recovery phrase", 19).
    Result<bitcoin::PublicBitcoinAccount> get_public_bitcoin_account(std::string_view network);

  private:
    // Checks the wallet service's token for `binding` and spends the
    // capability, recording the stage of a failure in send_failure_stage
    // (255 on success). In order: send_failure_stage := 255; the guard,
    // whose refusal also purges the unlocked state (generation advanced;
    // profile name, unlocked wallet, capability and sync nonce dropped) and
    // records 11; server_auth::check_send_authorization against the bound
    // server wallet, `expected_kind`, server key C and the wall clock (its
    // stage and error); then the capability is taken out and the auto-lock
    // sync nonce dropped, whatever follows, and one that is missing or fails
    // challenge_matches records 7 (invalid). A failure before that last step
    // leaves the capability for a corrected request.
    Result<void> verify_send_authorization(std::string_view capability, std::string_view binding,
                                           std::string_view authorization,
                                           std::string_view expected_kind);

  public:
    // ===== Profile name (core_profile.cpp) ===================================
    // A display-name change is proven to the wallet service with the password
    // and the device key, then granted by the service under server key A.

    // The desktop's proof for a display-name change. `generation_snapshot` is
    // generation() as the caller read it before its asynchronous part. Checks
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
        std::uint64_t generation_snapshot, std::string_view proof,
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
    Result<std::string> apply_profile_name(std::string_view name, std::string_view salt,
                                           std::string_view payload, std::string_view signature);

    // Abandons a half-finished exchange (every page load calls it): advances
    // the generation, which drops the pending request. Any state; never fails.
    void cancel_profile_name();

    // The name to show for the unlocked wallet: its stored, verified display
    // name, else its wallet_name. The guard (13 / 0); no session (0); server
    // key A does not decode (9); the display-name store's read errors.
    Result<std::string> profile_display_name();

    // ===== Auto-lock policy (core_auto_lock.cpp) =============================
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
    Result<void> set_auto_lock_policy(AutoLockPolicy policy);

    // Hands out a fresh sync nonce (64 lowercase hex digits), replacing any
    // earlier one. The guard (13 / 0); no bound server wallet or no session
    // is WalletLocked (0).
    Result<std::string> begin_auto_lock_policy_sync();

    // The device key's signature (padded standard Base64) over a proof text
    // the service sends before it signs "never". Checks in order: the text
    // (read_auto_lock_proof: tag, length, JSON, expiry, bound server wallet;
    // 9); the password (verify_active_password: 6 for a wrong or blank one,
    // counted towards the back-off; 13 during back-off or hold; 0; vault
    // errors); the guard; the re-opened wallet has can_authenticate and is
    // the device key the proof names (9). Leaves no state; the sync nonce is
    // not looked at. `password` is wiped on return.
    Result<std::string> sign_auto_lock_proof(std::string_view proof, SecureString password);

    // sign_auto_lock_proof with its error turned into a refusal:
    // PasswordIncorrect exactly for 6, SecurityHold exactly for 13, Rejected
    // for every other (auto_lock_refusal_code gives the texts).
    Expected<std::string, ProofRefusal> prove_auto_lock_never(std::string_view proof,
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
    Result<void> apply_signed_auto_lock_policy(std::string_view payload,
                                               std::string_view signature);

    // ===== Contact book (core_contacts.cpp) ==================================
    // The contact-book commands reach the store only for exactly the
    // session's wallet, server wallet and device key. Answers are texts:
    // every refusal of the access check is Unavailable ("unavailable"), so
    // it does not tell a locked wallet from a mismatched identifier; the
    // store's own answers pass unchanged. Neither refreshes the activity time.

    // The session, when all hold (identifiers compared byte for byte): no
    // back-off in force; the guard passes (Unlocked within the idle limit; a
    // passed limit marks the core locked as the guard does); a session; the
    // active and bound identifiers are `local_wallet_id` and
    // `server_wallet_id`; the session's wallet_id and device_public_key are
    // `local_wallet_id` and `device_public_key`; a full wallet with
    // can_bind_server. Otherwise Unavailable, with nothing else changed. The
    // pointer is valid while the lock is held and the session unchanged.
    Expected<const UnlockedWallet*, contacts::ContactError> check_contacts_access(
        std::string_view local_wallet_id, std::string_view server_wallet_id,
        std::string_view device_public_key);

    // The session's book as compact JSON text (contacts::read_contact_book),
    // after check_contacts_access.
    Expected<SecureString, contacts::ContactError> read_contacts_v2(
        std::string_view local_wallet_id, std::string_view server_wallet_id,
        std::string_view device_public_key);

    // Replaces the session's book (contacts::write_contact_book) after
    // check_contacts_access and answers the book as stored. `contacts` is
    // wiped on every path, a refused access included.
    Expected<SecureString, contacts::ContactError> write_contacts_v2(
        std::string_view local_wallet_id, std::string_view server_wallet_id,
        std::string_view device_public_key, std::optional<std::string_view> expected,
        SecureString contacts);

    // ===== Read-only views ===================================================

    // The change counter; a two-step operation compares it across its steps.
    std::uint64_t generation() const { return generation_; }
    LockState lock_state() const { return activity_.state; }

  private:
    friend class PoisoningMutex<SecurityCore>;
    friend class test::SecurityCorePeer;

    // The initial state: Locked, "15m" in force, no back-off, generation 0,
    // send_failure_stage 255, nothing pending. Never reads the vault.
    SecurityCore(VaultStore vault, CoreServices services);

    // ----- Internal steps shared by the operations (core_state.cpp) ---------

    // The session guard of operations that need the unlocked wallet: 13 in
    // SecurityHold, 0 in Locked, and 0 with the idle lock marked when the
    // idle limit has been reached. Never counts as activity.
    Result<void> guard();

    // Puts a policy into force: locks (marks the idle lock) when the old
    // policy's limit has been reached while Unlocked, then sets the policy
    // and records activity.
    void apply_auto_lock(AutoLockPolicy policy);

    // Counts a wrong password (saturating at 255) and starts the back-off of
    // min(count, 10)² seconds. Called on VaultAuthenticationFailed (6) from
    // every password check against the vault, and from nothing else.
    void register_password_failure();

    // The lockout test, made before anything that touches a password: true
    // while the back-off is in force. A refused attempt is not counted.
    bool lockout_active() const;

    // Drops pending flows whose deadline has passed, in this order: the
    // profile name (advancing the generation), the creation, the restore.
    // The send challenge is tested where it is used.
    void expire_pending();

    // Puts the wallet's stored auto-lock choice into force (apply_auto_lock):
    // a stored "never" and any failure to read the choice become "15m".
    void load_wallet_auto_lock(std::string_view wallet_id);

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
    void advance_generation();

    // The status clean-up: advance_generation, then drops the unlocked
    // wallet, the send challenge and the auto-lock sync nonce. Pending
    // creation and restore stay; the state is not changed here.
    void purge_unlocked_state();

    // Makes `wallet` the unlocked, active wallet, as a successful unlock, a
    // confirmed creation and a committed restore do: active identifier :=
    // wallet_id, the wallet's stored choice loaded, generation advanced,
    // bound server wallet cleared, send challenge and sync nonce dropped,
    // the wallet held (a previous one wiped), Unlocked with no idle lock
    // pending, failure count reset, activity recorded. Returns a copy of the
    // wallet's description.
    PublicWalletInfo open_session(std::string_view wallet_id, UnlockedWallet wallet);

    // Re-checks the vault password of the active wallet for the operations
    // that demand it. In this order: back-off (13), the guard (13 / 0), a
    // password that is empty after trimming Unicode White_Space
    // (VaultAuthenticationFailed 6, not counted, vault not read), no active
    // wallet (0), then the vault opens the active wallet with the untrimmed
    // password: a wrong one counts a failure and gives 6, other errors pass.
    // Returns a second, independent copy of the wallet; changes no other
    // state (no reset of the failure count, no activity).
    Result<UnlockedWallet> verify_active_password(SecureString password);

    // The monotonic now.
    MonotonicInstant now() const { return services_.clock->monotonic_now(); }
    // Wall-clock Unix milliseconds now (unix_ms_of); a wall clock outside
    // that range is InvalidSigningRequest (9), the only way it fails.
    Result<std::int64_t> unix_now_ms() const;
    // 32 bytes from the core's cryptographically secure random source.
    SecureBytes random_32_bytes();

    // ----- State, in this order ---------------------------------------------
    VaultStore vault_;
    std::optional<PendingCreation> pending_creation_;
    std::optional<UnlockedWallet> unlocked_wallet_;
    std::optional<std::string> active_wallet_id_;
    std::optional<std::string> bound_server_wallet_id_;
    std::optional<PendingSendChallenge> pending_send_challenge_;
    std::optional<std::string> auto_lock_sync_nonce_;
    std::optional<PendingProfileName> pending_profile_name_;
    std::optional<PendingRestore> pending_restore_;
    ActivityState activity_;
    std::uint64_t generation_ = 0;
    // Stage at which the last send signing failed; 255 means none.
    std::uint8_t send_failure_stage_ = 255;

    // ----- Injected ---------------------------------------------------------
    CoreServices services_;
};

}  // namespace ombrevale
