/*
 * Holds the command table as constant data in static storage: one argument list per command shape
 * and a 41-row array that pairs each name with its mode and one of those lists. Several rows share
 * a list; kApp serves four commands and kNone serves every command without arguments.
 * command_table hands out the whole array as a span, and find_command scans it for an exact name.
 * Because everything is static, the returned spans and pointers stay valid for the whole run and
 * can be kept without copying.
 */
#include "main/commands/command_table.h"

#include <array>

namespace ombrevale::shell {

namespace {

using K = ArgumentKind;
// Short aliases so each row below fits on one line; they add no behaviour of their own.
constexpr CommandMode kSync = CommandMode::Sync;
constexpr CommandMode kAsync = CommandMode::Async;

// Shared by lock_wallet, security_event_lock, check_trusted_update and install_trusted_update,
// whose only argument is the handle the framework supplies.
constexpr ArgumentSpec kApp[] = {{"app", K::App}};
// The order here is the decode order. create_wallet_body takes password, then passwordConfirmation
// for the policy check, then walletName, which matches this list.
constexpr ArgumentSpec kCreateWallet[] = {
    {"password", K::Text}, {"passwordConfirmation", K::Text}, {"walletName", K::Text}};
constexpr ArgumentSpec kUnlockWallet[] = {{"walletId", K::Text}, {"password", K::Text}};
constexpr ArgumentSpec kSwitchWallet[] = {{"walletId", K::Text}, {"app", K::App}};
constexpr ArgumentSpec kAuthorizeSend[] = {{"binding", K::Text}, {"password", K::Text}};
// An asynchronous row. Its three texts decode on the worker, and the application handle comes
// last.
constexpr ArgumentSpec kReadContacts[] = {{"localWalletId", K::Text},
                                          {"serverWalletId", K::Text},
                                          {"devicePublicKey", K::Text},
                                          {"app", K::App}};
// expected is the only OptionalText in the table, so it is the only key the page may send as null
// or leave out.
constexpr ArgumentSpec kWriteContacts[] = {
    {"localWalletId", K::Text},    {"serverWalletId", K::Text}, {"devicePublicKey", K::Text},
    {"expected", K::OptionalText}, {"contacts", K::Text},       {"app", K::App}};
constexpr ArgumentSpec kProveProfileName[] = {
    {"proof", K::Text}, {"challengeSignature", K::Text}, {"name", K::Text},
    {"salt", K::Text},  {"password", K::Text},           {"app", K::App}};
constexpr ArgumentSpec kApplyProfileName[] = {
    {"name", K::Text}, {"salt", K::Text}, {"payload", K::Text}, {"signature", K::Text}};
constexpr ArgumentSpec kBindServerWallet[] = {{"localWalletId", K::Text},
                                              {"serverWalletId", K::Text}};
// U16 admits any integer from 0 to 65535, so a percent such as 130 decodes here and is refused
// later by the asynchronous body's 75-to-125 check.
constexpr ArgumentSpec kSetInterfaceScale[] = {{"window", K::Window}, {"percent", K::U16}};
constexpr ArgumentSpec kRemoveLocalWallet[] = {{"walletId", K::Text}, {"password", K::Text}};
constexpr ArgumentSpec kSignAuthChallenge[] = {{"challenge", K::Text}};
// Decodes to one of the four policy strings; any other string is refused before
// set_auto_lock_policy_body runs.
constexpr ArgumentSpec kSetAutoLockPolicy[] = {{"policy", K::Policy}};
constexpr ArgumentSpec kCommitWalletRestore[] = {
    {"attemptId", K::Text}, {"payloadBase64", K::Text}, {"signatureBase64", K::Text}};
constexpr ArgumentSpec kCancelWalletRestore[] = {{"attemptId", K::Text}};
// Two independent arrays. Nothing at this level checks that indices and words have the same
// length.
constexpr ArgumentSpec kVerifyRecoveryWords[] = {
    {"walletId", K::Text}, {"indices", K::U64List}, {"words", K::TextList}};
constexpr ArgumentSpec kProveAutoLockNever[] = {
    {"proof", K::Text}, {"password", K::Text}, {"app", K::App}};
constexpr ArgumentSpec kCancelWalletCreation[] = {{"walletId", K::Text}};
constexpr ArgumentSpec kPrepareWalletRestore[] = {{"mnemonic", K::Text},
                                                  {"passphrase", K::Text},
                                                  {"password", K::Text},
                                                  {"passwordConfirmation", K::Text},
                                                  {"walletName", K::Text}};
constexpr ArgumentSpec kExportPortableBackup[] = {
    {"backupPassword", K::Text}, {"passwordConfirmation", K::Text}, {"vaultPassword", K::Text}};
constexpr ArgumentSpec kExportRecoveryPackage[] = {{"vaultPassword", K::Text}};
constexpr ArgumentSpec kImportWatchOnlyWallet[] = {
    {"source", K::Text}, {"sourceFormat", K::Text}, {"network", K::Text}, {"walletName", K::Text}};
constexpr ArgumentSpec kMigrateBip39Passphrase[] = {{"passphrase", K::Text}, {"password", K::Text}};
constexpr ArgumentSpec kGetPublicBitcoinAccount[] = {{"network", K::Text}};
// The intent, envelope and withdrawal kinds decode into structured values rather than text; see
// the matching take_* calls in the synchronous bodies.
constexpr ArgumentSpec kSignAuthorizedTransaction[] = {{"intent", K::TransactionIntent},
                                                       {"binding", K::Text},
                                                       {"capability", K::Text},
                                                       {"authorization", K::Text}};
constexpr ArgumentSpec kApplySignedAutoLockPolicy[] = {{"payload", K::Text},
                                                       {"signature", K::Text}};
constexpr ArgumentSpec kSignRecoveryDeviceEnrollment[] = {{"walletId", K::Text},
                                                          {"devicePublicKey", K::Text},
                                                          {"nonce", K::Text},
                                                          {"expiresAt", K::Text}};
constexpr ArgumentSpec kSignAuthorizedApprovedBitcoin[] = {{"envelope", K::ApprovalEnvelope},
                                                           {"psbt", K::Text},
                                                           {"binding", K::Text},
                                                           {"capability", K::Text},
                                                           {"authorization", K::Text}};
constexpr ArgumentSpec kSignAuthorizedBitcoinWithdrawal[] = {{"intent", K::WithdrawalIntent},
                                                             {"binding", K::Text},
                                                             {"capability", K::Text},
                                                             {"authorization", K::Text}};
constexpr ArgumentSpec kSignAuthorizedCanonicalAuthorization[] = {{"canonicalPayload", K::Text},
                                                                  {"binding", K::Text},
                                                                  {"capability", K::Text},
                                                                  {"authorization", K::Text}};

// An empty span (null data, size 0) for the commands that decode no arguments. Synchronous ones
// among them still decode the managed core.
constexpr std::span<const ArgumentSpec> kNone;

// Seven rows are Async and 34 are Sync, and each Sync name also appears in kBodies of the
// synchronous bodies. The 41 must change with the row count: too many initializers fail to
// compile, while too few leave trailing rows value-initialized with an empty name.
constexpr std::array<CommandSpec, 41> kCommands{{
    {"lock_wallet", kSync, kApp},
    {"create_wallet", kSync, kCreateWallet},
    {"unlock_wallet", kSync, kUnlockWallet},
    {"switch_wallet", kSync, kSwitchWallet},
    {"authorize_send", kSync, kAuthorizeSend},
    {"security_status", kSync, kNone},
    {"read_contacts_v2", kAsync, kReadContacts},
    {"write_contacts_v2", kAsync, kWriteContacts},
    {"prove_profile_name", kAsync, kProveProfileName},
    {"apply_profile_name", kSync, kApplyProfileName},
    {"list_local_wallets", kSync, kNone},
    {"bind_server_wallet", kSync, kBindServerWallet},
    {"activity_heartbeat", kSync, kNone},
    {"set_interface_scale", kAsync, kSetInterfaceScale},
    {"cancel_profile_name", kSync, kNone},
    {"remove_local_wallet", kSync, kRemoveLocalWallet},
    {"security_event_lock", kSync, kApp},
    {"sign_auth_challenge", kSync, kSignAuthChallenge},
    {"check_trusted_update", kAsync, kApp},
    {"profile_display_name", kSync, kNone},
    {"set_auto_lock_policy", kSync, kSetAutoLockPolicy},
    {"commit_wallet_restore", kSync, kCommitWalletRestore},
    {"cancel_wallet_restore", kSync, kCancelWalletRestore},
    {"verify_recovery_words", kSync, kVerifyRecoveryWords},
    {"prove_auto_lock_never", kAsync, kProveAutoLockNever},
    {"install_trusted_update", kAsync, kApp},
    {"cancel_wallet_creation", kSync, kCancelWalletCreation},
    {"prepare_wallet_restore", kSync, kPrepareWalletRestore},
    {"export_portable_backup", kSync, kExportPortableBackup},
    {"get_public_wallet_info", kSync, kNone},
    {"export_recovery_package", kSync, kExportRecoveryPackage},
    {"import_watch_only_wallet", kSync, kImportWatchOnlyWallet},
    {"migrate_bip39_passphrase", kSync, kMigrateBip39Passphrase},
    {"get_public_bitcoin_account", kSync, kGetPublicBitcoinAccount},
    {"sign_authorized_transaction", kSync, kSignAuthorizedTransaction},
    {"begin_auto_lock_policy_sync", kSync, kNone},
    {"apply_signed_auto_lock_policy", kSync, kApplySignedAutoLockPolicy},
    {"sign_recovery_device_enrollment", kSync, kSignRecoveryDeviceEnrollment},
    {"sign_authorized_approved_bitcoin", kSync, kSignAuthorizedApprovedBitcoin},
    {"sign_authorized_bitcoin_withdrawal", kSync, kSignAuthorizedBitcoinWithdrawal},
    {"sign_authorized_canonical_authorization", kSync, kSignAuthorizedCanonicalAuthorization},
}};

}  // namespace

// Converts the static array to a span of all 41 rows in their fixed order.
std::span<const CommandSpec> command_table() {
    return kCommands;
}

// A linear scan of at most 41 rows. string_view equality compares length and then bytes, so
// "Lock_wallet" or "lock_wallet " find nothing and the result is nullptr. The first matching row
// is returned.
const CommandSpec* find_command(std::string_view name) {
    for (const CommandSpec& command : kCommands)
        if (command.name == name) return &command;
    return nullptr;
}

}  // namespace ombrevale::shell
