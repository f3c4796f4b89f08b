/*
 * Runs the 34 synchronous commands. Each body takes its decoded arguments out of Arguments, runs
 * one core operation while the core is held through locked or locked_void, and turns the outcome
 * into an Answer with a writer from replies.h. Failures travel as wiping texts: a SecurityError
 * becomes its to_string text, an unavailable core becomes kCoreUnavailableText, and a refused
 * password becomes the policy's text. run_sync_body looks the name up in kBodies and aborts on a
 * miss, so callers ask has_sync_body first. lock_wallet, security_event_lock and switch_wallet
 * also emit a security event, and only after they succeed.
 */
#include "main/commands/sync_bodies.h"

#include <array>
#include <cstdlib>
#include <string>
#include <type_traits>
#include <utility>

#include "ipc/core_auto_lock.h"
#include "ipc/core_create.h"
#include "ipc/core_exports.h"
#include "ipc/core_profile.h"
#include "ipc/core_restore.h"
#include "ipc/core_send.h"
#include "ipc/core_session.h"
#include "main/commands/replies.h"
#include "main/core_hold.h"
#include "main/password_policy.h"
#include "main/window_hooks.h"
#include "security/send_failure_stage.h"

namespace ombrevale::shell {

namespace {

// What every body works with besides its arguments.
struct Frame {
    // Handed to hold_core on every locked call.
    SharedCore& shared;
    // Both members are references to the caller's objects, which is enough because a Frame lives
    // only for one run_sync_body call.
    const webview::AppHandle& app;
};

template <class T>
using Outcome = Expected<T, SecureString>;

// Moves the error's text into wiping storage, so the message leaves by the same path as other
// secret-bearing failures.
SecureString message_of(const SecurityError& error) {
    return SecureString::take(error.to_string());
}

// Converts a core Result into an Outcome. A void result becomes an empty success; otherwise the
// value is moved out, not copied.
template <class T>
Outcome<T> outcome_of(Result<T> result) {
    if (!result) return unexpected(message_of(result.error()));
    if constexpr (std::is_void_v<T>) {
        return {};
    } else {
        return std::move(*result);
    }
}

// Steps 2 to 6: the lock, the one call (which answers a Result), the
// error's message, the lock released before the outcome is looked at.
template <class Call>
auto locked(const Frame& f, Call&& call)
    -> Outcome<typename std::invoke_result_t<Call&, SecurityCore&>::value_type> {
    // The holder lives until this function returns, so the core stays held through the call and
    // outcome_of and is released before the caller's reply writer runs. The return type is the
    // value_type of the call's Result; a call returning Result<PublicWalletInfo> gives
    // Outcome<PublicWalletInfo>.
    auto core = hold_core(f.shared, f.app);
    // When no core can be held, the operation never runs and the answer is the fixed unavailable
    // text.
    if (!core) return unexpected(SecureString(kCoreUnavailableText));
    return outcome_of(call(**core));
}

// The same for an operation that cannot fail and answers nothing.
template <class Call>
Outcome<void> locked_void(const Frame& f, Call&& call) {
    // Wraps the call in a lambda that always returns success, so the only failure left is an
    // unavailable core.
    return locked(f, [&](SecurityCore& core) -> Result<void> {
        call(core);
        return {};
    });
}

// Step 8: the value through its reply writer; an error as it is.
template <class T, class Write>
Answer reply(Outcome<T>&& outcome, Write&& write) {
    // An error passes through unchanged and the writer never runs. A void outcome calls the writer
    // with no argument (null_reply). Otherwise the value is moved into the writer, so by-value
    // writers such as created_wallet_reply or backup_reply wipe it once written.
    if (!outcome) return unexpected(std::move(outcome).error());
    if constexpr (std::is_void_v<T>) {
        return write();
    } else {
        return write(std::move(*outcome));
    }
}

Answer null_answer(Outcome<void> outcome) {
    return reply(std::move(outcome), null_reply);
}

Answer text_answer(Outcome<std::string> outcome) {
    return reply(std::move(outcome), [](const std::string& text) { return text_reply(text); });
}

// The core answers the signature as plain text here, and the lambda builds the SignatureResult
// around it before writing.
Answer signature_answer(Outcome<std::string> outcome) {
    return reply(std::move(outcome),
                 [](std::string signature) { return signature_reply({std::move(signature)}); });
}

Answer wallet_info_answer(Outcome<PublicWalletInfo> outcome) {
    return reply(std::move(outcome), wallet_info_reply);
}

// Step 7; the lock is free by now. The command's answer does not depend on
// whether the pages got the event.
void emit_security_event(const webview::AppHandle& app, std::string_view payload) {
    // Both the emit result and any exception are discarded, so a failed event never turns a
    // successful command into a failure.
    try {
        (void)app.runtime().emit(kSecurityEvent, payload);
    } catch (...) {
    }
}

// Step 1. The confirmation is taken by value and so wiped when the check
// returns, whatever it answered.
Outcome<void> check_policy(const SecureString& password, SecureString confirmation) {
    // Only views are passed. The confirmation parameter itself is wiped when this returns, and a
    // refusal's text moves into wiping storage.
    auto checked = check_password_policy(password.view(), confirmation.view());
    if (!checked) return unexpected(SecureString::take(std::move(checked).error()));
    return {};
}

// A plain std::string copy for operations that take a wallet name by std::string rather than by
// view.
std::string plain(const SecureString& text) {
    return std::string(text.view());
}

// ----- Lock state -----------------------------------------------------------------

Answer lock_wallet_body(const Frame& f, Arguments&) {
    // The event is emitted only on success and only after locked_void has returned, so the lock is
    // already free.
    auto done = locked_void(f, [](SecurityCore& core) { lock_wallet(core); });
    if (done) emit_security_event(f.app, kLockedPayload);
    return null_answer(std::move(done));
}

Answer security_event_lock_body(const Frame& f, Arguments&) {
    // The same shape as lock_wallet_body, except that the payload is kSecurityHoldPayload.
    auto done = locked_void(f, [](SecurityCore& core) { security_event_lock(core); });
    if (done) emit_security_event(f.app, kSecurityHoldPayload);
    return null_answer(std::move(done));
}

Answer security_status_body(const Frame& f, Arguments&) {
    return reply(
        locked(f,
               [](SecurityCore& core) -> Result<SecurityStatus> { return security_status(core); }),
        security_status_reply);
}

Answer activity_heartbeat_body(const Frame& f, Arguments&) {
    return null_answer(locked_void(f, [](SecurityCore& core) { activity_heartbeat(core); }));
}

// ----- Stored wallets ---------------------------------------------------------------

Answer unlock_wallet_body(const Frame& f, Arguments& a) {
    // The id is passed as a view and stays here; the password is moved into the operation, so the
    // last holder wipes it.
    const SecureString wallet_id = a.take_text("walletId");
    SecureString password = a.take_text("password");
    return wallet_info_answer(locked(f, [&](SecurityCore& core) {
        return unlock_wallet(core, wallet_id.view(), std::move(password));
    }));
}

Answer switch_wallet_body(const Frame& f, Arguments& a) {
    const SecureString wallet_id = a.take_text("walletId");
    auto done =
        locked(f, [&](SecurityCore& core) { return switch_wallet(core, wallet_id.view()); });
    // A successful switch announces the same locked payload as lock_wallet.
    if (done) emit_security_event(f.app, kLockedPayload);
    return null_answer(std::move(done));
}

Answer list_local_wallets_body(const Frame& f, Arguments&) {
    return reply(locked(f, [](SecurityCore& core) { return list_local_wallets(core); }),
                 wallet_list_reply);
}

Answer get_public_wallet_info_body(const Frame& f, Arguments&) {
    return wallet_info_answer(
        locked(f, [](SecurityCore& core) { return get_public_wallet_info(core); }));
}

Answer remove_local_wallet_body(const Frame& f, Arguments& a) {
    const SecureString wallet_id = a.take_text("walletId");
    SecureString password = a.take_text("password");
    return null_answer(locked(f, [&](SecurityCore& core) {
        return remove_local_wallet(core, wallet_id.view(), std::move(password));
    }));
}

Answer bind_server_wallet_body(const Frame& f, Arguments& a) {
    const SecureString local_wallet_id = a.take_text("localWalletId");
    const SecureString server_wallet_id = a.take_text("serverWalletId");
    return null_answer(locked(f, [&](SecurityCore& core) {
        return bind_server_wallet(core, local_wallet_id.view(), server_wallet_id.view());
    }));
}

// ----- Creation and restore ------------------------------------------------------------

Answer create_wallet_body(const Frame& f, Arguments& a) {
    SecureString password = a.take_text("password");
    // The policy check runs before walletName is taken and before the core is held, so a refused
    // password never reaches the core.
    OV_TRY_VOID(check_policy(password, a.take_text("passwordConfirmation")));
    const SecureString wallet_name = a.take_text("walletName");
    return reply(locked(f,
                        [&](SecurityCore& core) {
                            return create_wallet(core, std::move(password), plain(wallet_name));
                        }),
                 created_wallet_reply);
}

Answer verify_recovery_words_body(const Frame& f, Arguments& a) {
    const SecureString wallet_id = a.take_text("walletId");
    // Both lists are handed over whole; verify_recovery_words decides what a length mismatch
    // means.
    const std::vector<std::uint64_t> indices = a.take_u64_list("indices");
    std::vector<SecureString> words = a.take_text_list("words");
    return wallet_info_answer(locked(f, [&](SecurityCore& core) {
        return verify_recovery_words(core, wallet_id.view(), indices, std::move(words));
    }));
}

Answer cancel_wallet_creation_body(const Frame& f, Arguments& a) {
    const SecureString wallet_id = a.take_text("walletId");
    return null_answer(locked_void(
        f, [&](SecurityCore& core) { cancel_wallet_creation(core, wallet_id.view()); }));
}

Answer prepare_wallet_restore_body(const Frame& f, Arguments& a) {
    // The mnemonic, passphrase and password are all moved into the core operation; only the wallet
    // name is copied as plain text.
    SecureString mnemonic = a.take_text("mnemonic");
    SecureString passphrase = a.take_text("passphrase");
    SecureString password = a.take_text("password");
    OV_TRY_VOID(check_policy(password, a.take_text("passwordConfirmation")));
    const SecureString wallet_name = a.take_text("walletName");
    return reply(locked(f,
                        [&](SecurityCore& core) {
                            return prepare_wallet_restore(core, std::move(mnemonic),
                                                          std::move(passphrase),
                                                          std::move(password), plain(wallet_name));
                        }),
                 restore_preparation_reply);
}

Answer commit_wallet_restore_body(const Frame& f, Arguments& a) {
    const SecureString attempt_id = a.take_text("attemptId");
    const SecureString payload = a.take_text("payloadBase64");
    const SecureString signature = a.take_text("signatureBase64");
    return wallet_info_answer(locked(f, [&](SecurityCore& core) {
        return commit_wallet_restore(core, attempt_id.view(), payload.view(), signature.view());
    }));
}

Answer cancel_wallet_restore_body(const Frame& f, Arguments& a) {
    const SecureString attempt_id = a.take_text("attemptId");
    return null_answer(locked_void(
        f, [&](SecurityCore& core) { cancel_wallet_restore(core, attempt_id.view()); }));
}

Answer import_watch_only_wallet_body(const Frame& f, Arguments& a) {
    const SecureString source = a.take_text("source");
    const SecureString source_format = a.take_text("sourceFormat");
    const SecureString network = a.take_text("network");
    const SecureString wallet_name = a.take_text("walletName");
    return wallet_info_answer(locked(f, [&](SecurityCore& core) {
        return import_watch_only_wallet(core, source.view(), source_format.view(), network.view(),
                                        plain(wallet_name));
    }));
}

// ----- Exports and the wallet's own keys ---------------------------------------------------

Answer export_portable_backup_body(const Frame& f, Arguments& a) {
    SecureString backup_password = a.take_text("backupPassword");
    SecureString confirmation = a.take_text("passwordConfirmation");
    SecureString vault_password = a.take_text("vaultPassword");
    // Unlike create_wallet_body, all three texts are taken before the check. Only the backup
    // password is checked against the confirmation, and the vault password goes to the core
    // unchecked.
    OV_TRY_VOID(check_policy(backup_password, std::move(confirmation)));
    return reply(locked(f,
                        [&](SecurityCore& core) {
                            return export_portable_backup(core, std::move(backup_password),
                                                          std::move(vault_password));
                        }),
                 backup_reply);
}

// recovery_package_reply takes the export by value and wipes the package after writing it.
Answer export_recovery_package_body(const Frame& f, Arguments& a) {
    SecureString vault_password = a.take_text("vaultPassword");
    return reply(locked(f,
                        [&](SecurityCore& core) {
                            return export_recovery_package(core, std::move(vault_password));
                        }),
                 recovery_package_reply);
}

Answer migrate_bip39_passphrase_body(const Frame& f, Arguments& a) {
    SecureString passphrase = a.take_text("passphrase");
    SecureString password = a.take_text("password");
    return wallet_info_answer(locked(f, [&](SecurityCore& core) {
        return migrate_bip39_passphrase(core, std::move(passphrase), std::move(password));
    }));
}

Answer get_public_bitcoin_account_body(const Frame& f, Arguments& a) {
    const SecureString network = a.take_text("network");
    return reply(locked(f,
                        [&](SecurityCore& core) {
                            return get_public_bitcoin_account(core, network.view());
                        }),
                 bitcoin_account_reply);
}

// The core's value goes straight to signature_reply. The sign_authorized_* bodies answer plain
// text instead and go through signature_answer.
Answer sign_auth_challenge_body(const Frame& f, Arguments& a) {
    const SecureString challenge = a.take_text("challenge");
    return reply(
        locked(f, [&](SecurityCore& core) { return sign_auth_challenge(core, challenge.view()); }),
        signature_reply);
}

Answer sign_recovery_device_enrollment_body(const Frame& f, Arguments& a) {
    const SecureString wallet_id = a.take_text("walletId");
    const SecureString device_public_key = a.take_text("devicePublicKey");
    const SecureString nonce = a.take_text("nonce");
    const SecureString expires_at = a.take_text("expiresAt");
    return reply(locked(f,
                        [&](SecurityCore& core) {
                            return sign_recovery_device_enrollment(core, wallet_id.view(),
                                                                   device_public_key.view(),
                                                                   nonce.view(), expires_at.view());
                        }),
                 signature_reply);
}

// ----- Profile name and auto-lock -------------------------------------------------------------

Answer apply_profile_name_body(const Frame& f, Arguments& a) {
    const SecureString name = a.take_text("name");
    const SecureString salt = a.take_text("salt");
    const SecureString payload = a.take_text("payload");
    const SecureString signature = a.take_text("signature");
    // The core's text answer is written as one JSON string.
    return text_answer(locked(f, [&](SecurityCore& core) {
        return apply_profile_name(core, name.view(), salt.view(), payload.view(), signature.view());
    }));
}

Answer cancel_profile_name_body(const Frame& f, Arguments&) {
    return null_answer(locked_void(f, [](SecurityCore& core) { cancel_profile_name(core); }));
}

Answer profile_display_name_body(const Frame& f, Arguments&) {
    return text_answer(locked(f, [](SecurityCore& core) { return profile_display_name(core); }));
}

Answer set_auto_lock_policy_body(const Frame& f, Arguments& a) {
    // The policy arrives already decoded to one of the four allowed values, so this body does no
    // parsing.
    const AutoLockPolicy policy = a.take_policy("policy");
    return null_answer(
        locked(f, [&](SecurityCore& core) { return set_auto_lock_policy(core, policy); }));
}

Answer begin_auto_lock_policy_sync_body(const Frame& f, Arguments&) {
    return text_answer(
        locked(f, [](SecurityCore& core) { return begin_auto_lock_policy_sync(core); }));
}

Answer apply_signed_auto_lock_policy_body(const Frame& f, Arguments& a) {
    const SecureString payload = a.take_text("payload");
    const SecureString signature = a.take_text("signature");
    return null_answer(locked(f, [&](SecurityCore& core) {
        return apply_signed_auto_lock_policy(core, payload.view(), signature.view());
    }));
}

// ----- Sends ---------------------------------------------------------------------------------

Answer authorize_send_body(const Frame& f, Arguments& a) {
    const SecureString binding = a.take_text("binding");
    SecureString password = a.take_text("password");
    return reply(locked(f,
                        [&](SecurityCore& core) {
                            // The nonce stays in wiping storage until text_reply writes it as a
                            // JSON string.
                            return authorize_send(core, binding.view(), std::move(password));
                        }),
                 [](const SecureString& nonce) { return text_reply(nonce.view()); });
}

Answer sign_authorized_transaction_body(const Frame& f, Arguments& a) {
    const btc::TransactionIntent intent = a.take_transaction_intent("intent");
    const SecureString binding = a.take_text("binding");
    const SecureString capability = a.take_text("capability");
    const SecureString authorization = a.take_text("authorization");
    // The structured intent is passed by reference together with three text views; the core's
    // signature text becomes a SignatureResult reply.
    return signature_answer(locked(f, [&](SecurityCore& core) {
        return sign_authorized_transaction(core, intent, binding.view(), capability.view(),
                                           authorization.view());
    }));
}

Answer sign_authorized_bitcoin_withdrawal_body(const Frame& f, Arguments& a) {
    const btc::BitcoinWithdrawalIntent intent = a.take_withdrawal_intent("intent");
    const SecureString binding = a.take_text("binding");
    const SecureString capability = a.take_text("capability");
    const SecureString authorization = a.take_text("authorization");
    return signature_answer(locked(f, [&](SecurityCore& core) {
        return sign_authorized_bitcoin_withdrawal(core, intent, binding.view(), capability.view(),
                                                  authorization.view());
    }));
}

Answer sign_authorized_canonical_authorization_body(const Frame& f, Arguments& a) {
    const SecureString canonical_payload = a.take_text("canonicalPayload");
    const SecureString binding = a.take_text("binding");
    const SecureString capability = a.take_text("capability");
    const SecureString authorization = a.take_text("authorization");
    return signature_answer(locked(f, [&](SecurityCore& core) {
        return sign_authorized_canonical_authorization(core, canonical_payload.view(),
                                                       binding.view(), capability.view(),
                                                       authorization.view());
    }));
}

// Its failures are answered as the code of the stage the core recorded,
// never as the error's message: the page tells the user which party to
// blame without learning the core's internals.
Answer sign_authorized_approved_bitcoin_body(const Frame& f, Arguments& a) {
    const bitcoin::ApprovalEnvelope envelope = a.take_approval_envelope("envelope");
    const SecureString psbt = a.take_text("psbt");
    const SecureString binding = a.take_text("binding");
    const SecureString capability = a.take_text("capability");
    const SecureString authorization = a.take_text("authorization");
    // This body holds the core itself instead of using locked, so the failure stage is read while
    // the same hold is still alive, right after the failed call. The operation's own error is
    // dropped.
    Outcome<std::string> outcome = [&]() -> Outcome<std::string> {
        auto core = hold_core(f.shared, f.app);
        if (!core) return unexpected(SecureString(kCoreUnavailableText));
        auto signed_psbt = sign_authorized_approved_bitcoin(
            **core, envelope, psbt.view(), binding.view(), capability.view(), authorization.view());
        // On success the signed PSBT text is moved out and later written as one JSON string by
        // text_answer.
        if (signed_psbt) return std::move(*signed_psbt);
        // A stage the table does not hold (none, or 13 to 254) answers
        // "SEND_LOCAL_SIGNING_FAILED".
        return unexpected(SecureString(send_failure_code(take_send_failure_stage(**core))));
    }();
    return text_answer(std::move(outcome));
}

// ----- The table of bodies -----------------------------------------------------------------------

using Body = Answer (*)(const Frame&, Arguments&);

// Pairs a command name with its body; kBodies is searched by name in the same way as the command
// table.
struct BodyRow {
    std::string_view name;
    Body body;
};

// There are 34 rows, one for each Sync row of the command table and in the same relative order. As
// with kCommands, too few initializers would leave trailing rows with an empty name and a null
// body.
constexpr std::array<BodyRow, 34> kBodies{{
    {"lock_wallet", lock_wallet_body},
    {"create_wallet", create_wallet_body},
    {"unlock_wallet", unlock_wallet_body},
    {"switch_wallet", switch_wallet_body},
    {"authorize_send", authorize_send_body},
    {"security_status", security_status_body},
    {"apply_profile_name", apply_profile_name_body},
    {"list_local_wallets", list_local_wallets_body},
    {"bind_server_wallet", bind_server_wallet_body},
    {"activity_heartbeat", activity_heartbeat_body},
    {"cancel_profile_name", cancel_profile_name_body},
    {"remove_local_wallet", remove_local_wallet_body},
    {"security_event_lock", security_event_lock_body},
    {"sign_auth_challenge", sign_auth_challenge_body},
    {"profile_display_name", profile_display_name_body},
    {"set_auto_lock_policy", set_auto_lock_policy_body},
    {"commit_wallet_restore", commit_wallet_restore_body},
    {"cancel_wallet_restore", cancel_wallet_restore_body},
    {"verify_recovery_words", verify_recovery_words_body},
    {"cancel_wallet_creation", cancel_wallet_creation_body},
    {"prepare_wallet_restore", prepare_wallet_restore_body},
    {"export_portable_backup", export_portable_backup_body},
    {"get_public_wallet_info", get_public_wallet_info_body},
    {"export_recovery_package", export_recovery_package_body},
    {"import_watch_only_wallet", import_watch_only_wallet_body},
    {"migrate_bip39_passphrase", migrate_bip39_passphrase_body},
    {"get_public_bitcoin_account", get_public_bitcoin_account_body},
    {"sign_authorized_transaction", sign_authorized_transaction_body},
    {"begin_auto_lock_policy_sync", begin_auto_lock_policy_sync_body},
    {"apply_signed_auto_lock_policy", apply_signed_auto_lock_policy_body},
    {"sign_recovery_device_enrollment", sign_recovery_device_enrollment_body},
    {"sign_authorized_approved_bitcoin", sign_authorized_approved_bitcoin_body},
    {"sign_authorized_bitcoin_withdrawal", sign_authorized_bitcoin_withdrawal_body},
    {"sign_authorized_canonical_authorization", sign_authorized_canonical_authorization_body},
}};

// An exact, case-sensitive linear match; nullptr when no synchronous body has that name.
const BodyRow* find_body(std::string_view name) {
    for (const BodyRow& row : kBodies)
        if (row.name == name) return &row;
    return nullptr;
}

}  // namespace

bool has_sync_body(std::string_view name) {
    return find_body(name) != nullptr;
}

Answer run_sync_body(std::string_view name, SharedCore& shared, const webview::AppHandle& app,
                     Arguments arguments) {
    const BodyRow* row = find_body(name);
    // A name without a body means the two tables disagree, so the process aborts instead of
    // answering.
    if (row == nullptr) std::abort();
    // Arguments is taken by value and passed down by reference, so each take_* call consumes from
    // this copy. Anything left untaken is released when run_sync_body returns.
    return row->body(Frame{shared, app}, arguments);
}

}  // namespace ombrevale::shell
